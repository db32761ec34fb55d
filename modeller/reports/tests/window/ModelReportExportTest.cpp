// The model report as a file: its lines, the targets checked against the
// survey and the bundle, the comments for scans without details, the
// overwrite question and the checksum line.

#include "modeller/model/tests/window/RegistrationTestModel.h"

#include "modeller/reports/ModelReport.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/tests/ScanFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/RemovedAtScopeEnd.h"
#include "tests/support/ScanQuestionsOnAnotherThread.h"

namespace {

// Gives the report tests a folder of their own that is the one search directory, a list of
// prepared answers for the program's questions, and a list of the files handed to the viewer. The
// replaced hooks live outside the fixture, so SetUp keeps or resets them and TearDown puts them
// back. The fixtures for reading a report and for the node export build on this one.
class ModelReportExport : public RegistrationModelTest {
protected:
    // The base part comes first because `window`, named at the end here, is inherited. The static
    // lists are emptied here since they outlive a single test.
    void SetUp() override
    {
        RegistrationModelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SearchPathHooks hooks;
        const std::string folder = suitePath(dir.path().toStdString());
        // `folder` is captured by value because the hook is called long after SetUp has returned.
        // The two vectors run in parallel, so one path needs exactly one flag.
        hooks.searchPaths = [folder](std::vector<std::string>& paths, std::vector<bool>& flags) {
            paths = {folder};
            flags = {true};
        };
        // Returns at once without opening anything, so no test waits for somebody to edit the
        // search path.
        hooks.editSearchPath = [](const std::string&) { return -1; };
        // The call hands back the hooks that were installed before, and TearDown needs them to
        // undo this step.
        savedSearch = setSearchPathHooks(hooks);
        // Follows the change of hooks so that no lookup is answered from what was cached under the
        // earlier ones. writeScan does the same after adding a file.
        clearSearchPathCache();
        answers.clear();
        setMessageCallback(answerFromList);
        reportViewerOpener() = [](const std::string& name) { viewerOpened().push_back(name); };
        viewerOpened().clear();
        // As a chosen file gives it: in the suite's form.
        window->setFileName(suitePath(path("plant.sat")));
        // The two values reappear in the report joined by an underscore: 0.02 and true are
        // expected as "0.02_1".
        window->setRegistrationThreshold(0.02, true);
    }
    // Undoes SetUp before the base class takes its own part down. The temporary folder still
    // exists at this point, as `dir` goes only when the fixture object is destroyed.
    void TearDown() override
    {
        reportViewerOpener() = nullptr;
        setSearchPathHooks(savedSearch);
        clearSearchPathCache();
        RegistrationModelTest::TearDown();
    }

    // Static, so that it can be passed as a plain function. Every message is recorded first, with
    // null text kept as an empty string, then the front answer is used up. With answers = {0} the
    // first question gets 0 and the later ones get 1, the reply whenever the list is empty.
    static int answerFromList(const char* text, int kind)
    {
        messages().emplace_back(text != nullptr ? text : "", kind);
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // A static inside a static function, so the opener's lambda can reach the list without
    // capturing the fixture.
    static std::vector<std::string>& viewerOpened()
    {
        static std::vector<std::string> names;
        return names;
    }

    // Gives the path as this system writes it. Tests wrap it in suitePath where the program would
    // hold the other form, and some expectations rest on that difference, so the two must not be
    // swapped freely.
    std::string path(const std::string& file) const { return dir.path().toStdString() + "/" + file; }

    // A small scan whose targets (name, local position, used) are saved in it.
    void writeScan(const std::string& file, const std::vector<std::tuple<std::string, Vector, bool>>& targets)
    {
        WZCImage scan;
        fillSyntheticScan(scan, 8, 4);
        // The filled scan may bring targets along; clearing them leaves just the ones the test
        // names, which the expected counts and indexes depend on.
        scan.clearTargets();
        for (const auto& [name, position, used] : targets) {
            TargetPos target(name, FloatVector(position), FloatVector(0, 0, 1), 0);
            // These fixed values are what the tests look for later: x comes out as posX
            // "3.50000000", kind as targetOrientation "2", and both are compared again after an
            // import.
            target.hasOrientation = 1;
            target.x = 3.5f;
            target.kind = 2;
            // Decides whether the report lists the target. One that is not used still counts in
            // numTargets and still takes up an index.
            target.usedForRegistration = used ? 1 : 0;
            scan.insertTarget(target, false);
        }
        MessageRecorder quiet;
        // A failed ASSERT leaves this helper, not the test that called it, and it compiles only
        // because the helper returns void.
        ASSERT_EQ(scan.saveScanFile(path(file), 0, 0), ScanWritten);
        clearSearchPathCache();
    }

    // The node is made with `new` under the given viewpoint and is not deleted here. The name is
    // just a text at this point: several tests pass names for which no file exists.
    ImageNode* addScanNode(RotVkNode* viewpoint, const std::string& name)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(name.c_str());
        return node;
    }

    // getline drops the line feed, and a final line feed yields no empty entry, so text.back() is
    // the last real line, "</model>". A carriage return would stay on its line.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Compares whole lines, indentation included, so a change of one leading space in the report
    // makes these checks fail.
    static bool contains(const std::vector<std::string>& all, const std::string& line)
    {
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // Binary mode keeps the bytes as they are, which the checksum and Latin-1 tests need. A file
    // that cannot be opened gives an empty string rather than an error.
    static std::string readFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    QTemporaryDir dir;
    // Filled by SetUp from what setSearchPathHooks returns, and given back to it in TearDown.
    SearchPathHooks savedSearch;
    // Replies for the coming questions, used from the front. Static because answerFromList has no
    // fixture object to look in.
    static inline std::vector<int> answers;
};

}  // namespace

TEST_F(ModelReportExport, DocumentStartsWithTheModelAndItsTolerance)
{
    const auto text = lines(modelReportText(world()));
    // Guards the fixed indexes below: without it a short report would be read past its end instead
    // of failing the test.
    ASSERT_GE(text.size(), 16u);
    EXPECT_EQ(text[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the line
    // begins with this text. The rest of the line is left open.
    EXPECT_EQ(text[1].rfind("<!-- This file created by ", 0), 0u);
    EXPECT_EQ(text[1].substr(text[1].size() - 3), "-->");
    EXPECT_EQ(text[2], "<model");
    EXPECT_EQ(text[3].rfind("   xmlns = \"", 0), 0u);
    EXPECT_EQ(text[4].rfind("   xmlns:Model = \"", 0), 0u);
    // Only the survey viewpoint after the two non-viewpoint children.
    EXPECT_TRUE(contains(text, "   numViewpoints=\"1\">"));
    EXPECT_TRUE(contains(text, "   <Model:filename>" + suitePath(path("plant.sat")) + "</Model:filename>"));
    EXPECT_TRUE(contains(text, "   <tolerance units=\"metres\">0.02_1</tolerance>"));
    EXPECT_TRUE(contains(text, "   <schema></schema>"));
    EXPECT_TRUE(contains(text, "   <SystemTranslation>0.00000000,0.00000000,0.00000000</SystemTranslation>"));
    EXPECT_EQ(text.back(), "</model>");
}

TEST_F(ModelReportExport, ViewpointBlockHoldsItsMatrixRowsAndName)
{
    // The first vector is the rotation and the second the translation, which must show up as the
    // fourth column of the matrix rows: 1 in the first row and 3 in the third.
    addViewpointAt("Station 1", Vector(0, 0, 0), Vector(1, 2, 3));
    const auto text = lines(modelReportText(world()));
    // The index is the place among the world's children: two that are no viewpoints, then the
    // survey viewpoint at 2, so the added one is 3. The other lines are found by their distance
    // from this one, hence a line added to the block shifts every offset below.
    const auto at = std::find(text.begin(), text.end(), "      index = \"3\"");
    ASSERT_NE(at, text.end());
    EXPECT_EQ(*(at - 1), "   <viewpoint");
    EXPECT_EQ(*(at + 1), "      numImages = \"0\"");
    EXPECT_EQ(*(at + 2), "         viewpointMatrix = \"");
    EXPECT_EQ(*(at + 3), "1.00000000\t0.00000000\t0.00000000\t1.00000000");
    EXPECT_EQ(*(at + 5), "0.00000000\t0.00000000\t1.00000000\t3.00000000");
    EXPECT_EQ(*(at + 6), "0.00000000\t0.00000000\t0.00000000\t1.00000000\">");
    EXPECT_EQ(*(at + 7), "      <Viewpoint:name>Station 1</Viewpoint:name>");
    EXPECT_EQ(*(at + 8), "   </viewpoint>");
}

TEST_F(ModelReportExport, TargetsAreCheckedAgainstTheSurveyAndUnusedOnesLeftOut)
{
    RotVkNode* survey = addSurveyNode("Survey points");
    // Placed so that it meets the scan's A exactly: local (1, 0, 0) moved by the viewpoint's (10,
    // 0, 0) gives (11, 0, 0).
    addTargetPoint(survey, "A", Vector(11, 0, 0), Vector(0, 0, 1));
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}, {"B", Vector(2, 0, 0), false}, {"C", Vector(3, 0, 0), true}});
    RotVkNode* viewpoint = addViewpointAt("Station 1", Vector(0, 0, 0), Vector(10, 0, 0));
    addScanNode(viewpoint, "s1.wzc");

