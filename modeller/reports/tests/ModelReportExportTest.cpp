// The model report as a file: its lines, the targets checked against the
// survey and the bundle, the comments for scans without details, the
// overwrite question and the checksum line.

#include "modeller/model/tests/RegistrationTestModel.h"

#include "modeller/reports/ModelReport.h"

#include "modeller/model/support/SearchPath.h"

#include "core/NativePath.h"
#include "scan/ScanStatusCode.h"
#include "scan/WZCImage.h"
#include "scan/tests/ScanFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds small models in a temporary folder and compares the report's text, or the file written
// from it, line by line with what is expected. SetUp points the scan search at that folder and
// replaces the message box and the report viewer with recorders, so a test can script answers and
// see what was asked or opened. A test typically saves scans with writeScan, hangs nodes naming
// them under viewpoints, and then calls modelReportText or writeModelReportFile. The answers and
// the opened names are static and outlast a test, so SetUp clears them.
class ModelReportExport : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        RegistrationModelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SearchPathHooks hooks;
        const std::string folder = suitePath(dir.path().toStdString());
        // The folder is captured by value because the hook is called long after SetUp has
        // returned.
        hooks.searchPaths = [folder](std::vector<std::string>& paths, std::vector<bool>& flags) {
            paths = {folder};
            flags = {true};
        };
        hooks.editSearchPath = [](const std::string&) { return -1; };
        savedSearch = setSearchPathHooks(hooks);
        clearSearchPathCache();
        answers.clear();
        setMessageCallback(answerFromList);
        reportViewerOpener() = [](const std::string& name) { viewerOpened().push_back(name); };
        viewerOpened().clear();
        window->setFileName(path("plant.sat"));
        window->setRegistrationThreshold(0.02, true);
    }
    void TearDown() override
    {
        reportViewerOpener() = nullptr;
        setSearchPathHooks(savedSearch);
        clearSearchPathCache();
        RegistrationModelTest::TearDown();
    }

    // Static, since it is installed as a callback without a fixture object, which is why answers
    // is static too. Answers are used up from the front, and once the list is empty every message
    // gets 1. With answers = {0} the first message is declined and later ones are accepted.
    static int answerFromList(const char* text, int kind)
    {
        messages().emplace_back(text != nullptr ? text : "", kind);
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    static std::vector<std::string>& viewerOpened()
    {
        static std::vector<std::string> names;
        return names;
    }

    std::string path(const std::string& file) const { return dir.path().toStdString() + "/" + file; }

    // A small scan whose targets (name, local position, used) are saved in it.
    void writeScan(const std::string& file, const std::vector<std::tuple<std::string, Vector, bool>>& targets)
    {
        WZCImage scan;
        fillSyntheticScan(scan, 8, 4);
        // The synthetic scan's own targets are removed so that a target's index in the report is
        // its place in the list passed in.
        scan.clearTargets();
        for (const auto& [name, position, used] : targets) {
            TargetPos target(name, FloatVector(position), FloatVector(0, 0, 1), 0);
            target.hasOrientation = 1;
            target.x = 3.5f;
            target.kind = 2;
            target.usedForRegistration = used ? 1 : 0;
            scan.insertTarget(target, false);
        }
        MessageRecorder quiet;
        ASSERT_EQ(scan.saveScanFile(path(file), 0, 0), ScanWritten);
        // The search may already remember that this file was not found, so its results are dropped
        // once the file exists.
        clearSearchPathCache();
    }

    // The node gets just a name and no image; the report finds the scan by that name through the
    // search path. The viewpoint is its parent, and the tests never delete the node themselves.
    ImageNode* addScanNode(RotVkNode* viewpoint, const std::string& name)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(name.c_str());
        return node;
    }

    // A final newline adds no empty entry, so back() is the last real line.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static bool contains(const std::vector<std::string>& all, const std::string& line)
    {
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // Binary mode keeps the bytes as written, which the checksum test needs. A file that cannot be
    // opened reads as an empty string.
    static std::string readFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    QTemporaryDir dir;
    SearchPathHooks savedSearch;
    static inline std::vector<int> answers;
};

}  // namespace

