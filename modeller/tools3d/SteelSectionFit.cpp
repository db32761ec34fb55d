/*
 * Turns section sizes into a placed solid and wraps it in an ExtrudedSection. Both window methods
 * run the same chain inside runSolidApi: buildSectionProfile makes the flat profile, sweepProfile
 * gives it length, and placeProfile shifts, turns and moves it. fitSection takes sizes from the
 * catalogue or an existing section and its position from two planes, while fitSectionFromBubble
 * gets them from its arguments. A step that fails inside the chain makes the result null and rolls
 * back the history state; success notes one.
 */
#include "SteelSectionFit.h"

#include "ConstructionPlanes.h"

#include "core/KeyValueText.h"
#include "core/PlaneLineGeometry.h"
#include "core/TextFunctions.h"
#include "kernel/Construction.h"
#include "kernel/SPAtransf.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SectionProfiles.h"
#include "modeller/solids/SteelSections.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ToolFramework.h"

#include <cmath>
#include <map>

namespace {

constexpr const char* sourcePath = "src\\ThreeDraw\\drawPoints";
constexpr double degree = 3.14159265358979323846 / 180.0;

// Returns true for a failure, so callers can chain steps with || and stop at the first one that
// fails. The line is the caller's __LINE__, so the report points at the failing call.
bool logFailure(const outcome& o, int line)
{
    if (o.ok()) return false;
    reportApiError(o.error_number(), sourcePath, line);
    return true;
}

// Overwrites only the sizes whose key is in the text; the others keep what they held. fitSection
// relies on this to lay catalogue values over an existing section's parameters. The flange angle
// is not read from the text.
void readSizeKeys(const std::string& text, SectionSize& size, double* wall = nullptr, double* diameter = nullptr)
{
    std::map<std::string, std::string> keys;
    splitKeyValuePairs(text, keys);
    auto read = [&](const char* key, double& into) {
        std::string value;
        bool prefixed = false;
        if (findParameterValue(keys, key, value, prefixed)) into = cLocaleStrtod(value.c_str());
    };
    read("h", size.depth);
    read("w", size.width);
    read("wb", size.webbing);
    read("fg", size.flange);
    if (wall != nullptr) read("th", *wall);
    if (diameter != nullptr) read("d", *diameter);
}

// Sweeps the profile's first face along its normal by depth (the profile
// becomes a sheet first): false when a call failed (logged).
bool sweepProfile(BODY* profile, double depth)
{
    if (profile == nullptr || profile->lump() == nullptr || profile->lump()->shell() == nullptr ||
        profile->lump()->shell()->face() == nullptr)
        return false;
    FACE* face = profile->lump()->shell()->face();
    if (logFailure(api_body_to_2d(profile), __LINE__)) return false;
    return !logFailure(api_sw_face_norm(face, TRUE, depth, 0.0, 0), __LINE__);
}

// Moves the profile by the local offset, turns it by the rotation vector
// (axis times angle) and moves it to the origin; false when a call failed.
bool placeProfile(BODY* profile, const Vector& local, const Vector& rotation, const Vector& origin)
{
    // The local offset must come first, while the profile still lies along its own axes. The turn
    // is about the coordinate origin, so a shift to the final position made before it would be
    // swung round with the profile.
    if (logFailure(api_apply_transf(profile, translate_transf(SPAvector(local.x, local.y, local.z))), __LINE__))
        return false;
    // The vector's length is the angle in radians and its direction the axis: (0, 0, 1.5708) is a
    // quarter turn about z. A zero vector has no axis, so the turn is skipped and nothing is
    // divided by zero.
    const double angle = vectorLength(rotation);
    if (angle != 0.0 &&
        logFailure(api_apply_transf(profile, rotate_transf(angle, SPAvector(rotation.x / angle, rotation.y / angle,
                                                                            rotation.z / angle))),
                   __LINE__))
        return false;
    if (logFailure(api_apply_transf(profile, translate_transf(SPAvector(origin.x, origin.y, origin.z))), __LINE__))
        return false;
    return !logFailure(api_clean_body(profile), __LINE__);
}

}  // namespace

