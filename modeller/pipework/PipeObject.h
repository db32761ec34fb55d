#pragma once
// Pipes (fit type 7) and flanges (5): the objects of a pipe run whose two
// ends are the connectors (0,0) and (0,1). A pipe is either solid (a kernel
// cylinder with two planar end faces) or a catalogue pipe (an empty body
// carrying only a placement, the end connectors and its key string, drawn
// from a shared reference pipe stretched to its length along local x).

#include "ExportPoints.h"
#include "modeller/entities/Global3DEntity.h"

#include <string>

class ConeObject;

class FACE;

class PipeObject : public Global3DEntity {
public:
    // The view library draws it.
    friend bool drawPipeConnectors(PipeObject&);
    friend bool drawPipePreview(PipeObject&, int);

    PipeObject(BODY* body, RotVkNode* node);
    PipeObject(RotVkNode* node, ThreeDEntity* parent);
    // A fitted cylinder from start to end (solid body, node pointer written).
    PipeObject(const Vector& start, const Vector& end, double radius, RotVkNode* node);
    // The same under a parent entity, named when a name is given.
    PipeObject(const Vector& start, const Vector& end, double radius, RotVkNode* node, const char* name,
               ThreeDEntity* parent);
    // A new pipe from a to b (ends (0,0) at a and (0,1) at b) whose roll puts reference in its
    // local x-y plane, under node and parent, with the size text as its "de" key.
    PipeObject(const Vector& a, const Vector& b, const Vector& reference, double radius, RotVkNode* node,
               const char* name, ThreeDEntity* parent, const std::string& sizeText);
    // The catalogue pipe from start to end, rolled towards orientation, with
    // the key string; its radius is half "da" (radius is not used). The
    // model's reference pipe of that diameter is made when it has none.
    PipeObject(const Vector* start, const Vector* end, const Vector* orientation, double radius, RotVkNode* node,
               const char* name, ThreeDEntity* parent, const char* keyString);
    // The far piece of a split: length long, ending at the end connector (which
    // moves onto the new body), in the frame of that connector's body.
    PipeObject(ATTRIB_CONNECT* endConnector, double radius, double length, const char* name, RotVkNode* node,
               ThreeDEntity* parent);
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    bool isDuplicateOf(Global3DEntity* other) override;
    // "CYL" for a pipe without key string; the catalogue pipe has no keyword.
    std::string getKeyword() const override;
    bool isPipe() const override { return true; }
    int addDefaultConnectors() override;
    void updateConnectorSizes() override;
    double getInsulationThickness() override;
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    // The connector discs, compiled once into the connector list.
    bool drawConnectors() override;

    // ---- geometry --------------------------------------------------------------
    // Whether the body is a solid cylinder (has a lump); false without body.
    bool isSolid() const;
    // The outer radius (a solid pipe's larger cylinder face, half "da" for a
    // catalogue pipe); 0 when none.
    virtual double getRadius();
    // A hollow pipe's inner radius; false for a plain or catalogue pipe.
    bool getBoreRadius(double& out);
    FACE* getFirstEndFace() const;
    FACE* getSecondEndFace() const;
    Vector getStartEdgeNormal(const SPAtransf* transform) const;
    Vector getEndEdgeNormal(const SPAtransf* transform) const;
    // The run ends through transform, else through the body's own transform.
    Vector getStartPoint(Vector& out, const SPAtransf* transform) override;
    Vector getEndPoint(Vector& out, const SPAtransf* transform) override;
    // The foot of the perpendicular from query onto the axis line.
    Vector getNearestPoint(Vector& out, const Vector& query, bool& flag) override;
    bool getEndConnectorPair(ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second) override;
    bool isWithinReach(const Vector& point, Global3DEntity* a, Global3DEntity* b) override;
    // The point of the axis under the window point (x, y) of the host
    // window; zero, with a message, without host node or window.
    Vector project2DPtOnAxis(double x, double y);

    // ---- reshaping ----------------------------------------------------------------
    // Solid cylinder between start and end (placed coordinates, or through the
    // frame); the old body stays when the kernel gives none. 1 when rebuilt.
    int rebuildCylinder(const Vector& start, const Vector& end, const SPAtransf* frame) override;
    void setStartPoint(const Vector& start, const SPAtransf* frame = nullptr);
    void setEndPoint(const Vector& end, const SPAtransf* frame = nullptr);
    // Rebuilds the body with the radius: 1 when rebuilt; 0 when nothing
    // changed (the same radius without force, no ends, or the kernel failed:
    // the old body then stays).
    virtual int setRadius(double radius, int force);
    // Moves the end nearer near onto point and rebuilds the body (a pipe
    // without body gets a new one of its connectors' radius). The has-transform flag.
    int extendToPoint(const Vector& point, const Vector& near);
    // Carries the other connectors unchanged and the two run ends onto the new
    // body's ends; both ends are unlinked when the new axis leaves the old
    // line by more than 3 mm over the length.
    int relinkConnectors(BODY* formerBody) override;
    // The end nearest near moves onto target (placed coordinates); false when refused.
    bool moveConnectorTo(const Vector& target, const Vector& near) override;
    void snapEndToObject(Global3DEntity* other) override;
    ATTRIB_CONNECT* getSharedConnection(Global3DEntity* other) override;
    // Moves the end that meets the plane n.x = d; the connector moved, or null.
    ATTRIB_CONNECT* trimToPlane(const Vector& n, double d, bool useFreeEnd);
    void refreshBody() override;

