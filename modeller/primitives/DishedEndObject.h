#pragma once
// The dished end (a torispherical head) that closes a pipe or a vessel: a
// spherical crown and a toroidal knuckle. It keeps no dimensions of its own;
// when built it gives its body a frame whose origin is the crown's apex.

#include "modeller/entities/Global3DEntity.h"

#include <string>

class TRANSFORM;

class DishedEndObject : public Global3DEntity {
public:
    // A dished end of a loaded model, of the patch tool or (no body) for a
    // copy: the node attribute gets the fit type.
    DishedEndObject(BODY* body, RotVkNode* host, int fitType);
    // Rebuilt with the model tree: fit type and name from the node attribute.
    DishedEndObject(BODY* body, RotVkNode* host);
    ~DishedEndObject() override;

    // Gives the body its apex frame; the geometry keeps its place.
    void rebuildBody() override;
    std::string getKeyword() const override { return "DISH"; }
    int getInformation(int show) override;
    int getCsvPrintout(int show) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    int exportMacro() override;
    // The apex under the transform given; the body origin (zero) without one.
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    // Registration never pairs a dished end with another object.
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    bool isDuplicateOf(Global3DEntity*, const SPAtransf*, const SPAtransf*) { return false; }
    void getMovableEnds(bool& first, bool& second, bool& third) override;
    void getVariant(int& out) override { out = 0; }

    // The crown's centre and radius in body coordinates (zero without one).
    Vector getCrownCentre() const;
    double getCrownRadius() const;
    // The knuckle's axis and the unit direction from its first loop's
    // centre to that circle's start; both untouched without a knuckle.
    void getKnuckleAxes(Vector& axis, Vector& reference) const;
    // The frame with its origin at apex, x along axis and y along
    // reference; null when the kernel fails or the axes do not span one.
    static TRANSFORM* makeApexTransform(const Vector& apex, const Vector& axis, const Vector& reference);

    // The texts of getInformation and getCsvPrintout.
    std::string informationText(bool show);
    std::string csvPrintout(bool show);
};
