/*
 * Places section profiles from pairs of construction planes, trims one plane at its meeting line
 * with another, and extends or cuts pipes, cones and straight sections at a plane. A profile
 * starts with two picked planes that intersect; prepareProfile then turns a request holding such
 * planes into a rotation, origin and depth in the first plane's frame. Projection of a solid works
 * on copies of the object and the plane, and the picked object receives the new body only after
 * every step has succeeded. Planes from different places in the model are first brought into one
 * frame by a relative transform.
 */
#include "ConstructionPlanes.h"

#include "PipeCutting.h"

#include "core/Matrix.h"
#include "core/PlaneLineGeometry.h"
#include "kernel/Booleans.h"
#include "kernel/Construction.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "scan/regions/BoundaryPoint.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char* sourcePath = "src\\ThreeDraw\\drawPoints";

// Fills in the first "%s" and leaves a later one as text. A null name becomes an empty string.
std::string replaceName(std::string text, const char* name)
{
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name != nullptr ? name : "");
    return text;
}

// "%c%s ..." with the word's first letter in upper case; the word-less form without a word.
std::string wordMessage(const char* word, const char* rest, const char* withoutWord)
{
    // A null word and an empty one are treated alike, which also keeps w[0] below within the text.
    // "pipe" with " projection failed." gives "Pipe projection failed."
    if (word == nullptr || *word == '\0') return withoutWord;
    std::string w(word);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return w + rest;
}

// The working copies of the projection; deleted on every way out.
struct WorkingCopies {
    Global3DEntity* object = nullptr;
    Global3DEntity* plane = nullptr;
    ~WorkingCopies() { clear(); }
    void clear()
    {
        // Makes a second call harmless: after an explicit clear the destructor finds both pointers
        // null and does not enter the kernel again.
        if (object == nullptr && plane == nullptr) return;
        // The copies own kernel bodies, so they are deleted inside a kernel call wrapper.
        runSolidApi([&](outcome&) {
            delete object;
            delete plane;
        });
        object = plane = nullptr;
    }
};

// A cone's moved end goes past the plane so that the cut at the plane goes
// through solid material. A cone narrowing that way keeps its taper only up
// to its apex (beyond it the radius cannot shrink any further and the whole
// surface would tilt), so the end stops where the radius has fallen to half
// of the radius at the plane. False when the cone has narrowed to its apex
// before it reaches the plane: it cannot end there.
bool limitConeTarget(ConeObject& cone, const Vector& I, Vector& target)
{
    Vector S, E;
    cone.getStartPoint(S, nullptr);
    cone.getEndPoint(E, nullptr);
    const double length = vectorLength(E - S);
    // Written as a negated comparison so that a NaN length is refused together with zero, before
    // the division below.
    if (!(length > 0)) return false;
    const Vector u = (E - S) * (1.0 / length);
    const double r0 = cone.getStartRadius(), r1 = cone.getEndRadius();
    // The radius at X follows from how far X lies along the axis, and the line is continued past
    // both ends. With radii 10 and 5 over a length of 100, a point at 120 has radius 4 and one at
    // 220 has -1.
    auto radiusAt = [&](const Vector& X) { return r0 + (r1 - r0) * (((X - S) * u) / length); };
    const double rI = radiusAt(I), rT = radiusAt(target);
    if (!(rI > 0)) return false;
    if (rT >= 0.5 * rI) return true;
    target = I + (target - I) * (0.5 * rI / (rI - rT));
    return true;
}

}  // namespace

// Doubles as the test for which section kinds can be registered from two planes: an unlisted kind
// gives false and a null name. The suffixes are set to empty strings first, so they can be
// appended to a prompt without a null check.
bool constructionPlaneNames(int sectionKind, const char*& name, const char*& firstSuffix, const char*& secondSuffix)
{
    firstSuffix = secondSuffix = "";
    const char* web = " (web side)";
    const char* flange = " (flange side)";
    switch (sectionKind) {
    case ArTBEAM:
        name = "T-Beam";
        firstSuffix = web;
        secondSuffix = flange;
        return true;
    case ArSQUARE_SECTION: name = "Hollow_Section"; return true;
    case ArUSER_DEFINED_PROFILE: name = "User-defined Section"; return true;
    case ArUNIVERSAL_BEAM:
        name = "Beam";
        firstSuffix = web;
        secondSuffix = flange;
        return true;
    case ArUNIVERSAL_COLUMN:
        name = "Column";
        firstSuffix = web;
        secondSuffix = flange;
        return true;
    case ArCHANNEL:
        name = "C-Beam";
        firstSuffix = web;
        secondSuffix = flange;
        return true;
    case ArANGLE: name = "L-Beam"; return true;
    case ArROUND_SECTION: name = "Round_Section"; return true;
    default: name = nullptr; return false;
    }
}

