/*
 * Builds host elements, such as pipes, bends, spheres, plates, dished ends and cells, from objects
 * received over the link. makeImportedElementsOnMainThread queues an object for the host's idle
 * time and waits, while makeImportedElements on the main thread unpacks its value array by kind
 * and calls the matching builder. The builders convert link metres to design units, then create,
 * display and add the elements. Colour, weight and level come from one shared symbology that a
 * Layers object fills, so it has to arrive before the shapes it is to style.
 */
#include "Plugin.h"

#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Declared ahead of its definition because makeOnMainThread reads it first.
extern std::atomic<bool> importAbandoned;

namespace {

ImportSymbology symbology;

// Until a Layers object has arrived each kind shows its own colour, for example 4 for a pipe and 6
// for a bend; afterwards all solids share the received one.
int solidColour(int kindDefault) { return symbology.received ? symbology.solidColour : kindDefault; }

// Solid symbology: colour, weight, level; style left as it is.
void solidSymbology(HostElement* e, int kindDefault, int elementClass = 0)
{
    // Only the colour has a default per kind. Weight and level are taken from symbology even
    // before anything was received.
    const int colour = solidColour(kindDefault), weight = symbology.solidWeight;
    mdlElement_setSymbology(e, &colour, &weight, nullptr);
    mdlElement_setProperties(e, &symbology.solidLevel, &elementClass);
}

void axisSymbology(HostElement* e, int weight, const int* style, int elementClass)
{
    mdlElement_setSymbology(e, &symbology.axisColour, &weight, style);
    mdlElement_setProperties(e, &symbology.axisLevel, &elementClass);
}

// Displaying only draws the element; adding is what stores it in the design file.
void displayAndAdd(const HostElement* e, int drawMode = 0)
{
    mdlElement_display(e, drawMode);
    mdlElement_add(e);
}

DPoint3d toDesign(const DPoint3d& p)
{
    DPoint3d d;
    linkPointToDesign(&p, &d, uorsPerMetre(nullptr));
    return d;
}

// For a pure rotation the transpose is also the inverse.
RotMatrix transposed(const RotMatrix& r)
{
    RotMatrix t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.form3d[i][j] = r.form3d[j][i];
    return t;
}

// A closed shape of the points, projected by thickness x normal away from
// the normal: a slab behind the outline.
MSElementDescr* projectSlab(MSElementDescr* shape, const DPoint3d& first, const DPoint3d& normal, double thickness)
{
    // Only the thickness must already be in design units; the normal is taken as unit length. A
    // first point at z 100, normal 0, 0, 1 and thickness 10 project to z 90.
    const DPoint3d to{first.x - thickness * normal.x, first.y - thickness * normal.y,
                      first.z - thickness * normal.z};
    MSElementDescr* slab = nullptr;
    // Null tells the caller that there is no slab. The shape remains the caller's to free in
    // either case, and so does a returned slab.
    if (mdlSurface_project(&slab, shape, &first, &to) != 0)
        return nullptr;
    return slab;
}

DPoint3d pointOf(const LinkPoint& p) { return {p.x, p.y, p.z}; }
DPoint3d pointAt(const double* v) { return {v[0], v[1], v[2]}; }
// Nine values, row by row: v[5] lands in row 1, column 2.
RotMatrix rotationAt(const double* v)
{
    RotMatrix r;
    for (int i = 0; i < 9; ++i)
        r.form3d[i / 3][i % 3] = v[i];
    return r;
}

}  // namespace

ImportSymbology& importSymbology() { return symbology; }

// Affects only elements made after the call; those already added keep their look.
void setImportSymbology(int solidLevel, int solidColour, int solidWeight, int axisLevel, int axisColour)
{
    symbology.received = true;
    symbology.solidLevel = solidLevel;
    symbology.solidColour = solidColour;
    symbology.solidWeight = solidWeight;
    symbology.axisLevel = axisLevel;
    symbology.axisColour = axisColour;
}