std::string sectionFittingText(const SectionSize& s)
{
    if (s.flange == 0.0)
        return printfToBuffer("Fitting section with depth %.4f m, width %.4f m, webbing %.4f m, please wait ...",
                              s.depth, s.width, s.webbing);
    return printfToBuffer("Fitting section with depth %.4f m, width %.4f m, webbing %.4f m, flange thickness %.4f m, "
                          "angle %.4f degs: please wait ...",
                          s.depth, s.width, s.webbing, s.flange, s.angle);
}

outcome buildSectionProfile(int kind, const SectionSize& s, BODY*& profile)
{
    profile = nullptr;
    // The angle is kept in degrees, as the status line shows it; the builders
    // take the flange slope in radians.
    const double slope = s.angle * degree;
    switch (kind) {
    case ArTBEAM: return api_make_t_beam(s.depth, s.width, s.webbing, s.flange, slope, profile);
    case ArUNIVERSAL_BEAM:
    case ArUNIVERSAL_COLUMN: return api_make_i_beam(s.depth, s.width, s.webbing, s.flange, slope, profile);
    case ArSQUARE_SECTION: return api_make_square_section(s.depth, s.width, s.webbing, profile);
    case ArCHANNEL: return api_make_c_beam(s.depth, s.width, s.webbing, s.flange, slope, profile);
    case ArANGLE: return api_make_l_beam(s.depth, s.width, s.flange, profile);
    // Callers must test the profile as well as the outcome, since this case succeeds without
    // making one.
    default: return outcome(0);
    }
}

// Only the signs of the two offsets choose the shift; their amounts do not enter it.
Vector sectionLocalOffset(int kind, const SectionSize& s, double offset1, double offset2)
{
    const double t = std::tan(s.angle * degree);
    switch (kind) {
    case ArTBEAM:
        // With width 0.2, webbing 0.01, flange 0.015 and no slope this gives x = -0.095 and z =
        // -0.015. A second offset of zero counts as positive here. (width - webbing) / 4 is half
        // the overhang on one side of the web, where the slope's share is taken.
        return Vector((s.webbing - s.width) / 2, 0,
                      offset2 < 0 ? 0.0 : -(t * (s.width - s.webbing) / 4 + s.flange));
    case ArUNIVERSAL_BEAM:
    case ArUNIVERSAL_COLUMN:
        // The shift in z is the depth less the flange and the slope's share: depth 0.3 and flange
        // 0.015 without slope give -0.285.
        return Vector((s.webbing - s.width) / 2, 0,
                      offset2 < 0 ? 0.0 : -(s.depth - s.flange - t * (s.width - s.webbing) / 4));
    case ArSQUARE_SECTION:
    case ArANGLE:
        // Here a zero offset counts as not positive, unlike in the beam cases. A square section of
        // width 0.1 and webbing 0.006 moves by x = -0.094 when the first offset is positive.
        return Vector(offset1 > 0 ? s.webbing - s.width : 0.0, 0, offset2 > 0 ? s.webbing - s.depth : 0.0);
    case ArCHANNEL: {
        // The whole overhang is on one side, so the slope term is halved and not quartered: flange
        // 0.015, width 0.1, webbing 0.01 and 5 degrees give about -0.0189.
        const double down = -(s.flange + t * (s.width - s.webbing) / 2);
        if (offset1 < 0 && offset2 > 0) return Vector(0, 0, down);
        if (offset1 > 0 && offset2 < 0) return Vector(-s.webbing, 0, 0);
        if (offset1 > 0 && offset2 >= 0) return Vector(-s.webbing, 0, down);
        // Reached when the first offset is zero, or when it is negative and the second is not
        // positive.
        return Vector();
    }
    default: return Vector();
    }
}