// Returns 1 with both planes still highlighted, so clearing them is left to the caller. On 0 the
// output pointers are not written.
int threeDrawClass_c::pickConstructionPlanes(Global3DEntity** first, Global3DEntity** second, int sectionKind)
{
    const char *name = nullptr, *firstSuffix = nullptr, *secondSuffix = nullptr;
    if (!constructionPlaneNames(sectionKind, name, firstSuffix, secondSuffix)) return 0;
    const std::string noPlane = replaceName("No plane selected! %s registration cancelled.", name);

    showStatusMessage((replaceName("Select the first construction plane for the %s", name) + firstSuffix + ".").c_str());
    // A cancelled pick and an object that is no plane both come out as null and end the
    // registration in the same way.
    auto* a = dynamic_cast<PlaneObject*>(pickObject(ArPLANE, nullptr));
    if (a == nullptr) {
        showStatusMessage(noPlane.c_str());
        return 0;
    }
    a->setHighlightedRecursive(1);
    redrawHighlighted();
    showStatusMessage(
        (replaceName("Select the second construction plane for the %s", name) + secondSuffix + ".").c_str());
    auto* b = dynamic_cast<PlaneObject*>(pickObject(ArPLANE, nullptr));
    if (b == nullptr) {
        showStatusMessage(noPlane.c_str());
        clearHighlights();
        redrawAndRefreshViews();
        return 0;
    }
    b->setHighlightedRecursive(1);
    redrawHighlighted();
    Vector direction;
    BoundaryPoint linePoint;
    // Picking the same plane twice is caught before the intersection is tried, and is reported
    // like parallel planes.
    if (a == b || a->intersectPlane(b, direction, linePoint, nullptr) == 0) {
        showMessageString(replaceName("Construction planes do not intersect!\n%s registration cancelled.\n"
                                      "(Tip: select two planes that intersect.)",
                                      name),
                          0);
        showStatusMessage(replaceName("Construction planes do not intersect! %s registration cancelled.\n"
                                      "(Tip: select two planes that intersect.)",
                                      name)
                              .c_str());
        clearHighlights();
        redrawAndRefreshViews();
        return 0;
    }
    if (first != nullptr) *first = a;
    if (second != nullptr) *second = b;
    return 1;
}