// Makes up to three separate elements: the solid, its two end points and its centre line. A
// failure of one does not stop the others. Like the other builders it returns 1 regardless, so the
// result means that the object was handled, not that geometry exists.
int createPipeOrConeElement(const DPoint3d* first, const DPoint3d* second, double radius1, double radius2,
                            int elementClass)
{
    const double s = uorsPerMetre(nullptr);
    const DPoint3d a1 = toDesign(*first), a2 = toDesign(*second);
    HostElement cone;
    if (mdlCone_create(&cone, nullptr, s * radius2, s * radius1, &a1, &a2, nullptr) == 0) {
        // Equal radii mean a cylinder. The exact comparison works for pipes because
        // makeImportedElements passes the same value twice.
        solidSymbology(&cone, radius1 == radius2 ? 4 : 7, elementClass);
        displayAndAdd(&cone);
    }
    const DPoint3d ends[2] = {a1, a2};
    HostElement axis;
    if (mdlPointString_create(&axis, nullptr, ends, 2, 1) == 0) {
        axisSymbology(&axis, 2, nullptr, elementClass);
        displayAndAdd(&axis);
    }
    HostElement line;
    if (mdlLine_create(&line, nullptr, ends) == 0) {
        const int style = 4;
        axisSymbology(&line, 0, &style, elementClass);
        displayAndAdd(&line);
    }
    return 1;
}

int createBendElement(const RotMatrix* rotation, const DPoint3d* first, const DPoint3d* second,
                      const DPoint3d* centre, double bendRadius, double pipeRadius, double sweep)
{
    const double s = uorsPerMetre(nullptr);
    const DPoint3d e1 = toDesign(*first), e2 = toDesign(*second), c = toDesign(*centre);
    const RotMatrix r = transposed(*rotation);
    const double a = s * bendRadius, b = s * pipeRadius;
    // Inside this transform the bend centre is the origin, so the section can be given in local
    // coordinates. It must end before the centre line is drawn, whose points are already in design
    // coordinates.
    mdlCurrTrans_begin();
    mdlCurrTrans_translateOrigin(&c);
    mdlCurrTrans_rotateByRMatrix(&r);
    // Three points of the pipe's cross section, a circle of radius b around 0, a, 0. With a 300
    // and b 50 it is centred at y 300 and passes through y 350.
    const DPoint3d section[3] = {{0, a, b}, {0, a + b, 0}, {0, a, -b}};
    HostElement circle;
    if (mdlCircle_createBy3Pts(&circle, nullptr, section) == 0) {
        solidSymbology(&circle, 6);
        MSElementDescr* profile = nullptr;
        MSElementDescr* surface = nullptr;
        mdlElmdscr_new(&profile, nullptr, &circle);
        const DPoint3d axisPoint{0, 0, 0};
        // The section is swept about the local z axis through the bend centre, which lies a away
        // from the circle's middle.
        if (mdlSurface_revolve(&surface, profile, &axisPoint, 2, sweep) == 0) {
            mdlElmdscr_setProperties(surface, &symbology.solidLevel, nullptr);
            mdlElmdscr_display(surface, 2);
            mdlElmdscr_add(surface);
        }
        // Both descriptors belong to this function and are freed whether or not the revolve
        // succeeded.
        mdlElmdscr_freeAll(&surface);
        mdlElmdscr_freeAll(&profile);
    }
    mdlCurrTrans_end();
    double k[3];
    const double p1[3] = {e1.x, e1.y, e1.z}, p2[3] = {e2.x, e2.y, e2.z}, pc[3] = {c.x, c.y, c.z};
    // Yields the corner shared by the two legs: the centre line runs straight from e1 to the
    // corner and on to e2 instead of following the arc.
    genBendIntr(p1, p2, pc, k);
    const DPoint3d corner{k[0], k[1], k[2]};
    const int style = 4;
    const DPoint3d legs[2][2] = {{e1, corner}, {corner, e2}};
    for (const auto& leg : legs) {
        HostElement line;
        if (mdlLine_create(&line, nullptr, leg) == 0) {
            axisSymbology(&line, 0, &style, 0);
            displayAndAdd(&line);
        }
    }
    const DPoint3d three[3] = {e1, corner, e2};
    HostElement points;
    if (mdlPointString_create(&points, nullptr, three, 3, 1) == 0) {
        axisSymbology(&points, 2, nullptr, 0);
        displayAndAdd(&points);
    }
    return 1;
}