    const auto text = lines(modelReportText(world()));
    // The count takes in all three saved targets, including the unused B, and the indexes keep
    // their places too. The report therefore goes from 0 to 2 and does not renumber C as 1.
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
    // C has no survey partner, so its two targetPosition lines are missing and everything after
    // them stands two lines earlier than for A: targetOrientation is at 10, not 12. The closing
    // bracket moves as well, because the warning attribute still follows.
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
    // One metre off in y: the scan's A is carried to (11, 0, 0) and the bundle has (11, 1, 0). The
    // distance is therefore 1, and the y part is +1, so the difference runs from the scan's target
    // to the bundle's.
    addTargetPoint(bundle, "A", Vector(11, 1, 0), Vector(0, 0, 1));
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}});
    addScanNode(addViewpointAt("Station 1", Vector(0, 0, 0), Vector(10, 0, 0)), "s1.wzc");
    const auto text = lines(modelReportText(world()));
    EXPECT_TRUE(contains(text, "            <resultantDistance>1.00000000</resultantDistance>"));
    EXPECT_TRUE(contains(text, "               <Target:y>1.00000000</Target:y>"));
}

TEST_F(ModelReportExport, ScansWithoutDetailsGetTheirComments)
{
    RotVkNode* viewpoint = addViewpointAt("Station 1", Vector(0, 0, 0), Vector(0, 0, 0));
    // Three different reasons for missing details follow: a name with no scan extension, a .wzc
    // name with no file behind it, and an ASCII file that does exist and is therefore given with
    // its full path.
    addScanNode(viewpoint, "points");
    addScanNode(viewpoint, "missing.wzc");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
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
    // Both states are set outright and then asserted, so the test does not depend on how a newly
    // added point starts out.
    a->select();
    b->deselect();
    ASSERT_TRUE(a->isSelected());
    ASSERT_FALSE(b->isSelected());
    const auto text = lines(modelReportText(world()));
    EXPECT_TRUE(contains(text, "      <surveyPoint index = \"0\">"));
    EXPECT_TRUE(contains(text, "         <SurveyPoint:name>A</SurveyPoint:name>"));
    EXPECT_TRUE(contains(text, "            <SurveyPoint:z>3.00000000</SurveyPoint:z>"));
    EXPECT_FALSE(contains(text, "         <SurveyPoint:name>B</SurveyPoint:name>"));
    // With B left out there is one listed point. An index of 1 would mean that an unselected point
    // had been counted.
    EXPECT_FALSE(contains(text, "      <surveyPoint index = \"1\">"));
}

TEST_F(ModelReportExport, AScanInTwoViewpointsIsReportedOnce)
{
    // The folders differ and only the last part of the name is the same, which is enough to count
    // as the same scan. The backslash is the separator inside the model even where the system uses
    // another.
    addScanNode(addViewpointAt("One", Vector(0, 0, 0), Vector(0, 0, 0)), "Scans\\s1.wzc");
    addScanNode(addViewpointAt("Two", Vector(0, 0, 0), Vector(0, 0, 0)), "Other\\s1.wzc");
    std::string name = path("r.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));
    int warnings = 0;
    // Other messages may be recorded during the writing, so the loop counts this one text instead
    // of expecting the list to hold nothing else. The viewpoints are named in the order they stand
    // in the model.
    for (const auto& [text, kind] : messages())
        if (text == "The following Image exists more than once in the model \ns1.wzc   One   Two") {
            ++warnings;
            EXPECT_EQ(kind, 1);
        }
    EXPECT_EQ(warnings, 1);
}

// Enough scans that their files are read side by side, among them two that
// do not read and a name met twice between them. Each scan's entry must be
// the one a scan exported alone gets, in the model's order, and the
// messages must come in the walk's order: the first bad file, the second
// name, the second bad file.
TEST_F(ModelReportExport, AManyScanReportHoldsEachScansOwnEntryInOrder)
{
    constexpr int viewpoints = 3, scansEach = 50;
    std::vector<std::pair<ImageNode*, std::string>> scans;
    for (int v = 0; v < viewpoints; ++v) {
        const std::string station = "Station " + std::to_string(v);
        RotVkNode* viewpoint = addViewpointAt(station.c_str(), Vector(0, 0, 0.01 * v), Vector(v, 0, 0));
        for (int k = 0; k < scansEach; ++k) {
            const int at = v * scansEach + k;
            std::string file = "s" + std::to_string(at) + ".wzc";
            // One special scan falls in each viewpoint: 20 in the first (0 to 49), 70 in the
            // second (50 to 99) and 110 in the third (100 to 149). That spacing fixes the expected
            // order of messages: bad file, repeated name, bad file.
            if (at == 20 || at == 110) {
                file = "bad" + std::to_string(at) + ".wzc";
                std::ofstream(path(file), std::ios::binary) << "WZC not a scan at all";
            } else if (at == 70) {
                file = "s3.wzc";  // the name of a scan of the first viewpoint
            } else {
                std::vector<std::tuple<std::string, Vector, bool>> targets;
                // Between one and five targets a scan, with those whose (at + t) divides by 3
                // unused. Scan 7 gets T0 to T2, of which T2 is unused since 7 + 2 = 9.
                // Neighbouring scans thus differ in their entries, and a mix-up between them
                // shows.
                for (int t = 0; t <= at % 5; ++t)
                    targets.emplace_back("T" + std::to_string(t), Vector(at, t, 0.5 * t), (at + t) % 3 != 0);
                writeScan(file, targets);
            }
            ImageNode* node = addScanNode(viewpoint, file);
            // A transform that varies with k makes the carried target positions differ from scan
            // to scan as well.
            node->setFullTransform(Vector(0.001 * k, 0, 0), Vector(0.1 * k, 0, 1));
            scans.emplace_back(node, file);
        }
    }
    // Captures nothing, so it converts to the plain function that the scan hook takes. It writes
    // to the same list as the program's messages, which lets the test check one common order.
    const auto record = [](const char* text, int kind) {
        messages().emplace_back(text != nullptr ? text : "", kind);
        return 1;
    };
    const ScanMessageHook savedScanMessage = scanHooks.message;
    scanHooks.message = record;

    // Each scan alone, one after another.
    messages().clear();
    std::vector<std::string> entries;
    for (const auto& [node, file] : scans) {
        std::ostringstream entry;
        // The expected text for each scan comes from this direct call, made one after another on
        // this thread. The full report is then held against it piece by piece.
        node->exportReportImage(entry, true, nullptr, 0, -1);
        entries.push_back(entry.str());
    }
    // `auto` makes a copy here, although messages() gives access to the shared list. The clear()
    // that follows would otherwise empty the expected messages too.
    const auto alone = messages();
    ASSERT_EQ(alone.size(), 2u) << "one message for each file that does not read";

    messages().clear();
    // Starts the check for repeated names from nothing, so that a name is reported as repeated
    // only because of what this one report meets.
    reportedScanNames().clear();
    const std::string text = modelReportText(world());
    const auto told = messages();
    scanHooks.message = savedScanMessage;

    ASSERT_EQ(told.size(), 3u);
    // Compares text and kind together with what the same bad file produced when exported alone, so
    // reading side by side must not change the message.
    EXPECT_EQ(told[0], alone[0]);
    EXPECT_EQ(told[1].first, "The following Image exists more than once in the model \ns3.wzc   Station 0   Station 1");
    EXPECT_EQ(told[2], alone[1]);
    // Moves past each entry once it is checked. This proves the order, and it also makes the
    // second s3.wzc, at place 70, match its own entry instead of the first one at place 3.
    std::size_t from = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string opening = "         Image:name = \"" + scans[i].second + "\"";
        const std::size_t image = text.find(opening, from);
        ASSERT_NE(image, std::string::npos) << scans[i].second;
        const std::string matrix = "imageMatrix = \"";
        // The search starts behind the opening quote, since a quote followed by a line break could
        // also be the opening one. The added 2 steps over the closing quote and its line break, to
        // where the output of exportReportImage begins.
        const std::size_t entry = text.find("\"\n", text.find(matrix, image) + matrix.size()) + 2;
        const std::size_t end = text.find("      </image>\n", entry);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.substr(entry, end - entry), entries[i]) << scans[i].second;
        from = end;
    }
}