// Computes everything in the first plane's frame, which is why that plane's host node is returned
// for the profile to be placed under. Null means that a plane is missing or that the two are
// nearly parallel; the request's results are not written in that case.
RotVkNode* threeDrawClass_c::prepareProfile(ProfileRequest& request)
{
    PlaneObject* p1 = request.first;
    PlaneObject* p2 = request.second;
    if (p1 == nullptr || p2 == nullptr) return nullptr;
    // Takes the second plane into the first one's frame. Every later read of the second plane
    // passes T, while the first is read with null.
    const SPAtransf T = getRelativeTransform(p2->getHostNode(), p1->getHostNode(), p2->getParentEntity(),
                                             p1->getParentEntity());
    Vector u;
    BoundaryPoint line;
    if (p1->intersectPlane(p2, u, line, &T) == 0) {
        showStatusMessage("Nearly parallel planes encountered.");
        return nullptr;
    }
    const Vector L = line.position;
    Vector n1, n2;
    p1->getNormal(n1, nullptr);
    p2->getNormal(n2, &T);
    std::printf(" threeDrawClass_c::prepareProfile \n normal1 %g,%g,%g\n normal2 %g,%g,%g\n", n1.x, n1.y, n1.z, n2.x,
                n2.y, n2.z);
    const Vector f = unitVector(crossProduct(n1, n2));
    // The intersection may give its direction either way round, so it is turned to agree with the
    // cross product of the normals. The signs of tmin and tmax depend on this.
    if (u * f < 0) u = -u;
    // Replaces the second normal by its part at right angles to the first, so that the two can
    // serve as axes of one frame. With n1 = (0,0,1) and n2 along (1,0,1), f is (0,1,0) and n2
    // becomes (1,0,0).
    n2 = unitVector(crossProduct(f, n1));

    Vector centroids[2];
    double tmin = 0, tmax = 0;
    for (int i = 0; i < 2; ++i) {
        int count = 0;
        float* radii = nullptr;
        BoundaryPoint* vertices = (i == 0 ? p1 : p2)->getVertices(count, radii, i == 0 ? nullptr : &T);
        Vector sum;
        double lo = 0, hi = 0;
        for (int k = 0; k < count; ++k) {
            sum += vertices[k].position;
            // Position of the vertex along the meeting line, measured from L; the least and
            // greatest values give the plane's extent on that line. The first vertex sets both, so
            // the starting zeros do not widen the range.
            const double t = (vertices[k].position - L) * u;
            if (k == 0 || t < lo) lo = t;
            if (k == 0 || t > hi) hi = t;
        }
        // A plane without vertices keeps its default centroid and a range of 0 to 0, which avoids
        // a division by zero.
        if (count > 0) centroids[i] = sum / count;
        // The second plane's range is the one the profile spans.
        tmin = lo;
        tmax = hi;
        delete[] vertices;
        delete[] radii;
    }
    request.scale = 1.0;
    const Vector M = (centroids[0] + centroids[1]) * 0.5;
    Vector r1, r2;
    p1->getRootPoint(r1, nullptr);
    p2->getRootPoint(r2, &T);
    // Signed distances of M, the midpoint of the two centroids, from each plane; their signs tell
    // on which side of the planes the material lies. If the first plane is z = 0 with normal
    // (0,0,1) and the centroids are at z = 0 and z = 50, M is at 25 and the first offset is 25.
    request.firstOffset = (M - r1) * n1;
    request.secondOffset = (M - r2) * n2;
    const Vector A = L + u * tmin, B = L + u * tmax, C = (A + B) * 0.5;

    Vector x = request.referenceX, z = request.referenceZ;
    const double o1 = request.firstOffset, o2 = request.secondOffset;
    // The signs of the offsets decide whether the request's reference axes are replaced by plain X
    // or Z, which selects the way round the profile is placed. A T-beam looks at the second offset
    // only, and kinds not listed keep the request's axes.
    switch (request.sectionKind) {
    case ArANGLE:
        if (o1 >= 0) x = Vector(1, 0, 0);
        if (o2 > 0) z = Vector(0, 0, 1);
        break;
    case ArCHANNEL:
        if (o1 < 0 && o2 > 0) {
            z = Vector(0, 0, 1);
        } else if (o1 > 0) {
            x = Vector(1, 0, 0);
            if (o2 > 0) z = Vector(0, 0, 1);
        }
        break;
    case ArTBEAM:
        if (o2 > 0) z = Vector(0, 0, 1);
        break;
    default:
        break;
    }
    Vector R;
    frameRotationVector(x, n1, z, n2, R);
    request.rotation = R;
    // R is a rotation vector; its exponential is the 3 by 3 matrix, which apply reads row by row.
    const Matrix rot = Matrix(R).expToMat();
    auto apply = [&rot](const Vector& v) {
        return Vector(rot[0] * v.x + rot[1] * v.y + rot[2] * v.z, rot[3] * v.x + rot[4] * v.y + rot[5] * v.z,
                      rot[6] * v.x + rot[7] * v.y + rot[8] * v.z);
    };
    const Vector m1 = apply(Vector(-1, 0, 0)), m2 = apply(Vector(0, 0, -1));
    // The cross product of the turned -X and -Z axes is the turned -Y axis, the direction along
    // which the depth is measured.
    const Vector e = unitVector(crossProduct(m1, m2));
    // Drops A onto the line through C along e. When e runs along the meeting line, the origin is A
    // whichever way e points, and the sign of the depth carries the direction: for tmin = 2 and
    // tmax = 10 it is 8 when e agrees with u and -8 when it is opposed.
    request.origin = C + e * ((A - C) * e);
    request.depth = (B - A) * e;
    return p1->getHostNode();
}

// Trims the first plane at its meeting line with the other one; the other plane is just read. The
// work is done in the first plane's frame, with its vertices projected onto the line before
// trimToLine is called. Returns 1 when the trim succeeded, otherwise 0.
int intersectPlaneWithPlane(Global3DEntity* planeEntity, Global3DEntity* otherEntity)
{
    auto* plane = dynamic_cast<PlaneObject*>(planeEntity);
    auto* other = dynamic_cast<PlaneObject*>(otherEntity);
    Vector direction;
    BoundaryPoint linePoint;
    SPAtransf T;
    if (plane != nullptr && other != nullptr)
        T = getRelativeTransform(other->getHostNode(), plane->getHostNode(), other->getParentEntity(),
                                 plane->getParentEntity());
    // The null tests come first so that the intersection is not tried on a failed cast; both cases
    // share one message.
    if (plane == nullptr || other == nullptr || plane->intersectPlane(other, direction, linePoint, &T) == 0) {
        showMessage("Plane intersection failed", 0);
        return 0;
    }
    int count = 0;
    float* radii = nullptr;
    BoundaryPoint* vertices = plane->getVertices(count, radii, nullptr);
    int result = 0;
    if (vertices != nullptr && count > 0) {
        // The projections match the vertex array in order and count, and trimToLine takes both, so
        // the vertices must stay allocated until it returns.
        BoundaryPoint* projections = plane->projectPointsOntoLine(direction, linePoint, vertices, count);
        if (projections != nullptr) result = plane->trimToLine(vertices, count, projections, direction, linePoint);
        delete[] projections;
    }
    delete[] vertices;
    delete[] radii;
    return result != 0 ? 1 : 0;
}