int createSphereElement(const DPoint3d* centre, double radius)
{
    // Every kind goes through the same conversion: a sphere is placed where
    // the pipes that meet it are.
    const double s = uorsPerMetre(nullptr);
    const DPoint3d c = toDesign(*centre);
    const double r = s * radius;
    mdlCurrTrans_begin();
    // A translation is enough here, since turning a sphere would not change it.
    mdlCurrTrans_translateOrigin(&c);
    // A half circle from pole to pole through y = r; a full turn about z makes it the sphere.
    const DPoint3d top{0, 0, r}, mid{0, r, 0}, bottom{0, 0, -r};
    HostElement arc;
    if (mdlArc_createByPoints(&arc, nullptr, &top, &mid, &bottom) == 0) {
        MSElementDescr* profile = nullptr;
        MSElementDescr* surface = nullptr;
        mdlElmdscr_new(&profile, nullptr, &arc);
        if (mdlSurface_revolve(&surface, profile, nullptr, 2, 2 * 3.1415926) == 0) {
            solidSymbology(surface, 4);
            mdlElmdscr_display(surface, 0);
            mdlElmdscr_add(surface);
        }
        mdlElmdscr_freeAll(&surface);
        mdlElmdscr_freeAll(&profile);
    }
    mdlCurrTrans_end();
    return 1;
}

// Needs at least one point, as outline[0] is read below; makeImportedElements turns away empty
// outlines before calling.
int createPlaneElement(const DPoint3d* normal, double thickness, const DPoint3d* points, int count)
{
    const double s = uorsPerMetre(nullptr);
    std::vector<DPoint3d> outline;
    outline.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        outline.push_back(toDesign(points[i]));
    MSElementDescr* shape = nullptr;
    if (mdlElmdscr_createFromVertices(&shape, nullptr, outline.data(), count, true, 0) != 0)
        return 1;
    // The thickness is scaled but the normal is not, since it carries only a direction.
    MSElementDescr* slab = projectSlab(shape, outline[0], *normal, thickness * s);
    if (slab) {
        solidSymbology(slab, 1);
        mdlElmdscr_display(slab, 0);
        mdlElmdscr_add(slab);
    }
    mdlElmdscr_freeAll(&slab);
    mdlElmdscr_freeAll(&shape);
    return 1;
}

int createPlaneWithHolesElement(const DPoint3d* normal, double thickness, const DPoint3d* points, int count,
                                int holeCount, const std::int32_t* holeSizes, const DPoint3d* holePoints)
{
    const double s = uorsPerMetre(nullptr);
    std::vector<DPoint3d> outline;
    for (int i = 0; i < count; ++i)
        outline.push_back(toDesign(points[i]));
    MSElementDescr* shape = nullptr;
    if (mdlElmdscr_createFromVertices(&shape, nullptr, outline.data(), count, true, 0) != 0)
        return 1;
    // Runs on across all holes, because their points lie end to end in one array. Sizes 4 and 3
    // take points 0 to 3 and then 4 to 6.
    std::size_t next = 0;
    for (int h = 0; h < holeCount; ++h) {
        std::vector<DPoint3d> hole;
        for (std::int32_t i = 0; i < holeSizes[h]; ++i)
            hole.push_back(toDesign(holePoints[next++]));
        MSElementDescr* holeShape = nullptr;
        // A hole that fails is left out. Its points have been consumed by now, so the next hole
        // still starts at the right place.
        if (mdlElmdscr_createFromVertices(&holeShape, nullptr, hole.data(), int(hole.size()), true, 0) != 0)
            continue;
        MSElementDescr* joined = nullptr;
        // The joined shape replaces the former one, so each hole is cut into the result of those
        // before it. If joining fails, the shape simply stays without this hole.
        if (mdlElmdscr_createShapeWithHoles(&joined, shape, holeShape) == 0) {
            mdlElmdscr_freeAll(&shape);
            shape = joined;
        }
        mdlElmdscr_freeAll(&holeShape);
    }
    MSElementDescr* slab = projectSlab(shape, outline[0], *normal, thickness * s);
    if (slab) {
        solidSymbology(slab, 7);
        mdlElmdscr_display(slab, 0);
        mdlElmdscr_add(slab);
    }
    mdlElmdscr_freeAll(&slab);
    mdlElmdscr_freeAll(&shape);
    return 1;
}

