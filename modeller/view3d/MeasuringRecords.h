#pragma once
// The records of a measuring line, shared by the 2D window, the bubble
// viewer and the 3D window: its way points, the objects they make up and the
// state of the line with its last pick. The measuring tools give the fields
// their meaning beyond what is said here.

#include "core/List.h"
#include "core/Vector.h"

#include <cstdint>
#include <vector>

class WayPoint : public MyNode<WayPoint> {
public:
    explicit WayPoint(bool clicked = false) : clicked(clicked) {}
    WayPoint(const WayPoint& other);
    WayPoint& operator=(const WayPoint& other);
    ~WayPoint() override = default;
    void print() override;
    bool isClicked() const { return clicked; }
    void setClicked(bool on) { clicked = on; }

    bool clicked = false;    // fixed by a click, not following the pointer
    void* frame = nullptr;   // recorded by the measuring tool
    int32_t x = -1, y = -1;  // image coordinates
    Vector point;
    double planeDistance = 0;
    Vector normal;
};

// Way points that belong to one recognised object of a kind: 0 Unknown,
// 1 Pipe, 2 StandardPipe, 3 Elbow, 4 Flange, 5 Unknown Structural, 6 IBeam,
// 7 CBeam, 8 Box, 9 a round section, 10 Angle, 11 Point, 12 Plane.
class Object : public MyNode<Object> {
public:
    explicit Object(int kind);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    void addWayPoint(WayPoint* wayPoint) { wayPoints.addTail(wayPoint); }
    void print() override;

    int32_t kind = 0;
    List<WayPoint> wayPoints;  // owned
    int32_t id = 0;            // from a counter starting at 1000
    int32_t reserved = 0;
};

class MeasuringLineDataT {
public:
    MeasuringLineDataT();
    virtual ~MeasuringLineDataT();
    MeasuringLineDataT(const MeasuringLineDataT&) = delete;
    MeasuringLineDataT& operator=(const MeasuringLineDataT&) = delete;
    // Empties the lists (deleting their elements) and restores every field.
    void reset();
    void appendPending() { values.push_back(pendingValue); }

    int32_t state = 0;
    bool stateFlag = false;
    int32_t pickX = -1, pickY = -1;
    int32_t objectKind = 0;
    std::vector<intptr_t> values;
    bool pendingFlag = true;
    intptr_t pendingValue = 0;
    List<Object> objects;
    Object* currentObject = nullptr;
    List<WayPoint> wayPoints;
    WayPoint* currentWayPoint = nullptr;
    int32_t markIndex = -1;
    void* owner = nullptr;
    int32_t markX = -1, markY = -1;
    bool flags[3] = {false, false, false};
    int32_t pickValid = 1;
    bool resultFlag = true;
    bool lastFlag = false;

    // Measuring runs of the 2D window and the bubble viewer: the named state
    // of a run and the way-point operations both use.
    bool exitFlag = false;           // returned to the run's filter: true ends it
    bool newElement = true;          // the next clicked way point starts a new object
    int32_t pointsWanted = -1;       // points per measurement (-1 none given)
    int32_t orientation = 0;         // section orientation of the next pick
    bool constrainXY = false;        // a further point takes the previous x and y
    bool constrainZ = false;         // a further point takes the previous z
    bool redraw = false;             // the views redraw after the event
    bool keepStatus = false;         // messages go to the plain status field
    int32_t zoomX = -1, zoomY = -1;  // magnifier position (-1 closed)
    int32_t pickFlag = 1;
    bool viewFlag = false;

    // The n-th way point (1-based) becomes current; its clicked flag, false
    // (and none current) outside the list.
    bool selectWayPoint(int n);
    // The way point's values go to the line: into its last way point while
    // that one still follows the pointer, else as a new way point at the
    // end. A clicked one joins the current object (one of objectKind is
    // started when there is none or newElement is set). True when a way
    // point was appended.
    bool addWayPoint(const WayPoint& wayPoint);
    // The floating way point goes, the first one unclicked, and objects left
    // without way points are removed.
    void resetWayPoints();
    int wayPointCount() const { return wayPoints.length(); }
    int clickedCount() const;
    // The last clicked way point and the one before it (null when none).
    WayPoint* lastClicked() const;
    WayPoint* previousClicked() const;
    // The last clicked way point leaves the line and its object (an object
    // left empty goes too); false when there is none.
    bool removeLastClicked();
    // The next clicked way point starts a new object.
    void endCurrentObject()
    {
        currentObject = nullptr;
        newElement = false;
    }
    void setPickFlag(int v) { pickFlag = v; }
    void setPointsWanted(int n) { pointsWanted = n; }
    int getPointsWanted() const { return pointsWanted; }
    void setViewFlag(bool on) { viewFlag = on; }
    bool getViewFlag() const { return viewFlag; }
    // The orientation in force is kept for the pick about to be made.
    void recordOrientation()
    {
        pendingValue = orientation;
        appendPending();
    }

    // The bubble view's polyline of the clicked way points (drawn and taken
    // away again by exclusive-or): an erase pass under way, and the window
    // position its first way point was last drawn at.
    bool erasePass = false;
    int32_t polylineStartX = -1, polylineStartY = -1;
};

// The index-th value of a values list, 0 beyond its end.
intptr_t listValueAt(const std::vector<intptr_t>& values, int index);
