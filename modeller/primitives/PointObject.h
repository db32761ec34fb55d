#pragma once
// A single marked position: a point placed in the 3D window, a corner of
// three planes, a point measured in a bubble view, a surveyed point or a
// target of a bundle or registration. Its body is a small sphere at the
// body origin moved to the position by the body's transform; it is drawn as
// a marker of two square pyramids apex to apex, each point turned by its own
// step. Under a survey or bundle node it is a target of that node.

#include "modeller/entities/Global3DEntity.h"

#include <cstdint>
#include <string>

class PointObject : public Global3DEntity {
public:
    // The view library draws it.
    friend int drawPointObject(PointObject&);
    friend void drawPointGeometry(PointObject&, int);
    friend bool drawPointConnectors(PointObject&);

    // The radius of the sphere a new point's body is.
    static constexpr double bodyRadius = 0.02;
    // The marker steps of 10 degrees run from 0 to 17.
    static constexpr int markerSteps = 18;

    // A new point at position (host node's frame, metres), named when a
    // name is given. A failed build is logged; creators check the body.
    PointObject(const Vector& position, RotVkNode* host, const char* name = nullptr);
    // A point of a loaded model (or an empty one for a copy): the node
    // attribute gets the fit type.
    PointObject(BODY* body, RotVkNode* host, int fitType);
    // Rebuilt with the model tree: fit type and name from the node attribute.
    PointObject(BODY* body, RotVkNode* host);
    // A target point's target leaves its node's target table.
    ~PointObject() override;

    // A new sphere of the same radius at the body origin; the position and
    // the old body, when the kernel fails, stay.
    void rebuildBody() override;
    int drawSelf() override;
    // The bare marker, for the window's geometry-only drawing.
    void drawGeometry(int value) override;
    int createTreeItem(RotVkNode* node) override;
    // A target point's target follows the new name.
    void setName(const char* text) override;
    std::string getKeyword() const override { return "POINT"; }
    // A named target point shows its name.
    std::string getLabel() const override;
    int getInformation(int show) override;
    int getCsvPrintout(int show) override;
    // first: the target map (name to TargetPos) that receives the point as
    // a target (position in the host node's frame, the connector's
    // orientation and type, the enabled state as use flag, a link to the
    // point); second, when given: the set of names met again (the first
    // entry stays).
    int getPoints(void* first, void* second) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    int exportMacro() override;
    // The target connector's axes, from the point's own display list.
    bool drawConnectors() override;
    // The centre of the body's sphere (of its box for another body): through
    // transform when given, else through the body's own transform. Spheres
    // and points share it.
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    bool isDuplicateOf(Global3DEntity* other) override;
    // The same point in two models: same fit type and centres at most 0.05
    // apart; the radii are not compared.
    bool isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs);
    // Every point snaps to the centre.
    Vector getSnapPoint(const Vector& point, bool& found);

    // ---- target connector ------------------------------------------------------
    // Attaches the target connector (replacing one there was): position, the
    // target's normal as direction, the up direction, and the connector id
    // group 10 with index 1 (targetType) or 0, or -1 and -1 without an id.
    // Answers the zero vector.
    Vector addTargetConnector(const Vector& position, const Vector& direction, const Vector& up, bool hasId,
                              bool targetType);
    // Whether a connector of the body has group 10.
    bool hasTargetConnector() const;
    // The first connector of group 10, or null.
    ATTRIB_CONNECT* getTargetConnector() const;
    // Whether the host node is a survey (200) or bundle node (201, 202).
    bool isTargetPoint() const;

    // The marker's turn in steps of 10 degrees, fixed at construction.
    std::int16_t getMarkerRotationStep() const { return markerRotationStep; }
    // The process-wide counter the next point takes its step from.
    static std::int16_t& markerRotationCounter();
    // The radius of the body's sphere (0 without one).
    double getBodyRadius() const;
    // The marker's two display lists, compiled into the current GL context
    // (eight triangles about the origin, half-width 0.05).
    static void compileMarkerLists(int listA, int listB);

    // The texts of getInformation and getCsvPrintout.
    std::string informationText(bool show);
    std::string csvPrintout(bool show);

private:
    void takeMarkerStep();

    std::int16_t markerRotationStep = 0;
    int markerListA = 0;
    int markerListB = 0;
};
