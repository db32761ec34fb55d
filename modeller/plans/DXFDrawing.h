#pragma once

// The in-memory DXF plan: a drawing with its blocks and the entities of its
// ENTITIES section, each kind able to draw itself into the current OpenGL
// context (normally while a display list is being compiled). Coordinates are
// drawing units as they stand in the file.

#include "modeller/model/DXFCopyField.h"

#include "core/List.h"
#include "core/Vector.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class DXFBlock;
class DXFCharsSet;
class DXFLayer;

// Problem reports of the plan classes: a text and an integer.
using DXFMessageHook = void (*)(const char* text, int value);

// The GL widget a plan is compiled and drawn in, as the plan classes see it.
// It hands out display-list ids: nextListId is its counter plus one and
// bumpListCounter moves the counter on.
class DXFPlanWidget {
public:
    virtual ~DXFPlanWidget() = default;
    virtual int nextListId() const = 0;
    virtual void bumpListCounter() = 0;
    virtual bool isIsometric() const { return false; }
    // The plan viewer attached to the widget (if any) draws its extra marks.
    virtual void drawExtraBits(int) {}
};

// Line-type table: index into these names.
enum DXFLineTypeIndex {
    DXF_LT_BYLAYER = 0,
    DXF_LT_BYBLOCK,
    DXF_LT_CONTINUOUS,
    DXF_LT_DASHDOT,
    DXF_LT_DASHED,
    DXF_LT_DOT,
    DXF_LT_CENTER2,
    DXF_LT_HIDDEN2,
    DXF_LT_UNKNOWN,
    DXF_LT_DEFAULT
};
extern const char* const dxfLineTypeNames[10];

class DXFLType : public MyNode<DXFLType> {
public:
    char name[256] = {0};
};

class DXFLayer : public MyNode<DXFLayer> {
public:
    int colour = 0;
    int lineType = DXF_LT_DEFAULT;
    char name[256] = {0};
};

class DXFEntity : public MyNode<DXFEntity> {
public:
    explicit DXFEntity(int lineNumber);
    DXFEntity(int lineNumber, const FloatVector& colour, int lineType, float thickness,
              DXFLayer* layer, const FloatVector& extrusion, unsigned char visible);
    DXFEntity(const DXFEntity& other);
    DXFEntity& operator=(const DXFEntity&) = delete;
    ~DXFEntity() override = default;

    virtual DXFEntity* clone() const = 0;
    virtual void plot() = 0;
    virtual void setEdgeCorners() = 0;

    void setColour(const FloatVector& c) { colour = c; }
    void setLineType(int t) { lineType = t; }
    void setThickness(float t) { thickness = t; }
    void setLayer(DXFLayer* l) { layer = l; }
    void setExtrusion(const FloatVector& e) { extrusion = e; }
    void setVisible(unsigned char v) { visible = v; }
    bool isVisible() const { return visible != 0; }

    // How a line type strokes: 0 stippling off; 1 on with the pattern given;
    // 2 on with whatever pattern was set last.
    static int stippleFor(int lineType, int* factor, std::uint16_t* pattern);
    void applyLineStipple() const;

    // The matrix (row-major 3x3) from the object coordinates of an extrusion
    // direction to world coordinates: columns Ax, N x Ax and N.
    static void objectMatrix(const FloatVector& extrusion, double m[9]);

    static DXFMessageHook messageHook;

    int lineNumber;
    FloatVector colour{1.0f, 1.0f, 1.0f};
    int lineType = DXF_LT_DEFAULT;
    float thickness = 1.0f;
    DXFLayer* layer = nullptr;
    FloatVector extrusion{0.0f, 0.0f, 1.0f};
    unsigned char visible = 1;

protected:
    void resetBase(int line);
    void beginPlot(bool stipple) const;
};

class DXFLine : public DXFEntity {
public:
    explicit DXFLine(int line = 0) : DXFEntity(line) {}
    DXFLine(const DXFLine&) = default;
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override {}
    void reset(int line);
    void setStart(const FloatVector& p) { start = p; }
    void setEnd(const FloatVector& p) { end = p; }
    FloatVector start, end;
};

class DXFPoint : public DXFEntity {
public:
    explicit DXFPoint(int line = 0) : DXFEntity(line) {}
    DXFPoint(const DXFPoint&) = default;
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override {}
    void reset(int line);
    void setPoint(const FloatVector& p) { point = p; }
    FloatVector point;
};

class DXFCircle : public DXFEntity {
public:
    explicit DXFCircle(int line = 0) : DXFEntity(line) {}
    DXFCircle(const DXFCircle&) = default;
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override {}
    void reset(int line);
    void setCentre(const FloatVector& p) { centre = p; }
    void setRadius(float r) { radius = r; }
    // The world points drawn: 126, one every 0.05 radians.
    void outline(std::vector<FloatVector>& out) const;
    FloatVector centre;
    float radius = 0.0f;
};