// The report reads its scans on workers, quietly, each scan on its own: the
// hooks stay the program's all the while, so a question another scan asks
// on another thread meanwhile reaches the program, and a file that does not
// read is still told once, from the calling thread.
TEST_F(ModelReportExport, ScansReadOnWorkersLeaveTheHooksToOtherThreads)
{
    RotVkNode* viewpoint = addViewpointAt("Station", Vector(0, 0, 0), Vector(0, 0, 0));
    for (int k = 0; k < 60; ++k) {
        std::string file = "r" + std::to_string(k) + ".wzc";
        // The name is assigned inside the argument, so `file` already holds "bad.wzc" when the
        // node is added below. Scan 30 is the one file that does not read.
        if (k == 30)
            std::ofstream(path(file = "bad.wzc"), std::ios::binary) << "WZC not a scan at all";
        else
            writeScan(file, {{"T1", Vector(k, 0, 0), true}});
        addScanNode(viewpoint, file)->setFullTransform(Vector(0.001 * k, 0, 0), Vector(0.1 * k, 0, 1));
    }
    // A copy of the whole set of hooks, put back after the runs. `before` is taken later, with the
    // counting hook already in place, because that is the state the report has to leave untouched.
    const ScanHooks installed = scanHooks;
    scanHooks.message = ScanQuestionCounter::hook;
    ScanQuestionCounter::reset();
    const ScanHooks before = scanHooks;
    // Asks its questions on a thread of its own while the three reports run; stop() ends it and
    // returns how many were asked.
    ScanQuestionsOnAnotherThread asker(50);
    std::string text;
    // Repeated so that the other thread's questions have more chances to meet the workers. The
    // names are cleared every time, as otherwise the second run would find all of them already
    // reported.
    for (int run = 0; run < 3; ++run) {
        reportedScanNames().clear();
        text = modelReportText(world());
    }
    const int asked = asker.stop();
    // Taken before the restore on the next statement; afterwards the comparison would say nothing
    // about the report.
    const ScanHooks after = scanHooks;
    scanHooks = installed;

    EXPECT_EQ(after.message, before.message);
    EXPECT_EQ(after.progressBegin, before.progressBegin);
    EXPECT_EQ(after.progressStep, before.progressStep);
    EXPECT_EQ(after.progressEnd, before.progressEnd);
    EXPECT_EQ(after.note, before.note);
    // Equal numbers mean that no question from the other thread was swallowed while scans were
    // being read quietly.
    EXPECT_EQ(ScanQuestionCounter::replaces, asked);
    // One unreadable file in three runs gives three messages. More would mean that workers spoke
    // for themselves, fewer that a failure was lost.
    EXPECT_EQ(ScanQuestionCounter::updates + ScanQuestionCounter::others, 3)
        << "the file that does not read, once a report";
    EXPECT_NE(text.find("Error reading WZC file"), std::string::npos);
    // The last scan that was added is there, so the report went on past the bad file to the end.
    EXPECT_NE(text.find("<Image:filename>r59.wzc</Image:filename>"), std::string::npos);
}

TEST_F(ModelReportExport, NamesBeyondLatinOneAndDoubleDashesStayWellFormed)
{
    // The name mixes a Latin-1 letter, a character beyond Latin-1 and the XML special characters.
    // In the report ü becomes &#252; and the euro sign &#8364;, both decimal code points, which
    // keeps the text valid under the ISO-8859-1 heading.
    addViewpointAt("Büro \xE2\x82\xAC <1> & 'x'", Vector(0, 0, 0), Vector(0, 0, 0));
    addScanNode(world()->getChildNode(3), "a--b");
    const std::string text = modelReportText(world());
    EXPECT_NE(text.find("<Viewpoint:name>B&#252;ro &#8364; &lt;1&gt; &amp; &apos;x&apos;</Viewpoint:name>"),
              std::string::npos);
    // XML forbids two hyphens in a row inside a comment, and this name ends up in one. A space
    // splits them, so "a--b" reads "a- -b" there.
    EXPECT_NE(text.find("Image node a- -b -->"), std::string::npos);
    const std::string name = path("named.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));
    // The outside check runs only where xmllint is installed; elsewhere the test rests on the text
    // comparisons above.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + name + "' 2>&1").c_str()), 0);
    }
}

TEST_F(ModelReportExport, TheRunLogNamesTheModelAndTheReportAsThisSystemWritesPaths)
{
    const std::string log = path("run.log");
    // An open file stream cannot be opened again, so the log is closed first. clear() then drops
    // any error state left over, which could otherwise keep later output from being written.
    runLog.close();
    runLog.clear();
    runLog.open(log, std::ios::out | std::ios::trunc);
    // The result is kept and asserted after the log is closed, so a failure does not leave the log
    // writing into the temporary folder. The name goes in as the suite's form and is expected in
    // the log as this system's form.
    const bool written = writeModelReportFile(world(), suitePath(path("r.pxr")));
    runLog.close();
    runLog.clear();
    ASSERT_TRUE(written);
    EXPECT_NE(readFile(log).find("Sending report of model '" + path("plant.sat") + "' to file: " + path("r.pxr")),
              std::string::npos)
        << readFile(log);
}