// Takes an origin and five profile points, finds a middle point for each of two arcs and revolves
// both arcs about the local z axis.
int createDishedElement(const RotMatrix* rotation, const DPoint3d points[6])
{
    const double s = uorsPerMetre(nullptr);
    const RotMatrix r = transposed(*rotation);
    RotMatrix inverse;
    // Undoes the rotation set further down, to bring the incoming points into the local frame in
    // which the arcs are built.
    mdlRMatrix_invert(&inverse, &r);
    const DPoint3d o = toDesign(points[0]);
    DPoint3d local[5];
    for (int i = 0; i < 5; ++i) {
        const DPoint3d& p = points[i + 1];
        // Differences from the first point need only scaling, because the global origin cancels
        // out.
        local[i] = {s * (p.x - points[0].x), s * (p.y - points[0].y), s * (p.z - points[0].z)};
        mdlRMatrix_rotatePoint(&local[i], &inverse);
    }
    const DPoint3d &b = local[0], &c = local[1], &d = local[2], &e = local[3], &f = local[4];
    // The sum of b and c points midway between them when both are equally far from the origin. m1
    // lies in that direction at distance b.z: b = 0, 0, 5 and c = 0, 5, 0 give about 0, 3.54,
    // 3.54.
    const DPoint3d cb{c.x + b.x, c.y + b.y, c.z + b.z};
    const double cbLength = std::sqrt(cb.x * cb.x + cb.y * cb.y + cb.z * cb.z);
    const DPoint3d m1 = cbLength > 0 ? DPoint3d{cb.x * b.z / cbLength, cb.y * b.z / cbLength, cb.z * b.z / cbLength}
                                     : DPoint3d{};
    // The same idea around d as centre, with k as radius. For d = 0, 3, 0, f = 0, 5, 0 and e = 0,
    // 3, 2, k is 2 and m2 is about 0, 4.41, 1.41.
    const DPoint3d g{f.x + e.x - 2 * d.x, f.y + e.y - 2 * d.y, f.z + e.z - 2 * d.z};
    const double gLength = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    const double k = std::fabs(f.y - d.y);
    // When the directions cancel out there is nothing to normalise, and d itself is used instead
    // of dividing by zero.
    const DPoint3d m2 = gLength > 0 ? DPoint3d{d.x + k * g.x / gLength, d.y + k * g.y / gLength,
                                               d.z + k * g.z / gLength}
                                    : d;
    mdlCurrTrans_begin();
    mdlCurrTrans_translateOrigin(&o);
    mdlCurrTrans_rotateByRMatrix(&r);
    HostElement arcs[2];
    // Either arc can fail by itself; the loops below then go on with the other.
    const bool made[2] = {mdlArc_createByPoints(&arcs[0], nullptr, &c, &m1, &b) == 0,
                          mdlArc_createByPoints(&arcs[1], nullptr, &f, &m2, &e) == 0};
    // The arcs are stored as elements of their own, besides serving as profiles for the surfaces.
    for (int i = 0; i < 2; ++i)
        if (made[i])
            displayAndAdd(&arcs[i]);
    for (int i = 0; i < 2; ++i) {
        if (!made[i])
            continue;
        MSElementDescr* profile = nullptr;
        MSElementDescr* surface = nullptr;
        mdlElmdscr_new(&profile, nullptr, &arcs[i]);
        const DPoint3d axisPoint{0, 0, 0};
        if (mdlSurface_revolve(&surface, profile, &axisPoint, 2, 2 * 3.1415926) == 0) {
            solidSymbology(surface, 1);
            mdlElmdscr_display(surface, 0);
            mdlElmdscr_add(surface);
        }
        mdlElmdscr_freeAll(&surface);
        mdlElmdscr_freeAll(&profile);
    }
    mdlCurrTrans_end();
    return 1;
}

// Only the origin is converted to design units; the rotation is handed on as received.
int placeImportedCell(const char* libraryPath, const char* cellName, const RotMatrix* rotation,
                      const DPoint3d* origin)
{
    const DPoint3d o = toDesign(*origin);
    placeCell(libraryPath, cellName, rotation, &o);
    return 1;
}

