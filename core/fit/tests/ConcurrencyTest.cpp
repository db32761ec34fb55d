#include "fit/AlgebraicModel.h"
#include "fit/ParallelBlocks.h"
#include "fit/PlaneFits.h"
#include "fit/ShapeFits.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
int quiet(const char*, int) { return 1; }

std::vector<double> fitPlaneParameters(const std::vector<Vector>& cloud, int labellingThreads)
{
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    e.setLabellingThreads(labellingThreads);
    std::unique_ptr<PlaneCore> p(e.fitPlane(true));
    if (!p)
        return {};
    std::vector<double> out(e.parameters, e.parameters + e.parameterCount);
    out.push_back(e.inlierFraction);
    out.push_back(e.rmsResidual);
    return out;
}
}  // namespace

// Clouds large enough for the workers to take part: the fitted shape,
// inlier fraction and residual are the same bit for bit on one thread and
// on several.
TEST(Concurrency, SplitLabellingGivesTheSameResult)
{
    FitterMessageHook before = getFitterMessageHook();
    setFitterMessageHook(&quiet);
    enum Shape {
        PlaneShape,
        SphereShape,
        CylinderShape
    };
    struct Case {
        const char* name;
        Shape shape;
    };
    const Case cases[] = {{"plane", PlaneShape}, {"sphere", SphereShape}, {"cylinder", CylinderShape}};
    // Sizes at which the workers always take part, and at which they take
    // part while they keep up.
    for (const int n : {300000, 100000})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(n);
            synthetic::Generator gen(61);
            std::vector<Vector> cloud;
            switch (c.shape) {
            case PlaneShape: cloud = gen.plane(unitVector(Vector(0.1, 0.2, 1)), Vector(0, 0, 1), 2.0, n, 0.001); break;
            case SphereShape: cloud = gen.sphere(Vector(1.0, -2.0, 0.5), 0.4, n, 0.001); break;
            case CylinderShape:
                cloud = gen.cylinder(Vector(0.3, 0.2, -0.1), unitVector(Vector(0.3, 0.1, 1.0)), 0.1, 1.5, n, 0.001);
                break;
            }
            gen.addOutliers(cloud, 0.3, c.shape == PlaneShape ? 0.2 : 0.1);
            auto fitted = [&](int threads) {
                RobustFitter e(cloud.data(), n, nullptr, 1);
                e.setInlierThreshold(0.003);
                e.setLabellingThreads(threads);
                bool ok = false;
                switch (c.shape) {
                case PlaneShape: ok = std::unique_ptr<PlaneCore>(e.fitPlane(true)) != nullptr; break;
                case SphereShape: ok = std::unique_ptr<SphereCore>(fitSphere(e)) != nullptr; break;
                case CylinderShape: ok = std::unique_ptr<CylinderCore>(fitCylinder(e)) != nullptr; break;
                }
                std::vector<double> out;
                if (!ok)
                    return out;
                out.assign(e.parameters, e.parameters + e.parameterCount);
                out.push_back(e.inlierFraction);
                out.push_back(e.rmsResidual);
                return out;
            };
            const auto single = fitted(1);
            ASSERT_FALSE(single.empty());
            for (int threads : {4, 0})
                EXPECT_EQ(fitted(threads), single) << threads << " threads";
        }
    setFitterMessageHook(before);
}

// An estimate asked to stay on the calling thread sums every point there.
TEST(Concurrency, OneThreadEstimateStaysOnItsThread)
{
    static std::atomic<int> elsewhere{0};
    static std::thread::id caller;
    caller = std::this_thread::get_id();
    elsewhere = 0;
    AlgebraicModel model;
    model.setKind(AlgebraicCircle);
    model.termFunction = [](const Vector& p, double* terms, double* gradient) {
        if (std::this_thread::get_id() != caller)
            elsewhere.fetch_add(1);
        circleTerms(p, terms, gradient);
    };
    synthetic::Generator gen(63);
    const auto cloud = gen.sphere(Vector(0, 0, 0), 1.0, 2 * parallelblocks::minimumForThreads, 0.001);
    double one[AlgebraicModel::maxTerms] = {}, many[AlgebraicModel::maxTerms] = {};
    model.threads = 1;
    ASSERT_EQ(model.solveCoefficients(cloud.data(), static_cast<int>(cloud.size()), one), 0);
    EXPECT_EQ(elsewhere.load(), 0);
    model.threads = 4;
    ASSERT_EQ(model.solveCoefficients(cloud.data(), static_cast<int>(cloud.size()), many), 0);
    for (int i = 0; i < model.termCount; ++i)
        EXPECT_EQ(one[i], many[i]) << i;
}

