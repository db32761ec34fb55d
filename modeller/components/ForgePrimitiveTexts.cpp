// The CAD texts of the primitives: plant-design macro blocks, "PRIM"
// records of the cell text, AutoPlant numbered codes and parameter lists.
#include "ForgeCodeTexts.h"
#include "ForgeDefinitions.h"
#include "ForgePrimitiveFamily.h"

#include "core/MatrixStack.h"
#include "modeller/primitives/QuorbelMacroWriters.h"
#include "modeller/entities/Global3DEntity.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// The angle is kept in degrees and the BEND record takes radians, so 90 is written there as
// 1.57079633.
constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;

std::string printed(const char* format, double value)
{
    // The format must hold exactly one conversion for a double. A result longer than 63 characters
    // is cut off, not written past the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The labels bring their own spaces, because each macro block has its own spelling of them.
std::string millimetreTriple(const char* x, const char* y, const char* z, const Vector& c)
{
    return std::string(x) + formatMillimetres(c.x) + y + formatMillimetres(c.y) + z + formatMillimetres(c.z);
}

// A point through the column-by-column transform, or unchanged.
Vector transformedPoint(const Vector& q, const double* T)
{
    if (T == nullptr)
        return q;
    // T is four by four, stored by columns, with the shift in elements 12 to 14. An identity with
    // T[12] = 100 moves (1,2,3) to (101,2,3). The matrices Q in this file are three by three and
    // stored by rows, so the two must not be mixed up.
    return Vector(T[0] * q.x + T[4] * q.y + T[8] * q.z + T[12], T[1] * q.x + T[5] * q.y + T[9] * q.z + T[13],
                  T[2] * q.x + T[6] * q.y + T[10] * q.z + T[14]);
}

using Matrix3 = std::array<double, 9>;

Matrix3 product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out{};
    mmul(3, 3, 3, a.data(), b.data(), out.data());
    return out;
}

Matrix3 matrixOrIdentity(const double* Q)
{
    // A missing matrix becomes the identity, so the records can multiply by it without a test of
    // their own.
    if (Q == nullptr)
        return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Matrix3 m{};
    for (int i = 0; i < 9; ++i)
        m[i] = Q[i];
    return m;
}

Vector applied(const double* Q, const Vector& p)
{
    if (Q == nullptr)
        return p;
    // Rotation by rows, with no shift: Q = {0,-1,0, 1,0,0, 0,0,1} takes (1,0,0) to (0,1,0).
    return Vector(Q[0] * p.x + Q[1] * p.y + Q[2] * p.z, Q[3] * p.x + Q[4] * p.y + Q[5] * p.z,
                  Q[6] * p.x + Q[7] * p.y + Q[8] * p.z);
}

// The record's values, each as a space and eight decimals.
class RecordValues {
public:
    // No space follows the keyword because each value brings its own in front. Vector(1,2,3) and
    // 5.0 sent to "SPHERE" give "PRIM SPHERE 1.00000000 2.00000000 3.00000000 5.00000000".
    explicit RecordValues(const char* keyword) : text(std::string("PRIM ") + keyword) {}
    // The fields carry no names, so the order of the << calls is the record's layout, and swapping
    // two of them changes its meaning.
    RecordValues& operator<<(double value)
    {
        text += printed(" %.8lf", value);
        return *this;
    }
    RecordValues& operator<<(const Vector& v) { return *this << v.x << v.y << v.z; }
    RecordValues& operator<<(const Matrix3& m)
    {
        for (const double value : m)
            *this << value;
        return *this;
    }
    // Returns a new string, so the text outlives the temporary RecordValues on which the callers
    // chain their values.
    std::string line() const { return text + "\n"; }

private:
    std::string text;
};

// A comma is added only once something has been written: "" and "5" give "5", while "5", "" and
// "6" give "5, , 6".
std::string joinTexts(std::initializer_list<std::string> texts)
{
    std::string joined;
    for (const std::string& t : texts) {
        if (!joined.empty())
            joined += ", ";
        joined += t;
    }
    return joined;
}