class DXFArc : public DXFEntity {
public:
    explicit DXFArc(int line = 0) : DXFEntity(line) {}
    DXFArc(const DXFArc&) = default;
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override {}
    void reset(int line);
    void setCentre(const FloatVector& p) { centre = p; }
    void setRadius(float r) { radius = r; }
    void setStartAng(float a) { startAng = a; }
    void setEndAng(float a) { endAng = a; }
    void outline(std::vector<FloatVector>& out) const;
    FloatVector centre;
    float radius = 0.0f;
    float startAng = 0.0f, endAng = 0.0f;
};

class DXFText : public DXFEntity {
public:
    enum {
        capacity = 200
    };
    explicit DXFText(int line = 0);
    DXFText(const DXFText& other);
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override;
    void reset(int line);
    void setPoint(const FloatVector& p) { point = p; }
    void setHeight(float h) { height = h; }
    int setValue(const char* text);
    void setGlyph(int index, int glyph);
    void setXScale(float s) { xScale = s; }
    void setAngle(float a) { angle = a; }
    FloatVector getMaxEdge() const { return maxEdge; }
    FloatVector getMinEdge() const { return minEdge; }

    // Where each character goes, in font units along the line: a glyph, a
    // box for a character without glyph, or a space.
    enum PlaceKind {
        GLYPH,
        BOX,
        SPACE
    };
    struct Placement {
        PlaceKind kind;
        int glyph;
        int pen;
    };
    void layout(std::vector<Placement>& out) const;

    // The one stroke font that texts are drawn with.
    static void setFont(const DXFCharsSet* font) { charsSet = font; }
    static const DXFCharsSet* font() { return charsSet; }

    FloatVector point;
    float height = 0.0f;
    char value[capacity] = {0};
    int numChars = 0;
    float xScale = 1.0f;
    float angle = 0.0f;
    int glyphs[capacity];
    FloatVector maxEdge{-1e8f, -1e8f, -1e8f};
    FloatVector minEdge{1e8f, 1e8f, 1e8f};

private:
    static const DXFCharsSet* charsSet;
};

class DXFInsert : public DXFEntity {
public:
    explicit DXFInsert(int line = 0) : DXFEntity(line) {}
    DXFInsert(const DXFInsert&) = default;
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override;
    void reset(int line);
    void setBlock(DXFBlock* b) { block = b; }
    void setInsertionPnt(const FloatVector& p) { insertionPnt = p; }
    void setScaleFactors(const FloatVector& s) { scaleFactors = s; }
    void setAngle(float a) { angle = a; }
    DXFBlock* block = nullptr;
    FloatVector insertionPnt;
    FloatVector scaleFactors{1.0f, 1.0f, 1.0f};
    float angle = 0.0f;
};

class DXFPolyLine : public DXFEntity {
public:
    explicit DXFPolyLine(int line = 0) : DXFEntity(line) {}
    DXFPolyLine(const DXFPolyLine& other);
    ~DXFPolyLine() override { delete[] vertices; }
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override {}
    void reset(int line);
    // Appends a vertex; the array grows geometrically so that a long
    // polyline is read in linear time.
    void addVertex(const FloatVector& p);
    void setClosed(int flags) { closed = (flags & 1) ? 1 : 0; }
    int capacity() const { return vertexCapacity; }
    int numVertices = 0;
    FloatVector* vertices = nullptr;
    unsigned char closed = 0;

private:
    int vertexCapacity = 0;
};

class DXFEllipse : public DXFEntity {
public:
    explicit DXFEllipse(int line = 0) : DXFEntity(line) {}
    DXFEllipse(const DXFEllipse&) = default;
    DXFEntity* clone() const override;
    void plot() override;
    void setEdgeCorners() override {}
    void reset(int line);
    void setCentre(const FloatVector& p) { centre = p; }
    void setAxesRatio(float r) { axesRatio = r; }
    void setMajorAxis(const FloatVector& a) { majorAxis = a; }
    void outline(std::vector<FloatVector>& out) const;
    FloatVector centre;
    float axesRatio = 1.0f;
    FloatVector majorAxis;
};

class DXFBlock : public MyNode<DXFBlock> {
public:
    explicit DXFBlock(int id = -67);
    // Takes over the same entity pointers (callers copy blocks whose list is empty).
    DXFBlock(const DXFBlock& other);
    DXFBlock& operator=(const DXFBlock&) = delete;
    ~DXFBlock() override;
    void reset(int id);
    const char* setName(const char* text);
    const char* getName() const { return name; }
    void setBasePoint(const FloatVector& p) { basePoint = p; }
    void setVisible(unsigned char v) { visible = v; }
    void addEntity(DXFEntity* e) { entities.addTail(e); }

    DXFPlanWidget* viewer = nullptr;
    List<DXFEntity> entities;
    int listId;
    char name[40];
    FloatVector basePoint;
    unsigned char visible = 1;
};

