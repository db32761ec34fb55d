/*
 * Computes the outlines of I, T, C and L steel sections and sweeps section profiles into solids.
 * For I, T and C, flangeOf turns the dimensions into the radii and heights of a flange, and each
 * maker lists its outline as steps for makeProfileBody. makeSectionBody reads the dimensions from
 * text, obtains a profile by section type or copies the caller's, and sweeps its face by the given
 * length. The sweep runs with suppressAttribSplit set, and the caller's body pointer changes only
 * when the whole chain succeeds.
 */
#include "SteelSections.h"

#include "KernelCalls.h"
#include "SectionProfiles.h"
#include "SolidRegistry.h"

#include "core/KeyValueText.h"
#include "kernel/Construction.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>

namespace {

const char* const kSource = "src\\ApiTRV\\makeIBeam";

// The shape of a flange of the I, C and T sections.
struct Flange {
    // s and c are the sine and cosine of the flange slope, A is half the outstand's width and R
    // the radius of toe and root arcs. zt is the height where the toe arc leaves the flange tip,
    // zr the height where the root arc meets the web.
    double s, c, A, R, zt, zr;
};

// Null when the flange breaks the limits: A and R must be positive, the web
// and the inner flange faces may be of zero length but not negative.
bool flangeOf(double h, double w, double wb, double fg, double e, double outstands, Flange& f)
{
    f.s = std::sin(e);
    f.c = std::cos(e);
    const double t = std::tan(e);
    // 1 / tan(e/2 + pi/4), in the form that is exactly 1 for parallel flanges.
    const double K = (1 - f.s) / f.c;
    // For w = 100, wb = 10, fg = 10, e = 0 and two outstands: A = 90 / 4 = 22.5, R = 5, zt = 5 and
    // zr = 15. With one outstand A is 45.
    f.A = (w - wb) / (2 * outstands);
    f.R = (fg - f.A * f.s) / 2;
    // fg is the flange thickness halfway along the outstand, at distance A from the tip. A sloping
    // inner face is A * t thinner at the tip and A * t thicker at the web.
    f.zt = fg - f.A * t - K * f.R;
    f.zr = fg + f.A * t + K * f.R;
    // A web or inner flange face of zero length is built; rounding of the
    // dimensions must not turn that zero into a refusal.
    constexpr double rounding = 1e-12;
    // With fg = 10 and e = 0, h = 30 leaves a web of 30 - 2 * 15 = 0. That passes, and
    // makeProfileBody then drops the web step.
    return f.A > 0 && f.R > 0 && h - 2 * f.zr >= -rounding && w - wb - 2 * (1 - f.s) * f.R >= -rounding;
}

outcome fromBuilder(BODY* made, BODY*& body)
{
    body = made;
    return made ? outcome(0) : outcome(solidApiFailure);
}

// Text to a number; text that is not one gives 0.
double numberOf(const std::string& text)
{
    // strtod stops at the first character that does not fit, so "12mm" gives 12, while "abc" and
    // empty text give 0.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : v;
}

// The fallback serves only a missing name. A name with unreadable text gives 0, which the profile
// makers can then refuse.
double dimension(const std::map<std::string, std::string>& map, const char* name, double fallback)
{
    std::string text;
    bool prefixed = false;
    return findParameterValue(map, name, text, prefixed) ? numberOf(text) : fallback;
}

// The caller passes its own __LINE__, so the log points to the failed call and not to this helper.
bool failed(const outcome& o, int line)
{
    if (o.ok())
        return false;
    reportApiError(o.error_number(), kSource, line);
    return true;
}

}  // namespace

