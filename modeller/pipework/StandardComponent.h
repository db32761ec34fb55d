#pragma once
// A component of the standards catalogue (fit type 27): valves, elbows,
// reducers, tees ... Its kind comes from the catalogue object code ("oc")
// of its key string.

#include "ExportPoints.h"
#include "modeller/entities/Global3DEntity.h"

#include <string>

class ENTITY_LIST;

class StandardComponent : public Global3DEntity {
public:
    // The view library draws it.
    friend bool drawComponentConnectors(StandardComponent&);

    StandardComponent(BODY* body, RotVkNode* node);
    StandardComponent(RotVkNode* node, ThreeDEntity* parent);
    int getPopUpMenuCode() override { return 16; }
    // Copies name, body and state onto a new component (children too when
    // deep is set); this component's own name is set again from its keys.
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    // Appends this component to the list (a List<ThreeDEntity>); answers 1.
    int collectForExport(void* list) override;
    // The body handed to body exports (the caller owns it): none inside the
    // "Reference" group; a component drawn from a shared body (no lump)
    // hands a copy of the shared body, placed by its own transform and
    // its group's matrix.
    BODY* getExportBody() override;
    // The catalogue name: cell library "cl", "/", component name "cn"
    // (missing keys give empty parts).
    std::string catalogueName();
    void applyCatalogueName() { setName(catalogueName().c_str()); }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    bool isElbow() const override { return code() == 101; }
    bool isFlange() const override { return code() == 100; }
    bool isValve() const override { return code() == 102; }
    bool isReducer() const override { return code() == 103; }
    bool isTee() const override { return code() == 104; }
    bool isDishedEnd() const override { return code() == 105; }
    bool isActuator() const override { return code() == 106; }
    bool isNozzle() const override { return code() == 108; }

    // Takes the frames of a freshly made catalogue body's connections: each
    // connector of this object's body whose (type, subtype) the list holds
    // moves to that connection's position, direction and up direction when
    // the positions differ by more than the kernel's tolerance; a moved
    // connector that was connected is parted from its partner and joined to
    // it again, a pipe partner following the component
    // (refreshConnectorsFrom). Answers the number of connectors moved.
    int updateConnectors(const ENTITY_LIST& connections);

    // Every connector of the body gets the radius getConnectorRadius gives
    // for it (0 when it gives none); nothing without an "oc" key.
    void updateConnectorSizes() override;
    // The radius (half the diameter) of the pipe that fits a connector of
    // that type and subtype at that position of the body's connector list,
    // for the object code: outside diameters of nominal sizes, or the
    // catalogue's connection diameters "da", "db", "dd". False, `radius`
    // untouched, when a key it needs is missing; codes without a rule halve
    // the caller's value.
    virtual bool getConnectorRadius(int type, int subtype, int position, int code, double& radius);
    // Turns a tee's branch to face the picked end of other and slides the tee's run until the branch meets it; null, or the reason it cannot.
    const char* slideTee(Global3DEntity* other, ATTRIB_CONNECT* picked) override;

    // ---- printouts ------------------------------------------------------------------
    // The HTML information text of the catalogue entry (empty without a key
    // string); shown in a message box when show is set.
    std::string informationText(bool show);
    int getInformation(int show) override;
    // The Object Info triples: branch, catalogue block by object code,
    // connector rows; handed to the Object Info page.
    std::string csvPrintout(bool show);
    int getCsvPrintout(int show) override;

    // ---- AutoPlant and ISOGEN records --------------------------------------------
    bool isBend() const override { return code() == 111; }
    // The export points of the object code in the body frame (codes outside
    // 100 to 105 add none); false when a key or connector it needs is missing.
    bool collectExportPoints(ExportPointMap& map);
    using Global3DEntity::collectExportPoints;
    // A bend's three points (ends numbered 1 and 2, the tangent intersection);
    // false when its ends are parallel.
    bool fillBendExportPoints(ExportPointMap& map);
    // Appends the ISOGEN block of the object code (a bend only for the type
    // "PB5D"); true.
    bool writePcfComponent(const ExportPointMap& map, const std::string& type, std::string& out);
    // Appends the AutoPlant record of a bend with the pipes at its ends;
    // false, nothing written, for a straight bend or a free end.
    bool writePxfBendRecord(std::string& out);
    // The weld or gasket between this component and the next member of its group.
    void writeJointItems(bool pxf);

