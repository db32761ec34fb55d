// Bends, dished ends and spheres: the bodies the kernel sweeps and the
// sphere made face by face, with the failures that leave no body.

#include "BuilderChecks.h"
#include "SolidsFixture.h"

#include "modeller/solids/BendBuilder.h"
#include "modeller/solids/DishedEndBuilder.h"
#include "modeller/solids/SphereBuilder.h"

#include "kernel/Queries.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The fixture classes add nothing of their own. They share the setup of SolidsTest and give each
// builder its own group name in the test report.
class BendBuilder : public SolidsTest {};
class DishedEndBuilder : public SolidsTest {};
class SphereBuilder : public SolidsTest {};

constexpr double kPi = std::numbers::pi;

TEST_F(BendBuilder, QuarterTorusAndFullRing)
{
    struct Case {
        double angle;
    } cases[] = {{kPi / 2}, {2 * kPi}};
    for (const Case& c : cases) {
        BODY* body = nullptr;
        // The arguments are the bend centre (0, 0, 100), the start point at the origin, the
        // starting direction +X, the tube radius 10 and the sweep angle. The major radius is not
        // passed: it is the distance from centre to start, here 100.
        ASSERT_TRUE(api_make_bend(0, 0, 100, 0, 0, 0, 1, 0, 0, 10, c.angle, body).ok()) << c.angle;
        ASSERT_NE(body, nullptr);
        const std::vector<FACE*> faces = bodyFaces(body);
        // A full ring closes on itself and needs no end caps.
        ASSERT_EQ(faces.size(), c.angle < 2 * kPi ? 3u : 1u);
        ASSERT_TRUE(is_TORUS(faces[0]->geometry()));
        const TORUS* torus = static_cast<TORUS*>(faces[0]->geometry());
        EXPECT_NEAR(torus->major_radius(), 100, 1e-9);
        EXPECT_NEAR(torus->minor_radius(), 10, 1e-9);
        EXPECT_NEAR(torus->centre().z(), 100, 1e-9);
        // The axis is (S - C) x V = (0, 0, -100) x (1, 0, 0): along -Y.
        EXPECT_NEAR(std::fabs(torus->normal().y()), 1, 1e-12);
        EXPECT_EQ(checkFindings(body), "") << c.angle;
        // Tube area times the path of its centre: pi * 10^2 * (100 * angle), about 49348 for the
        // quarter. The facets only approximate the curved wall, so the tolerance is relative.
        const double volume = kPi * 100 * 100 * c.angle;
        EXPECT_NEAR(facetedVolume(body), volume, 2e-3 * volume) << c.angle;
    }
    // The quarter leaves the origin along +X and ends above it at (100, 0, 100).
    BODY* quarter = nullptr;
    ASSERT_TRUE(api_make_bend(0, 0, 100, 0, 0, 0, 1, 0, 0, 10, kPi / 2, quarter).ok());
    const SPAbox box = get_body_box(quarter);
    // The end disc lies flat in the plane z = 100 around x = 100, so it reaches x = 110 and adds
    // nothing above z = 100. The start disc stands across X, so it reaches down to z = -10.
    EXPECT_NEAR(box.high().x(), 110, 1e-6);
    EXPECT_NEAR(box.low().z(), -10, 1e-6);
    EXPECT_NEAR(box.high().z(), 100, 1e-6);
}

TEST_F(BendBuilder, DegenerateOrTiltedDirectionGivesNoBody)
{
    // The first two directions give a zero cross product with S - C = (0, 0, -100), so there is no
    // axis. The third has one, but its dot product with S - C is -100, not 0, so it is not tangent
    // to the bend; that is logged under another number.
    struct Case {
        double vx, vy, vz;
        int reported;
    } cases[] = {{0, 0, 1, 1100}, {0, 0, 0, 1100}, {1, 0, 1, 1300}};
    for (const Case& c : cases) {
        BODY* body = nullptr;
        const outcome o = api_make_bend(0, 0, 100, 0, 0, 0, c.vx, c.vy, c.vz, 10, kPi / 2, body);
        // The caller gets the general failure number whatever went wrong; the specific one is
        // found only in the run log.
        EXPECT_EQ(o.error_number(), solidApiFailure);
        EXPECT_EQ(body, nullptr);
        EXPECT_NE(runLogText().find("API Error:" + std::to_string(c.reported) + " in file: src\\ApiTRV\\makeBend"),
                  std::string::npos)
            << c.vz;
    }
}

TEST_F(BendBuilder, FailedCallLeavesTheModelAsItWas)
{
    DELTA_STATE* ds = nullptr;
    // Closes off the changes made so far, so that the second note below can only pick up what the
    // failed call left behind.
    api_note_state(ds);
    kernel_fail_next("api_make_ewire", 1104);
    BODY* body = nullptr;
    EXPECT_EQ(api_make_bend(0, 0, 1, 0, 0, 0, 1, 0, 0, 0.1, 1, body).error_number(), solidApiFailure);
    EXPECT_EQ(body, nullptr);
    DELTA_STATE* after = nullptr;
    EXPECT_TRUE(api_note_state(after).ok());
    EXPECT_EQ(after, nullptr);  // nothing left over to note
    const std::string log = runLogText();
    // Position 0 means this error opens the log, and the search from position 1 shows that no
    // second error follows, so one failure is reported once.
    EXPECT_EQ(log.find("API Error:1104"), 0u);
    EXPECT_EQ(log.find("API Error:", 1), std::string::npos);
}

