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
} // namespace

TEST(Concurrency, SplitLabellingGivesTheSameResult)
{
    synthetic::Generator gen(61);
    auto cloud = gen.plane(unitVector(Vector(0.1, 0.2, 1)), Vector(0, 0, 1), 2.0, 300000, 0.001);
    gen.addOutliers(cloud, 0.3, 0.2);
    const auto single = fitPlaneParameters(cloud, 1);
    const auto split = fitPlaneParameters(cloud, 4);
    ASSERT_FALSE(single.empty());
    ASSERT_EQ(single.size(), split.size());
    for (size_t i = 0; i < single.size(); ++i)
        EXPECT_EQ(single[i], split[i]) << i;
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
    struct Context
    {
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
    struct Context
    {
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
