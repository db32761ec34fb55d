#pragma once
// What the cone, bend, dished-end and point objects share in reading their
// kernel bodies: the faces of the first shell, the circles that bound a
// face's loops, positions and directions through the position queries'
// transform rule, and the kernel API bracket that logs under the object's
// source name.

#include "core/Vector.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/solids/KernelCalls.h"
#include "kernel/SPAtransf.h"
#include "kernel/SPAvector.h"
#include "kernel/outcome.h"

#include <string>

class BODY;
class FACE;
class LOOP;

namespace bodygeometry {

// The first face of the body's first shell (null when none).
FACE* firstFace(const BODY* body);

// The circle that carries the first edge of the loop: centre, unit normal
// and major axis (centre to start point). False when the edge is no circle.
bool loopCircle(const LOOP* loop, SPAposition& centre, SPAunit_vector& normal, SPAvector& major);

// The transform of the position queries: the given one in place of the
// body's own; without one the body's transform when it has one; else none.
const SPAtransf* queryTransform(const BODY* body, const SPAtransf* given);
Vector placedPosition(const BODY* body, const SPAposition& p, const SPAtransf* given);
Vector placedDirection(const BODY* body, const SPAunit_vector& d, const SPAtransf* given);

inline Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
inline Vector toVector(const SPAvector& v) { return Vector(v.x(), v.y(), v.z()); }
inline SPAposition toPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }

// The arc cosine of d clamped to [-1, 1].
double clampedAcos(double d);

// At the export depth of a standard component's members, outside that
// component's own export, an object beside the component is written by it.
bool leftToStandardComponent(Global3DEntity& object);

// The kernel API bracket; a failed outcome is logged under source and line.
template <class F>
outcome bracket(const char* source, int line, F f)
{
    return runSolidApi([&](outcome& result) { f(result); }, ApiLocation{source, line});
}

// A copy of the object: made by make(target node), the node given or else the
// object's own, placed under parent, given the object's data, finished by
// finish(copy), and with copies of the object's children when deep is set.
template <class T, class Make, class Finish>
T* copyEntity(T& source, RotVkNode* node, ThreeDEntity* parent, int deep, Make make, Finish finish)
{
    RotVkNode* target = node ? node : source.getHostNode();
    T* made = make(target);
    made->setParentEntity(parent);
    source.copyInto(made);
    finish(made);
    if (deep)
        for (ThreeDEntity* child : listElements(source.getChildren()))
            if (ThreeDEntity* c = child->copy(target, made, deep))
                made->getChildren().addTail(c);
    return made;
}

// The same for a class made from (body, node, fit type), nothing to finish.
template <class T>
T* copyWithChildren(T& source, RotVkNode* node, ThreeDEntity* parent, int deep, int fitType)
{
    return copyEntity(
        source, node, parent, deep, [&](RotVkNode* target) { return new T(nullptr, target, fitType); },
        [](T*) {});
}

}  // namespace bodygeometry