TEST_F(ModelReportExport, WrittenFileEndsWithItsChecksumAndOpensTheViewer)
{
    const std::string name = path("r.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));
    const std::string file = readFile(name);
    // Searches from the end because the report may hold other comments, and only the last one is
    // the checksum line. All bytes before it form the body the checksum covers.
    const auto lastLine = file.rfind("<!--");
    ASSERT_NE(lastLine, std::string::npos);
    const std::string body = file.substr(0, lastLine);
    EXPECT_EQ(file.substr(lastLine), reportChecksumLine(body) + "\n");
    // Works the line out again without reportChecksumLine, so an error there cannot confirm
    // itself. It is the XOR of all bytes in three digits followed by the length in ten: a body
    // "AB" has 65 ^ 66 = 3 and length 2, giving <!--0030000000002-->.
    unsigned char x = 0;
    for (char c : body) x ^= static_cast<unsigned char>(c);
    char expected[32];
    std::snprintf(expected, sizeof expected, "<!--%03u%010zu-->\n", unsigned(x), body.size());
    EXPECT_EQ(file.substr(lastLine), expected);
    // The whole list is compared, so opening the viewer twice would fail as well as not opening
    // it.
    EXPECT_EQ(viewerOpened(), std::vector<std::string>{name});
}

TEST_F(ModelReportExport, DecliningTheOverwriteKeepsTheOldFile)
{
    const std::string name = path("r.pxr");
    std::ofstream(name) << "old";
    // 0 is the answer No. Without it answerFromList would return 1 and the old file would be
    // replaced.
    answers = {0};
    EXPECT_FALSE(writeModelReportFile(world(), name));
    EXPECT_EQ(readFile(name), "old");
    EXPECT_TRUE(viewerOpened().empty());
    // back() on an empty vector is undefined, so this has to stop the test first. As the question
    // is the last message, nothing more was said after the refusal.
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "A file with this name already exists.\nDo you wish to overwrite it?");
    EXPECT_EQ(messages().back().second, 3);
}

TEST_F(ModelReportExport, AnUnwritableTargetIsReportedAndNothingShown)
{
    // The folders are not created, so the file cannot be made. This must end with a message and no
    // viewer, not with a report that exists nowhere.
    const std::string name = path("no/such/folder/r.pxr");
    EXPECT_FALSE(writeModelReportFile(world(), name));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "This file is protected");
    EXPECT_TRUE(viewerOpened().empty());
}

// ---- the report read back ---------------------------------------------------------

namespace {

// Builds on the export fixture so that a test can write a report and read it back in one folder.
// The helpers turn nodes, points and pending targets into plain lists that can be compared.
class ModelReportImport : public ModelReportExport {
protected:
    // A report whose body (inside the model element) the test gives.
    std::string writeReport(const std::string& body, const std::string& file = "in.pxr")
    {
        // A second call with the same file name replaces the first report, hence the second
        // parameter. The model element declares no namespaces and the closing checksum line is the
        // same for every body, so these imports rely on neither. Binary mode keeps the carriage
        // returns and any bytes beyond ASCII just as the test wrote them.
        const std::string name = path(file);
        std::ofstream(name, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<model>\r\n"
                                              << body << "</model>\r\n<!--0420000000123-->\r\n";
        return name;
    }
    // With the child count taken before an import as `first`, this gives exactly the viewpoints
    // which that import appended.
    static std::vector<RotVkNode*> viewpointsFrom(RotVkNode* world, int first)
    {
        std::vector<RotVkNode*> out;
        for (int i = first; i < world->getChildCount(); ++i) out.push_back(world->getChildNode(i));
        return out;
    }
    static std::vector<std::pair<std::string, Vector>> pointsOf(RotVkNode* node)
    {
        std::vector<std::pair<std::string, Vector>> out;
        // Objects of other types are passed over, and a missing name becomes an empty string,
        // since building a std::string from null is undefined.
        for (ThreeDEntity* object : listElements(node->getObjectList()))
            if (auto* point = dynamic_cast<PointObject*>(object)) {
                Vector c;
                point->getCentre(c, nullptr);
                out.emplace_back(object->getName() ? object->getName() : "", c);
            }
        return out;
    }
    // The report holds eight decimals and carries rotations as a matrix, so values come back
    // slightly rounded and exact equality would be too strict.
    static void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-6)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    // Reads the targets a report has left waiting on the node; these are not read from the scan
    // file.
    static std::vector<std::string> targetNames(ImageNode* node)
    {
        std::vector<std::string> out;
        for (int i = 0; i < node->getPendingTargetCount(); ++i) out.push_back(node->getPendingTargets()[i]->name);
        return out;
    }
    ImageNode* scanAt(int viewpoint, int k) const
    {
        return dynamic_cast<ImageNode*>(world()->getChildNode(viewpoint)->getChildNode(k));
    }
};

}  // namespace

TEST_F(ModelReportImport, AReportThatCannotBeOpenedIsNamedAsThisSystemWritesPaths)
{
    messages().clear();
    const std::string missing = suitePath(path("gone.pxr"));
    EXPECT_FALSE(world()->readModelReport(missing));
    ASSERT_EQ(messages().size(), 1u);
    // The name goes in as the suite's form and comes out in the message as this system's form. The
    // size is asserted before, so the failure is told exactly once.
    EXPECT_EQ(messages()[0], std::make_pair("Cannot open file:\n" + path("gone.pxr"), 0));
}

TEST_F(ModelReportImport, AnExportedReportComesBackAsTheSameModel)
{
    RotVkNode* survey = addSurveyNode("Survey points");
    // Selecting matters here: an unselected survey point is left out of the report and could not
    // come back.
    addTargetPoint(survey, "A", Vector(11, 0, 0), Vector(0, 0, 1))->select();
    addTargetPoint(survey, "B", Vector(4, -5, 6.25), Vector(0, 0, 1))->select();
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}, {"C", Vector(3, 2, 1), true}});
    RotVkNode* station = addViewpointAt("Station 1", Vector(0.1, -0.2, 0.5), Vector(10, 0, 0));
    ImageNode* scan = addScanNode(station, "s1.wzc");
    scan->setFullTransform(Vector(0, 0.3, 0), Vector(0.5, 0.25, -1));
    const std::string name = path("round.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));

    // A second, independent model receives the report, so nothing in it can be left over from the
    // first. It owns its nodes, hence `target` and everything taken from it is valid only while
    // `other` lives.
    auto other = std::make_unique<threeDrawMulti_c>(true);
    RotVkNode* target = other->getRootNode();
    const int before = target->getChildCount();
    ASSERT_TRUE(target->readModelReport(name));
    // Starts at child 2, the survey viewpoint, because the two children before it are not
    // viewpoints and are not in the report. On the other side the count from before the import
    // plays the same part.
    const auto original = viewpointsFrom(world(), 2);
    const auto imported = viewpointsFrom(target, before);
    // Has to be an ASSERT, since the loop indexes both lists with the same v.
    ASSERT_EQ(imported.size(), original.size());
    for (std::size_t v = 0; v < original.size(); ++v) {
        SCOPED_TRACE(original[v]->getNameString());
        expectNear(imported[v]->getRotation(), original[v]->getRotation());
        expectNear(imported[v]->getTranslation(), original[v]->getTranslation());
        ASSERT_EQ(imported[v]->getChildCount(), original[v]->getChildCount());
        for (int k = 0; k < original[v]->getChildCount(); ++k) {
            RotVkNode* a = original[v]->getChildNode(k);
            RotVkNode* b = imported[v]->getChildNode(k);
            EXPECT_EQ(b->getNameString(), a->getNameString());
            expectNear(b->getRotation(), a->getRotation());
            expectNear(b->getTranslation(), a->getTranslation());
        }
    }
    EXPECT_EQ(imported[1]->getNameString(), "Station 1");
    // The survey set's points, selected for the report, come back on it.
    const auto points = pointsOf(imported[0]->getChildNode(0));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].first, "A");
    expectNear(points[0].second, Vector(11, 0, 0));
    EXPECT_EQ(points[1].first, "B");
    expectNear(points[1].second, Vector(4, -5, 6.25));
    auto* back = dynamic_cast<ImageNode*>(imported[1]->getChildNode(0));
    ASSERT_NE(back, nullptr);
    // C has no partner in the survey, so the report gave it a warning in place of a common
    // position. It is still brought back, because the import needs the local position only.
    EXPECT_EQ(targetNames(back), (std::vector<std::string>{"A", "C"}));
    ASSERT_EQ(back->getPendingTargetCount(), 2);
    const TargetPos& c = *back->getPendingTargets()[1];
    // This is the position in the scan's own frame as writeScan saved it, without the transforms
    // of scan or viewpoint.
    expectNear(Vector(c.position), Vector(3, 2, 1));
    EXPECT_EQ(c.hasOrientation, 1);
    EXPECT_FLOAT_EQ(c.x, 3.5f);
    EXPECT_EQ(c.kind, 2);
    expectNear(Vector(c.orientation), Vector(0, 0, 1));
}

