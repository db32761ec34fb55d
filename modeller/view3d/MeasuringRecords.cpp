/*
 * Keeps the way points of a measuring line and groups the clicked ones into objects. A clicked way
 * point sits in two lists at once, the line's and its object's, so removal and clean-up must take
 * it out of both before it is deleted, and once only. The last way point may still be floating:
 * addWayPoint overwrites it in place until a click fixes it, and the searches for clicked points
 * step over it.
 */
#include "MeasuringRecords.h"

#include <iostream>

namespace {
// Shared by the objects of all lines and not set back by reset(), so ids go on rising: 1000, 1001
// and so on.
int32_t nextObjectId = 1000;
}

// The base is default-constructed rather than copied, so the copy does not take over the other's
// list membership.
WayPoint::WayPoint(const WayPoint& other) : MyNode<WayPoint>() { *this = other; }

// Copies the values only and leaves the list links alone; addWayPoint relies on this to overwrite
// a way point that stays in its list.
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

// Deletes the way points still listed, so one that must outlive the object has to be taken out of
// the list first.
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
    // With the line's nodes gone, roots is non-null only for way points an object still holds;
    // those are deleted with their objects below.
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
    exitFlag = false;
    newElement = true;
    pointsWanted = -1;
    orientation = 0;
    constrainXY = constrainZ = false;
    redraw = false;
    keepStatus = false;
    zoomX = zoomY = -1;
    pickFlag = 1;
    viewFlag = false;
    erasePass = false;
    polylineStartX = polylineStartY = -1;
}

// An unclicked way point also gives false but does become current, so false alone does not mean
// that n was out of range.
bool MeasuringLineDataT::selectWayPoint(int n)
{
    currentWayPoint = nullptr;
    if (n < 1 || n > wayPoints.length())
        return false;
    Node<WayPoint>* node = wayPoints.head;
    for (int i = 1; i < n; ++i)
        node = node->next;
    currentWayPoint = node->element;
    return currentWayPoint->isClicked();
}

bool MeasuringLineDataT::addWayPoint(const WayPoint& given)
{
    WayPoint* target = nullptr;
    bool appended = false;
    // While the pointer moves, one element is reused: with A clicked and B floating, a clicked C
    // is written into B, the list stays at two and the result is false. The next way point is then
    // appended.
    if (wayPoints.tail && !wayPoints.tail->element->isClicked()) {
        target = wayPoints.tail->element;
        *target = given;
    } else {
        target = new WayPoint(given);
        wayPoints.addTail(target);
        appended = true;
    }
    currentWayPoint = target;
    if (target->isClicked()) {
        if (!currentObject || newElement) {
            currentObject = new Object(objectKind);
            objects.addTail(currentObject);
            newElement = false;
        }
        currentObject->addWayPoint(target);
    }
    return appended;
}

void MeasuringLineDataT::resetWayPoints()
{
    if (wayPoints.tail && !wayPoints.tail->element->isClicked()) {
        WayPoint* floating = wayPoints.tail->element;
        wayPoints.deleteTail();
        if (currentWayPoint == floating)
            currentWayPoint = nullptr;
        // Deleted only if no object lists it as well.
        if (floating->roots == nullptr)
            delete floating;
    }
    if (wayPoints.head)
        wayPoints.head->element->setClicked(false);
    for (Node<Object>* node = objects.head; node;) {
        // Fetched first, since node may be deleted below.
        Node<Object>* next = node->next;
        if (node->element->wayPoints.isEmpty()) {
            Object* empty = node->element;
            if (empty == currentObject)
                currentObject = nullptr;
            objects.deleteNode(node);
            delete empty;
        }
        node = next;
    }
}

int MeasuringLineDataT::clickedCount() const
{
    int n = 0;
    for (Node<WayPoint>* node = wayPoints.head; node; node = node->next)
        n += node->element->isClicked() ? 1 : 0;
    return n;
}

WayPoint* MeasuringLineDataT::lastClicked() const
{
    for (Node<WayPoint>* node = wayPoints.tail; node; node = node->prev)
        if (node->element->isClicked())
            return node->element;
    return nullptr;
}

// With A and B clicked and C floating, C is skipped, B sets seenLast and A is returned.
WayPoint* MeasuringLineDataT::previousClicked() const
{
    bool seenLast = false;
    for (Node<WayPoint>* node = wayPoints.tail; node; node = node->prev) {
        if (!node->element->isClicked())
            continue;
        if (seenLast)
            return node->element;
        seenLast = true;
    }
    return nullptr;
}

bool MeasuringLineDataT::removeLastClicked()
{
    WayPoint* last = lastClicked();
    if (!last)
        return false;
    wayPoints.removeElement(last);
    for (Node<Object>* node = objects.tail; node; node = node->prev) {
        Object* object = node->element;
        if (!object->wayPoints.findNode(last))
            continue;
        // Must come before the object is deleted, as its destructor would delete the way point
        // too.
        object->wayPoints.removeElement(last);
        if (object->wayPoints.isEmpty()) {
            if (object == currentObject)
                currentObject = nullptr;
            objects.deleteNode(node);
            delete object;
        }
        // Ends the walk here because node may already be gone and its prev can't be read.
        break;
    }
    if (currentWayPoint == last)
        currentWayPoint = nullptr;
    delete last;
    return true;
}

// A negative index gives 0 too, so a stored 0 and a missing value look the same to the caller.
intptr_t listValueAt(const std::vector<intptr_t>& values, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0;
}
