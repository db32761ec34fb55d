/*
 * Drives primitives through their text writers and compares the results with exact strings. Sizes
 * are set in metres; macro text gives millimetres, records give metres, and code text is scaled by
 * a global factor. A writer replaces what the string held before, so one string serves many calls,
 * and an empty result means there is nothing to write for that shape. Macro and code writers also
 * take a counter by pointer; code text advances it, which lets block numbers run on from one
 * primitive to the next. The code text test also depends on two global settings, so its order of
 * statements matters.
 */
#include "modeller/components/ForgeCodeTexts.h"
#include "modeller/components/ForgePrimitiveFamily.h"
#include "modeller/entities/Global3DEntity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A 4x4 identity leaves the numbers as they are, so a difference in the macro text comes from a
// transform being passed at all: the "wrt" suffixes.
const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A primitive of the class at a position, without rotation.
template <class Primitive>
struct Placed : Primitive {
    explicit Placed(const Vector& at = Vector()) : Primitive(nullptr, nullptr)
    {
        // The base class depends on the template parameter, so without `this->` the name
        // `position` would not be found in it.
        this->position[0].setValue(at.x);
        this->position[1].setValue(at.y);
        this->position[2].setValue(at.z);
    }
};

TEST(PrimitiveMacroTextTest, BoxBlockWithAndWithoutATransform)
{
    Placed<ForgeBox> box(Vector(1, 2, 0.5));
    box.xlen.setValue(0.5);
    box.ylen.setValue(0.2);
    box.zlen.setValue(0.1);
    // A start value other than zero shows that a box neither uses up nor resets the counter.
    int counter = 4;
    std::string text;
    box.getMacroText(text, &counter);
    EXPECT_EQ(text,
              "NEW BOX \n"
              "POS X 1000.0mm Y 2000.0mm Z 500.0mm \n"
              "ORI X is x 0.0000 y 0.0000 z  and Y is  x 90.0000 y 0.0000 z \n"
              "XLEN 500.0mm\nYLEN 200.0mm\nZLEN 100.0mm\nEND \n");
    EXPECT_EQ(counter, 4);
    box.getMacroText(text, &counter, identity);
    EXPECT_EQ(text,
              "NEW BOX \n"
              "POS X 1000.0mm Y 2000.0mm Z 500.0mm wrt /* \n"
              "ORI X is x 0.0000 y 0.0000 z wrt world  and Y is  x 90.0000 y 0.0000 z wrt world \n"
              "XLEN 500.0mm\nYLEN 200.0mm\nZLEN 100.0mm\nEND \n");
}

