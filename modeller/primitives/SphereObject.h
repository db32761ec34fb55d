#pragma once
// A sphere: fitted to scan points, measured in the 2D scan view or loaded
// with a model. Its centre and radius live only in its kernel body (one
// closed face on a sphere surface) and are read back for every query.

#include "modeller/entities/Global3DEntity.h"

#include <string>

class SphereObject : public Global3DEntity {
public:
    // A new sphere (centre in the host node's frame, metres). A failed build
    // is logged and leaves the sphere without a body; creators check it.
    SphereObject(const Vector& centre, double radius, RotVkNode* host);
    // A sphere of a loaded model (or an empty one for a copy): the name comes
    // from the body's node attribute, which gets the fit type.
    SphereObject(BODY* body, RotVkNode* host, int fitType);
    // Rebuilt with the model tree: fit type and name from the node attribute.
    SphereObject(BODY* body, RotVkNode* host);
    ~SphereObject() override;

    std::string getKeyword() const override { return "SPHERE"; }
    // A new sphere body of the same centre and radius; the old body stays
    // when the kernel fails.
    void rebuildBody() override;
    // The information text, also shown when show is set; answers 1.
    int getInformation(int show) override;
    // The Object Info text, handed to the components browser; answers 1.
    int getCsvPrintout(int show) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    int exportMacro() override;
    // The centre: through transform when given, else through the body's own
    // transform when it has one.
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    // The same sphere under each object's own frame.
    bool isDuplicateOf(Global3DEntity* other) override;

    // The same sphere in two models: same fit type, radii within a ratio of
    // 0.8 and centres (mine under mine, the other's under theirs) at most
    // 0.05 apart.
    bool isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs);
    // Every point snaps to the centre.
    Vector getSnapPoint(const Vector& point, bool& found);
    // The radius in metres (0 without a body).
    double getRadius() const;
    // The texts of getInformation and getCsvPrintout.
    std::string informationText(bool show);
    std::string csvPrintout(bool show);
};

// The centre of a sphere body's surface, in body coordinates; false when the
// body has no sphere face. Points are sphere bodies too.
bool sphereBodyGeometry(const BODY* body, SPAposition& centre, double& radius);
// The centre of a sphere body, the one rule of spheres and points: through
// transform when given, else through the body's own transform when it has
// one; the zero vector when the body has no sphere face.
Vector sphereBodyCentre(const BODY* body, Vector& out, const SPAtransf* transform);