// The labelled form puts each label before its value.
std::string labelledTexts(std::initializer_list<std::pair<const char*, std::string>> items)
{
    // Labels and values share one separator, so Rad 50 and Len 200 come out as "Rad, 50, Len,
    // 200".
    std::string joined;
    for (const auto& [label, value] : items) {
        if (!joined.empty())
            joined += ", ";
        joined += std::string(label) + ", " + value;
    }
    return joined;
}

std::string blockLine(int code, const std::string& rest)
{
    return std::to_string(code) + " " + rest + "\n";
}

std::string pointReference(int counter)
{
    return "%" + std::to_string(counter);
}

std::string exportNumber(double value)
{
    return printed("%.6lf", value);
}

// The placement pieces every block uses: the transformed point, the rows of
// the orientation's matrix and the "wrt" words of a nested component.
struct MacroPlacement {
    // The "wrt" words appear only when an outer transform is given. The same T goes into the
    // orientation, so the words and the numbers after them refer to the same frame.
    MacroPlacement(const ForgePrimitive& primitive, const double* T)
        : wrtPoint(T ? " wrt /*" : ""), wrtDirection(T ? " wrt world" : "")
    {
        Vector w;
        primitive.getOrientation(w, T);
        const double v[3] = {w.x, w.y, w.z};
        // Turns the rotation vector into the nine elements that row and direction read, which is
        // why M has to be filled before either is used.
        rotvec2mat(v, M.data());
    }
    Vector row(int k) const { return Vector(M[3 * k], M[3 * k + 1], M[3 * k + 2]); }
    // Row k serves as the direction of the primitive's own axis k: 0 for X, 1 for Y and 2 for Z.
    std::string direction(int k) const { return formatDirectionAngles(row(k)) + wrtDirection; }

    Matrix3 M{};
    const char* wrtPoint;
    const char* wrtDirection;
};

}  // namespace

// One string shared by the whole program and handed out by reference. Assigning to it changes the
// size written by later calls of getPipeCodeText and ForgeTorus::getCodeText.
std::string& autoPlantCurrentSize()
{
    static std::string size = "1";
    return size;
}

// Blocks lie 20 apart: counter 0 gives 3000 and counter 1 gives 3020. The counter moves on with
// each call, so callers that also need the matching point reference must save it beforehand.
int nextCodeBlock(int& counter)
{
    return 3000 + 20 * counter++;
}

// The block numbers and points are fixed here, equal to what nextCodeBlock gives for counters 0
// and 1. A radius of 50 with a length factor of 1 writes 3003 as 100.000000.
std::string getPipeCodeText(double radius)
{
    const std::string& size = autoPlantCurrentSize();
    const double diameter = 2 * radius * macroExportLengthFactor();
    return "3000 %0\n3002 " + size + "\n3003 " + exportNumber(diameter) + "\n3009 PL\n3020 %1\n3022 " + size +
           "\n3029 PL\n";
}

// ---- box ----------------------------------------------------------------

void ForgeBox::getMacroText(std::string& text, int*, const double* T) const
{
    const MacroPlacement at(*this, T);
    const Vector c = transformedPoint(positionVector(), T);
    // The text is replaced, not appended to, so a caller that collects several blocks has to join
    // them itself.
    text = "NEW BOX \n";
    text += millimetreTriple("POS X ", " Y ", " Z ", c) + at.wrtPoint + " \n";
    // Two axes are enough to fix the orientation, since the third follows from them.
    text += "ORI X is " + at.direction(0) + "  and Y is  " + at.direction(1) + " \n";
    text += "XLEN " + formatMillimetres(xlen.getValue()) + "\n";
    text += "YLEN " + formatMillimetres(ylen.getValue()) + "\n";
    text += "ZLEN " + formatMillimetres(zlen.getValue()) + "\n";
    text += "END \n";
}