namespace {

// The names another program sees in a report file, read with libxml2: the
// texts of the Viewpoint:name elements and the Image:name attributes, in
// document order, as UTF-8.
std::vector<std::string> namesSeenByLibxml2(const std::string& file)
{
    std::vector<std::string> names;
    xmlDocPtr document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
    // A file that libxml2 refuses yields no names, so the caller's search for the expected ones
    // fails instead of crashing here.
    if (document == nullptr) return names;
    // Rebuilds the prefixed form, since libxml2 stores the prefix apart from the name. Without a
    // namespace the result starts with a bare colon and matches neither name looked for.
    const auto prefixed = [](const xmlNs* ns, const xmlChar* name) {
        return std::string(ns != nullptr && ns->prefix != nullptr ? reinterpret_cast<const char*>(ns->prefix) : "") +
               ":" + reinterpret_cast<const char*>(name);
    };
    // A stack in place of recursion; nodes are taken from its end.
    std::vector<xmlNodePtr> pending{xmlDocGetRootElement(document)};
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        // Text and comment nodes have no attributes to walk, so this must come before `properties`
        // is read.
        if (node == nullptr || node->type != XML_ELEMENT_NODE) continue;
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next)
            if (prefixed(a->ns, a->name) == "Image:name") {
                // The library allocates this string and the caller has to release it with xmlFree,
                // after the copy into `names`. It may be null, for an empty attribute for
                // instance.
                xmlChar* value = xmlNodeListGetString(document, a->children, 1);
                names.emplace_back(value != nullptr ? reinterpret_cast<const char*>(value) : "");
                xmlFree(value);
            }
        if (prefixed(node->ns, node->name) == "Viewpoint:name") {
            xmlChar* text = xmlNodeGetContent(node);
            names.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) children.push_back(child);
        // Pushed in reverse so that the first child is taken next: children a, b, c go in as c, b,
        // a, and a comes off first. That is what gives document order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    xmlFreeDoc(document);
    return names;
}

}  // namespace

