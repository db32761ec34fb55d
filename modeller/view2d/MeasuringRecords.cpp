/*
 * Holds the data of measuring in a 2D view: way points, objects made of way points, and the line
 * record that has lists of both. A way point can be in the line's list and in an object's list at
 * once, so the line's reset decides who deletes it. The same reset serves the destructor.
 */
#include "MeasuringRecords.h"

#include <iostream>

namespace {
int32_t nextObjectId = 1000;
}

// The MyNode part is built fresh and the assignment copies only the fields it names, so no list
// state comes over from the original.
WayPoint::WayPoint(const WayPoint& other) : MyNode<WayPoint>() { *this = other; }

WayPoint& WayPoint::operator=(const WayPoint& other)
{
    if (this == &other)
        return *this;
    clicked = other.clicked;
    frame = other.frame;
    x = other.x;
    y = other.y;
    point = other.point;
    planeDistance = other.planeDistance;
    normal = other.normal;
    return *this;
}

void WayPoint::print()
{
    std::cout << "Clicked " << clicked << "  Frame " << frame << "  X,Y: " << x << "," << y << "    3D: " << point
              << "  Plane Distance: " << planeDistance << "  Normal: " << normal << "\n " << std::endl;
}

Object::Object(int k) : kind(k), id(nextObjectId++) {}

Object::~Object() { wayPoints.freeNodes(1); }

void Object::print()
{
    for (Node<WayPoint>* node = wayPoints.head; node; node = node->next)
        node->element->print();
}

MeasuringLineDataT::MeasuringLineDataT() = default;

MeasuringLineDataT::~MeasuringLineDataT() { reset(); }

void MeasuringLineDataT::reset()
{
    // An object's way points may also be in the line's list: take the
    // line's own list apart first, then delete each element once.
    std::vector<WayPoint*> points;
    for (Node<WayPoint>* node = wayPoints.head; node; node = node->next)
        points.push_back(node->element);
    // The pointers had to be collected first. Only after this does a non-null roots mean that an
    // object still lists the point.
    wayPoints.removeAll();
    for (WayPoint* p : points)
        if (p->roots == nullptr)  // in no object's list: the line's alone
            delete p;
    objects.freeNodes(1);
    values.clear();
    state = 0;
    stateFlag = false;
    pickX = pickY = -1;
    objectKind = 0;
    pendingFlag = true;
    pendingValue = 0;
    currentObject = nullptr;
    currentWayPoint = nullptr;
    markIndex = -1;
    owner = nullptr;
    markX = markY = -1;
    flags[0] = flags[1] = flags[2] = false;
    pickValid = 1;
    resultFlag = true;
    lastFlag = false;
}

intptr_t listValueAt(const std::vector<intptr_t>& values, int index)
{
    // An index out of range answers 0, which can't be told from a stored 0.
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0;
}
