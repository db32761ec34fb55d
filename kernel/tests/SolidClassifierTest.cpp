/*
 * Compares the prepared solid classifier with the one-off point test and checks its answers on a
 * few hand-picked points. A helper builds a classifier for one body, draws seeded points around
 * the body's box and asks both routes about each, with the box test and, for some points, without
 * it. One test runs the helper over solids and an open sheet. The other covers a classifier before
 * its first make, after a failed make and for an empty body.
 */
#include "SolidClassifier.h"
#include "Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

class SolidClassification : public KernelTest {};

// The classifier must answer as the one-off test does, for points inside,
// outside, on faces, on edges and on the grid lines a sampler walks.
void expect_same_answers(BODY* body, int samples, unsigned seed)
{
    solid_classifier classifier;
    ASSERT_TRUE(api_make_solid_classifier(body, classifier).ok());
    ASSERT_TRUE(classifier.is_ready());
    const SPAbox box = get_body_box(body);
    EXPECT_TRUE(classifier.box() == box);
    std::mt19937 random(seed);
    // Fractions run a tenth of the box past each end, so some points fall outside. On the lattice
    // 0.37 * 8 = 2.96 rounds to 3, giving 0.375.
    std::uniform_real_distribution<double> unit(-0.1, 1.1);
    for (int i = 0; i < samples; ++i) {
        SPAposition p;
        for (int k = 0; k < 3; ++k) {
            const double lo = box.low().coordinate(k), hi = box.high().coordinate(k);
            double t = unit(random);
            // Every fourth point sits on a coarse lattice: faces and edges of boxes are met exactly.
            if (i % 4 == 0)
                t = std::round(t * 8) / 8;
            const double c = lo + t * (hi - lo);
            k == 0 ? p.set_x(c) : k == 1 ? p.set_y(c)
                                         : p.set_z(c);
        }
        point_containment once = point_unknown;
        ASSERT_TRUE(api_point_in_body(p, body, once).ok());
        EXPECT_EQ(classifier.classify(p), once) << p.x() << " " << p.y() << " " << p.z();
        // These are never lattice points, which have i % 4 == 0.
        if (i % 4 == 1) {
            point_containment unboxed = point_unknown;
            ASSERT_TRUE(api_point_in_body(p, body, unboxed, FALSE).ok());
            EXPECT_EQ(classifier.classify(p, FALSE), unboxed);
        }
    }
}

TEST_F(SolidClassification, AnswersAsThePointInBodyTest)
{
    expect_same_answers(make_pipe({0, 0, 0}, {2, 0, 0}, 1), 60, 1);
    expect_same_answers(make_bend({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, M_PI / 2), 40, 2);
    expect_same_answers(make_holed_slab(0.5, 1), 60, 3);
    expect_same_answers(make_cone({0, 0, 0}, {0, 0, 2}, 1, 0.5), 24, 4);
    expect_same_answers(make_sphere_body({1, 2, 3}, 0.5), 24, 5);
    expect_same_answers(make_polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), 24, 6);
}

TEST_F(SolidClassification, KnownPointsAndRefusals)
{
    BODY* pipe = make_pipe({0, 0, 0}, {2, 0, 0}, 1);
    solid_classifier c;
    EXPECT_FALSE(c.is_ready());
    EXPECT_EQ(c.classify({1, 0, 0}), point_unknown);
    ASSERT_TRUE(api_make_solid_classifier(pipe, c).ok());
    EXPECT_GT(c.facet_count(), 0);
    EXPECT_EQ(c.classify({1, 0, 0}), point_inside);
    EXPECT_EQ(c.classify({1, 1, 0}), point_boundary);
    EXPECT_EQ(c.classify({2, 0, 0}), point_boundary);
    // Its distance from the axis is sqrt(1.28), about 1.13, so it lies beyond radius 1 though y
    // and z are each below 1.
    EXPECT_EQ(c.classify({1, 0.8, 0.8}), point_outside);
    EXPECT_EQ(c.classify({30, 0, 0}, FALSE), point_outside);
    // A failed make leaves the classifier unusable rather than answering for the old body.
    EXPECT_EQ(api_make_solid_classifier(nullptr, c).error_number(), 1001);
    // The classifier was ready for the pipe until the failed call.
    EXPECT_FALSE(c.is_ready());
    EXPECT_EQ(c.classify({1, 0, 0}), point_unknown);
    BODY* empty = nullptr;
    ASSERT_TRUE(in_bracket([&] { empty = ACIS_NEW BODY(); }).ok());
    ASSERT_TRUE(api_make_solid_classifier(empty, c).ok());
    EXPECT_EQ(c.classify({0, 0, 0}), point_outside);
}

}  // namespace