Global3DEntity* threeDrawClass_c::fitSection(Global3DEntity* existing, int kind)
{
    threeDrawClass_c* const window = this;
    if (window->isSingle()) {
        showMessage("Invalid operation on a standalone scan", 0);
        return nullptr;
    }
    Global3DEntity* first = nullptr;
    Global3DEntity* second = nullptr;
    RotVkNode* host = window->findConstructionPlanePair(existing, &first, &second, kind);
    if (host == nullptr || first == nullptr || second == nullptr) {
        window->clearHighlights();
        showMessage("No construction planes selected!\nSection fitting cancelled.", 0);
        showStatusMessage("No construction planes selected! Section fitting cancelled.");
        return nullptr;
    }
    // A refit stays under the node that already holds the section, whichever node the plane search
    // returned.
    if (existing != nullptr && existing->getHostNode() != nullptr) host = existing->getHostNode();

    SectionSize size;
    // The order of this array is the parameter numbering, used both to load an existing section
    // and to store the new one, so entries must not change places.
    double* fields[5] = {&size.depth, &size.width, &size.webbing, &size.flange, &size.angle};
    if (existing != nullptr)
        for (int i = 0; i < 5; ++i)
            if (existing->hasParameter(i)) *fields[i] = existing->getParameter(i);

    CatalogueChoice filter;
    filter.category = std::to_string(kind);
    // Beams may also be picked from the column category. The kind itself stays as passed, which
    // does not alter the shape, because both kinds share a builder and an offset rule.
    if (kind == ArUNIVERSAL_BEAM) filter.category += "," + std::to_string(ArUNIVERSAL_COLUMN);
    const std::string chosen = chooseCatalogueElement(filter);
    std::string catalogueText;
    // A choice overwrites the sizes it has keys for. Without one, a refit keeps the old sizes and
    // the old catalogue text.
    if (!chosen.empty()) {
        catalogueText = chosen;
        readSizeKeys(chosen, size);
    } else if (auto* section = dynamic_cast<ExtrudedSection*>(existing)) {
        catalogueText = section->getParameterText();
    }
    window->clearHighlights();
    // Without a choice or an existing section both sizes are still 0 and the fit ends here.
    // Nothing has been built yet, so there is no history state to roll back.
    if (size.depth == 0.0 || size.width == 0.0) {
        showMessage("Depth, width, and webbing are zero!\nSection fitting cancelled.", 0);
        showStatusMessage("Depth, width, and webbing are zero! Section fitting cancelled.");
        return nullptr;
    }
    // buildSectionProfile has no builder for this kind, so it is turned away here with its own
    // message.
    if (kind == ArUSER_DEFINED_PROFILE) {
        showMessage("User-defined section profile not selected!\nSection fitting cancelled.", 0);
        showStatusMessage("User-defined section profile not selected! Section fitting cancelled.");
        return nullptr;
    }
    showStatusMessage(sectionFittingText(size).c_str());
    setWaitCursor();

    ExtrudedSection* made = nullptr;
    const bool modellingControlBuilt = window->modellingControlSetupCounter() != 0;
    const outcome bracket = runSolidApi(
        [&](outcome& result) {
            BODY* profile = nullptr;
            if (logFailure(buildSectionProfile(kind, size, profile), __LINE__) || profile == nullptr) {
                result = outcome(solidApiFailure);
                return;
            }
            ProfileRequest request;
            request.first = dynamic_cast<PlaneObject*>(first);
            request.second = dynamic_cast<PlaneObject*>(second);
            request.referenceX = Vector(-1, 0, 0);
            request.referenceZ = Vector(0, 0, -1);
            request.sectionKind = kind;
            // The casts give null for anything that is not a PlaneObject, so that is tested before
            // prepareProfile runs. The depth, offsets, rotation and origin read below are not set
            // here, so prepareProfile has to come before the sweep.
            if (request.first == nullptr || request.second == nullptr || window->prepareProfile(request) == nullptr) {
                result = outcome(solidApiFailure);
                return;
            }
            ACIS_NEW ATTRIB_KEY_STRING(profile, catalogueText.c_str(), nullptr);
            if (!sweepProfile(profile, request.depth) ||
                !placeProfile(profile, sectionLocalOffset(kind, size, request.firstOffset, request.secondOffset),
                              request.rotation, request.origin)) {
                result = outcome(solidApiFailure);
                return;
            }
            made = new ExtrudedSection(profile, host, kind);
            made->setParameterText(catalogueText.c_str());
            // With a nonzero setup counter and an existing section, the new one is returned
            // without being named, typed or added to the node here; its parameters are set in
            // either case.
            if (!modellingControlBuilt || existing == nullptr) {
                made->setName(nullptr);
                made->setType(kind);
                made->writeNodePointer();
                window->addObjectToNode(made, host, first->getParentEntity());
            }
            for (int i = 0; i < 5; ++i)
                if (*fields[i] != 0.0) made->setParameter(i, *fields[i]);
        },
        ApiLocation{sourcePath, __LINE__});
    if (bracket.ok() && made != nullptr) {
        window->noteHistoryState(1);
        showStatusMessage(sectionDoneText);
    } else {
        // The bracket can fail after made was assigned, so the pointer is cleared to keep a
        // rolled-back section from the caller.
        made = nullptr;
        showStatusMessage(sectionCancelledText);
        window->rollBackHistoryState(1);
    }
    restoreCursor();
    window->redrawAndRefreshViews();
    return made;
}