// Each kind has its own layout in the value array, and the offsets below must match the sender's.
// The result is false for an unhandled kind and for a plane without points.
bool makeImportedElements(const LinkImportObject& object)
{
    const double* v = object.values;
    switch (object.kind) {
    case LinkImportKind::Layers:
        setImportSymbology(object.layers[0], object.layers[1], object.layers[2], object.layers[3], object.layers[4]);
        return true;
    case LinkImportKind::Pipe: {
        const DPoint3d a = pointAt(v), b = pointAt(v + 3);
        // One radius for both ends makes the shared builder produce a cylinder.
        return createPipeOrConeElement(&a, &b, v[6], v[6], 0);
    }
    case LinkImportKind::Cone: {
        const DPoint3d a = pointAt(v), b = pointAt(v + 9);
        // The first centre is at 0 to 2 with its radius at 3; the second radius at 8 comes before
        // its centre at 9 to 11.
        return createPipeOrConeElement(&a, &b, v[3], v[8], 0);
    }
    case LinkImportKind::Bend: {
        const RotMatrix r = rotationAt(v);
        const DPoint3d a = pointAt(v + 9), b = pointAt(v + 12), c = pointAt(v + 15);
        // Nine rotation values and three points fill 0 to 17, so the two radii and the sweep
        // follow at 18 to 20.
        return createBendElement(&r, &a, &b, &c, v[18], v[19], v[20]);
    }
    case LinkImportKind::Sphere: {
        const DPoint3d c = pointAt(v);
        return createSphereElement(&c, v[3]);
    }
    case LinkImportKind::Plane:
    case LinkImportKind::PlaneNeg: {
        if (object.points.empty())
            return false;
        const DPoint3d n = pointAt(v);
        std::vector<DPoint3d> outer, holes;
        for (const LinkPoint& p : object.points)
            outer.push_back(pointOf(p));
        // A Plane ignores hole points even if the object carries some; only PlaneNeg uses them.
        if (object.kind == LinkImportKind::Plane)
            return createPlaneElement(&n, v[3], outer.data(), int(outer.size()));
        for (const LinkPoint& p : object.holePoints)
            holes.push_back(pointOf(p));
        return createPlaneWithHolesElement(&n, v[3], outer.data(), int(outer.size()), int(object.holeSizes.size()),
                                           object.holeSizes.data(), holes.data());
    }
    case LinkImportKind::Dished: {
        const RotMatrix r = rotationAt(v);
        DPoint3d p[6];
        // The points follow the nine rotation values, three numbers each: the last one, i = 5,
        // starts at v[24].
        for (int i = 0; i < 6; ++i)
            p[i] = pointAt(v + 9 + 3 * i);
        return createDishedElement(&r, p);
    }
    case LinkImportKind::Cell: {
        const RotMatrix r = rotationAt(v);
        const DPoint3d o = pointAt(v + 9);
        return placeImportedCell(object.libraryPath.c_str(), object.cellName.c_str(), &r, &o);
    }
    }
    return false;
}

namespace {
// Shared by the waiting thread and the main thread. The mutex guards finished and made; object
// needs no lock because it is filled before queueing and only read afterwards.
struct Handover {
    LinkImportObject object;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool made = false;
};

void makeOnMainThread(void* argument)
{
    // Takes over the heap-allocated reference that travelled through the queue and releases it on
    // return. It keeps the Handover alive even if the waiting thread has already given up.
    std::unique_ptr<std::shared_ptr<Handover>> handover(static_cast<std::shared_ptr<Handover>*>(argument));
    Handover& h = **handover;
    // Done without the lock, so that the waiting thread can wake up and notice an abandoned import
    // while elements are being made.
    const bool made = importAbandoned ? false : makeImportedElements(h.object);
    // Declared after handover and so destroyed before it: the mutex is unlocked before the last
    // reference can go.
    std::lock_guard<std::mutex> lock(h.mutex);
    h.made = made;
    h.finished = true;
    h.done.notify_all();
}
}  // namespace

// Atomic because the main thread and the waiting thread both read it without a common lock.
std::atomic<bool> importAbandoned{false};

bool makeImportedElementsOnMainThread(const LinkImportObject& object)
{
    // The host's calls are not made for two threads at once: the object is
    // made into elements between the host's own events, and acknowledged
    // only after that. An unload abandons what is still waiting.
    auto handover = std::make_shared<Handover>();
    // A copy, so that the caller's object may disappear after an abandoned wait while the queued
    // call still exists.
    handover->object = object;
    // The queue carries a plain pointer, so a separate reference is allocated for it;
    // makeOnMainThread deletes it. Calling this from the main thread would block the very idle
    // call it waits for.
    mdlSystem_queueIdleCall(makeOnMainThread, new std::shared_ptr<Handover>(handover));
    std::unique_lock<std::mutex> lock(handover->mutex);
    // Wakes at least every 50 ms to look at importAbandoned. A false result after abandoning does
    // not prove that nothing was made, since the main thread reads the flag just once, before it
    // starts building.
    while (!handover->finished)
        if (!handover->done.wait_for(lock, std::chrono::milliseconds(50), [&] { return handover->finished; }) &&
            importAbandoned)
            return false;
    return handover->made;
}
