#pragma once
// The primitives a catalogue component is built from: simple solids, bodies
// read from kernel files, profiles and parameter stores. Each primitive has
// a definition whose rules give its placement and its parameters from the
// component's dimensions; it makes its kernel body in its own frame, whose
// axis is +X, and the component places it: a point p of the primitive's
// frame lies at R p + P in the component, with P the position and R the
// rotation of the orientation vector (axis times angle in radians).

#include "ForgeError.h"
#include "ForgeRecords.h"

#include "core/Vector.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BODY;
class DimensionInterface;
class ForgePrimitiveDefinition;

class ForgePrimitive : public ForgeError {
public:
    // A primitive of a component (which answers the rules' dimensions)
    // with the definition of its rules. Variables at 0, no body.
    ForgePrimitive(DimensionInterface* component, ForgePrimitiveDefinition* definition);
    // The primitive part of a component: no component, no definition.
    ForgePrimitive();
    // A stand-alone primitive: it makes and owns a definition of that
    // primitive code, without rules, and takes the placement given.
    ForgePrimitive(int primitiveType, const Vector& position, const Vector& orientation);
    ~ForgePrimitive() override;
    ForgePrimitive(const ForgePrimitive&) = delete;
    ForgePrimitive& operator=(const ForgePrimitive&) = delete;

    // The orientation vector; with a transform (16 values column by column)
    // the rotation vector of R times the transform's upper 3x3 block read
    // row by row as stored.
    virtual void getOrientation(Vector& orientation, const double* transform = nullptr) const;
    // Evaluates "posx", "posy", "posz", "orix", "oriy", "oriz" into the
    // placement; false at the first failure (the definition's message says
    // which) and without a definition. The classes evaluate their own rules.
    virtual bool evaluateParameters();
    // The primitive's body in its own frame, or null; the body is not the
    // primitive's to delete.
    virtual BODY* makeBody() = 0;
    // The primitive's block of plant-design macro statements (millimetres,
    // bearings and elevations). With a transform (16 values column by
    // column: a component nested in another) the block is placed by it and
    // says so ("wrt"). The counter is the component's; no block reads it.
    virtual void getMacroText(std::string& text, int* counter, const double* transform = nullptr) const;
    // The "PRIM" record line of the component's cell text; the points and
    // matrices taken through the 3x3 matrix (row by row) when one is given.
    virtual void getPrimRecord(std::string& text, const double* matrix = nullptr) const;
    // The numbered-code lines of the primitive's connection-point blocks,
    // each block taken from the counter (nextCodeBlock).
    virtual void getCodeText(std::string& text, int* blockCounter) const;
    // Mode 0: the primitive code, the plain placement and the values; mode
    // 2: the labelled placement and values; other modes: empty.
    virtual void getParameterText(std::string& text, int mode) const;
    // The six placement values as texts (8 decimals or "VAR"), labelled
    // "POS, x, y, z, ORI, x, y, z, " or plain "x, y, z, x, y, z, ".
    virtual void getPlacementText(std::string& text, bool labelled) const;
    // Length of the primitive's axis along the direction (0 unless it has one).
    virtual double getExtentAlong(const Vector& direction) const;
    // 0 straight, 1 narrowing, 2 widening along the axis.
    virtual int getTaperKind() const;
    // The primitive's centre in the component.
    virtual void getCentre(Vector& centre) const = 0;
    // Appends the points a user snaps to; the centre unless overridden.
    virtual void addKeyPoints(std::vector<Vector>& points) const;
    // Whether the component's centre takes this primitive's centre.
    virtual bool countsTowardCentre() const;
    // The points of a dimension annotation of one parameter, placed in the
    // component: both ends of each extension line. False, nothing appended,
    // for a name that is not a parameter of the class or a size too small.
    virtual bool getDimensionLine(const std::string& name, std::vector<Vector>& points) const;

    // The position; with a transform, transformed as a point.
    void getPosition(Vector& position, const double* transform = nullptr) const;
    // The named variables of the primitive (a parameter store's values).
    std::map<std::string, double> getParameterValues() const;

    ForgePrimitiveDefinition* getDefinition() const { return definition; }
    DimensionInterface* getComponent() const { return component; }
    BODY* getBody() const { return body; }
    const ForgeVariable& positionValue(int axis) const { return position[axis]; }
    const ForgeVariable& orientationValue(int axis) const { return orientation[axis]; }

    static constexpr double tolerance = 0.00001;

protected:
    // Evaluates the named rules into the variables, in order; false at the
    // first failure and without a definition.
    bool evaluateRules(const std::vector<std::pair<const char*, ForgeVariable*>>& rules);
    // R, row by row: the identity for an orientation shorter than 1e-9.
    std::array<double, 9> rotation() const;
    Vector rotated(const Vector& p) const;
    // R p + P.
    Vector placed(const Vector& p) const;
    Vector positionVector() const;
    // Writes a failed kernel call to the run log.
    static void reportKernelFailure(int errorNumber, const char* sourcePath, int line);

    ForgeVariable position[3];
    ForgeVariable orientation[3];
    const Vector axis{1.0, 0.0, 0.0};
    BODY* body = nullptr;
    ForgePrimitiveDefinition* definition = nullptr;
    DimensionInterface* component = nullptr;
    // Named variables: a parameter store's values, a profile's table.
    std::map<std::string, ForgeVariable> namedVariables;

private:
    std::unique_ptr<ForgePrimitiveDefinition> ownDefinition;
};