TEST(PrimitiveMacroTextTest, SnoutCylinderDishAndTorusBlocks)
{
    int counter = 0;
    std::string text;
    // The block is placed midway between the two end centres: half the length 0.4 gives x 200 mm,
    // half the offset 0.1 gives z 50 mm. radius1 becomes DBOT and radius2 DTOP, both doubled to
    // diameters, and XOFF carries the offset with its sign turned.
    Placed<ForgeCone> snout;
    snout.radius1.setValue(0.1);
    snout.radius2.setValue(0.05);
    snout.len.setValue(0.4);
    snout.offset.setValue(0.1);
    snout.getMacroText(text, &counter);
    EXPECT_EQ(text,
              "NEW SNOUT \n"
              "pos x 200.0mm y 0.0mm z 50.0mm\n"
              "DTOP 100.0mm\nDBOT 200.0mm\nHEIG 400.0mm\nXOFF -100.0mm\n"
              "ORI Z is x 0.0000 y 0.0000 z and Y is  x 90.0000 y 0.0000 z \n"
              "END \n");

    // A cylinder runs from its position along its own x axis, so length 2 puts the middle at x
    // 1000 mm while z keeps the 1000 mm of the position.
    Placed<ForgeCylinder> cylinder(Vector(0, 0, 1));
    cylinder.radius.setValue(0.1524);
    cylinder.len.setValue(2);
    cylinder.getMacroText(text, &counter, identity);
    EXPECT_EQ(text,
              "NEW CYLINDER\n"
              "POS X 1000.0mm Y 0.0mm Z 1000.0mm wrt /*\n"
              "ORI Z is x 0.0000 y 0.0000 z wrt world  and Y is  x 90.0000 y 0.0000 z wrt world\n"
              "DIAM 304.8mm\nHEIG 2000.0mm\nEND \n");
    // A radius of zero gives no block. The string still holds the previous cylinder here, so this
    // also checks that it is cleared.
    cylinder.radius.setValue(0);
    cylinder.getMacroText(text, &counter);
    EXPECT_EQ(text, "");

    // With no slice size set, a sphere is written as two dishes, each as high as the radius, with
    // their Z axes opposite: 0 and 180 degrees.
    Placed<ForgeSphere> sphere;
    sphere.radius.setValue(0.5);
    sphere.getMacroText(text, &counter, identity);
    const std::string half = "NEW DISH \npos x 0.0mm y 0.0mm z 0.0mm wrt /*\nheight  500.0mm\ndiameter 1000.0mm\n";
    EXPECT_EQ(text, half + "ori Z is x 0.0000 y 0.0000 z\nEND \n" + half + "ori Z is x 180.0000 y 0.0000 z\nEND \n");
    // A slice deeper than the radius is still one dish, the whole width across.
    sphere.sliceSize.setValue(0.8);
    sphere.getMacroText(text, &counter);
    EXPECT_EQ(text, "NEW DISH \npos x 0.0mm y 0.0mm z 0.0mm\nheight  800.0mm\ndiameter 1000.0mm\n"
                    "ori Z is x 0.0000 y 0.0000 z\nEND \n");

    // The arguments are inner radius, outer radius and angle in degrees. The block sits one mean
    // radius, (0.1 + 0.3) / 2 = 0.2, below the torus position, hence z -200 mm.
    ForgeTorus torus(0.1, 0.3, 90.0);
    torus.getMacroText(text, &counter);
    EXPECT_EQ(text,
              "NEW CTOR \n"
              "pos x 0.0mm y 0.0mm z -200.0mm\n"
              "rinside 100.0mm\nroutside 300.0mm\nangle 90.00000000\n"
              // Straight up has no bearing of its own: its flat part is too
              // short to make a unit vector, and reads as 90 degrees.
              "ORI Y is x 0.0000 y 0.0000 z  and X is  x 90.0000 y 90.0000 z \n"
              "END\n");
}

