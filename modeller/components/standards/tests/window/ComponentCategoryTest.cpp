/*
 * Checks how a component's category is found: from the words of its name, from the type code in
 * its catalogue, and back from the names shown for a category. The name tests run tables of cases
 * through free functions. The catalogue tests alter a fixture, hand it to useCatalogues and then
 * question the index, so changes to the fixture have to come before that call. The last test reads
 * nominal size texts twice, to cover remembered answers too.
 */
#include "StandardsTableFixture.h"

#include "ComponentCategory.h"
#include "NominalSizeText.h"

#include "modeller/components/ForgeDatabase.h"
#include "modeller/entities/EntityTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct NameCase {
    const char* name;
    int category;
};

TEST(ComponentCategoryNames, WordsOfTheNameGiveTheCategory)
{
    // Capitals make no difference, as "WELD NECK FLANGE" shows. "TBeam" gives ArUNIVERSAL_BEAM and
    // not ArTBEAM, which the test of names read back expects as well.
    const NameCase cases[] = {
        {"All", 0},
        {"ArUNKNOWN", ArUNKNOWN},
        {"Dished End", ArDISHED_END},
        {"End Cap", ArDISHED_END},
        {"TBeam", ArUNIVERSAL_BEAM},
        {"Long Radius Bend", ArCATALOGUE_BEND},  // "bend" before "end"
        {"Pipe Tee Reducing", ArPIPE},           // "pipe" before every later word
        {"WELD NECK FLANGE", ArFLANGE},
        {"Ball Valve", ArVALVE},  // "all" is only the whole name
        {"Wall Bracket", ArUNKNOWN},
        {"Equal Angle", ArANGLE},
        {"Round Section", ArROUND_SECTION},
        {"Square Section", ArSQUARE_SECTION},
        {"Rectangular Section", ArUNKNOWN},
        {"W_Section 8x31", ArUNIVERSAL_COLUMN},
        {"H_Section", ArUNIVERSAL_BEAM},
        {"Sockolet", ArOLET},
        // A file name counts from its last separator.
        {"elbows\\90 deg.cel", ArUNKNOWN},
        {"flanges\\Gate Valve.cel", ArVALVE},
        {"Spectacle Blind", ArUNKNOWN},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(componentTypeFromName(c.name), c.category) << c.name;
}

// listName is what categoryName gives and choiceName what componentCategoryDisplayName gives; they
// differ for dished ends, T-beams and categories without a name.
struct DisplayCase {
    int category;
    const char* listName;
    const char* choiceName;
};

TEST(ComponentCategoryNames, CategoriesHaveTheirDisplayNames)
{
    // ArSPHERE is a category of its own but has no display name, so it is shown like an unknown
    // one.
    const DisplayCase cases[] = {
        {ArDISHED_END, "Dished End", "End Cap"},
        {ArFLANGE, "Flange", "Flange"},
        {ArPIPE, "Pipe", "Pipe"},
        {ArTBEAM, "TBeam", "Unknown"},
        {ArSQUARE_SECTION, "Square Section", "Square Section"},
        {ArCATALOGUE_BEND, "Bend", "Bend"},
        {ArGASKET, "Gasket", "Gasket"},
        {ArSPHERE, "ArUNKNOWN", "Unknown"},
        {0, "ArUNKNOWN", "Unknown"},
        {ArUNKNOWN, "ArUNKNOWN", "Unknown"},
    };
    for (const DisplayCase& c : cases) {
        EXPECT_EQ(categoryName(c.category), c.listName) << c.category;
        EXPECT_EQ(componentCategoryDisplayName(c.category), c.choiceName) << c.category;
    }
}

// A name shown for a category reads back as that category, so a choice
// made by name finds its tables again.
TEST(ComponentCategoryNames, DisplayNamesReadBackAsTheirCategory)
{
    // ArTBEAM and ArSPHERE are left out because their names lead to another category; they are
    // checked after the loop.
    const int named[] = {ArDISHED_END, ArFLANGE, ArPIPE, ArSQUARE_SECTION, ArVALVE, ArELBOW, ArREDUCER, ArTEE,
                         ArUNIVERSAL_BEAM, ArUNIVERSAL_COLUMN, ArCHANNEL, ArANGLE, ArROUND_SECTION, ArACTUATOR,
                         ArNOZZLE, ArEQUIPMENT, ArOLET, ArCATALOGUE_BEND, ArUNCLASSIFIED, ArSPACER, ArGASKET};
    for (const int category : named) {
        EXPECT_EQ(componentTypeFromName(categoryName(category)), category) << category;
        // Both names are tried because they can differ: "Dished End" and "End Cap" must each lead
        // back to ArDISHED_END.
        EXPECT_EQ(componentTypeFromName(componentCategoryDisplayName(category)), category) << category;
    }
    EXPECT_EQ(componentTypeFromName(categoryName(ArTBEAM)), ArUNIVERSAL_BEAM);
    EXPECT_EQ(componentTypeFromName(categoryName(ArSPHERE)), ArUNKNOWN);
    EXPECT_EQ(componentTypeFromName(componentCategoryDisplayName(0)), ArUNKNOWN);
}

struct CodeCase {
    int typeCode;
    const char* description;
    int category;
};

TEST_F(StandardsTableTest, CatalogueCodeDecidesBeforeTheName)
{
    // Several descriptions contradict their code on purpose: 107 gives ArPIPE although the name
    // says flange, so the name cannot have decided.
    const CodeCase cases[] = {
        {203, "Box", ArSQUARE_SECTION},
        {209, "Box", ArSQUARE_SECTION},
        {107, "Weld Neck Flange", ArPIPE},
        {99, "Pipe", ArUNCLASSIFIED},
        {204, "Bar", ArROUND_SECTION},
        {207, "L", ArANGLE},
        // Codes without a category leave it to the name.
        {205, "Ball Valve", ArVALVE},
        {0, "Gasket", ArGASKET},
        {114, "Strainer", ArUNKNOWN},
    };
    for (const CodeCase& c : cases) {
        // A fresh copy for each case, so the code and description set for one do not carry over to
        // the next.
        CatalogueFixture catalogue = CatalogueFixture::standardsCatalogue();
        catalogue.componentTypes[0].type = c.typeCode;
        catalogue.componentTypes[0].description = c.description;
        useCatalogues({catalogue});
        EXPECT_EQ(index->componentCategory(c.description, {1, 10}), c.category) << c.typeCode;
        // No catalogue: the name alone.
        EXPECT_EQ(index->componentCategory(c.description, {-1, -1}), componentTypeFromName(c.description));
        // The listing files the type under the same category.
        bool listed = false;
        for (const auto& table : allTables()) {
            if (table->getDescription() == c.description) {
                EXPECT_EQ(table->getCategory(), c.category) << c.typeCode;
                listed = true;
            }
        }
        // Without this flag a table missing from the listing would skip the comparison above and
        // pass unnoticed.
        EXPECT_TRUE(listed) << c.typeCode;
    }
}

TEST_F(StandardsTableTest, CatalogueCategoriesAreRemembered)
{
    CatalogueFixture catalogue = CatalogueFixture::standardsCatalogue();
    // 205 is a code without a category, so type 12 depends on its name throughout this test.
    catalogue.componentTypes[2].type = 205;
    useCatalogues({catalogue});
    // "Anything" names no category, so the answer must come from the code of type 10.
    EXPECT_EQ(index->componentCategory("Anything", {1, 10}), ArFLANGE);
    EXPECT_EQ(index->componentCategory("Pipe", {1, 12}), ArPIPE);
    EXPECT_EQ(index->componentCategoryName("Anything", {1, 10}), "Flange");
    // From here on no code can be read from the catalogue, so an answer comes either from memory
    // or from the name.
    forge->connectionManager()->removeDatabase(forge->findCatalogueById(1));
    // The code read is kept; a type whose code gave nothing asks its name
    // each time, and a catalogue that is gone leaves the name to decide.
    EXPECT_EQ(index->componentCategory("Anything", {1, 10}), ArFLANGE);
    // The same type answered ArPIPE for "Pipe" above; ArELBOW now shows that a category taken from
    // the name was not stored.
    EXPECT_EQ(index->componentCategory("Elbow", {1, 12}), ArELBOW);
    // Type 11 was not asked about before the removal, so there is no code to remember.
    EXPECT_EQ(index->componentCategory("Dished End", {1, 11}), ArDISHED_END);
}

TEST_F(StandardsTableTest, UnreadableTypeCodeGivesUnknownCategory)
{
    useCatalogues({CatalogueFixture::standardsCatalogue()});
    // The catalogue is still there but its code cannot be read. That gives ArUNKNOWN even for a
    // name that says flange, unlike a missing catalogue, where the name decides.
    alterCatalogue("a.sq", "ALTER TABLE ComponentTypes RENAME COLUMN type TO gone");
    EXPECT_EQ(index->componentCategory("Weld Neck Flange", {1, 10}), ArUNKNOWN);
}

struct FractionCase {
    const char* text;
    bool reads;
    double value;  // 99 when the output is left as it was
};

TEST(NominalSizeText, SizesReadAsWholeNumbersAndFractions)
{
    // A whole number and a fraction are added, 1 + 1/2 = 1.5, with exactly one blank between them.
    // In "1 1/0" the zero denominator adds nothing and the whole number remains.
    const FractionCase cases[] = {
        {"1 1/2", true, 1.5},
        {"3/4", true, 0.75},
        {"2", true, 2.0},
        {"", true, 0.0},
        {"1 2", false, 99},
        {"1 1/0", true, 1.0},
        {"1  1/2", false, 99},
        {"12.5", true, 12.5},
        {"6 x 4", false, 99},
        {"1 1/2 3", false, 99},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass is answered from what the first remembered.
        for (const FractionCase& c : cases) {
            // Starts at a value no case reads as, so a failed read that wrote to the output would
            // show.
            double value = 99;
            EXPECT_EQ(fractionStringToDouble(c.text, &value), c.reads) << c.text;
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