// Names in Latin-1 bytes, as files named on older systems are: the file
// holds each byte as the ISO-8859-1 character it is, so another reader sees
// the name, and the import takes the bytes back unchanged; UTF-8 names come
// back as UTF-8.
TEST_F(ModelReportImport, LatinOneNamesAreReadByOtherProgramsAndComeBackAsTheirBytes)
{
    // The same accented letter in two encodings: the single byte E9 here, and C3 A9 in the UTF-8
    // name. E9 followed by nothing is not valid UTF-8, which is how the two can be told apart.
    const std::string station = "Station caf\xE9";
    const std::string scanFile = "caf\xE9 pl\xE4n.wzc";
    const std::string utf8Station = "Station caf\xC3\xA9 \xE2\x82\xAC";
    const RemovedAtScopeEnd removed(path(scanFile));
    writeScan(scanFile, {{"A", Vector(1, 0, 0), true}});
    addScanNode(addViewpointAt(station.c_str(), Vector(), Vector(1, 2, 3)), scanFile);
    addViewpointAt(utf8Station.c_str(), Vector(), Vector(4, 5, 6));
    const std::string name = path("bytes.pxr");
    ASSERT_TRUE(writeModelReportFile(world(), name));
    const std::string written = readFile(name);
    EXPECT_NE(written.find("<Viewpoint:name>Station caf\xE9</Viewpoint:name>"), std::string::npos);
    // EF BF BD is the replacement character U+FFFD in UTF-8 and 65533 is its decimal number.
    // Either one would mean that the original byte had been lost while writing.
    EXPECT_EQ(written.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(written.find("&#65533;"), std::string::npos);

    const std::vector<std::string> seen = namesSeenByLibxml2(name);
    // All three are expected in UTF-8 because libxml2 converts what it reads, whatever the
    // encoding of the file. The raw byte E9 therefore arrives as C3 A9.
    for (const char* expected : {"Station caf\xC3\xA9", "caf\xC3\xA9 pl\xC3\xA4n.wzc", "Station caf\xC3\xA9 \xE2\x82\xAC"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << expected;
    // Together with the next check this rules out U+EF80 to U+EFFF, the private-use characters
    // that begin with EE BE or EE BF in UTF-8. Another program would show them as meaningless
    // signs.
    for (const std::string& text : seen) EXPECT_EQ(text.find("\xEE\xBE"), std::string::npos) << text;
    for (const std::string& text : seen) EXPECT_EQ(text.find("\xEE\xBF"), std::string::npos) << text;

    auto other = std::make_unique<threeDrawMulti_c>(true);
    RotVkNode* target = other->getRootNode();
    const int before = target->getChildCount();
    ASSERT_TRUE(target->readModelReport(name));
    const auto imported = viewpointsFrom(target, before);
    // The survey viewpoint comes first, so the two added stations are at 1 and 2.
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_EQ(imported[1]->getNameString(), station);
    EXPECT_EQ(imported[2]->getNameString(), utf8Station);
    ASSERT_EQ(imported[1]->getChildCount(), 1);
    const std::string scan = imported[1]->getChildNode(0)->getNameString();
    EXPECT_EQ(scan, scanFile);
    // The name must still lead to the file on disk, which works only if its bytes came back
    // unchanged.
    EXPECT_FALSE(findFileInSearchPath(enabledSearchDirectories(), scan, false).empty());
}

// The forms a name's text takes in report files: the private-use reference
// that earlier files hold for a Latin-1 byte, the byte itself (this writer's
// and the scan processor's), and character references for characters.
TEST_F(ModelReportImport, NamesReadBackAsTheBytesTheFileHolds)
{
    // A private-use reference stands for the byte found by taking off 61184 (EF00 in hex): 61417
    // gives 233, byte E9, and 61312 gives 128, byte 80. A reference such as &#233; means the
    // character instead and comes back as the two UTF-8 bytes C3 A9, so it differs from the raw
    // byte E9.
    const struct {
        const char* written;
        const char* name;
    } cases[] = {
        {"caf&#61417;", "caf\xE9"},
        {"caf\xE9", "caf\xE9"},
        {"caf&#233;", "caf\xC3\xA9"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"&#8364;&#61312;", "\xE2\x82\xAC\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // A new model for every case keeps the imported viewpoint at child 3 and keeps its name
        // free of changes made for uniqueness.
        auto other = std::make_unique<threeDrawMulti_c>(true);
        const std::string name = writeReport(std::string("<viewpoint><Viewpoint:name>Station ") + c.written +
                                             "</Viewpoint:name><image Image:name=\"" + c.written +
                                             ".wzc\"/></viewpoint>");
        ASSERT_TRUE(other->getRootNode()->readModelReport(name));
        RotVkNode* viewpoint = other->getRootNode()->getChildNode(3);
        ASSERT_NE(viewpoint, nullptr);
        EXPECT_EQ(viewpoint->getNameString(), std::string("Station ") + c.name);
        ASSERT_EQ(viewpoint->getChildCount(), 1);
        EXPECT_EQ(viewpoint->getChildNode(0)->getNameString(), std::string(c.name) + ".wzc");
    }
}

TEST_F(ModelReportImport, TargetsAreKeptAsReadUpToTheirCount)
{
    const std::string target = "<target targetPositionLocal=\"1 2 3\"><Target:name>T%</Target:name></target>";
    // Puts the running number in place of the percent sign, so targets(2) holds T0 and T1.
    auto targets = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            std::string t = target;
            t.replace(t.find('%'), 1, std::to_string(i));
            out += t;
        }
        return out;
    };
    // numTargets is an upper limit and not a promise: 2 with three targets present keeps T0 and
    // T1, and two thousand million with one present keeps that one. A missing, negative or
    // unreadable count is taken as none, so no target is kept even though some are there.
    const struct {
        const char* attributes;
        int present;
        std::vector<std::string> kept;
    } cases[] = {
        {"numTargets=\"2\"", 3, {"T0", "T1"}},
        {"", 2, {}},
        {"numTargets=\"2000000000\"", 1, {"T0"}},
        {"numTargets=\"-4\"", 1, {}},
        {"numTargets=\"x\"", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto other = std::make_unique<threeDrawMulti_c>(true);
        const std::string name = writeReport("<viewpoint><image Image:name=\"s.wzc\" " + std::string(c.attributes) +
                                             ">" + targets(c.present) + "</image></viewpoint>");
        ASSERT_TRUE(other->getRootNode()->readModelReport(name));
        auto* scan = dynamic_cast<ImageNode*>(other->getRootNode()->getChildNode(3)->getChildNode(0));
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(targetNames(scan), c.kept);
    }
}

TEST_F(ModelReportImport, CoordinateListsSplitAtAnyWhiteSpace)
{
    // Exactly three numbers are wanted, and the trailing tab in the third case must not count as a
    // fourth field. With two or four numbers the position is zero as a whole, not filled in part,
    // and the target itself is still kept.
    const struct {
        const char* value;
        Vector expected;
    } cases[] = {
        {"1 2 3", Vector(1, 2, 3)},
        {"1  2 3", Vector(1, 2, 3)},
        {"\n1.5\t2\t3\t", Vector(1.5, 2, 3)},
        {"1 2", Vector(0, 0, 0)},
        {"1 2 3 4", Vector(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto other = std::make_unique<threeDrawMulti_c>(true);
        const std::string name = writeReport(std::string("<viewpoint><image numTargets=\"1\"><target targetPositionLocal=\"") +
                                             c.value + "\"/></image></viewpoint>");
        ASSERT_TRUE(other->getRootNode()->readModelReport(name));
        auto* scan = dynamic_cast<ImageNode*>(other->getRootNode()->getChildNode(3)->getChildNode(0));
        ASSERT_NE(scan, nullptr);
        ASSERT_EQ(scan->getPendingTargetCount(), 1);
        expectNear(Vector(scan->getPendingTargets()[0]->position), c.expected);
    }
}

TEST_F(ModelReportImport, AMatrixWithoutSixteenNumbersLeavesTheIdentity)
{
    // Row by row, with the translation 5, 6, 7 in the fourth column. One number short, the matrix
    // is ignored completely: "Few" ends at (0, 0, 0) although its 5, 6 and 7 were all present.
    const std::string fifteen = "1 0 0 5 0 1 0 6 0 0 1 7 0 0 0";
    const std::string sixteen = fifteen + " 1";
    const std::string name = writeReport("<viewpoint viewpointMatrix=\"" + fifteen + "\"><Viewpoint:name>Few</Viewpoint:name>"
                                                                                     "<image imageMatrix=\"\"/></viewpoint>"
                                                                                     "<viewpoint viewpointMatrix=\"" +
                                         sixteen + "\"><Viewpoint:name>Full</Viewpoint:name>"
                                                   "<image imageMatrix=\"" +
                                         sixteen + "\"/></viewpoint>");
    const int before = world()->getChildCount();
    ASSERT_TRUE(world()->readModelReport(name));
    ASSERT_EQ(world()->getChildCount(), before + 2);
    RotVkNode* few = world()->getChildNode(before);
    EXPECT_EQ(few->getNameString(), "Few");
    expectNear(few->getTranslation(), Vector(0, 0, 0));
    expectNear(few->getRotation(), Vector(0, 0, 0));
    expectNear(few->getChildNode(0)->getTranslation(), Vector(0, 0, 0));
    // An empty matrix must not lead to angles worked out from nothing; this names a NaN directly.
    const Vector r = few->getChildNode(0)->getRotation();
    EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z));
    RotVkNode* full = world()->getChildNode(before + 1);
    expectNear(full->getTranslation(), Vector(5, 6, 7));
    expectNear(full->getChildNode(0)->getTranslation(), Vector(5, 6, 7));
}

TEST_F(ModelReportImport, SurveyPointsNeedANameAndThreeCoordinates)
{
    // In the first point x is given twice and z not at all: that makes three coordinates, the
    // later x wins and z stays 0, giving (4, 2, 0). The second point has no name and the third has
    // just two coordinates, so both are dropped.
    const std::string name = writeReport(
        "<viewpoint>"
        "<surveyPoint><SurveyPoint:name>Twice</SurveyPoint:name><SurveyPoint:vector>"
        "<SurveyPoint:x>1</SurveyPoint:x><SurveyPoint:y>2</SurveyPoint:y><SurveyPoint:x>4</SurveyPoint:x>"
        "</SurveyPoint:vector></surveyPoint>"
        "<surveyPoint><SurveyPoint:vector><SurveyPoint:x>1</SurveyPoint:x><SurveyPoint:y>2</SurveyPoint:y>"
        "<SurveyPoint:z>3</SurveyPoint:z></SurveyPoint:vector></surveyPoint>"
        "<surveyPoint><SurveyPoint:name>Two</SurveyPoint:name><SurveyPoint:vector>"
        "<SurveyPoint:x>1</SurveyPoint:x><SurveyPoint:y>2</SurveyPoint:y></SurveyPoint:vector></surveyPoint>"
        "</viewpoint>");
    const int before = world()->getChildCount();
    ASSERT_TRUE(world()->readModelReport(name));
    const auto points = pointsOf(world()->getChildNode(before));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].first, "Twice");
    expectNear(points[0].second, Vector(4, 2, 0));
}

TEST_F(ModelReportImport, SchemaAndSystemTranslationAreTakenOnce)
{
    // The system translation is separated by commas, unlike the target positions, and may use
    // exponents: 3e2 is 300.
    const std::string name = writeReport("<schema>plant_a</schema><SystemTranslation>100.5,-2,3e2</SystemTranslation>");
    ASSERT_TRUE(world()->readModelReport(name));
    EXPECT_EQ(window->getAnnotationStore()->getDatabaseName(), "plant_a");
    expectNear(window->getSystemTranslationCopy(), Vector(100.5, -2, 300));
    // The second report has no schema and another translation. The database name is emptied by it,
    // while the translation the model already holds stays as it was.
    const std::string again = writeReport("<SystemTranslation>1,2,3</SystemTranslation>", "again.pxr");
    ASSERT_TRUE(world()->readModelReport(again));
    EXPECT_EQ(window->getAnnotationStore()->getDatabaseName(), "") << "emptied by every import";
    SCOPED_TRACE("the model had one already");
    expectNear(window->getSystemTranslationCopy(), Vector(100.5, -2, 300));
}

TEST_F(ModelReportImport, ImportingTwiceAddsViewpointsWithUniqueNames)
{
    const std::string name = writeReport("<viewpoint><Viewpoint:name>Station</Viewpoint:name></viewpoint>");
    const int before = world()->getChildCount();
    ASSERT_TRUE(world()->readModelReport(name));
    ASSERT_TRUE(world()->readModelReport(name));
    ASSERT_EQ(world()->getChildCount(), before + 2);
    EXPECT_EQ(world()->getChildNode(before)->getNameString(), "Station");
    // The first viewpoint keeps its name and the newcomer is renamed. What the new name looks like
    // is left open.
    EXPECT_NE(world()->getChildNode(before + 1)->getNameString(), "Station");
}

TEST_F(ModelReportImport, ATextNotWellFormedIsToldAndAddsNothing)
{
    // In the first text the viewpoint is never closed, so the end tag of the model does not fit;
    // in the second an image end tag closes a viewpoint. The first has a complete name before the
    // error, and even so nothing of it may reach the model.
    for (const std::string& body : {std::string("<viewpoint><Viewpoint:name>A</Viewpoint:name>"),
                                    std::string("<viewpoint></image></viewpoint>")}) {
        SCOPED_TRACE(body);
        messages().clear();
        const std::string name = writeReport(body);
        const int before = world()->getChildCount();
        EXPECT_FALSE(world()->readModelReport(name));
        EXPECT_EQ(world()->getChildCount(), before);
        ASSERT_EQ(messages().size(), 1u);
        // Compared from the start only, as the message goes on with text that this test does not
        // fix.
        EXPECT_EQ(messages()[0].first.rfind("Error parsing PXR File \nPlease report to ", 0), 0u);
        EXPECT_EQ(messages()[0].second, 0);
    }
    messages().clear();
    EXPECT_FALSE(world()->readModelReport(path("none.pxr")));
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ModelReportImport, ScansThatCannotBeFoundAreMarked)
{
    writeScan("s1.wzc", {});
    const std::string name = writeReport("<viewpoint><image Image:name=\"s1.wzc\"/>"
                                         "<image Image:name=\"gone.wzc\"/><image/></viewpoint>");
    answers = {};
    messages().clear();
    const int before = world()->getChildCount();
    ASSERT_TRUE(world()->readModelReport(name));
    RotVkNode* viewpoint = world()->getChildNode(before);
    ASSERT_EQ(viewpoint->getChildCount(), 3);
    // Of the three images only the one whose name leads to no file is marked. The one without a
    // name stays unmarked, as there is nothing to look for.
    const bool expected[] = {true, false, true};
    for (int k = 0; k < 3; ++k) {
        auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(k));
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->scanExists(), expected[k]) << scan->getNameString();
    }
    EXPECT_TRUE(messages().empty()) << "the check asks nothing";
}