    // ---- splitting and joining ------------------------------------------------
    // Cuts a gap of width gap centred at point (the middle without one); the
    // far piece is the new pipe. Null, the pipe unchanged and the reason in
    // getSplitRefusal, when the gap does not fit.
    Global3DEntity* splitAt(ATTRIB_CONNECT*& newEnd, ATTRIB_CONNECT*& gapConnector, const Vector* point,
                            double gap) override;
    const std::string& getSplitRefusal() const { return splitRefusal; }
    // Joins other into this pipe (other is deleted): 1, or 0 when refused.
    int mergeWith(PipeObject* other);
    void findJoinConnectors(PipeObject* other, ATTRIB_CONNECT*& inner, ATTRIB_CONNECT*& outer);
    // A cone from this pipe's end to other's start, of the two pipes' radii, on
    // this pipe's host node; the caller adds it to the model.
    ConeObject* makeReducerTo(PipeObject* other);

    // ---- printouts, exports and preview -------------------------------------------
    // Whether the body carries a key string (the pipe has a catalogue entry).
    bool hasCatalogueEntry() const;
    // The information text (HTML), shown in a message box when show is set.
    std::string informationText(bool show);
    int getInformation(int show) override;
    // The Object Info triples, handed to the Object Info page (brought to view when show is set).
    std::string csvPrintout(bool show);
    int getCsvPrintout(int show) override;
    // The catalogue entry's Object Info rows; answers the object code "oc"
    // (0 and nothing written without a key string).
    int writeCatalogueCsvRows(std::string& out);
    int exportMacro() override;
    int collectForExport(void* list) override;
    // The solid that stands for the pipe in body exports (the caller owns it):
    // none for a reference pipe or a catalogue pipe without keys.
    BODY* getExportBody() override;
    // Compiles the shaded preview tube of n segments from previewStart to previewEnd.
    bool setResolution(int n) override;
    // Entries 0 and 1: the run ends (0,0) and (0,1) with their connection
    // numbers, in the body frame; false without the start connector.
    bool collectExportPoints(ExportPointMap& map);
    using Global3DEntity::collectExportPoints;
    // Appends the ISOGEN PIPE record of the two points; true.
    bool writePcfRecord(const ExportPointMap& map, std::string& out);
    // In the exported branch order: whether the pipe is left out of the
    // AutoPlant export because a catalogue bend follows it (the pipe after
    // the bend is then marked followsCatalogueBend).
    bool precedesCatalogueBend();
    void setPreview(const Vector& start, const Vector& end, double radius)
    {
        previewStart = start;
        previewEnd = end;
        previewRadius = radius;
    }

    int getSplitState() const { return splitState; }
    double getPreviewRadius() const { return previewRadius; }
    bool followsCatalogueBend = false;

protected:
    int splitState = 0;
    double previewRadius = 0.0;
    Vector previewStart;
    Vector previewEnd;
    int splitMark = 0;
    std::string splitRefusal;

private:
    // The start and end in the body's own frame; false when the body lacks them.
    bool localEnds(Vector& start, Vector& end) const;
    // Swaps in a freshly built body (old transform kept); false when made is null.
    bool takeBody(BODY* made);
};

class FlangeObject : public PipeObject {
public:
    FlangeObject(BODY* body, RotVkNode* node);
    FlangeObject(RotVkNode* node, ThreeDEntity* parent);
    FlangeObject(const Vector& start, const Vector& end, double radius, RotVkNode* node);
    // A flange on pipe between the two face points with the rim point's
    // distance from the axis as radius; the pipe is trimmed to the face
    // nearer its old end. A zero-length pipe gives an empty flange and is left alone.
    FlangeObject(Global3DEntity* pipe, const Vector& rim, const Vector& face1, const Vector& face2);
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "FLAN"; }
    int exportMacro() override;
    // The information text (HTML) of the flange, shown in a message box when show is set.
    std::string informationText(bool show);
    int getInformation(int show) override;
    // The Object Info triples of the flange.
    std::string csvPrintout(bool worldFrame);
    // Hands the triples to the Object Info page (brought to view when show is set).
    int getCsvPrintout(int show) override;
};

// "0x" and the whole address in lower-case hexadecimal (Object Info pointers).
// The object, a Global3DEntity, joins the browser's live objects, which its
// destructor leaves, so that the rows naming it find it only while it lives.
std::string objectPointerText(const void* object);

// The fit type a body's faces suggest (pipe, cone, bend, sphere, dished
// end), ArUNKNOWN otherwise.
int classifyBodyShape(const BODY* body);