Global3DEntity* threeDrawClass_c::fitSectionFromBubble(RotVkNode* host, int kind, double length,
                                                       const Vector& position, const SectionPlacement& placement,
                                                       const std::string& sizeText)
{
    threeDrawClass_c* const window = this;
    SectionSize size;
    double wall = 0, diameter = 0;
    readSizeKeys(sizeText, size, &wall, &diameter);
    setWaitCursor();
    ExtrudedSection* made = nullptr;
    const outcome bracket = runSolidApi(
        [&](outcome& result) {
            BODY* profile = nullptr;
            outcome built(0);
            // The size text gives no flange angle, so the flanges are built without slope.
            SectionSize flat = size;
            flat.angle = 0;
            switch (kind) {
            case ArSQUARE_SECTION:
            case ArUNIVERSAL_BEAM:
            case ArUNIVERSAL_COLUMN:
            case ArCHANNEL:
            case ArANGLE: built = buildSectionProfile(kind, flat, profile); break;
            case ArROUND_SECTION: built = api_make_round_section(diameter, wall, profile); break;
            // Kinds without a case, such as ArTBEAM, leave the profile null and end as a failure
            // below.
            default: break;
            }
            if (logFailure(built, __LINE__) || profile == nullptr || host == nullptr) {
                result = outcome(solidApiFailure);
                return;
            }
            Vector rotation;
            // Turns z onto the section's axis and y onto the measured first direction, as the
            // axis-times-angle vector that placeProfile expects.
            triadRotationVector(Vector(0, 0, 1), placement.third, Vector(0, 1, 0), placement.first, rotation);
            ACIS_NEW ATTRIB_KEY_STRING(profile, sizeText.c_str(), nullptr);
            // For width 0.2 and length 3 the local shift is (-0.2, 1.5, 0) for a square section or
            // angle, (-0.1, 1.5, 0) for a beam or column and (0, 1.5, 0) for a channel. A round
            // section is not shifted.
            double x = 0;
            if (kind == ArSQUARE_SECTION || kind == ArANGLE) x = -size.width;
            if (kind == ArUNIVERSAL_BEAM || kind == ArUNIVERSAL_COLUMN) x = -size.width / 2;
            const Vector local = kind == ArROUND_SECTION ? Vector() : Vector(x, length / 2, 0);
            if (!sweepProfile(profile, length) || !placeProfile(profile, local, rotation, position)) {
                result = outcome(solidApiFailure);
                return;
            }
            made = new ExtrudedSection(profile, host, kind);
            const std::string name = made->getKeyStringCn();
            made->setName(name.empty() ? nullptr : name.c_str());
            made->setType(kind);
            made->writeNodePointer();
            window->addObjectToNode(made, host, nullptr);
            // A round section's wall and diameter are not stored as parameters; they stay in the
            // size text attached to the profile.
            double* fields[4] = {&size.depth, &size.width, &size.webbing, &size.flange};
            for (int i = 0; i < 4; ++i)
                if (*fields[i] != 0.0) made->setParameter(i, *fields[i]);
        },
        ApiLocation{sourcePath, __LINE__});
    if (bracket.ok() && made != nullptr) {
        window->noteHistoryState(0);
        showStatusMessage(sectionDoneText);
    } else {
        made = nullptr;
        showStatusMessage(sectionCancelledText);
        window->rollBackHistoryState(0);
    }
    restoreCursor();
    window->redrawAndRefreshViews();
    return made;
}
