#pragma once
// A pipe bend: a circular tube swept along a circular arc, fitted between
// two pipes, patched between them or loaded with a model. Its description
// (arc centre and axis, bend and tube radius, the two end circles) lives
// only in the toroidal face of its kernel body and is read back for every
// query. Every bend carries a body transform.

#include "modeller/entities/Global3DEntity.h"

#include <string>

class BendObject : public Global3DEntity {
public:
    // A new bend from its start point, arc centre, direction into the bend at
    // the start, tube radius and sweep angle (radians). A failed build is
    // logged and leaves the bend without a body; creators check it.
    BendObject(const Vector& start, const Vector& centre, const Vector& startDirection, double tubeRadius,
               double angle, RotVkNode* host);
    // A bend of a loaded model (or an empty one for a copy): the node
    // attribute gets the fit type.
    BendObject(BODY* body, RotVkNode* host, int fitType);
    // Rebuilt with the model tree: fit type and name from the node attribute.
    BendObject(BODY* body, RotVkNode* host);
    ~BendObject() override;

    std::string getKeyword() const override { return "BEND"; }
    int getInformation(int show) override;
    int getCsvPrintout(int show) override;
    // A bend gets no default connectors.
    int addDefaultConnectors() override { return 1; }
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    int exportMacro() override;
    bool drawConnectors() override { return true; }
    // The middle of the chord between the two ends (not the arc centre).
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    // Registration never pairs a bend with another object.
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    bool isDuplicateOf(Global3DEntity*, const SPAtransf*, const SPAtransf*) { return false; }
    Vector getStartPoint(Vector& out, const SPAtransf* transform) override;
    Vector getEndPoint(Vector& out, const SPAtransf* transform) override;
    // A bend is shaped by its own arc: moving an end leaves it as it is.
    bool moveConnectorTo(const Vector&, const Vector&) override { return true; }
    // Rebuilt at its own tube radius, problem mark cleared and enabled.
    void refreshBody() override;

    // The middle of the chord between an object's start and end points: the
    // centre of bends, cones, pipes and flanges alike.
    static Vector getCentre(Global3DEntity& object, Vector& out, const SPAtransf* transform);

    // Tube and bend radius; -1 without a toroidal face.
    double getPipeRadius() const;
    double getBendRadius() const;
    // Arc centre and unit arc axis; zero without a toroidal face.
    Vector getBendCentre(const SPAtransf* transform) const;
    Vector getBendNormal(const SPAtransf* transform) const;
    // The start point with the direction out of the bend there, and the end
    // point with the negated normal of the end circle; both zero without a
    // toroidal face (false then).
    bool getStartCircle(Vector& point, Vector& direction, const SPAtransf* transform) const;
    bool getEndCircle(Vector& point, Vector& direction, const SPAtransf* transform) const;
    Vector getStartDirection(const SPAtransf* transform) const;
    // Rebuilds the bend at another tube radius about the same arc (a bend of
    // more than half a turn keeps its angle). 1 when rebuilt; 0 when the
    // build failed, the old body then staying.
    int setPipeRadius(double radius);

    // The texts of getInformation and getCsvPrintout.
    std::string informationText(bool show);
    std::string csvPrintout(bool show);

private:
    bool endCircle(bool start, Vector& point, Vector& direction, const SPAtransf* transform) const;
    void giveIdentityTransform();
};
