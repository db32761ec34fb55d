/*
 * Runs exportModelGroup on a one-object group and checks the files, messages and run-log lines it
 * leaves behind. The fixture points HOME at a temporary folder and resets the shared export state,
 * so file names and counters start from known values. The test object writes a marker line into
 * whichever stream the export opened, and that line shows both the route taken and its place in
 * the file. Dialogs and file questions are answered by timers and callbacks, which must be
 * installed before the export call that needs them.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/entities/export/ModelExportDriver.h"
#include "modeller/export/PcfWriter.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/options/LengthUnitsPopUp.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include "modeller/dialogs/tests/OptionsCommands.h"

#include "core/NativePath.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads in binary, so line endings are compared byte for byte. A file that cannot be opened gives
// an empty string, so comparing with non-empty text also proves that the file exists.
std::string fileText(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes one line into whatever stream the export gave its objects.
class LineObject : public PlainObject {
public:
    using PlainObject::PlainObject;
    // The two streams are tested separately and get different words: "object" means the line went
    // through exportTextStream, "record" that it went through macroFile. The PCF test relies on
    // this difference.
    int exportMacro() override
    {
        MacroExportState& s = macroExportState();
        if (std::ostream* out = s.exportTextStream)
            *out << "object " << getName() << "\n";
        if (std::ostream* out = s.macroFile)
            *out << "record " << getName() << "\n";
        return 1;
    }
};

// Export state, settings, HOME and the question callbacks are global to the process, so this
// fixture saves or clears them around each test. Tests that touch further globals, such as
// exportOrigin, must restore those themselves.
class ModelExportDriver : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        ASSERT_TRUE(home.isValid());
        // The value is copied into a string at once, because the setenv below may invalidate the
        // pointer that getenv returned.
        const char* old = std::getenv("HOME");
        oldHome = old ? old : "";
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        // The copies must be taken before the resets below, or TearDown would put the test's
        // values back instead of the earlier ones.
        savedState = macroExportState();
        savedSettings = primitiveExportSettings();
        macroExportState() = MacroExportState();
        macroExportState().branchExport = false;
        // The counter becomes part of the file names, so starting from 0 makes them predictable:
        // the first numbered macro of group Pipe1 is Pipe1_0.bas.
        primitiveExportSettings().macroCounter = 0;
        messages().clear();
        // commands is built on the raw options pointer. It is declared after options in the
        // fixture, so it is destroyed first.
        options = std::make_unique<GlobalVariables>(home.path().toStdString());
        commands = std::make_unique<OptionsCommands>(options.get());
        pyxFnc = commands.get();
        // The group's name is the stem of the exported files. Only the group enters the node's
        // list; the object P-1 hangs below it as a child, so the export has to descend into the
        // group to find it.
        group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Pipe1", GbGROUP);
        node->getObjectList().addTail(group);
        auto* o = new LineObject(makeCube(), node);
        o->setName("P-1");
        o->setParentEntity(group);
        group->getChildren().addTail(o);
        // An in-memory buffer stands in for the import channel, so a test can inspect the bytes
        // sent to it. Tests that need the channel set importPeer to it and clear it again.
        peer.open(QIODevice::ReadWrite);
    }
    void TearDown() override
    {
        // pyxFnc is a raw pointer into commands, which lives until the fixture itself is
        // destroyed, so it is cleared here first.
        pyxFnc = nullptr;
        macroExportState() = savedState;
        primitiveExportSettings() = savedSettings;
        // The tests install lambdas that capture their local variables by reference. Those are
        // gone by now, so the callback must not stay set.
        modelExportFileQuestion() = nullptr;
        // The node was built on the window and its root node, so it goes before the window.
        delete node;
        delete window;
        setenv("HOME", oldHome.c_str(), 1);
        EntityTest::TearDown();
    }
    // Answers the CAD settings question with OK (or by closing it).
    static void answerSettings(bool ok)
    {
        // The zero timer fires only when an event loop runs, which is while the export waits in
        // its dialog. It must therefore be queued before the export, and once for each export,
        // since it fires a single time. If no dialog is open at that moment, the shot is spent
        // without effect.
        QTimer::singleShot(0, [ok] {
            if (LengthUnitsPopUp* d = lengthUnitsPopUp()) {
                if (ok)
                    d->buttonOk->click();
                else
                    d->close();
            }
        });
    }
    QString inHome(const char* name) const { return home.filePath(name); }

    QTemporaryDir home;
    std::string oldHome;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    GenericGroupObjectL* group = nullptr;
    MacroExportState savedState;
    PrimitiveExportSettings savedSettings;
    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    QBuffer peer;
};

// Two completed exports take the numbers 0 and 1 and leave the counter at 2. The refused attempt
// before them uses up no number.
TEST_F(ModelExportDriver, MicroStationMacrosAreNumberedOnAcrossExports)
{
    // Without the CAD link's import channel nothing is written.
    exportModelGroup(group);
    ASSERT_EQ(messages().size(), 1u);
    // rfind with position 0 can match only at the start of the text, so a result of 0 is a prefix
    // test. The same idiom is used in the tests below.
    EXPECT_EQ(messages()[0].first.rfind("Please Start Import from ", 0), 0u);
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files).isEmpty());

    primitiveExportSettings().importPeer = &peer;
    answerSettings(true);
    exportModelGroup(group);
    answerSettings(true);
    exportModelGroup(group);
    primitiveExportSettings().importPeer = nullptr;
    EXPECT_EQ(primitiveExportSettings().macroCounter, 2);
    // Both exports write the same master file. Its full text names only Pipe1_1.bas, so the second
    // export replaced the first one's content instead of appending to it.
    const std::string master = fileText(inHome("Pipe1_Master.bas"));
    EXPECT_EQ(master, "Sub main\nMbeSendKeyin \"macro " + home.path().toStdString() + "\\Pipe1_1.bas \"\nEnd Sub\n");
    for (const char* name : {"Pipe1_0.bas", "Pipe1_1.bas"}) {
        const std::string text = fileText(inHome(name));
        EXPECT_EQ(text, "Sub main\nDim point As MbePoint, point2 As MbePoint\nDim endOfFilePos as Long\n"
                        "object P-1\nEnd Sub\n")
            << name;
    }
    // The element settings went ahead of the objects.
    EXPECT_TRUE(peer.data().startsWith(QByteArray("\x06\0\0\0Layers", 10)));
}

// The question comes before any effect: closing it leaves no file, no used number and no bytes in
// the channel.
TEST_F(ModelExportDriver, AClosedSettingsQuestionStopsTheMicroStationExport)
{
    primitiveExportSettings().importPeer = &peer;
    answerSettings(false);
    exportModelGroup(group);
    primitiveExportSettings().importPeer = nullptr;
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(primitiveExportSettings().macroCounter, 0);
    EXPECT_TRUE(peer.data().isEmpty());
}

// The format flags are switched one at a time on the same state, and each switch must clear the
// previous flag.
TEST_F(ModelExportDriver, DdpAsciiAndScadFilesUnderHome)
{
    MacroExportState& s = macroExportState();
    // The counter follows the group name directly: "Pipe1" and 2 give Pipe12.ddp and Pipe12.asc.
    // The obj export leaves the counter out and writes Pipe1.obj.
    primitiveExportSettings().macroCounter = 2;
    // A fresh MacroExportState has this flag on, which the numbered macro tests rely on, so other
    // formats chosen through the state turn it off first.
    s.microStation = false;
    s.ddp = true;
    exportModelGroup(group);
    EXPECT_EQ(fileText(inHome("Pipe12.ddp")), "HEADER  Description 3D Primitives File \nHEADER  generated by Pyx Plastor\n"
                                              "UNIT\tmillimetres degree 0 0 0\nobject P-1\nENDFILE\n");
    s.ddp = false;
    s.ascii = true;
    exportModelGroup(group);
    EXPECT_EQ(fileText(inHome("Pipe12.asc")),
              "Volumenr , Naam , Groep , x0 , y0 , z0 , W , L , H , Orientatiex , Orientatiey , Orientatiez , Res , "
              "Density , Mat , Type\nobject P-1\n");
    s.ascii = false;
    s.obj = true;
    exportModelGroup(group);
    EXPECT_EQ(fileText(inHome("Pipe1.obj")), "object P-1\n");
    // A group name cannot lead the file out of the folder.
    group->setName("../escape");
    // Each character of "../" is replaced by an underscore, so "../escape" becomes "___escape" and
    // the file stays in HOME.
    exportModelGroup(group);
    EXPECT_TRUE(QFileInfo::exists(inHome("___escape.obj")));
    EXPECT_EQ(QDir(home.path() + "/..").entryList({"escape.obj"}).size(), 0);
}

TEST_F(ModelExportDriver, IntelligentExportByTheChosenEnding)
{
    MacroExportState& s = macroExportState();
    s.microStation = false;
    s.intelligent = true;
    std::string proposed;
    std::string answer;
    // Both variables are captured by reference: proposed receives the suggested path, and
    // assigning answer steers the next export without installing a new callback.
    modelExportFileQuestion() = [&](const std::string& p) {
        proposed = p;
        return answer;
    };
    currentOptions()->ExportAsDesigned = false;
    // The upper-case ending checks that case does not matter when the format is chosen.
    answer = pathFromQString(inHome("out.PCF"));
    exportModelGroup(group);
    // The proposal ends in pxf, yet the answer's ending picks the format. The part before it
    // follows ExportAsDesigned: _model when false, _design when true.
    EXPECT_TRUE(proposed.ends_with("Pipe1_model.pxf")) << proposed;
    const std::string pcf = fileText(inHome("out.PCF"));
    EXPECT_EQ(pcf.rfind("ISOGEN-FILES isogen.fls\n", 0), 0u);
    EXPECT_NE(pcf.find("PIPELINE-REFERENCE Pipe1\n"), std::string::npos);
    // "record" shows that in this format the object wrote through macroFile, after the header
    // attributes.
    EXPECT_TRUE(pcf.ends_with("    ATTRIBUTE99 END\nrecord P-1\n")) << pcf;

    // An ending that the export does not know produces no file.
    answer = pathFromQString(inHome("out.txt"));
    exportModelGroup(group);
    EXPECT_FALSE(QFileInfo::exists(inHome("out.txt")));

    // A file that cannot be opened is logged as this system writes paths.
    answer = pathFromQString(inHome("missing/out.pcf"));
    exportModelGroup(group);
    EXPECT_NE(runLogText().find("could not open file ||" + inHome("missing/out.pcf").toStdString() + "||"),
              std::string::npos)
        << runLogText();

    // Laid out as designed, an inconsistent branch (one member) leaves the
    // older file as it was.
    currentOptions()->ExportAsDesigned = true;
    answer = pathFromQString(inHome("out.PCF"));
    exportModelGroup(group);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "Function aborted: Branch is inconsistent. Please check");
    EXPECT_EQ(fileText(inHome("out.PCF")), pcf);
    EXPECT_TRUE(proposed.ends_with("Pipe1_design.pxf")) << proposed;
}

// An export whose file cannot be made tells the user, naming the file as
// this system writes paths, besides the run-log line.
TEST_F(ModelExportDriver, AnExportThatCannotMakeItsFileTellsTheUser)
{
    {
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before any export runs.
        std::ofstream(inHome("plain").toStdString()) << "a file, not a folder";
    }
    struct Case {
        const char* what;
        ModelExportMode mode;
        const char* chosen;  // the file the question answers, under HOME
        const char* home;    // HOME below the test's folder, or null for it
        const char* expected;
    };
    // The ddp case has no chosen file because it builds its path from HOME; with the counter at 0
    // the name is Pipe10.ddp.
    const Case cases[] = {
        {"intelligent, a folder that does not exist", ModelExportMode::Intelligent, "missing/out.pcf", nullptr,
         "missing/out.pcf"},
        {"quorbel, below a plain file", ModelExportMode::Quorbel, "plain/out.mac", nullptr, "plain/out.mac"},
        {"ddp, a home that does not exist", ModelExportMode::Ddp, nullptr, "gone", "gone/Pipe10.ddp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the count of one below covers this export alone.
        messages().clear();
        const std::string chosen = c.chosen ? pathFromQString(inHome(c.chosen)) : std::string();
        modelExportFileQuestion() = [&](const std::string&) { return chosen; };
        quorbelExportFileQuestion() = [&](const std::string&) { return chosen; };
        if (c.home)
            setenv("HOME", QFile::encodeName(inHome(c.home)).constData(), 1);
        currentOptions()->ExportAsDesigned = false;
        exportModelGroup(group, c.mode);
        setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
        quorbelExportFileQuestion() = nullptr;
        const std::string shown = inHome(c.expected).toStdString();
        // The path differs in each case, so a line logged for an earlier case cannot satisfy this
        // search.
        EXPECT_NE(runLogText().find("ThreeDEntity::macroTraverse ==> could not open file ||" + shown + "||"),
                  std::string::npos)
            << runLogText();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].first.rfind("The file " + shown + " could not be written:\n", 0), 0u)
            << messages()[0].first;
        // The wording of the reason is left open; the text only has to be longer than the fixed
        // prefix.
        EXPECT_GT(messages()[0].first.size(), ("The file " + shown + " could not be written:\n").size())
            << "with the reason";
        EXPECT_EQ(messages()[0].second, 1);
    }
}

// A numbered macro that cannot be made is told once, by the macro writer;
// the master macro beside it is still written.
TEST_F(ModelExportDriver, AMicroStationMacroThatCannotBeMadeIsToldOnce)
{
    const std::string numbered = "Pipe1_" + std::to_string(primitiveExportSettings().macroCounter) + ".bas";
    // A folder that already bears the macro's name makes opening it as a file fail, whatever
    // rights the user has.
    ASSERT_TRUE(QDir(home.path()).mkdir(QString::fromStdString(numbered)));
    primitiveExportSettings().importPeer = &peer;
    answerSettings(true);
    messages().clear();
    exportModelGroup(group);
    primitiveExportSettings().importPeer = nullptr;
    ASSERT_EQ(messages().size(), 1u) << messages().back().first;
    // The message gives the bare file name, while the run log gives the full path.
    EXPECT_EQ(messages()[0].first, "continueMacroIfFull: could not open the macro " + numbered);
    EXPECT_NE(runLogText().find("could not open file ||" + inHome(numbered.c_str()).toStdString() + "||"),
              std::string::npos)
        << runLogText();
    EXPECT_TRUE(QFileInfo::exists(inHome("Pipe1_Master.bas")));
}

// Vectors are compared as text, so a failure prints readable coordinates. The default stream
// precision keeps six significant digits, ample for the small whole numbers used here.
std::string text(const Vector& v)
{
    std::ostringstream out;
    out << v.x << "," << v.y << "," << v.z;
    return out.str();
}

// PCF coordinates count from the first registered viewpoint (icon 122),
// else from the first one placed from its scan file (125); without either
// the origin stays as it was.
TEST_F(ModelExportDriver, PcfOriginFromTheRegisteredOrPlacedViewpoint)
{
    MacroExportState& s = macroExportState();
    s.microStation = false;
    s.intelligent = true;
    // The origin is global and not among the values the fixture saves, so this test puts it back
    // itself.
    const Vector before = exportOrigin();
    modelExportFileQuestion() = [&](const std::string&) { return pathFromQString(inHome("out.pcf")); };
    currentOptions()->ExportAsDesigned = false;
    // This value matches neither viewpoint created below, so finding it again proves that the
    // origin was not touched.
    exportOrigin() = Vector(7, 8, 9);
    exportModelGroup(group);
    EXPECT_EQ(text(exportOrigin()), text(Vector(7, 8, 9))) << "no viewpoint of either kind";

    auto* placed = new RotVkNode(window, window->getRootNode(), "ViewNode");
    placed->setFullTransform(Vector(0, 0, 0), Vector(1, 2, 3));
    placed->setRegistrationState(5);
    s.microStation = false;
    s.intelligent = true;
    exportModelGroup(group);
    EXPECT_EQ(text(exportOrigin()), text(Vector(1, 2, 3))) << "placed from its scan file";

    // Created after the placed viewpoint, so taking simply the first suitable node would still
    // give 1,2,3. The result 4,5,6 shows that the kind counts before the order.
    auto* registered = new RotVkNode(window, window->getRootNode(), "ViewNode");
    registered->setFullTransform(Vector(0, 0, 0), Vector(4, 5, 6));
    registered->setRegistrationState(2);
    s.microStation = false;
    s.intelligent = true;
    exportModelGroup(group);
    EXPECT_EQ(text(exportOrigin()), text(Vector(4, 5, 6))) << "registered, though later";
    exportOrigin() = before;
}

// A Quorbel export started from its menu entry switches the objects to
// macro elements with name-handling blocks, labels counted from 1.
TEST_F(ModelExportDriver, QuorbelExportTurnsOnTheLabelBlocks)
{
    MacroExportState& s = macroExportState();
    s.quorbelMacroMode = false;
    // Starting from 40 makes the final 1 proof of a reset rather than a leftover value.
    s.labelCounter = 40;
    quorbelExportFileQuestion() = [&](const std::string&) { return pathFromQString(inHome("out.mac")); };
    // The mode argument selects the format here, although the state's own flags still have their
    // defaults.
    exportModelGroup(group, ModelExportMode::Quorbel);
    quorbelExportFileQuestion() = nullptr;
    EXPECT_TRUE(s.quorbelMacroMode);
    EXPECT_EQ(s.labelCounter, 1u);
    EXPECT_TRUE(fileText(inHome("out.mac")).ends_with("label /ENDOFMACRO\n"));
}

}  // namespace