TEST(Concurrency, EnginesOnSeveralThreadsAtOnce)
{
    FitterMessageHook before = getFitterMessageHook();
    setFitterMessageHook(&quiet);
    synthetic::Generator gen(62);
    std::vector<std::vector<Vector>> clouds;
    for (int i = 0; i < 6; ++i) {
        auto c = gen.plane(unitVector(Vector(0.1 * i, 0.2, 1)), Vector(0, 0, 0.1 * i), 1.0, 20000, 0.001);
        gen.addOutliers(c, 0.4, 0.2);
        clouds.push_back(std::move(c));
    }
    std::vector<std::vector<double>> expected;
    for (const auto& c : clouds)
        expected.push_back(fitPlaneParameters(c, 1));
    std::vector<std::vector<double>> got(clouds.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clouds.size(); ++i)
        threads.emplace_back([&, i] {
            for (int repeat = 0; repeat < 3; ++repeat)
                got[i] = fitPlaneParameters(clouds[i], 1);
            // A message from a worker while others fit.
            RobustFitter empty(nullptr, 0, nullptr, 1);
            std::unique_ptr<SphereCore> none(fitSphere(empty));
        });
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < clouds.size(); ++i) {
        ASSERT_FALSE(expected[i].empty());
        EXPECT_EQ(got[i], expected[i]) << i;
    }
    setFitterMessageHook(before);
}

// A block that throws, on whichever thread it runs: the call throws once
// every thread has left the job, and the workers serve the next call.
TEST(Concurrency, ThrowingBlockReachesTheCaller)
{
    struct Context {
        std::atomic<int> ran{0};
        int throwing = -1;
    };
    auto body = [](void* c, int b) {
        auto& context = *static_cast<Context*>(c);
        if (b == context.throwing)
            throw std::runtime_error("block failed");
        context.ran.fetch_add(1);
    };
    for (int throwing : {0, 37, 63}) {
        Context context;
        context.throwing = throwing;
        EXPECT_THROW(parallelblocks::runBlocks(64, 8, body, &context), std::runtime_error) << throwing;
    }
    Context all;
    parallelblocks::runBlocks(64, 8, body, &all);
    EXPECT_EQ(all.ran.load(), 64);
}

// A block that runs blocks finds the workers taken: the inner call says so,
// and the plain call runs the inner blocks on the block's own thread.
TEST(Concurrency, BlocksInsideABlockRunOnItsThread)
{
    struct Context {
        std::atomic<int> inner{0};
        std::atomic<int> refused{0};
    };
    auto outer = [](void* c, int) {
        auto* context = static_cast<Context*>(c);
        void (*innerBody)(void*, int) = [](void* c2, int) { static_cast<Context*>(c2)->inner.fetch_add(1); };
        if (!parallelblocks::tryRunBlocks(4, 4, innerBody, context))
            context->refused.fetch_add(1);
        parallelblocks::runBlocks(4, 4, innerBody, context);
    };
    Context context;
    parallelblocks::runBlocks(16, 4, outer, &context);
    EXPECT_EQ(context.refused.load(), 16);
    EXPECT_EQ(context.inner.load(), 16 * 4);
}

namespace {
std::atomic<int> heardFailures{0};
int countFailure(const char*, int)
{
    heardFailures.fetch_add(1, std::memory_order_relaxed);
    return 0;
}
}  // namespace

// A caller silences its fits through the settings it hands the fit: the
// engines made from them stay quiet, and fits failing on other threads at
// the same time still reach the program's hook.
TEST(Concurrency, QuietSettingsSilenceOnlyTheirOwnFits)
{
    const FitterMessageHook before = getFitterMessageHook();
    setFitterMessageHook(&countFailure);
    heardFailures = 0;
    // The corners of a 4 x 4 x 4 lattice: no plane holds most of them, and the fit says so.
    std::vector<Vector> lattice;
    for (int i = 0; i < 64; ++i)
        lattice.emplace_back(i % 4, (i / 4) % 4, i / 16);
    constexpr int rounds = 300;
    auto fits = [&](bool quiet) {
        RobustFitter settings;
        settings.quietMessages = quiet;
        settings.setInlierThreshold(1e-6);
        settings.setMinInlierFraction(0.9);
        for (int i = 0; i < rounds; ++i) {
            Vector normal;
            double offset = 0, fraction = 0, rms = 0;
            EXPECT_FALSE(fitPlaneToPoints(lattice.data(), int(lattice.size()), &settings, normal, offset, fraction, rms,
                                          nullptr));
        }
    };
    std::thread quietOne(fits, true), quietTwo(fits, true);
    fits(false);
    quietOne.join();
    quietTwo.join();
    const int heard = heardFailures.load();
    setFitterMessageHook(before);
    EXPECT_EQ(heard, rounds);
}