BODY* makeIBeamProfile(double h, double w, double wb, double fg, double e)
{
    Flange f;
    if (!flangeOf(h, w, wb, fg, e, 2, f))
        return nullptr;
    // An arc meets the flange face at (-s * R, c * R) from its centre, square to the slope, so arc
    // and face join smoothly. q is that point's distance from the tip, p its height above the
    // centre. With e = 0 both equal R.
    const double R = f.R, zt = f.zt, zr = f.zr, q = (1 - f.s) * R, p = f.c * R;
    // The web lies between a2 and m: for w = 100 and wb = 10 that is 45 to 55. The outline climbs
    // the left side, crosses the top and comes down the right.
    const double a2 = 2 * f.A, m = (w + wb) / 2;
    const ProfileStep steps[20] = {
        {0, zt},
        {q, zt + p, true, R, zt},
        {a2 - q, zr - p},
        {a2, zr, true, a2 - R, zr, true},
        {a2, h - zr},
        {a2 - q, h - zr + p, true, a2 - R, h - zr, true},
        {q, h - zt - p},
        {0, h - zt, true, R, h - zt},
        {0, h},
        {w, h},
        {w, h - zt},
        {w - q, h - zt - p, true, w - R, h - zt},
        {m + q, h - zr + p},
        {m, h - zr, true, m + R, h - zr, true},
        {m, zr},
        {m + q, zr - p, true, m + R, zr, true},
        {w - q, zt + p},
        {w, zt, true, w - R, zt},
        {w, 0},
        {0, 0},
    };
    return makeProfileBody(0, 0, steps, 20);
}

BODY* makeTBeamProfile(double h, double w, double wb, double fg, double e)
{
    Flange f;
    if (!flangeOf(h, w, wb, fg, e, 2, f))
        return nullptr;
    const double R = f.R, zt = f.zt, zr = f.zr, q = (1 - f.s) * R, p = f.c * R;
    const double a2 = 2 * f.A, m = (w + wb) / 2;
    const ProfileStep steps[12] = {
        {0, zt},
        {q, zt + p, true, R, zt},
        {a2 - q, zr - p},
        {a2, zr, true, a2 - R, zr, true},
        {a2, h},
        {m, h},
        {m, zr},
        {m + q, zr - p, true, m + R, zr, true},
        {w - q, zt + p},
        {w, zt, true, w - R, zt},
        {w, 0},
        {0, 0},
    };
    return makeProfileBody(0, 0, steps, 12);
}

// The web's back is the edge x = 0 and both flanges point towards +x. With a single outstand the
// root arcs end at x = wb.
BODY* makeCBeamProfile(double h, double w, double wb, double fg, double e)
{
    Flange f;
    if (!flangeOf(h, w, wb, fg, e, 1, f))
        return nullptr;
    const double R = f.R, zt = f.zt, zr = f.zr, q = (1 - f.s) * R, p = f.c * R;
    const ProfileStep steps[12] = {
        {0, h},
        {w, h},
        {w, h - zt},
        {w - q, h - zt - p, true, w - R, h - zt},
        {wb + q, h - zr + p},
        {wb, h - zr, true, wb + R, h - zr, true},
        {wb, zr},
        {wb + q, zr - p, true, wb + R, zr, true},
        {w - q, zt + p},
        {w, zt, true, w - R, zt},
        {w, 0},
        {0, 0},
    };
    return makeProfileBody(0, 0, steps, 12);
}

// For fg = 10 both legs must be longer than 30. r is then 5, and the root fillet runs from (10,
// 15) to (15, 10) about (15, 15); only the inner edge of each toe is rounded.
BODY* makeLBeamProfile(double h, double w, double fg)
{
    if (!(w > 3 * fg && h > 3 * fg))
        return nullptr;
    const double r = fg / 2;
    const ProfileStep steps[9] = {
        {0, h},
        {r, h},
        {fg, h - r, true, r, h - r},
        {fg, 3 * r},
        {3 * r, fg, true, 3 * r, 3 * r, true},
        {w - r, fg},
        {w, r, true, w - r, r},
        {w, 0},
        {0, 0},
    };
    return makeProfileBody(0, 0, steps, 9);
}

outcome api_make_i_beam(double h, double w, double wb, double fg, double e, BODY*& body)
{
    return runSolidApi([&](outcome& result) { result = fromBuilder(makeIBeamProfile(h, w, wb, fg, e), body); });
}

outcome api_make_c_beam(double h, double w, double wb, double fg, double e, BODY*& body)
{
    return runSolidApi([&](outcome& result) { result = fromBuilder(makeCBeamProfile(h, w, wb, fg, e), body); });
}