void ForgeBox::getPrimRecord(std::string& text, const double* Q) const
{
    // Fifteen numbers: nine for the combined rotation, three for the position and three for the
    // sides. Q turns the rotation and the position alike, so the box keeps its place relative to
    // its neighbours.
    text = (RecordValues("BOX") << product(matrixOrIdentity(Q), rotation()) << applied(Q, positionVector())
                                << xlen.getValue() << ylen.getValue() << zlen.getValue())
               .line();
}

// Mode 0 gives the plain list, which opens with a number for the kind of primitive, 5 for a box.
// Mode 2 gives the labelled form without that number, and other modes give an empty text. Nothing
// is put between the placement and the first value here.
void ForgeBox::getParameterText(std::string& text, int mode) const
{
    std::string placement;
    if (mode == 0) {
        getPlacementText(placement, false);
        text = "5," + placement + joinTexts({xlen.getText(), ylen.getText(), zlen.getText()});
    } else if (mode == 2) {
        getPlacementText(placement, true);
        text = placement + labelledTexts({{"XLen", xlen.getText()}, {"YLen", ylen.getText()}, {"ZLen", zlen.getText()}});
    } else {
        text.clear();
    }
}

// ---- cone (snout) -------------------------------------------------------

void ForgeCone::getMacroText(std::string& text, int*, const double* T) const
{
    const MacroPlacement at(*this, T);
    Vector c = transformedPoint(positionVector() + 0.5 * rotated(Vector(len.getValue(), 0, 0)), T);
    c.z += offset.getValue() / 2;
    text = "NEW SNOUT \n";
    text += millimetreTriple("pos x ", " y ", " z ", c) + at.wrtPoint + "\n";
    // The top is the far end, with radius2, and the bottom is the end at the cone's position. Both
    // are written as diameters.
    text += "DTOP " + formatMillimetres(2 * radius2.getValue()) + "\n";
    text += "DBOT " + formatMillimetres(2 * radius1.getValue()) + "\n";
    text += "HEIG " + formatMillimetres(len.getValue()) + "\n";
    // The snout's Z is the cone's own X and its Y is the cone's own Y, so its X points along the
    // cone's negative Z. An offset of 30 is therefore written as -30.
    text += "XOFF " + formatMillimetres(-offset.getValue()) + "\n";
    text += "ORI Z is " + at.direction(0) + " and Y is  " + at.direction(1) + " \n";
    text += "END \n";
}

void ForgeCone::getPrimRecord(std::string& text, const double* Q) const
{
    text.clear();
    const double L = len.getValue(), e = offset.getValue();
    // Guards the division by the length below. Negative lengths and values that are not numbers
    // are refused too, and the text stays empty.
    if (!(L > 0.0001))
        return;
    // The record carries the cone's placement in its two centres; its
    // matrix only tilts the axis towards the offset.
    const double theta = std::atan(e / L);
    // The first row is the unit direction of the slanted axis: L = 40 and e = 30 give (0.8, 0,
    // 0.6).
    const Matrix3 tilt{std::cos(theta), 0, std::sin(theta), 0, 1, 0, -std::sin(theta), 0, std::cos(theta)};
    const Vector P = positionVector();
    // The second centre is that of the far end with the offset included, the same point as the
    // second one from addKeyPoints.
    text = (RecordValues("CONE") << product(tilt, matrixOrIdentity(Q)) << applied(Q, P)
                                 << applied(Q, P + rotated(Vector(L, 0, e))) << radius1.getValue()
                                 << radius2.getValue())
               .line();
}

// One block for each end, with the point reference on its first line and the diameter at +3. A
// counter of 4 gives "3080 %4" and 3083, then "3100 %5" and 3103, and leaves the counter at 6.
void ForgeCone::getCodeText(std::string& text, int* counter) const
{
    const double k = macroExportLengthFactor();
    // Saved before nextCodeBlock advances the counter; read afterwards, the reference would name
    // the next point.
    const int c1 = *counter;
    const int b1 = nextCodeBlock(*counter);
    const int c2 = *counter;
    const int b2 = nextCodeBlock(*counter);
    text = blockLine(b1, pointReference(c1)) + blockLine(b1 + 3, exportNumber(2 * radius1.getValue() * k)) +
           blockLine(b2, pointReference(c2)) + blockLine(b2 + 3, exportNumber(2 * radius2.getValue() * k));
}