TEST_F(ModelReportImport, ReportTargetsAreWrittenIntoTheScanByTheWorldViewEntry)
{
    writeScan("s1.wzc", {{"T0", Vector(9, 9, 9), true}});
    const std::string name = writeReport(
        "<viewpoint viewpointMatrix=\"1 0 0 7 0 1 0 8 0 0 1 9 0 0 0 1\"><Viewpoint:name>V1</Viewpoint:name>"
        "<image Image:name=\"s1.wzc\" numTargets=\"2\">"
        "<target targetPositionLocal=\"4 5 6\"><Target:name>R1</Target:name></target>"
        "<target targetPositionLocal=\"-1 0 2\"><Target:name>R2</Target:name></target>"
        "</image></viewpoint>");
    ASSERT_TRUE(world()->readModelReport(name));
    // Says yes to the first question of the entry; any later one would get 1 as well, since the
    // list is then empty.
    answers = {1};
    EXPECT_EQ(world()->runRegistrationEntry(0, 10), 1);
    WZCImage scan;
    MessageRecorder quiet;
    // Loads the file from disk again, so the check sees what was written and not what the model
    // holds in memory.
    ASSERT_EQ(scan.loadFile(suitePath(path("s1.wzc")), 1, 24.0f), ScanRead);
    std::vector<std::string> names;
    for (const auto& [key, target] : scan.getTargets()) names.push_back(key);
    // T0 was in the scan beforehand and is gone, so the report's targets replace the old ones and
    // are not added to them.
    EXPECT_EQ(names, (std::vector<std::string>{"R1", "R2"}));
    // The position is the local one from the report. Had the viewpoint's translation (7, 8, 9)
    // been applied, it would be (11, 13, 15).
    expectNear(Vector(scan.getTargets().at("R1").position), Vector(4, 5, 6));
}

// ---- the node export --------------------------------------------------------------

namespace {

// Adds the two questions that the node export asks, the file name and the buttons, to what the
// export fixture already replaces. Both hooks are kept in SetUp and put back afterwards.
class NodeExport : public ModelReportExport {
protected:
    void SetUp() override
    {
        ModelReportExport::SetUp();
        // Kept but not replaced here; a test that goes through the menu entry sets its own
        // chooser.
        savedChooser = nodeExportFileChooser();
        // The lambda captures nothing and reads the static buttonAnswer at the moment of the call,
        // so a test can change the reply without installing a new hook.
        savedButtons = setMessageWithButtonsEntry([](const char*, const char*, const char*, const char*, int) {
            return buttonAnswer;
        });
    }
    void TearDown() override
    {
        nodeExportFileChooser() = savedChooser;
        setMessageWithButtonsEntry(savedButtons);
        ModelReportExport::TearDown();
    }
    void buildModel()
    {
        RotVkNode* survey = addSurveyNode("Survey points");
        addTargetPoint(survey, "A", Vector(1, 2, 3), Vector(0, 0, 1))->select();
        addTargetPoint(survey, "B", Vector(4, 5, 6), Vector(0, 0, 1))->deselect();
        RotVkNode* station = addViewpointAt("Station 1", Vector(0, 0, 0), Vector(10, 0, 0));
        // The names try the choice of scans: one with a folder before it, one with .wzc in the
        // middle, and one with another extension. The first two are exported, the first without
        // its folder, and raw.wzs is left out. No files are needed for this.
        for (const char* name : {"Scans\\s1.wzc", "s2.wzc.bak", "raw.wzs"}) addScanNode(station, name);
    }

    // Static, so its value passes from one test to the next; a test that changes it sets it back
    // to 1.
    static inline int buttonAnswer = 1;
    NodeExportFileChooser savedChooser = nullptr;
    MessageWithButtonsEntry savedButtons = nullptr;
};

}  // namespace

TEST_F(NodeExport, TheFileNameGetsThePxoExtension)
{
    const struct {
        const char* typed;
        // Only a dot in the last part of the path starts an extension: "/d.x/a" keeps its folder
        // and gains .pxo, instead of being cut at the dot in "/d.x".
        const char* written;
    } cases[] = {{"a.txt", "a.pxo"}, {"a", "a.pxo"}, {"/d.x/a", "/d.x/a.pxo"}, {"/d/a.pxo", "/d/a.pxo"}};
    for (const auto& c : cases) EXPECT_EQ(nodeExportFileName(c.typed), c.written) << c.typed;
}