outcome api_make_t_beam(double h, double w, double wb, double fg, double e, BODY*& body)
{
    return runSolidApi([&](outcome& result) { result = fromBuilder(makeTBeamProfile(h, w, wb, fg, e), body); });
}

outcome api_make_l_beam(double h, double w, double fg, BODY*& body)
{
    return runSolidApi([&](outcome& result) { result = fromBuilder(makeLBeamProfile(h, w, fg), body); });
}

// body is input as well as output: for ArUSER_DEFINED_PROFILE it brings the profile in, and on
// success it is replaced by the new solid. The profile passed in is not deleted here.
outcome makeSectionBody(int fitType, const std::string& parameterText, double length, BODY*& body)
{
    std::map<std::string, std::string> values;
    splitKeyValuePairs(parameterText, values);
    const double h = dimension(values, "h", 0.0);
    const double w = dimension(values, "w", 0.0);
    const double wb = dimension(values, "wb", 0.0);
    const double fg = dimension(values, "fg", 0.0);
    const double th = dimension(values, "th", 0.0);

    // Starts as the incoming body, so a section type that builds nothing leaves the caller's
    // pointer as it was.
    BODY* result = body;
    outcome o = runSolidApi([&](outcome& status) {
        BODY* profile = nullptr;
        outcome made(0);
        switch (fitType) {
        // The text carries no slope for these sections; e = 0 gives parallel flanges.
        case ArCBEAM:
        case ArCHANNEL:
            made = api_make_c_beam(h, w, wb, fg, 0, profile);
            break;
        case ArIBEAM:
        case ArUNIVERSAL_BEAM:
        case ArUNIVERSAL_COLUMN:
            made = api_make_i_beam(h, w, wb, fg, 0, profile);
            break;
        case ArLBEAM:
        case ArANGLE:
            made = api_make_l_beam(h, w, fg, profile);
            break;
        case ArTBEAM:
            made = api_make_t_beam(h, w, wb, fg, 0, profile);
            break;
        case ArSQUARE_SECTION:
            made = api_make_square_section(h, w, wb, profile);
            break;
        case ArROUND_SECTION:
            // A missing d gives a disc of diameter 5, whereas the other missing dimensions become
            // 0.
            made = api_make_round_section(dimension(values, "d", 5.0), th, profile);
            break;
        case ArUSER_DEFINED_PROFILE: {
            // Working on a copy keeps the caller's profile unswept and unreversed, so it can be
            // used again.
            made = api_copy_body(body, profile);
            if (failed(made, __LINE__)) {
                status = made;
                return;
            }
            int first = 0, second = 0, reverse = 0;
            double r1 = 0, r2 = 0;
            // Here the text is a row of numbers and the third is the reverse flag: "0 0 1" turns
            // the profile round, "0 0 0" or a shorter text does not.
            if (std::sscanf(parameterText.c_str(), "%d %d %d %lf %lf", &first, &second, &reverse, &r1, &r2) >= 3 &&
                reverse != 0 && failed(api_reverse_body(profile), __LINE__)) {
                status = outcome(solidApiFailure);
                return;
            }
            break;
        }
        default:
            return;  // not a swept section: nothing to build
        }
        if (failed(made, __LINE__)) {
            status = made;
            return;
        }
        if (!profile || !profile->lump() || !profile->lump()->shell() || !profile->lump()->shell()->face()) {
            status = outcome(solidApiFailure);
            return;
        }
        // Only the first face of the first shell is swept, also when a user's profile has more.
        FACE* face = profile->lump()->shell()->face();
        if (failed(api_body_to_2d(profile), __LINE__)) {
            status = outcome(solidApiFailure);
            return;
        }
        outcome swept(0);
        suppressAttribSplit = 1;
        // The flag is global, so both ways out must clear it; left at 1, it would also affect
        // later builder steps.
        try {
            swept = api_sw_face_norm(face, TRUE, length, 0.0, 0);
        } catch (...) {
            suppressAttribSplit = 0;
            throw;
        }
        suppressAttribSplit = 0;
        if (failed(swept, __LINE__)) {
            status = swept;
            return;
        }
        result = profile;
    });
    // A failed bracket has been undone; only a whole solid reaches the caller.
    if (o.ok())
        body = result;
    return o;
}