void ForgeCone::getParameterText(std::string& text, int mode) const
{
    std::string placement;
    if (mode == 0) {
        getPlacementText(placement, false);
        text = "1," + placement + joinTexts({radius1.getText(), radius2.getText(), len.getText(), offset.getText()});
    } else if (mode == 2) {
        getPlacementText(placement, true);
        text = placement + labelledTexts({{"Rad1", radius1.getText()},
                                          {"Rad2", radius2.getText()},
                                          {"Len", len.getText()},
                                          {"Off", offset.getText()}});
    } else {
        text.clear();
    }
}

// ---- cylinder -----------------------------------------------------------

void ForgeCylinder::getMacroText(std::string& text, int*, const double* T) const
{
    // Cleared before the size test, so a cylinder without radius or length gives an empty text and
    // not what the caller's string held before.
    text.clear();
    if (!(radius.getValue() > 0 && len.getValue() > 0))
        return;
    const MacroPlacement at(*this, T);
    // The macro places a cylinder by the middle of its axis, while the primitive's position is the
    // centre of one end, hence half the length.
    const Vector c = transformedPoint(positionVector() + 0.5 * rotated(Vector(len.getValue(), 0, 0)), T);
    text = "NEW CYLINDER\n";
    text += millimetreTriple("POS X ", " Y ", " Z ", c) + at.wrtPoint + "\n";
    // The macro's cylinder runs along its Z and the primitive along its own X, so row 0 is written
    // for Z.
    text += "ORI Z is " + at.direction(0) + "  and Y is  " + at.direction(1) + "\n";
    text += "DIAM " + formatMillimetres(2 * radius.getValue()) + "\n";
    text += "HEIG " + formatMillimetres(len.getValue()) + "\n";
    text += "END \n";
}

void ForgeCylinder::getPrimRecord(std::string& text, const double* Q) const
{
    text.clear();
    const double L = len.getValue();
    if (!(L > 0.0001))
        return;
    const Vector P = positionVector();
    // A cylinder is written as a cone with equal radii. The two centres already carry its
    // direction, so the matrix stays the identity even when Q is given.
    text = (RecordValues("CONE") << matrixOrIdentity(nullptr) << applied(Q, P)
                                 << applied(Q, P + rotated(Vector(L, 0, 0))) << radius.getValue() << radius.getValue())
               .line();
}

void ForgeCylinder::getCodeText(std::string& text, int* counter) const
{
    const double k = macroExportLengthFactor();
    const int c1 = *counter;
    const int b1 = nextCodeBlock(*counter);
    const int c2 = *counter;
    const int b2 = nextCodeBlock(*counter);
    // The diameter is written only in the first block. The second end still takes a block and a
    // point of its own, so the counter moves on by two, as for a cone.
    text = blockLine(b1, pointReference(c1)) + blockLine(b1 + 3, exportNumber(2 * radius.getValue() * k)) +
           blockLine(b2, pointReference(c2));
}

void ForgeCylinder::getParameterText(std::string& text, int mode) const
{
    std::string placement;
    if (mode == 0) {
        getPlacementText(placement, false);
        text = "0," + placement + joinTexts({radius.getText(), len.getText()});
    } else if (mode == 2) {
        getPlacementText(placement, true);
        text = placement + labelledTexts({{"Rad", radius.getText()}, {"Len", len.getText()}});
    } else {
        text.clear();
    }
}

// ---- sphere and dish ----------------------------------------------------