    // ---- CAD exports ------------------------------------------------------------------
    int exportMacro() override;
    // Appends the circular torus block of an elbow or bend; false for a straight one.
    bool writeTorusMacro(std::string& out);
    // The world centre of the bend of radius R; zero for a straight bend.
    Vector getBendCentre(double R);
    // unit(d1 x d0) of the world end directions; zero without both ends.
    Vector getBendPlaneNormal();
    // The run end (0, end) through transform, else through the body's own
    // transform; zero without that connector.
    Vector runEndPoint(int end, const SPAtransf* transform);
    // The axes of every free connector, compiled once into the connector
    // list; nothing over a bubble view. True.
    bool drawConnectors() override;

    // ---- geometry from the connectors, by catalogue type ------------------------
    // The run ends ((0,0), (0,1); a joined tee's run pair) through transform,
    // else through the body transform.
    Vector getStartPoint(Vector& out, const SPAtransf* transform) override;
    Vector getEndPoint(Vector& out, const SPAtransf* transform) override;
    // The world position of the connector nearest to query (a world point).
    Vector getNearestPoint(Vector& out, const Vector& query, bool& flag) override;
    // The middle of the two connectors the kind is measured between; zero
    // unless the fit type is a catalogue component's.
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    // Position and rotation vector of the first end connector's frame
    // (bodyFrame: placed coordinates, else world); false without one.
    bool getPlacement(Vector& centre, Vector& orientation, int bodyFrame) override;
    // The body's box, through the body transform when asked. 0.
    int getBoundingBox(Vector& max, Vector& min, int transformed) override;
    // Key "gt"; 0 when absent.
    double getGasketThickness() override;
    // A tee's run connectors (partners in the tee's own group) and branch;
    // false for other kinds and for a tee whose three ends are all run.
    bool getTeeConnectors(ATTRIB_CONNECT*& a, ATTRIB_CONNECT*& b, ATTRIB_CONNECT*& branch) override;
    // 1 for elbows, bends and ends not in line; 2 when the ends' axes are more
    // than 0.1 mm apart, else 0.
    int checkEccentricity(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b) override;
    // The end joined to a pipe (else the last joined to an object) and the
    // next joined end that is not an actuator mounting.
    bool getEndConnectorPair(ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second) override;
    // Whether the kind's connectors number expected; each missing one is
    // reported on its own line.
    bool checkConnectors(int expected, std::ostream* report) override;
    // Whether the manipulation tool may move the component's ends, and
    // whether it is held between pipes.
    void getMovableEnds(bool& first, bool& second, bool& held) override;

private:
    // The catalogue type code while the fit type is that of a catalogue component, else -1.
    int code() const;
    // A stored point through transform, else through the body transform.
    Vector placedPoint(const Vector& stored, const SPAtransf* transform);
};

// The outside diameter in metres of a pipe of a nominal size in inches; 0
// for a size the table does not hold (such as 7).
double nominalSizeToOutsideDiameter(double inches);
// The metric nominal diameter of a whole nominal size in inches (DN).
int nominalSizeToDn(int inches);

struct Vector;
// The signed angle by which a tee turns about its run so that its branch
// (direction `branch`, reference `reference`) meets a pipe end of direction
// `pipeEnd` (unit): pi less the angle between branch and pipe end, its sign
// from the side the reference lies on (the reference and the branch change
// roles when the reference runs along the pipe end). A branch already
// pointing against the pipe end turns by 0, rounding or not.
double teeTurnAngle(const Vector& branch, const Vector& reference, const Vector& pipeEnd);

// Up to three whole sizes of an "x"-separated size text; the count read
// (0 for an empty text).
int parseSizeTriple(const std::string& text, int sizes[3]);
// The weld or gasket between object and the next member of its group
// (PXF or PCF records), for pipes and catalogue components alike.
void writeJointItemsOf(Global3DEntity* object, bool pxf);
// The intersection of the line through p1 along d1 with the line through p2
// along d2, found in the plane they span (p1 for parallel lines).
Vector intersectTangentLines(const Vector& d1, const Vector& p1, const Vector& d2, const Vector& p2);
