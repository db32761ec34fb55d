// Catalogue components describing themselves: the HTML information text and
// the Object Info rows of each kind of component, field by field.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"

#include <memory>

namespace {

// Builds components from short key strings and connectors along the x axis, then compares the text
// they print about themselves with exact expected strings. SetUp points the global pyxFnc at
// commands that wrap a private set of options, so a test can switch an option and see the printout
// change; TearDown puts the old pointer back. Expected strings are pieced together from parts
// shared by the cases, and a case supplies what its code changes.
class ComponentPrintoutsTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        options = std::make_unique<GlobalVariables>(std::string("/nonexistent"));
        commands = std::make_unique<OptionsCommands>(options.get());
        // The old pointer is saved before it is overwritten, and TearDown restores it while
        // commands is still alive, so pyxFnc does not outlast the object it points to.
        previous = pyxFnc;
        pyxFnc = commands.get();
        options->defaultIOUnits = 0;
        options->ObjectInfoInWorldCoords = 0;
    }
    void TearDown() override
    {
        pyxFnc = previous;
        PipeRunTest::TearDown();
    }
    // Each row begins with its own comma, so results can be appended to one another and to a field
    // list. Y and Z are fixed at zero because the components lie along the x axis: at("End Point",
    // 1) gives ",End Point X,131,1.0000,End Point Y,131,0.0000,End Point Z,131,0.0000".
    static std::string at(const char* label, double x)
    {
        char text[160];
        std::snprintf(text, sizeof text, ",%s X,131,%.4f,%s Y,131,0.0000,%s Z,131,0.0000", label, x, label, label);
        return text;
    }

    // Declared before commands, which keeps a raw pointer to it: members are destroyed in reverse
    // order, so commands goes first.
    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    PyxFunctionality* previous = nullptr;
};

const char* const kHead = "<p align=\"center\"><b>Standard Library Component</b><br><b>Standard: </b>ANSI</b><br>"
                          "<b>Description: </b>Part, forged</b><br><b>Size: </b>4</b><br>";
const char* const kPosition = "<b>Relative Position: </b>0.000, 0.000, 0.000<br></p>";

TEST_F(ComponentPrintoutsTest, InformationTextHasTheSectionOfItsCode)
{
    struct Case {
        int code;
        const char* section;
    } cases[] = {
        {99, "<b>Item: </b>N1<br><br>"},
        {100, "<b>Item: </b>lib/N1<br><br><b>Rating: </b>150</b><br><br>"},
        {101, "<b>Item: </b>N1<br><br>Centre Radius: 0.15<br><br>"},
        {102, "<b>Item: </b>lib/N1<br><br><b>Rating: </b>150</b><br><br>"},
        {103, "<b>Item: </b>lib/N1<br><br><b>Rating: </b>150</b><br><br>D1: 0.15  D2:0.1<br><br>"},
        {104, "<b>Item: </b>lib/N1<br>D1: 0.15  D2:0.1  D3:0.05<br><br>"},
        {105, "<b>Item: </b>N1<br><br>"},
        {106, "<b>Item: </b>lib/N1<br><br><b>Rating: </b>150</b><br><br>"},
        {108, "<b>Item: </b>lib/N1<br><br><b>Rating: </b>150</b><br><br>"},
    };
    for (const Case& c : cases) {
        // Every case gets the same keys, so a line absent from a section is left out because of
        // the code and not for want of a key: 99 has rt-150 but prints no rating.
        const std::string keys = "oc-" + std::to_string(c.code) +
                                 "+st-ANSI+ds-Part, forged+sz-4+cl-lib+cn-N1+rt-150+d1-0.15+d2-0.1+d3-0.05";
        StandardComponent* part = component("part", keys.c_str(), 0, 1, 0, 0, 0, 1);
        EXPECT_EQ(part->informationText(false), std::string(kHead) + c.section + kPosition) << c.code;
    }
    // A pipe-coded component and unknown codes stop after the size.
    for (int code : {107, 120}) {
        const std::string keys = "oc-" + std::to_string(code) + "+st-ANSI+ds-Part, forged+sz-4+cl-lib+cn-N1";
        StandardComponent* part = component("part", keys.c_str(), 0, 1, 0, 0, 0, 1);
        EXPECT_EQ(part->informationText(false), kHead) << code;
    }
    StandardComponent bare(static_cast<BODY*>(nullptr), nullptr);
    EXPECT_EQ(bare.informationText(false), "");
    messages().clear();
    StandardComponent* shown = component("part", "oc-99+cn-N1", 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(shown->getInformation(1), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].second, 1);
}