TEST_F(ModelReportExport, DocumentStartsWithTheModelAndItsTolerance)
{
    const auto text = lines(modelReportText(world()));
    ASSERT_GE(text.size(), 16u);
    EXPECT_EQ(text[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    EXPECT_EQ(text[1].rfind("<!-- This file created by ", 0), 0u);
    EXPECT_EQ(text[1].substr(text[1].size() - 3), "-->");
    EXPECT_EQ(text[2], "<model");
    EXPECT_EQ(text[3].rfind("   xmlns = \"", 0), 0u);
    EXPECT_EQ(text[4].rfind("   xmlns:Model = \"", 0), 0u);
    // Only the survey viewpoint after the two non-viewpoint children.
    EXPECT_TRUE(contains(text, "   numViewpoints=\"1\">"));
    EXPECT_TRUE(contains(text, "   <Model:filename>" + path("plant.sat") + "</Model:filename>"));
    EXPECT_TRUE(contains(text, "   <tolerance units=\"metres\">0.02_1</tolerance>"));
    EXPECT_TRUE(contains(text, "   <schema></schema>"));
    EXPECT_TRUE(contains(text, "   <SystemTranslation>0.00000000,0.00000000,0.00000000</SystemTranslation>"));
    EXPECT_EQ(text.back(), "</model>");
}

TEST_F(ModelReportExport, ViewpointBlockHoldsItsMatrixRowsAndName)
{
    addViewpointAt("Station 1", Vector(0, 0, 0), Vector(1, 2, 3));
    const auto text = lines(modelReportText(world()));
    // The index is the place among the root's children, not among the viewpoints. Two other
    // children hold 0 and 1 and the survey viewpoint holds 2, so Station 1 is 3 while
    // numViewpoints would count it as the second.
    const auto at = std::find(text.begin(), text.end(), "      index = \"3\"");
    ASSERT_NE(at, text.end());
    EXPECT_EQ(*(at - 1), "   <viewpoint");
    EXPECT_EQ(*(at + 1), "      numImages = \"0\"");
    EXPECT_EQ(*(at + 2), "         viewpointMatrix = \"");
    // Rows are written with the translation in the last column, so the move by (1, 2, 3) ends the
    // first row with 1 and the third with 3.
    EXPECT_EQ(*(at + 3), "1.00000000\t0.00000000\t0.00000000\t1.00000000");
    EXPECT_EQ(*(at + 5), "0.00000000\t0.00000000\t1.00000000\t3.00000000");
    EXPECT_EQ(*(at + 6), "0.00000000\t0.00000000\t0.00000000\t1.00000000\">");
    EXPECT_EQ(*(at + 7), "      <Viewpoint:name>Station 1</Viewpoint:name>");
    EXPECT_EQ(*(at + 8), "   </viewpoint>");
}

TEST_F(ModelReportExport, TargetsAreCheckedAgainstTheSurveyAndUnusedOnesLeftOut)
{
    RotVkNode* survey = addSurveyNode("Survey points");
    addTargetPoint(survey, "A", Vector(11, 0, 0), Vector(0, 0, 1));
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}, {"B", Vector(2, 0, 0), false}, {"C", Vector(3, 0, 0), true}});
    RotVkNode* viewpoint = addViewpointAt("Station 1", Vector(0, 0, 0), Vector(10, 0, 0));
    addScanNode(viewpoint, "s1.wzc");

    const auto text = lines(modelReportText(world()));
    // The count covers all the scan's targets, B included, and those written keep their original
    // index. That is why the indices go from 0 to 2 here.
    EXPECT_TRUE(contains(text, "         numTargets = \"3\""));
    EXPECT_TRUE(contains(text, "         <Image:filename>s1.wzc</Image:filename>"));
    EXPECT_TRUE(contains(text, "         <target index = \"0\""));
    EXPECT_FALSE(contains(text, "         <target index = \"1\"")) << "B is not used for registration";
    EXPECT_TRUE(contains(text, "         <target index = \"2\""));
    // A: carried to (11, 0, 0) where the survey has it: matched, no distance.
    const auto a = std::find(text.begin(), text.end(), "         <target index = \"0\"");
    EXPECT_EQ(*(a + 1), "         targetPosition = \"");
    EXPECT_EQ(*(a + 2), "11.00000000\t0.00000000\t0.00000000\t\"");
    EXPECT_EQ(*(a + 3), "         targetPositionLocal = \"");
    EXPECT_EQ(*(a + 4), "1.00000000\t0.00000000\t0.00000000\t\"");
    EXPECT_EQ(*(a + 5), "posX = \"3.50000000\"");
    EXPECT_EQ(*(a + 9), "activeNormal = \"1\"");
    EXPECT_EQ(*(a + 10), "targetNormal = \"0.00000000,0.00000000,1.00000000\"");
    EXPECT_EQ(*(a + 11), "targetType = \"0\"");
    EXPECT_EQ(*(a + 12), "targetOrientation = \"2\">");
    EXPECT_EQ(*(a + 13), "            <Target:name>A</Target:name>");
    EXPECT_EQ(*(a + 14), "            <resultantDistance>0.00000000</resultantDistance>");
    // C is nowhere in the survey.
    const auto c = std::find(text.begin(), text.end(), "         <target index = \"2\"");
    // An unmatched target has no targetPosition entry, which takes two lines. Its orientation
    // therefore comes at offset 10 instead of 12, and without the closing bracket, because the
    // warning attribute still follows.
    EXPECT_EQ(*(c + 1), "         targetPositionLocal = \"");
    EXPECT_EQ(*(c + 10), "targetOrientation = \"2\"");
    EXPECT_EQ(*(c + 11), "         warning=\"No correspondence with survey data exists!\">");
    EXPECT_EQ(*(c + 12), "            <Target:name>C</Target:name>");
}

