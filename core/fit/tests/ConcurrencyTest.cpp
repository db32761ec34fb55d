#include "fit/PlaneFits.h"
#include "fit/ShapeFits.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <memory>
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
