/*
 * Holds what the primitives share: a placement, a link to the definition whose rules fill it, and
 * default answers that derived classes override. evaluateRules turns rule names into variable
 * values, and the geometry methods read those variables afresh at each call, so a changed
 * placement takes effect without any refresh. Points pass through rotation, then translation, to
 * reach the component's frame. A transform, where one is given, is applied on top of that
 * placement.
 */
#include "ForgePrimitive.h"

#include "ForgeDefinitions.h"

#include "core/MatrixStack.h"
#include "modeller/solids/KernelCalls.h"

#include <cmath>
#include <utility>

// Both pointers are borrowed: ownDefinition stays empty, so the definition and the component must
// outlive the primitive.
ForgePrimitive::ForgePrimitive(DimensionInterface* component, ForgePrimitiveDefinition* definition)
    : definition(definition), component(component)
{
}

ForgePrimitive::ForgePrimitive() = default;

ForgePrimitive::ForgePrimitive(int primitiveType, const Vector& at, const Vector& turn)
    : ownDefinition(std::make_unique<ForgePrimitiveDefinition>(primitiveType))
{
    // Set in the body because ownDefinition is declared after definition and so is initialised
    // later. The component stays null.
    definition = ownDefinition.get();
    position[0].setValue(at.x);
    position[1].setValue(at.y);
    position[2].setValue(at.z);
    orientation[0].setValue(turn.x);
    orientation[1].setValue(turn.y);
    orientation[2].setValue(turn.z);
}

// Defined here, where ForgePrimitiveDefinition is a complete type; the header only
// forward-declares it, and the unique_ptr needs the full type to delete it.
ForgePrimitive::~ForgePrimitive() = default;

std::array<double, 9> ForgePrimitive::rotation() const
{
    const double w[3] = {orientation[0].getValue(), orientation[1].getValue(), orientation[2].getValue()};
    std::array<double, 9> R{};
    rotvec2mat(w, R.data());
    return R;
}

Vector ForgePrimitive::rotated(const Vector& p) const
{
    const std::array<double, 9> R = rotation();
    // R is read row by row. For an orientation of (0, 0, pi), the point (1, 0, 0) goes to (-1, 0,
    // 0).
    return Vector(R[0] * p.x + R[1] * p.y + R[2] * p.z, R[3] * p.x + R[4] * p.y + R[5] * p.z,
                  R[6] * p.x + R[7] * p.y + R[8] * p.z);
}

Vector ForgePrimitive::positionVector() const
{
    return Vector(position[0].getValue(), position[1].getValue(), position[2].getValue());
}

Vector ForgePrimitive::placed(const Vector& p) const
{
    // The rotation comes first, so the position itself is not turned: with that half turn about Z
    // and position (10, 0, 0), the point (1, 0, 0) lands at (9, 0, 0).
    return rotated(p) + positionVector();
}

void ForgePrimitive::getPosition(Vector& out, const double* T) const
{
    const Vector P = positionVector();
    if (T == nullptr) {
        out = P;
        return;
    }
    // Elements 12 to 14 hold the translation. T[3], T[7], T[11] and T[15] are not read, so the
    // transform is taken as affine, with no division by a fourth coordinate.
    out = Vector(T[0] * P.x + T[4] * P.y + T[8] * P.z + T[12], T[1] * P.x + T[5] * P.y + T[9] * P.z + T[13],
                 T[2] * P.x + T[6] * P.y + T[10] * P.z + T[14]);
}

void ForgePrimitive::getOrientation(Vector& out, const double* T) const
{
    if (T == nullptr) {
        out = Vector(orientation[0].getValue(), orientation[1].getValue(), orientation[2].getValue());
        return;
    }
    const std::array<double, 9> R = rotation();
    // Skips T[3], T[7] and T[11] to pack the 3x3 block into nine values; each row of B is one
    // stored column of T. The translation has no effect on an orientation.
    const double B[9] = {T[0], T[1], T[2], T[4], T[5], T[6], T[8], T[9], T[10]};
    double RB[9];
    mmul(3, 3, 3, R.data(), B, RB);
    double w[3];
    mat2rotvec(RB, w);
    out = Vector(w[0], w[1], w[2]);
}

bool ForgePrimitive::evaluateRules(const std::vector<std::pair<const char*, ForgeVariable*>>& rules)
{
    if (definition == nullptr)
        return false;
    for (const auto& [name, variable] : rules) {
        double value = 0.0;
        // The result goes through a local, so a failing rule leaves its own variable and those
        // after it unchanged, while earlier ones keep their new values. If "posz" fails, "posx"
        // and "posy" have already been replaced.
        if (!definition->evaluateRule(component, name, value))
            return false;
        variable->setValue(value);
    }
    return true;
}

bool ForgePrimitive::evaluateParameters()
{
    return evaluateRules({{"posx", &position[0]},
                          {"posy", &position[1]},
                          {"posz", &position[2]},
                          {"orix", &orientation[0]},
                          {"oriy", &orientation[1]},
                          {"oriz", &orientation[2]}});
}

void ForgePrimitive::getPlacementText(std::string& text, bool labelled) const
{
    const std::string v[6] = {position[0].getText(), position[1].getText(), position[2].getText(),
                              orientation[0].getText(), orientation[1].getText(), orientation[2].getText()};
    if (labelled)
        text = "POS, " + v[0] + ", " + v[1] + ", " + v[2] + ", ORI, " + v[3] + ", " + v[4] + ", " + v[5];
    else
        text = v[0] + ", " + v[1] + ", " + v[2] + ", " + v[3] + ", " + v[4] + ", " + v[5];
    // The trailing separator lets a caller append parameter values directly.
    text += ", ";
}

double ForgePrimitive::getExtentAlong(const Vector&) const
{
    return 0.0;
}

int ForgePrimitive::getTaperKind() const
{
    return 0;
}

void ForgePrimitive::addKeyPoints(std::vector<Vector>& points) const
{
    Vector centre;
    // A virtual call, so a derived class that defines its centre gets this key point without
    // overriding the method. Points already in the vector are kept.
    getCentre(centre);
    points.push_back(centre);
}

bool ForgePrimitive::countsTowardCentre() const
{
    return true;
}

bool ForgePrimitive::getDimensionLine(const std::string&, std::vector<Vector>&) const
{
    return false;
}

std::map<std::string, double> ForgePrimitive::getParameterValues() const
{
    std::map<std::string, double> values;
    // Copies the numbers, so later changes to the variables do not show in the returned map.
    for (const auto& [name, variable] : namedVariables)
        values.emplace(name, variable.getValue());
    return values;
}

void ForgePrimitive::reportKernelFailure(int errorNumber, const char* sourcePath, int line)
{
    reportApiError(errorNumber, sourcePath, line);
}

// A primitive without texts of its own writes nothing.
void ForgePrimitive::getMacroText(std::string& text, int*, const double*) const
{
    // Clearing matters when the caller reuses a string: text from a previous primitive would
    // otherwise remain. The counter is left as it was.
    text.clear();
}

void ForgePrimitive::getPrimRecord(std::string& text, const double*) const
{
    text.clear();
}

void ForgePrimitive::getCodeText(std::string& text, int*) const
{
    text.clear();
}

void ForgePrimitive::getParameterText(std::string& text, int) const
{
    text.clear();
}
