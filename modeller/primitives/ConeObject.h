#pragma once
// A straight conical frustum: a cone fitted to scan points, a reducer
// between two pipes or a tie-in cone. Start and end points and radii live
// only in its kernel body and are read back for every query; the start is
// always the wider end. A radius of 0.00001 stands for a pointed end.

#include "modeller/entities/Global3DEntity.h"

#include <string>

class ConeObject : public Global3DEntity {
public:
    // The least radius a cone is built with: an apex.
    static constexpr double apexRadius = 0.00001;

    // A new cone (ends in the host node's frame, metres); radii below the
    // apex radius are raised to it. A failed build is logged and leaves the
    // cone without a body; creators check it.
    ConeObject(const Vector& start, const Vector& end, double startRadius, double endRadius, RotVkNode* host);
    // The same, named (name may be null) and under a parent entity.
    ConeObject(const Vector& start, const Vector& end, double startRadius, double endRadius, RotVkNode* host,
               const char* name, ThreeDEntity* parent);
    // A cone of a loaded model (or an empty one for a copy): the node
    // attribute gets the fit type.
    ConeObject(BODY* body, RotVkNode* host, int fitType);
    // Rebuilt with the model tree: fit type and name from the node attribute.
    ConeObject(BODY* body, RotVkNode* host);
    ~ConeObject() override;

    std::string getKeyword() const override { return "CONE"; }
    int getInformation(int show) override;
    int getCsvPrintout(int show) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    int exportMacro() override;
    // The middle between start and end, as for bends and pipes.
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    bool isDuplicateOf(Global3DEntity* other) override;
    // The same cone in two models: same taper within a ratio of 0.8, axes
    // within 3 degrees, and the other's narrow end within 0.05 of this
    // cone's axis line.
    bool isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs);
    // Centres of the larger and the smaller cap circle; zero without them.
    Vector getStartPoint(Vector& out, const SPAtransf* transform) override;
    Vector getEndPoint(Vector& out, const SPAtransf* transform) override;

    double getStartRadius() const;
    double getEndRadius() const;
    // The foot of the point (node coordinates) on the axis line, limited at
    // the apex of the extended cone; found is not written.
    Vector getSnapPoint(const Vector& point, bool& found);
    // The axis point (node coordinates) under a window position (y from the
    // top); zero without a host node and window.
    Vector project2DPtOnAxis(double x, double y);

    // Move one end to a point of the axis; the radius there follows the
    // taper and an apex stays where it is. 1 when the body was rebuilt, 0
    // when the build failed (the old body stays).
    int extendStartTo(const Vector& position);
    int extendEndTo(const Vector& position);
    // Moves the end nearer to reference (the end on a tie).
    int extendNearerEndTo(const Vector& position, const Vector& reference);

    // The texts of getInformation and getCsvPrintout.
    std::string informationText(bool show);
    std::string csvPrintout(bool show);

private:
    void build(const Vector& start, const Vector& end, double startRadius, double endRadius);
    bool capCircle(int which, Vector* centre, double* radius, const SPAtransf* transform) const;
    int extendTo(const Vector& position, bool start);
};