// The record through which a plane object attaches the current stand-alone
// plan to itself.
struct PlanAttachParameters {
    const char* planName = nullptr;
    std::int32_t planSizeX = 100000;
    std::int32_t planSizeY = 100000;
    float scale = 1000.0f;
    std::int32_t direction = 0;
    float modelRefPntX = 0.0f, modelRefPntY = 0.0f;
    float planRefPntX = 0.0f, planRefPntY = 0.0f;
    float scanSitesLowerLimit = -10000000.0f;
    float scanSitesUpperLimit = 10000000.0f;
    float eyeHeightDbleClick = 1.5f;
};

class DXFDrawing : public MyNode<DXFDrawing> {
public:
    DXFDrawing(const char* fileName, float scale);
    DXFDrawing(const DXFDrawing&) = delete;
    DXFDrawing& operator=(const DXFDrawing&) = delete;
    ~DXFDrawing() override;

    void addEntity(DXFEntity* e) { entities.addTail(e); }
    // A block's name and id are fixed once it is handed over: the lookups
    // below keep an index of both.
    void addBlock(DXFBlock* b);
    int blockIdByName(const char* name) const;
    DXFBlock* blockById(int id) const;
    const List<DXFBlock>& getBlocks() const { return blocks; }

    int compileGLList(int id, bool auxiliary);
    void plotFromGLList(bool whiteBackground);
    void finaliseExtents();

    FloatVector getMaxEdgeCorner() const { return maxEdgeCorner; }
    FloatVector getMinEdgeCorner() const { return minEdgeCorner; }
    FloatVector getWindowMaxEdgeCorner() const { return windowMaxEdgeCorner; }
    FloatVector getWindowMinEdgeCorner() const { return windowMinEdgeCorner; }
    void setMaxEdgeCorner(const FloatVector& v) { maxEdgeCorner = v; }
    void setMinEdgeCorner(const FloatVector& v) { minEdgeCorner = v; }
    void setWindowMaxEdgeCorner(const FloatVector& v) { windowMaxEdgeCorner = v; }
    void setWindowMinEdgeCorner(const FloatVector& v) { windowMinEdgeCorner = v; }
    FloatVector getPlanCentre() const;
    FloatVector getWindowCentre() const;
    float getWidth() const { return maxEdgeCorner.x - minEdgeCorner.x; }
    float getHeight() const { return maxEdgeCorner.y - minEdgeCorner.y; }
    float getAspectRatio() const;

    const char* getFileName() const { return fileName; }
    int getGLListId() const { return listId; }
    int getAuxGLListId() const { return auxListId; }
    bool getExtentsKnown() const { return extentsKnown != 0; }
    void setExtentsKnown(bool k) { extentsKnown = k ? 1 : 0; }
    float getFloorPlanScale() const { return floorPlanScale; }
    void setFloorPlanScale(float s) { floorPlanScale = s; }
    float getViewScale() const { return viewScale; }
    void setViewScale(float s) { viewScale = s; }
    void zoomOut() { viewScale *= 1.3f; }
    void zoomIn() { viewScale *= 0.7f; }
    float getPlanHeight() const { return planHeight; }
    void setPlanHeight(float h) { planHeight = h; }
    void setSystemTranslation(const Vector& t) { systemTranslation = t; }
    void setViewer(DXFPlanWidget* w) { viewer = w; }
    DXFPlanWidget* getViewer() const { return viewer; }
    const double* isometricMatrixFor(bool force) const;

    static DXFMessageHook messageHook;

    DXFPlanWidget* viewer = nullptr;
    char fileName[256];
    int listId = -67;
    int auxListId = -67;
    Vector origin;
    double* isometricMatrix = nullptr;
    List<DXFEntity> entities;
    FloatVector maxEdgeCorner{-1e8f, -1e8f, 0.0f};
    FloatVector minEdgeCorner{1e8f, 1e8f, 0.0f};
    FloatVector windowMaxEdgeCorner, windowMinEdgeCorner;
    float floorPlanScale;
    unsigned char extentsKnown = 0;
    float viewScale = 0.0f;
    float planHeight = 0.0f;
    Vector systemTranslation;

private:
    void indexBlock(DXFBlock* b, int position) const;
    void reindexBlocksIfChanged() const;

    List<DXFBlock> blocks;
    // Every INSERT and every entity of a block looks its block up: a walk of
    // the list each time made reading a plan quadratic in its blocks. The
    // first block of each name (by its 0-based position, as the walk
    // answered) and of each id; the names are views of the blocks' own
    // fields. Block lists are intrusive, so a block deleted elsewhere leaves
    // the list: the index is rebuilt when any block list changed since.
    mutable std::unordered_map<std::string_view, int> blockPositionByName;
    mutable std::unordered_map<int, DXFBlock*> blockByListId;
    mutable std::uint64_t indexedListChanges = 0;
};
