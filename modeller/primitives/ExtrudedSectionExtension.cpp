// Moving one end of a steel section onto a plane: a longer body of the same
// profile is built, cut back at the plane and at the fixed end, given the
// section's two connectors and put in place of the old body.

#include "ExtrudedSection.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SteelSections.h"

#include "core/PlaneLineGeometry.h"
#include "kernel/Booleans.h"
#include "kernel/Construction.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <cmath>
#include <iostream>
#include <string>

namespace {

constexpr const char* sourcePath = "src\\Objects\\extrudedSection";

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
Vector toVector(const SPAvector& v) { return Vector(v.x(), v.y(), v.z()); }
SPAposition toPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
SPAvector toSpaVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }

// Any failure below throws this: the bracket around the whole extension
// then undoes every kernel change made so far.
struct ExtensionFailed {
};

void require(const outcome& o)
{
    if (!o.ok())
        throw ExtensionFailed{};
}

// Trims B to the half-space on the kept side of the plane through C
// (e1, e2 in the plane): keepPositiveY keeps the part towards +y.
void cutAt(BODY* B, const Vector& C, const Vector& e1, const Vector& e2, bool keepPositiveY)
{
    const SPAposition corners[4] = {toPosition(C + 5 * e1), toPosition(C + 5 * e2), toPosition(C - 5 * e1),
                                    toPosition(C - 5 * e2)};
    BODY* sheet = nullptr;
    require(api_make_plane(corners, 4, sheet));
    if (sheet == nullptr || sheet->lump() == nullptr || sheet->lump()->shell() == nullptr)
        throw ExtensionFailed{};
    FACE* face = sheet->lump()->shell()->face();
    const SURFACE* s = face ? face->geometry() : nullptr;
    if (s == nullptr || !is_PLANE(s))
        throw ExtensionFailed{};
    Vector m = toVector(static_cast<const PLANE*>(s)->normal());
    if (face->sense() != REVERSED)
        m = -m;
    if (keepPositiveY ? m.y < 0 : m.y > 0)
        require(api_reverse_face(face));
    require(api_intersect(sheet, B));
    if (B->lump() == nullptr)
        throw ExtensionFailed{};
}

}  // namespace

int ExtrudedSection::extendToPlane(const Vector& normal, double offset, const SPAtransf* extra)
{
    if (body == nullptr)
        return 0;
    ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body);
    if (ks == nullptr)
        return 0;
    const std::string keyText = ks->getText();
    ENTITY* link = ks->getLinkedEntity();
    BODY* const profile = link && is_BODY(link) ? static_cast<BODY*>(link) : nullptr;

    // The plane in the coordinates of the body's geometry.
    Vector n = normal;
    double d = offset;
    if (body->transform()) {
        SPAtransf M = body->transform()->transform().inverse();
        if (extra)
            M = extra->inverse() * M;
        n = toVector(toSpaVector(normal) * M);
        const Vector local = toVector(toPosition(offset * normal) * M);
        d = n * local;
    }
    double h = 0.0, w = 0.0;
    if (getType() != ArROUND_SECTION) {
        h = keyOrZero("h");
        w = keyOrZero("w");
    }

    ENTITY_LIST list = listConnections(body);
    if (list.count() < 2) {
        std::cout << "Cannot extend extruded section, only " << list.count() << " connector(s) found." << std::endl;
        return 0;
    }
    ATTRIB_CONNECT* start = nullptr;
    ATTRIB_CONNECT* end = nullptr;
    for (int i = 0; i < list.count(); ++i) {
        auto* c = static_cast<ATTRIB_CONNECT*>(list[i]);
        const int index = connectorSubtypeOf(c);
        if (index == 0)
            start = c;
        else if (index == 1)
            end = c;
    }
    if (start == nullptr || end == nullptr) {
        std::cout << "Cannot extend extruded section, failed to find connectors for both ends" << std::endl;
        return 0;
    }
    const Vector S = toVector(start->getPosition()), Ds = toVector(start->getDirection()),
                 Us = toVector(start->getUpDirection());
    const Vector F = toVector(end->getPosition()), Df = toVector(end->getDirection()),
                 Uf = toVector(end->getUpDirection());

    const Vector P = intersectSegmentWithPlane(Vector(w / 2, 0, h / 2), Vector(w / 2, 1, h / 2), n, d);
    const double y = P.y;
    const double a = std::fabs(y);
    if (extendEnd == 1 ? y > S.y : y < F.y)
        return 0;
    const Vector e1 = perpendicularVector(n);
    const Vector e2 = crossProduct(e1, n);

    BODY* B = nullptr;
    // One bracket over the whole extension: any failed step (a build, a
    // cut, a cut that leaves nothing, an error thrown by the kernel) undoes
    // it all, so the section keeps its body and both connectors.
    const outcome o = runSolidApi(
        [&](outcome& result) {
            try {
                BODY* made = profile;
                require(makeSectionBody(getType(), keyText, extendEnd == 1 ? a + 2 : vectorLength(F) + a + 2, made));
                if (made == nullptr || made == profile)
                    throw ExtensionFailed{};
                B = made;
                require(api_transform_entity(B, translate_transf(SPAvector(0, extendEnd == 1 ? 1 : a + 1, 0))));
                start->move(B);
                end->move(B);
                if (extendEnd == 1) {
                    api_connection_set_position(end, toPosition(Vector(w / 2, -a, h / 2) - Vector(0, 1, 0)));
                    api_connection_set_direction(end, toSpaVector(n));
                    api_connection_set_up_direction(end, toSpaVector(e1));
                    cutAt(B, Vector(w / 2, -a, h / 2), e1, e2, true);
                    cutAt(B, S, Us, crossProduct(Us, Ds), false);
                    api_connection_set_position(start, toPosition(S - Vector(0, 1, 0)));
                } else {
                    api_connection_set_position(start, toPosition(Vector(w / 2, 0, h / 2)));
                    api_connection_set_direction(start, toSpaVector(n));
                    api_connection_set_up_direction(start, toSpaVector(e1));
                    cutAt(B, Vector(w / 2, y, h / 2), e1, e2, false);
                    cutAt(B, F, Uf, crossProduct(Uf, Df), true);
                    api_connection_set_position(end, toPosition(F - Vector(0, y, 0)));
                    // The geometry itself takes the shifted coordinates: the
                    // start end at local y = 0.
                    require(api_transform_entity(B, translate_transf(SPAvector(0, -y, 0))));
                    require(api_change_body_trans(B, ACIS_NEW TRANSFORM(SPAtransf())));
                    require(api_remove_transf(B));
                    require(api_transform_entity(B, translate_transf(SPAvector(0, y, 0))));
                }
            } catch (const ExtensionFailed&) {
                result = outcome(solidApiFailure);
            }
        },
        ApiLocation{sourcePath, __LINE__});
    if (!o.ok() || B == nullptr)
        return 0;
    replaceBody(B, true);
    if (!quietExtension)
        windowNoteHistoryState(getGraphParent());
    return 1;
}