void ForgeSphere::getMacroText(std::string& text, int*, const double* T) const
{
    const double r = radius.getValue(), s = sliceSize.getValue();
    const Vector c = transformedPoint(positionVector(), T);
    const std::string position = millimetreTriple("pos x ", " y ", " z ", c) + (T ? " wrt /*" : "") + "\n";
    // The dish's own orientation is not written: it faces along X.
    if (s > 0 && s < 2 * r) {
        text = "NEW DISH \n" + position + "height  " + formatMillimetres(s) + "\n" + "diameter " +
               formatMillimetres(getCutDiameter()) + "\n" + "ori Z is " + formatDirectionAngles(Vector(1, 0, 0)) +
               "\n" + "END \n";
        return;
    }
    text.clear();
    // A whole sphere is written as two dishes back to back at one position, facing along X and
    // against it. A radius of 50 gives each a height of 50 and a diameter of 100.
    for (const Vector& facing : {Vector(1, 0, 0), Vector(-1, 0, 0)}) {
        text += "NEW DISH \n" + position + "height  " + formatMillimetres(r) + "\n" + "diameter " +
                formatMillimetres(2 * r) + "\n" + "ori Z is " + formatDirectionAngles(facing) + "\n" + "END \n";
    }
}

void ForgeSphere::getPrimRecord(std::string& text, const double* Q) const
{
    text.clear();
    const double s = sliceSize.getValue();
    // Without a slice, or in a component that does not have exactly two primitives, the plain
    // SPHERE record is written.
    if (s <= 0 || siblings == nullptr || siblings->size() != 2) {
        text = (RecordValues("SPHERE") << applied(Q, positionVector()) << radius.getValue()).line();
        return;
    }
    // A dished end closing the component's shell: its first cylinder or cone.
    double L = 0.0, g = 0.0;
    Vector S0;
    bool found = false;
    // The first cylinder or cone in the list supplies the shell's length, radius and position.
    // With neither in the list the text stays empty.
    for (const ForgePrimitive* primitive : *siblings) {
        if (const auto* cylinder = dynamic_cast<const ForgeCylinder*>(primitive)) {
            L = cylinder->getLength(), g = cylinder->getRadius();
        } else if (const auto* cone = dynamic_cast<const ForgeCone*>(primitive)) {
            L = cone->getLength(), g = cone->getRadius(false);
        } else {
            continue;
        }
        primitive->getPosition(S0);
        found = true;
        break;
    }
    if (!found)
        return;
    const Vector x(1, 0, 0), z(0, 0, 1);
    // The end of the shell, taken along the X axis of the component. With S0 at the origin, L =
    // 200 and g = 50 it is (200,0,0), and m lies 0.8 * 50 further on, at (240,0,0).
    const Vector h = S0 + x * L;
    const Vector m = h + x * (0.8 * g);
    // Exchanges X and Z and leaves Y as it is.
    const Matrix3 K{0, 0, 1, 0, 1, 0, 1, 0, 0};
    // After the matrix come two groups of three points, each a centre followed by one point along
    // X and one along Z. The first group is sized by the shell's radius, the second by the slice:
    // s = 20 gives steps of 20 and 12.
    text = (RecordValues("DISH") << K << applied(Q, h) << applied(Q, h + x * g) << applied(Q, h + z * g)
                                 << applied(Q, m) << applied(Q, m + x * s) << applied(Q, m + z * (0.6 * s)))
               .line();
}

void ForgeSphere::getParameterText(std::string& text, int mode) const
{
    std::string placement;
    if (mode == 0) {
        getPlacementText(placement, false);
        text = "2," + placement + joinTexts({radius.getText(), sliceSize.getText()});
    } else if (mode == 2) {
        getPlacementText(placement, true);
        text = placement + labelledTexts({{"Rad", radius.getText()}, {"Slice", sliceSize.getText()}});
    } else {
        text.clear();
    }
}

// ---- torus --------------------------------------------------------------