TEST_F(ComponentPrintoutsTest, ObjectInfoRowsFollowTheCode)
{
    // The comma inside the description is escaped with a backslash because plain commas separate
    // the fields; the one in cn-N,1 is treated the same way.
    const std::string common = ",Component,130,Standard Library,Standard,130,ANSI,Description,130,Part\\, forged,";
    struct Case {
        int code;
        int typeA, idA, typeB, idB;
        // Rows are triples of label, number and value, with " ,130, " as an empty spacer row. Code
        // 101 prints a bend radius of 0.2000 m, the mean of ri 0.1 and ro 0.3, and code 107 prints
        // the d1 value 0.15 as its size in place of sz.
        std::string fields;
        // Point rows depend on the code as well as on the connectors: 106 and 108 list one Connect
        // Point, while 104 lists a Tee Point at zero although the part has just two connectors.
        std::string positions;
    } cases[] = {
        {99, 0, 0, 0, 1, "Size,131,4", ""},
        {100, 0, 0, 2, 0, "Size,131,4,Item,130,lib/N\\,1, ,130, ,Rating,131,150",
         ", ,130, " + at("Start Point", 0) + at("End Point", 1)},
        {101, 0, 0, 0, 1, "Size,131,4,Item,130,/N\\,1, ,130, ,Bend Radius,131,0.2000 m, ,130, ",
         ", ,130, " + at("Start Point", 0) + at("End Point", 1)},
        {102, 2, 0, 2, 1, "Size,131,4,Item,130,lib/N\\,1, ,130, ,Rating,131,150",
         ", ,130, " + at("Start Point", 0) + at("End Point", 1)},
        {103, 0, 0, 0, 1, "Size,131,4,Item,130,lib/N\\,1, ,130, ,D1,131,0.15,D2,131,0.1, ,130, ",
         ", ,130, " + at("Start Point", 0) + at("End Point", 1)},
        {104, 0, 0, 0, 1, "Size,131,4,Item,130,lib/N\\,1, ,130, ,D1,131,0.15,D2,131,0.1,D3,131,0.05, ,130, ",
         ", ,130, " + at("Start Point", 0) + at("End Point", 1) + at("Tee Point", 0)},
        {105, 0, 0, 0, 1, "Size,131,4,Item,130,lib/N\\,1", ", ,130, " + at("Start Point", 0)},
        {106, 3, 0, 0, 1, "Size,131,4,Item,130,lib/N\\,1, ,130, ,Rating,131,150", ", ,130, " + at("Connect Point", 0)},
        {107, 0, 0, 0, 1, "Size,131,0.15,Item,130,lib/N\\,1", ", ,130, " + at("Start Point", 0) + at("End Point", 1)},
        {108, 2, 0, 0, 1, "Size,131,4,Item,130,lib/N\\,1, ,130, ,Rating,131,150, ,130, ",
         ", ,130, " + at("Connect Point", 0)},
        {110, 0, 0, 4, 0, "Size,131,4", ", ,130, " + at("Start Point", 0) + at("End Point", 1)},
        {109, 0, 0, 0, 1, "", ""},
    };
    for (const Case& c : cases) {
        const std::string keys = "oc-" + std::to_string(c.code) +
                                 "+st-ANSI+ds-Part, forged+sz-4+cl-lib+cn-N,1+rt-150+d1-0.15+d2-0.1+d3-0.05+ri-0.1+ro-0.3";
        StandardComponent* part = component("part", keys.c_str(), 0, 1, c.typeA, c.idA, c.typeB, c.idB);
        const std::string expected =
            " ,130, ,Object Pointer,135," + objectPointerText(part) + common + c.fields + c.positions + ",";
        EXPECT_EQ(part->csvPrintout(false), expected) << c.code;
    }
}

TEST_F(ComponentPrintoutsTest, BranchLeadsTheRowsAndAFlangeWithoutPipeSideListsItsEndOnly)
{
    // The connectors have types 2 and 3 and neither has type 0, so no Start Point is listed, and
    // End Point takes the x of the type 2 connector, 0.
    StandardComponent* flange = component("f", "oc-100+st-S+ds-D+sz-4+cl-L+cn-F+rt-300", 0, 1, 2, 0, 3, 0);
    StandardComponent branch(static_cast<RotVkNode*>(nullptr), nullptr);
    branch.setName("Line 7");
    flange->setParentEntity(&branch);
    const std::string rows = flange->csvPrintout(false);
    EXPECT_EQ(rows, "Branch,130,Line 7, ,130, ,Object Pointer,135," + objectPointerText(flange) +
                        ",Component,130,Standard Library,Standard,130,S,Description,130,D,Size,131,4,Item,130,L/F,"
                        " ,130, ,Rating,131,300, ,130, " +
                        at("End Point", 0) + ",");
    // The branch is a local object, so the flange must let go of it before the test returns.
    flange->setParentEntity(nullptr);

    // Without a key string only the gap, the connector rows and the final comma remain.
    StandardComponent bare(static_cast<BODY*>(nullptr), nullptr);
    EXPECT_EQ(bare.csvPrintout(false), " ,130, ,,");
}

}  // namespace

namespace {

TEST_F(ComponentPrintoutsTest, PositionLineGivesTheStartInTheFrameAsked)
{
    StandardComponent* part = component("part", "oc-99+cn-N1", 0.5, 1, 0, 0, 0, 1);
    const std::string local = part->informationText(false);
    // Both frames give 0.500 here, so the label is what tells the two texts apart.
    EXPECT_NE(local.find("<b>Relative Position: </b>0.500, 0.000, 0.000<br></p>"), std::string::npos) << local;
    // The same part is printed again without being rebuilt, which shows that the option is read
    // when the text is made.
    options->ObjectInfoInWorldCoords = 1;
    const std::string world = part->informationText(false);
    EXPECT_NE(world.find("<b>World Position: </b>0.500, 0.000, 0.000<br></p>"), std::string::npos) << world;
}

}  // namespace