TEST_F(NodeExport, AllListsSelectedTargetsAndEveryScanSite)
{
    buildModel();
    const std::string name = path("all.pxo");
    ASSERT_TRUE(writeNodesAndTargetsFile(window.get(), name, false, true));
    // B is not selected and raw.wzs is no .wzc name, so neither has a line. The scans carry no
    // transform of their own, hence both stand at the viewpoint's translation.
    EXPECT_EQ(readFile(name), "Offset,0.00000000,0.00000000,0.00000000\n"
                              "Target,1.00000000,2.00000000,3.00000000,A\n"
                              "ScanSite,10.00000000,0.00000000,0.00000000,s1.wzc\n"
                              "ScanSite,10.00000000,0.00000000,0.00000000,s2.wzc.bak\n");
    // Where Python is installed, its csv module reads the file as another program would: four
    // rows, with the target's name as the fifth field of the second.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        const std::string script = "import csv,sys; rows=list(csv.reader(open(sys.argv[1]))); "
                                   "sys.exit(0 if len(rows)==4 and rows[1][4]=='A' else 1)";
        EXPECT_EQ(std::system(("python3 -c \"" + script + "\" '" + name + "'").c_str()), 0);
    }
}

TEST_F(NodeExport, SelectedWithNothingSelectedWritesTheOffsetOnly)
{
    buildModel();
    const std::string name = path("none.pxo");
    // Survey point A is selected in this model and still gets no line. With the flags turned
    // round, as in the test above, it does.
    ASSERT_TRUE(writeNodesAndTargetsFile(window.get(), name, true, false));
    EXPECT_EQ(readFile(name), "Offset,0.00000000,0.00000000,0.00000000\n");
}

TEST_F(NodeExport, AFileThatCannotBeWrittenIsToldAndTheOldOneKept)
{
    buildModel();
    EXPECT_FALSE(writeNodesAndTargetsFile(window.get(), path("no/such/folder/x.pxo"), false, true));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "This file is protected");
}

TEST_F(NodeExport, TheMenuEntryAsksThenWritesUnderThePxoName)
{
    buildModel();
    // Static, so the lambda below can use it without a capture.
    static std::string typed;
    typed = path("typed.txt");
    nodeExportFileChooser() = [] { return typed; };
    buttonAnswer = 2;
    world()->getChildNode(3)->exportNodesAndTargets();
    // The typed name ended in .txt and the file is found under .pxo, so the extension is changed
    // before anything is written.
    const std::string written = readFile(path("typed.pxo"));
    EXPECT_NE(written.find("Target,1.00000000,2.00000000,3.00000000,A\n"), std::string::npos);
    EXPECT_EQ(written.find("ScanSite"), std::string::npos) << "no scan chosen";
    // An existing file and No: nothing written.
    std::ofstream(path("typed.pxo")) << "old";
    // The overwrite question gets No. It has to be asked about the .pxo name, since no file called
    // typed.txt exists.
    answers = {0};
    world()->getChildNode(3)->exportNodesAndTargets();
    EXPECT_EQ(readFile(path("typed.pxo")), "old");
    // Cancelled: nothing.
    nodeExportFileChooser() = [] { return std::string(); };
    world()->getChildNode(3)->exportNodesAndTargets();
    buttonAnswer = 1;
}

// ---- the target report's table -----------------------------------------------------

TEST(TargetReportTable, RecordsBecomeCsvOrAlignedText)
{
    // The first word of a "Literal" or "Description" row is an instruction and is not printed; the
    // other rows are printed from their first field on.
    const std::string records = "Literal,\nMean error from survey,0\n\nLiteral,Survey,S\n"
                                "Description,Target Name,Position X\nA,1.5\nLongName,2,extra,more\n";
    EXPECT_EQ(formatReportTable(records, true),
              ",\nMean error from survey,0,\n\nSurvey,S,\nTarget Name,Position X,\nA,1.5,\nLongName,2,extra,more,\n");
    // Heading fields are followed by four spaces, and the widths of the Description row hold for
    // the rows below it: "Target Name" is 11 + 4 = 15 wide, so "A" gets 14 spaces and "LongName"
    // 7. Fields without a heading, such as "extra", get a single space, as do rows before any
    // Description.
    EXPECT_EQ(formatReportTable(records, false),
              "    \nMean error from survey 0 \n\nSurvey    S    \nTarget Name    Position X    \n"
              "A" +
                  std::string(14, ' ') + "1.5" + std::string(11, ' ') + "\n"
                                                                        "LongName       2" +
                  std::string(13, ' ') + "extra more \n");
}

TEST(TargetReportTable, LongLinesAreKeptWhole)
{
    // Far longer than any ordinary line, so that a limit on the line length would show as a cut
    // name.
    const std::string name(5000, 'n');
    EXPECT_EQ(formatReportTable("Literal,Scan Name," + name + "\n", true), "Scan Name," + name + ",\n");
}

namespace {

// A report declares no entities of its own; one that does is refused with
// the parser's words rather than expanded (a file naming another file, or
// entities that multiply, must not be read through). Text and attributes
// with character references and CDATA read as the characters they stand for.
TEST(ModelReportParse, DeclaredEntitiesAreRefusedAndCharacterReferencesRead)
{
    struct Case {
        const char* text;
        bool parsed;
        const char* viewpointName;
        // An empty text here accepts any wording, because find("") succeeds at position 0. The
        // separate check that the error is not empty still applies.
        const char* errorPart;
    };
    // The first case joins a named entity, a hexadecimal reference (41 is A), a CDATA section and
    // the text of a nested element into one name, "A&B A<c>d". The empty text at the end counts as
    // an error and not as a report without viewpoints.
    const Case cases[] = {
        {"<model><viewpoint><Viewpoint:name>A&amp;B &#x41;<![CDATA[<c>]]><i>d</i></Viewpoint:name></viewpoint></model>",
         true, "A&B A<c>d", ""},
        {"<!DOCTYPE model [<!ENTITY w \"wall\">]><model><viewpoint><Viewpoint:name>&w;</Viewpoint:name></viewpoint></model>",
         false, "", "Entity 'w' not defined"},
        {"<!DOCTYPE model [<!ENTITY p SYSTEM \"file:///etc/hostname\">]>"
         "<model><viewpoint><Viewpoint:name>&p;</Viewpoint:name></viewpoint></model>",
         false, "", "Entity 'p' not defined"},
        // With an external subset (never loaded) an undeclared entity is only
        // a warning to the parser; the name would read without it.
        {"<!DOCTYPE model SYSTEM \"x.dtd\"><model><viewpoint><Viewpoint:name>&w;</Viewpoint:name></viewpoint></model>",
         false, "", "Entity 'w' not defined"},
        {"<model><viewpoint>\n<Viewpoint:name>A</Viewpoint:name>\n</model>", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // New for every case, so that viewpoints from the case that parses cannot hide what a
        // refused one leaves behind.
        ReportContents contents;
        std::string error;
        long long line = 0, column = 0;
        EXPECT_EQ(parseModelReport(QByteArray(c.text), contents, error, line, column), c.parsed);
        if (c.parsed) {
            ASSERT_EQ(contents.viewpoints.size(), 1u);
            EXPECT_EQ(contents.viewpoints[0].name, c.viewpointName);
            continue;
        }
        EXPECT_TRUE(contents.viewpoints.empty()) << "nothing is kept from a text that is not well formed";
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    // Where the text went wrong: the mismatched end tag on the third line.
    ReportContents contents;
    std::string error;
    long long line = 0, column = 0;
    ASSERT_FALSE(parseModelReport(QByteArray("<model>\n<viewpoint>\n</image>"), contents, error, line, column));
    // Counted from 1: the model element is on the first line and the viewpoint on the second. The
    // column is merely required to be set, as its exact value depends on where the parser stops.
    EXPECT_EQ(line, 3);
    EXPECT_GT(column, 0);
}

}  // namespace