void ForgeTorus::getMacroText(std::string& text, int*, const double* T) const
{
    const MacroPlacement at(*this, T);
    const Vector P = positionVector();
    const Vector c = transformedPoint(Vector(P.x, P.y, P.z - centrelineRadius()), T);
    text = "NEW CTOR \n";
    text += millimetreTriple("pos x ", " y ", " z ", c) + at.wrtPoint + "\n";
    text += "rinside " + formatMillimetres(radiusInternal.getValue()) + "\n";
    text += "routside " + formatMillimetres(radiusExternal.getValue()) + "\n";
    // The angle stays in degrees and is printed directly, since formatMillimetres is meant for
    // lengths.
    text += "angle " + printed("%.8lf", angle.getValue()) + "\n";
    // The bend sets out along the primitive's own X, which is the macro's Y, and the macro's X is
    // the primitive's own Z.
    text += "ORI Y is " + at.direction(0) + "  and X is  " + at.direction(2) + " \n";
    text += "END\n";
}

void ForgeTorus::getPrimRecord(std::string& text, const double* Q) const
{
    const Matrix3 D{1, 0, 0, 0, 1, 0, 0, 0, -1};
    const Vector P = positionVector();
    const double Rc = centrelineRadius();
    // Twenty-one numbers: the matrix, three points, the two radii and the angle. The angle is in
    // radians here, unlike in the macro text.
    text = (RecordValues("BEND") << product(product(D, rotation()), matrixOrIdentity(Q)) << applied(Q, P)
                                 << Vector(0, 0, 0) << applied(Q, P + Vector(0, -Rc, 0)) << Rc << tubeRadius()
                                 << angle.getValue() * DEGREES_TO_RADIANS)
               .line();
}

void ForgeTorus::getCodeText(std::string& text, int* counter) const
{
    const double k = macroExportLengthFactor();
    const std::string& size = autoPlantCurrentSize();
    const int c1 = *counter;
    const int b1 = nextCodeBlock(*counter);
    const int c2 = *counter;
    const int b2 = nextCodeBlock(*counter);
    const int c3 = *counter;
    const int b3 = nextCodeBlock(*counter);
    // The difference of the two radii is already the tube's diameter, so it is not doubled: 100
    // and 200 give 100. Three blocks are used, and the third holds only a point reference, so the
    // counter moves on by three.
    text = blockLine(b1, pointReference(c1)) +
           blockLine(b1 + 3, exportNumber((radiusExternal.getValue() - radiusInternal.getValue()) * k)) +
           blockLine(b1 + 2, size) + blockLine(b1 + 9, "BW") + blockLine(b2, pointReference(c2)) +
           blockLine(b2 + 2, size) + blockLine(b2 + 9, "BW") + blockLine(b3, pointReference(c3));
}

void ForgeTorus::getParameterText(std::string& text, int mode) const
{
    std::string placement;
    if (mode == 0) {
        getPlacementText(placement, false);
        text = "3," + placement + joinTexts({radiusInternal.getText(), radiusExternal.getText(), angle.getText()});
    } else if (mode == 2) {
        getPlacementText(placement, true);
        text = placement + labelledTexts({{"RadInt", radiusInternal.getText()},
                                          {"RadExt", radiusExternal.getText()},
                                          {"Ang", angle.getText()}});
    } else {
        text.clear();
    }
}

// ---- profile ------------------------------------------------------------

void ForgeProfile::getParameterText(std::string& text, int mode) const
{
    text.clear();
    // Mode 1 gives the bare name and value pairs. Any other mode, 2 included, puts the kind number
    // 7 and the unlabelled placement in front.
    if (mode != 1) {
        std::string placement;
        getPlacementText(placement, false);
        text = "7," + placement + ",";
    }
    // A flag is needed because the text may already hold the placement, so its being empty would
    // not tell whether a pair has been written. Two variables come out as "H 100 B 50".
    bool first = true;
    for (const auto& [name, variable] : namedVariables) {
        if (!first)
            text += ' ';
        text += name + " " + variable.getText();
        first = false;
    }
}