TEST_F(ModelReportExport, ABundleTargetIsMatchedWithItsDisplacement)
{
    RotVkNode* bundle = createBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    bundle->setRegistrationState(201);
    addTargetPoint(bundle, "A", Vector(11, 1, 0), Vector(0, 0, 1));
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}});
    addScanNode(addViewpointAt("Station 1", Vector(0, 0, 0), Vector(10, 0, 0)), "s1.wzc");
    const auto text = lines(modelReportText(world()));
    // The scan's A is carried from (1, 0, 0) to (11, 0, 0) and the bundle has it at (11, 1, 0), so
    // the displacement is bundle minus scan, (0, 1, 0), with length 1. That is far above the
    // tolerance of 0.02, yet the target is still matched.
    EXPECT_TRUE(contains(text, "            <resultantDistance>1.00000000</resultantDistance>"));
    EXPECT_TRUE(contains(text, "               <Target:y>1.00000000</Target:y>"));
}

TEST_F(ModelReportExport, ScansWithoutDetailsGetTheirComments)
{
    RotVkNode* viewpoint = addViewpointAt("Station 1", Vector(0, 0, 0), Vector(0, 0, 0));
    addScanNode(viewpoint, "points");
    addScanNode(viewpoint, "missing.wzc");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the report looks for it.
    std::ofstream(path("grid.asc")) << "0 0 0\n";
    addScanNode(viewpoint, "grid.asc");
    const auto text = lines(modelReportText(world()));
    EXPECT_TRUE(contains(text, "<!-- No details available for Image node points -->"));
    EXPECT_TRUE(contains(text, "<!-- (Survey set for registration?) -->"));
    EXPECT_TRUE(contains(text, "         <Image:filename>missing.wzc</Image:filename>"));
    EXPECT_TRUE(contains(text, "         <!-- (Could not read file.) -->"));
    EXPECT_TRUE(contains(text, "         <!-- No details available for Image node grid.asc -->"));
    EXPECT_TRUE(contains(text, "         <!-- (ASCII file: " + suitePath(path("grid.asc")) + ") -->"));
}

TEST_F(ModelReportExport, SurveyPointsAreListedWhenSelected)
{
    RotVkNode* survey = addSurveyNode("Survey points");
    PointObject* a = addTargetPoint(survey, "A", Vector(1, 2, 3), Vector(0, 0, 1));
    PointObject* b = addTargetPoint(survey, "B", Vector(4, 5, 6), Vector(0, 0, 1));
    a->select();
    // Deselected explicitly, so the test does not depend on the state a new point starts in.
    b->deselect();
    ASSERT_TRUE(a->isSelected());
    ASSERT_FALSE(b->isSelected());
    const auto text = lines(modelReportText(world()));
    EXPECT_TRUE(contains(text, "      <surveyPoint index = \"0\">"));
    EXPECT_TRUE(contains(text, "         <SurveyPoint:name>A</SurveyPoint:name>"));
    EXPECT_TRUE(contains(text, "            <SurveyPoint:z>3.00000000</SurveyPoint:z>"));
    EXPECT_FALSE(contains(text, "         <SurveyPoint:name>B</SurveyPoint:name>"));
    EXPECT_FALSE(contains(text, "      <surveyPoint index = \"1\">"));
}