// Finds where the object's axis meets the plane, moves an end there or beyond, and for pipes and
// cones cuts the surplus off with a sheet. Returns 0 on failure, -1 when the user asks for a
// retry, and otherwise the nonzero result of the last step. The pick point, when given, is snapped
// to the centre line and written back, even if the projection fails later.
int threeDrawClass_c::projectOntoPlane(Global3DEntity*& object, Global3DEntity* planeEntity, Vector* pickPoint,
                                       const char* objectWord)
{
    auto* plane = dynamic_cast<PlaneObject*>(planeEntity);
    if (object == nullptr || plane == nullptr) return 0;
    const std::string failedText = wordMessage(objectWord, " projection failed.", "Projection failed.");
    BODY* ownBody = object->getBody();
    // Only an object whose body has a lump goes through the copies and the cut. Without one, work
    // and workPlane stay the originals.
    const bool solid = ownBody != nullptr && ownBody->lump() != nullptr;

    WorkingCopies copies;
    Global3DEntity* work = object;
    PlaneObject* workPlane = plane;
    if (solid) {
        copies.object = dynamic_cast<Global3DEntity*>(object->copy(object->getHostNode(), object->getParentEntity(), 0));
        copies.plane = dynamic_cast<Global3DEntity*>(plane->copy(plane->getHostNode(), plane->getParentEntity(), 0));
        work = copies.object;
        workPlane = dynamic_cast<PlaneObject*>(copies.plane);
        if (work == nullptr || workPlane == nullptr || work->getBody() == nullptr) {
            showMessageString(failedText, 0);
            return 0;
        }
    }
    // The plane is taken into the frame in which the object is placed.
    const SPAtransf T = getRelativeTransform(plane->getHostNode(), object->getHostNode(), plane->getParentEntity(),
                                             object->getParentEntity());
    Vector P = pickPoint != nullptr ? snapToCentreLine(work, *pickPoint) : Vector();
    if (pickPoint != nullptr) *pickPoint = P;

    Vector n;
    workPlane->getNormal(n, &T);
    const int type = object->getType();
    Vector S, E, u;
    if (type == ArCONE) {
        work->getStartPoint(S, nullptr);
        work->getEndPoint(E, nullptr);
        u = work->getAxisDirection(nullptr);
    } else if (type == ArPIPE || isStraightSectionType(type)) {
        work->getStartPoint(S, nullptr);
        work->getEndPoint(E, nullptr);
        ExtrudedSection::getCentrelineDirection(*work, u, nullptr);
    }
    Vector I;
    int result = workPlane->intersectLine(u, S, I, &T);
    if (result == 0) {
        // The copies are deleted before the message box opens, not left alive while it waits for
        // an answer.
        copies.clear();
        return showMessageWithButtons(failedText.c_str(), "Retry", "Cancel", nullptr, 2) == 1 ? -1 : 0;
    }
    if (!solid) {
        // Without a solid there is nothing to cut, so the pipe is extended directly to I, and the
        // object itself is changed.
        if (auto* pipe = dynamic_cast<PipeObject*>(object)) pipe->extendToPoint(I, P);
        return result;
    }
    const double offS = n * (I - S), offE = n * (I - E), offP = n * (I - P);
    const bool startNearer = std::fabs(offS) < std::fabs(offE);
    const Vector nearEnd = startNearer ? S : E;
    if (std::fabs(offS) < 0.0005 || std::fabs(offE) < 0.0005) {
        showMessageString(wordMessage(objectWord, " is already extended to Plane.", "Already extended to Plane."), 0);
        return 0;
    }
    const bool section = isStraightSectionType(type);
    if (section) {
        auto* s = dynamic_cast<ExtrudedSection*>(work);
        if (s == nullptr) {
            result = 0;
        } else {
            s->setExtendEnd(startNearer ? 0 : 1);
            result = s->extendToPlane(n, n * I, nullptr);
        }
    }
    auto sign = [](double v) { return v < 0 ? -1.0 : 1.0; };
    Vector target, moved;
    // The sum of two signs is 2 or -2 when both ends lie on one side and 0 when the plane passes
    // between them. In the first case the nearer end is moved 100 past the plane, so that the cut
    // meets solid material.
    if (std::fabs(sign(offS) + sign(offE)) > 1) {
        target = I + unitVector(I - nearEnd) * 100.0;
        moved = nearEnd;
    } else if (std::fabs(sign(offS) + sign(offP)) < 1) {
        target = I + unitVector(S - I) * 100.0;
        moved = S;
        if (vectorLength(E - I) < vectorLength(S - I))
            showStatusMessage("Please select the Object on the side you wish to keep");
    } else {
        // The pick is on the side of S, so E is given up; its target lies 100 beyond I, away from
        // the pick.
        target = I + unitVector(I - P) * 100.0;
        moved = E;
    }
    if (!section && result != 0) {
        if (auto* pipe = dynamic_cast<PipeObject*>(work))
            pipe->extendToPoint(target, moved);
        else if (auto* cone = dynamic_cast<ConeObject*>(work))
            result = limitConeTarget(*cone, I, target) ? cone->extendNearerEndTo(target, moved) : 0;
    }
    if (result == 0) {
        showMessageString(failedText, 0);
        return 0;
    }

    // A sheet in the plane about I keeps the side of the pick.
    if (!section) {
        int count = 0;
        float* radii = nullptr;
        BoundaryPoint* vertices = workPlane->getVertices(count, radii, &T);
        // A vertex of the plane gives the sheet a direction within the plane; without vertices a
        // perpendicular to n does the same.
        const Vector v0 = vertices != nullptr && count > 0 ? vertices[0].position : I + perpendicularVector(n);
        delete[] vertices;
        delete[] radii;
        Vector a1 = v0 - I;
        // The chosen vertex can coincide with I, which would leave nothing to normalise.
        if (!(vectorLength(a1) > 1e-12)) a1 = perpendicularVector(n);
        // Removes what is left along n, so that the sheet's corners lie in the plane.
        a1 = unitVector(a1 - n * (a1 * n));
        const Vector a2 = unitVector(crossProduct(a1, n));
        // A square with its corners 100 from I, running anticlockwise when seen against n. The
        // order matters because it sets which way the sheet faces, and so which side the
        // intersection keeps.
        const Vector corners[4] = {I + a2 * 100.0, I + a1 * 100.0, I - a2 * 100.0, I - a1 * 100.0};
        SPAposition at[4];
        for (int i = 0; i < 4; ++i) at[i] = SPAposition(corners[i].x, corners[i].y, corners[i].z);
        BODY* sheet = nullptr;
        BODY* blank = work->getBody();
        outcome made = runSolidApi([&](outcome& r) { r = api_make_plane(at, 4, sheet); },
                                   ApiLocation{sourcePath, __LINE__});
        outcome cut = made;
        // A negative offP means that the pick lies on the side n points to. The sheet is then
        // turned round, so that the picked side is kept there too.
        if (made.ok() && sheet != nullptr && offP < 0)
            cut = runSolidApi([&](outcome& r) { r = api_reverse_body(sheet); }, ApiLocation{sourcePath, __LINE__});
        // The Boolean carries the sheet into the blank's own coordinates.
        if (cut.ok() && sheet != nullptr)
            cut = runSolidApi([&](outcome& r) { r = api_intersect(sheet, blank); }, ApiLocation{sourcePath, __LINE__});
        // A sheet or Boolean that failed ends the projection: the picked
        // object keeps its own body, never a half-cut one.
        if (!made.ok() || sheet == nullptr || !cut.ok()) {
            // The sheet is deleted here when a later kernel step failed. The copies go with the
            // guard on return, and the object has not been touched.
            if (sheet != nullptr && !cut.ok()) runSolidApi([&](outcome&) { api_del_entity(sheet); });
            showMessageString(failedText, 0);
            return 0;
        }
    }
    // The body is taken out of the working copy before the copies are deleted, so that it outlives
    // them in the picked object. The order of these three calls must stay as it is.
    BODY* newBody = work->releaseBody();
    object->replaceBody(newBody, false);
    copies.clear();
    redrawAndRefreshViews();
    showStatusMessage("Done.");
    return result;
}