TEST(PrimitiveRecordTest, PrimRecords)
{
    std::string text;
    Placed<ForgeBox> box(Vector(1, 2, 3));
    box.xlen.setValue(0.5);
    box.ylen.setValue(0.25);
    box.zlen.setValue(0.125);
    box.getPrimRecord(text);
    EXPECT_EQ(text, "PRIM BOX 1.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 "
                    "0.00000000 1.00000000 1.00000000 2.00000000 3.00000000 0.50000000 0.25000000 0.12500000\n");
    // This 3x3 matrix exchanges x and y, so the position (1, 2, 3) is expected as (2, 1, 3).
    const double swap[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    box.getPrimRecord(text, swap);
    // The 74 characters are "PRIM BOX " (9), six numbers of 10 characters and the five blanks
    // between them: the first two rows of the rotation.
    EXPECT_EQ(text.substr(0, 74), "PRIM BOX 0.00000000 1.00000000 0.00000000 1.00000000 0.00000000 0.00000000");
    EXPECT_NE(text.find(" 2.00000000 1.00000000 3.00000000 "), std::string::npos);

    Placed<ForgeCone> cone;
    cone.radius1.setValue(0.1);
    cone.radius2.setValue(0.04);
    cone.len.setValue(1);
    cone.getPrimRecord(text);
    EXPECT_EQ(text, "PRIM CONE 1.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 "
                    "0.00000000 1.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 "
                    "0.10000000 0.04000000\n");
    // A cone of length 1 is written, one of 0.0001 is taken as having no length and clears the
    // text.
    cone.len.setValue(0.0001);
    cone.getPrimRecord(text);
    EXPECT_EQ(text, "");

    // The shell starts at x 1 and is 2 long, so its far end lies at x 3. That is the h of the dish
    // record below, and the points 0.5 away from it match the shell's radius, not the head's 0.6.
    Placed<ForgeCylinder> shell(Vector(1, 0, 0));
    shell.radius.setValue(0.5);
    shell.len.setValue(2);
    Placed<ForgeSphere> head;
    head.radius.setValue(0.6);
    head.sliceSize.setValue(0.25);
    const std::vector<ForgePrimitive*> two{&shell, &head};
    // The record of a sphere depends on its neighbours in the component, so the list has to be set
    // before the call. It holds the head itself as well.
    head.setComponentPrimitives(&two);
    head.getPrimRecord(text);
    // K, then h = (3, 0, 0), e1, e2, m = h + 0.4 x, f1 = m + 0.25 x, f2 = m + 0.15 z.
    EXPECT_EQ(text, "PRIM DISH 0.00000000 0.00000000 1.00000000 0.00000000 1.00000000 0.00000000 1.00000000 "
                    "0.00000000 0.00000000 3.00000000 0.00000000 0.00000000 3.50000000 0.00000000 0.00000000 "
                    "3.00000000 0.00000000 0.50000000 3.40000000 0.00000000 0.00000000 3.65000000 0.00000000 "
                    "0.00000000 3.40000000 0.00000000 0.15000000\n");
    // A third primitive in the list turns the dish into a plain sphere record, with just the
    // position and the full radius 0.6.
    const std::vector<ForgePrimitive*> three{&shell, &head, &box};
    head.setComponentPrimitives(&three);
    head.getPrimRecord(text);
    EXPECT_EQ(text, "PRIM SPHERE 0.00000000 0.00000000 0.00000000 0.60000000\n");
    // Two primitives again, but the partner is a box and not a cylinder, and no record is written.
    const std::vector<ForgePrimitive*> noShell{&box, &head};
    head.setComponentPrimitives(&noShell);
    head.getPrimRecord(text);
    EXPECT_EQ(text, "");

    // The last three numbers are the mean radius (0.1 + 0.3) / 2 = 0.2, the tube radius (0.3 -
    // 0.1) / 2 = 0.1 and 90 degrees in radians.
    ForgeTorus torus(0.1, 0.3, 90.0);
    torus.getPrimRecord(text);
    EXPECT_EQ(text, "PRIM BEND 1.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 "
                    "0.00000000 -1.00000000 0.00000000 0.00000000 0.00000000 0.00000000 0.00000000 0.00000000 "
                    "0.00000000 -0.20000000 0.00000000 0.20000000 0.10000000 1.57079633\n");
}

TEST(PrimitiveCodeTextTest, BlocksContinueAcrossPrimitives)
{
    // Both settings are global and reach every code text below, so they are set before the first
    // call.
    macroExportLengthFactor() = 1000.0;
    autoPlantCurrentSize() = "6";
    int counter = 0;
    std::string text;
    Placed<ForgeCone> cone;
    cone.radius1.setValue(0.1);
    cone.radius2.setValue(0.04);
    // Block n is numbered 3000 + 20 n, with n taken from the counter. A cone uses two blocks, one
    // for each end, with the diameter in the line ending in 3: 2 * 0.1 * 1000 = 200.
    cone.getCodeText(text, &counter);
    EXPECT_EQ(text, "3000 %0\n3003 200.000000\n3020 %1\n3023 80.000000\n");
    EXPECT_EQ(counter, 2);
    Placed<ForgeBox> box;
    // A box has no code text, and it must leave the counter alone or the torus below would skip
    // block numbers.
    box.getCodeText(text, &counter);
    EXPECT_EQ(text, "");
    EXPECT_EQ(counter, 2);
    ForgeTorus torus(0.1, 0.3, 90.0);
    // Three blocks starting at 2 give 3040, 3060 and 3080. The diameter is that of the tube, 0.3 -
    // 0.1 = 0.2 m.
    torus.getCodeText(text, &counter);
    EXPECT_EQ(text, "3040 %2\n3043 200.000000\n3042 6\n3049 BW\n3060 %3\n3062 6\n3069 BW\n3080 %4\n");
    EXPECT_EQ(counter, 5);
    // This many inches make a metre, so a radius of 0.0254 m comes out as a diameter of 2.
    macroExportLengthFactor() = 39.37007874015748;
    Placed<ForgeCylinder> pipe;
    pipe.radius.setValue(0.0254);
    pipe.getCodeText(text, &counter);
    EXPECT_EQ(text, "3100 %5\n3103 2.000000\n3120 %6\n");
    // This function takes no counter: its numbering starts at block 0 although the counter above
    // has moved on.
    EXPECT_EQ(getPipeCodeText(0.0254), "3000 %0\n3002 6\n3003 2.000000\n3009 PL\n3020 %1\n3022 6\n3029 PL\n");
    // The settings outlive this test, so they are not left at inches and size 6 for whatever runs
    // next.
    macroExportLengthFactor() = 1000.0;
    autoPlantCurrentSize() = "1";
    int next = 7;
    // The number is worked out before the counter moves: 3000 + 20 * 7 = 3140, then 7 becomes 8.
    EXPECT_EQ(nextCodeBlock(next), 3140);
    EXPECT_EQ(next, 8);
}

TEST(PrimitiveParameterTextTest, ModesOfTheParameterText)
{
    Placed<ForgeCylinder> cylinder;
    cylinder.radius.setValue(0.04);
    cylinder.len.setValue(1);
    std::string text;
    // Mode 0 starts with a number for the kind of primitive (0 cylinder, 2 sphere, 5 box, 7
    // profile), then position, orientation and sizes. Mode 2 puts labels in place of that number.
    cylinder.getParameterText(text, 0);
    EXPECT_EQ(text, "0,0.00000000, 0.00000000, 0.00000000, 0.00000000, 0.00000000, 0.00000000, 0.04000000, 1.00000000");
    cylinder.getParameterText(text, 2);
    EXPECT_EQ(text, "POS, 0.00000000, 0.00000000, 0.00000000, ORI, 0.00000000, 0.00000000, 0.00000000, Rad, "
                    "0.04000000, Len, 1.00000000");
    // For a cylinder these modes have no text, and the old content must go. Mode 1 does give text
    // for a profile, further down.
    for (int mode : {1, 5, -1}) {
        text = "old";
        cylinder.getParameterText(text, mode);
        EXPECT_EQ(text, "") << mode;
    }
    const std::string zeros = "0.00000000, 0.00000000, 0.00000000, 0.00000000, 0.00000000, 0.00000000, ";
    Placed<ForgeBox> box;
    // A size flagged as variable is written as VAR and its number 1 does not appear.
    box.xlen = ForgeVariable(1, true);
    box.getParameterText(text, 0);
    EXPECT_EQ(text, "5," + zeros + "VAR, 0.00000000, 0.00000000");
    box.getParameterText(text, 2);
    EXPECT_NE(text.find("XLen, VAR, YLen, 0.00000000, ZLen, 0.00000000"), std::string::npos);
    Placed<ForgeCone> cone;
    cone.getParameterText(text, 2);
    EXPECT_NE(text.find("Rad1, 0.00000000, Rad2, 0.00000000, Len, 0.00000000, Off, 0.00000000"), std::string::npos);
    Placed<ForgeSphere> sphere;
    sphere.getParameterText(text, 0);
    EXPECT_EQ(text, "2," + zeros + "0.00000000, 0.00000000");
    ForgeTorus torus(0.1, 0.3, 90);
    torus.getParameterText(text, 2);
    EXPECT_NE(text.find("RadInt, 0.10000000, RadExt, 0.30000000, Ang, 90.00000000"), std::string::npos);

    ForgeProfile profile(nullptr, nullptr, 200);
    // The entries are filled in as w, h but come out as h, w, in order of name.
    profile.table()["w"] = ForgeVariable(0.2, false);
    profile.table()["h"] = ForgeVariable(0.3, true);
    profile.getParameterText(text, 0);
    EXPECT_EQ(text, "7," + zeros + ",h VAR w 0.20000000");
    profile.getParameterText(text, 1);
    EXPECT_EQ(text, "h VAR w 0.20000000");
    const std::map<std::string, double> values{{"h", 0.3}, {"w", 0.2}};
    // The values ignore the variable flag: h is VAR in the text but 0.3 here.
    EXPECT_EQ(profile.getParameterValues(), values);
    EXPECT_TRUE(torus.getParameterValues().empty());
    // This kind has neither parameter nor macro text. No counter is passed, so the macro call has
    // to cope with a null one.
    ForgeSatFile file(nullptr, nullptr);
    text = "old";
    file.getParameterText(text, 0);
    EXPECT_EQ(text, "");
    file.getMacroText(text, nullptr);
    EXPECT_EQ(text, "");
}

}  // namespace