TEST_F(ModelReportExport, AScanInTwoViewpointsIsReportedOnce)
{
    // The folders differ and neither file exists. The two nodes count as the same image because
    // the part after the last backslash is equal, and the warning shows just that part, followed
    // by both viewpoints.
    addScanNode(addViewpointAt("One", Vector(0, 0, 0), Vector(0, 0, 0)), "Scans\\s1.wzc");
    addScanNode(addViewpointAt("Two", Vector(0, 0, 0), Vector(0, 0, 0)), "Other\\s1.wzc");
    std::string name = path("r.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));
    int warnings = 0;
    for (const auto& [text, kind] : messages())
        if (text == "The following Image exists more than once in the model \ns1.wzc   One   Two") {
            ++warnings;
            EXPECT_EQ(kind, 1);
        }
    EXPECT_EQ(warnings, 1);
}

TEST_F(ModelReportExport, NamesBeyondLatinOneAndDoubleDashesStayWellFormed)
{
    addViewpointAt("Büro \xE2\x82\xAC <1> & 'x'", Vector(0, 0, 0), Vector(0, 0, 0));
    addScanNode(world()->getChildNode(3), "a--b");
    const std::string text = modelReportText(world());
    // The name goes in as UTF-8 and comes out as ISO-8859-1, the encoding the first line declares.
    // The u with umlaut fits as the single byte FC; the euro sign does not, so it becomes a
    // reference to its code point, hex 20AC or 8364.
    EXPECT_NE(text.find("<Viewpoint:name>B\xFCro &#8364; &lt;1&gt; &amp; &apos;x&apos;</Viewpoint:name>"),
              std::string::npos);
    // XML forbids a double dash inside a comment, so the name is split by a space there.
    EXPECT_NE(text.find("Image node a- -b -->"), std::string::npos);
    const std::string name = path("named.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));
    // The parser check runs where xmllint is installed; elsewhere the string checks above stand
    // alone.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + name + "' 2>&1").c_str()), 0);
    }
}

TEST_F(ModelReportExport, WrittenFileEndsWithItsChecksumAndOpensTheViewer)
{
    const std::string name = path("r.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));
    const std::string file = readFile(name);
    // The body has comments of its own, so the search runs from the end to find the checksum line.
    const auto lastLine = file.rfind("<!--");
    ASSERT_NE(lastLine, std::string::npos);
    const std::string body = file.substr(0, lastLine);
    EXPECT_EQ(file.substr(lastLine), reportChecksumLine(body) + "\n");
    unsigned char x = 0;
    for (char c : body) x ^= static_cast<unsigned char>(c);
    char expected[32];
    // The line is worked out again by hand, not just compared with reportChecksumLine: the XOR of
    // all body bytes in three digits, then the byte count in ten. A body of "ab" would give 97 XOR
    // 98 = 3 and length 2, so 0030000000002. Even a count of 20 digits would fit the 32
    // characters.
    std::snprintf(expected, sizeof expected, "<!--%03u%010zu-->\n", unsigned(x), body.size());
    EXPECT_EQ(file.substr(lastLine), expected);
    EXPECT_EQ(viewerOpened(), std::vector<std::string>{name});
}

TEST_F(ModelReportExport, DecliningTheOverwriteKeepsTheOldFile)
{
    const std::string name = path("r.pxr");
    std::ofstream(name) << "old";
    // Without this entry the question would get the default answer 1 and the old file would be
    // replaced.
    answers = {0};
    EXPECT_FALSE(writeModelReportFile(world(), name));
    EXPECT_EQ(readFile(name), "old");
    EXPECT_TRUE(viewerOpened().empty());
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "A file with this name already exists.\nDo you wish to overwrite it?");
    EXPECT_EQ(messages().back().second, 3);
}

TEST_F(ModelReportExport, AnUnwritableTargetIsReportedAndNothingShown)
{
    const std::string name = path("no/such/folder/r.pxr");
    // The folder does not exist, so the file cannot be created. This gets the same message as a
    // protected file, and the viewer opens only after a successful write.
    EXPECT_FALSE(writeModelReportFile(world(), name));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "This file is protected");
    EXPECT_TRUE(viewerOpened().empty());
}