TEST_F(DishedEndBuilder, CrownAndKnuckleMeetAndRevolveToTheApex)
{
    BODY* body = nullptr;
    // The last three numbers are rk = 0.1, D = 1 and Rc = 1. The knuckle's centre circle then has
    // radius A = D / 2 - rk = 0.4.
    ASSERT_TRUE(api_make_dished_end(1, 0, 0, 0, 0, 0, 0.1, 1, 1, body).ok());
    ASSERT_NE(body, nullptr);
    const std::vector<FACE*> faces = bodyFaces(body);
    ASSERT_EQ(faces.size(), 2u);
    ASSERT_TRUE(is_SPHERE(faces[0]->geometry()));
    ASSERT_TRUE(is_TORUS(faces[1]->geometry()));
    const SPHERE* crown = static_cast<SPHERE*>(faces[0]->geometry());
    // The crown touches the knuckle from inside, so their centres are Rc - rk = 0.9 apart. With
    // 0.4 of that across the axis, sqrt(0.9^2 - 0.4^2) = 0.806 is left along it, behind the rim
    // plane.
    const double X = std::sqrt(0.81 - 0.16);
    EXPECT_NEAR(crown->centre().x(), -X, 1e-9);
    EXPECT_NEAR(crown->radius(), 1, 1e-12);
    const TORUS* knuckle = static_cast<TORUS*>(faces[1]->geometry());
    EXPECT_NEAR(knuckle->major_radius(), 0.4, 1e-9);
    EXPECT_NEAR(knuckle->minor_radius(), 0.1, 1e-9);
    const SPAbox box = get_body_box(body);
    EXPECT_NEAR(box.high().x(), 1 - X, 1e-6);  // the apex, 0.194
    EXPECT_NEAR(box.low().x(), 0, 1e-6);       // the rim plane
    EXPECT_NEAR(box.high().z(), 0.5, 1e-6);    // the rim radius
    // An open surface: only the rim has a single coedge.
    EXPECT_EQ(checkFindings(body), "5 edge with one coedge\n");
}

TEST_F(DishedEndBuilder, ImpossibleOrFailedStepsGiveNoBody)
{
    struct Case {
        const char* failing;
        double rk, D, Rc;
    } cases[] = {
        {nullptr, 0.1, 1, 0.2},               // (Rc - rk)^2 < A^2: no crown centre
        {"api_intersect_curves", 0.1, 1, 1},  // no meeting point
        {"api_mk_ed_ellipse", 0.1, 1, 1},
        {"api_sw_chain_wire", 0.1, 1, 1},
    };
    for (const Case& c : cases) {
        if (c.failing)
            kernel_fail_next(c.failing, 1300);
        BODY* body = nullptr;
        EXPECT_EQ(api_make_dished_end(1, 0, 0, 0, 0, 0, c.rk, c.D, c.Rc, body).error_number(), solidApiFailure);
        EXPECT_EQ(body, nullptr);
        // Clears any failure still waiting, so that one the builder never reached cannot strike in
        // the next case.
        kernel_fail_next(nullptr, 0);
    }
}

TEST_F(SphereBuilder, OneFaceWithoutEdgesAndTracesByDebugLevel)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_sphere(SPAposition(1, 2, 3), 0.5, body).ok());
    const std::vector<FACE*> faces = bodyFaces(body);
    ASSERT_EQ(faces.size(), 1u);
    // A whole sphere has no boundary, so its single face carries no loop and the body has no
    // edges.
    EXPECT_EQ(faces[0]->loop(), nullptr);
    EXPECT_EQ(faces[0]->sense(), FORWARD);
    const SPHERE* sphere = static_cast<SPHERE*>(faces[0]->geometry());
    EXPECT_EQ(sphere->radius(), 0.5);
    EXPECT_EQ(sphere->centre(), SPAposition(1, 2, 3));
    EXPECT_EQ(countEdges(body), 0);
    EXPECT_NEAR(facetedVolume(body), 4.0 / 3 * kPi * 0.125, 1e-3);

    // The entry line appears somewhere above level 9 and by 15, the leaving line above 15 and by
    // 20.
    struct Case {
        int level;
        const char* text;
    } cases[] = {{9, ""},
                 {15, "Calling MY api_make_sphere\n"},
                 {20, "Calling MY api_make_sphere\nLeaving MY api_make_sphere: NO_ERROR\n"}};
    // The trace file and the level are globals. Both are put back in every pass before the
    // temporary file is closed, so later calls cannot write to a closed stream.
    FILE* const saved = debug_file_ptr;
    for (const Case& c : cases) {
        FILE* f = std::tmpfile();
        debug_file_ptr = f;
        api_module_header.debug_level = c.level;
        BODY* traced = nullptr;
        api_make_sphere(SPAposition(0, 0, 0), 0.02, traced);
        api_module_header.debug_level = 0;
        debug_file_ptr = saved;
        // The stream was just written to, and C requires a reposition before reading from it.
        std::rewind(f);
        char buffer[256] = {};
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buffer, n), c.text) << c.level;
    }
}

}  // namespace
