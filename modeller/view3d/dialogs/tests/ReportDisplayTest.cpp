// The report viewer: displacement colours against the report's tolerance,
// scans with too few matched targets, both panes' node ids, tolerance edits
// and the one viewer the export keeps open.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/reports/ModelReport.h"
#include "modeller/view3d/dialogs/ReportDisplay.h"

#include "core/NativePath.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "tests/support/RemovedAtScopeEnd.h"

namespace {

// Compared as exact values. An invalid QColor() stands for a node without any mark.
const QColor red(255, 0, 0), orange(255, 127, 0), green(0, 128, 0);

// Each test writes its own small report files and opens them in a viewer. The viewer's message
// function is replaced, so a message is recorded as "caption|text" instead of waiting for a user.
class ReportViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(testApplication(), nullptr);
        ASSERT_TRUE(dir.isValid());
        told().clear();
        savedMessage = reportViewerMessage();
        reportViewerMessage() = [](QWidget*, const QString& caption, const QString& text) {
            told().push_back((caption + "|" + text).toStdString());
        };
    }
    void TearDown() override { reportViewerMessage() = savedMessage; }

    // Static because the replaced message function is a lambda without captures. The list lasts
    // from test to test, so SetUp clears it.
    static std::vector<std::string>& told()
    {
        static std::vector<std::string> list;
        return list;
    }

    // A matched target (its displacement below it) at the local position.
    static std::string matched(const std::string& distance, const std::string& local = "")
    {
        // An empty local position leaves the attribute out altogether, which is a case of its own
        // for range-scaled tolerances. Otherwise the coordinates are wrapped in a newline and a
        // tab, so the reader has to cope with the white space around them.
        std::string out = "<target index=\"0\"";
        if (!local.empty()) out += " targetPositionLocal=\"\n" + local + "\t\"";
        return out + "><Target:name>A</Target:name><resultantDistance>" + distance +
               "</resultantDistance></target>";
    }
    // Has a warning and a name but no resultantDistance, so there is no displacement to judge.
    static std::string unmatched() { return "<target warning=\"No correspondence\"><Target:name>U</Target:name></target>"; }

    // Each string in images becomes one scan with a file name, holding the targets given. A survey
    // image without a file name always follows, so one scan gives the viewpoint two children. The
    // counter gives every call a new file name, and a test may therefore write several reports.
    QString writeReport(const std::string& tolerance, const std::vector<std::string>& images)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<model numViewpoints=\"1\">\n"
                           "<Model:filename>plants\\plant.sat</Model:filename>\n<tolerance units=\"metres\">" +
                           tolerance + "</tolerance>\n<viewpoint index=\"3\"><Viewpoint:name>V</Viewpoint:name>\n";
        for (const std::string& targets : images)
            text += "<image Image:name=\"s.wzc\"><Image:filename>scans\\s.wzc</Image:filename>\n" + targets +
                    "</image>\n";
        text += "<image><surveyPoint><SurveyPoint:name>P</SurveyPoint:name><SurveyPoint:vector>"
                "<SurveyPoint:x>1</SurveyPoint:x><SurveyPoint:y>2</SurveyPoint:y><SurveyPoint:z>3</SurveyPoint:z>"
                "</SurveyPoint:vector></surveyPoint></image>\n</viewpoint>\n</model>\n";
        const std::string name = dir.path().toStdString() + "/r" + std::to_string(++files) + ".pxr";
        // The unnamed stream is closed at the end of this statement, so the report is complete on
        // disk before its name is returned. Binary mode keeps the line ends as written.
        std::ofstream(name, std::ios::binary) << text;
        return QString::fromStdString(name);
    }

    // A node that was never coloured has a brush of style NoBrush, whose colour reads as black.
    // The style, not the colour, therefore tells whether the node is marked.
    static QColor colour(QTreeWidgetItem* node, bool& marked)
    {
        marked = node->foreground(1).style() != Qt::NoBrush;
        return node->foreground(1).color();
    }
    // Gives the invalid QColor() for an unmarked node, which equals none of the three marks.
    static QColor colour(QTreeWidgetItem* node)
    {
        bool marked = false;
        const QColor c = colour(node, marked);
        return marked ? c : QColor();
    }
    // Follows child indexes down from the node. In these reports {0} is the tolerance, {1} the
    // viewpoint, {1, 0} its first scan, {1, 0, 0} that scan's first target and {1, 0, 0, 0} the
    // target's displacement; names and file names get no node of their own. A missing step gives
    // null, which is carried through the rest of the path. The cast relies on every item in the
    // tree being a ReportNode.
    static ReportNode* at(ReportNode* node, std::initializer_list<int> path)
    {
        QTreeWidgetItem* item = node;
        for (int i : path) item = item ? item->child(i) : nullptr;
        return static_cast<ReportNode*>(item);
    }

    QTemporaryDir dir;
    int files = 0;
    ReportViewerMessage savedMessage = nullptr;
};

}  // namespace

TEST_F(ReportViewer, DistancesAreColouredAgainstThePlainTolerance)
{
    // With a tolerance of 0.02, 0.015 is good. The limit itself is already orange, as is 0.03, and
    // 0.04, twice the tolerance, is red.
    const struct {
        const char* distance;
        QColor expected;
    } cases[] = {{"0.015", green}, {"0.02", orange}, {"0.03", orange}, {"0.04", red}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        ReportDisplay display(Qt::Horizontal, nullptr, writeReport("0.02_0", {matched(c.distance)}));
        ReportNode* root = display.firstView()->firstNode();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getValue(), "plants/plant.sat") << "the model file as this system names files";
        EXPECT_EQ(at(root, {0})->getValue(), "0.02_0");
        EXPECT_EQ(at(root, {1, 0})->getValue().toStdString(), "scans/s.wzc")
            << "the scan file as this system names files";
        ReportNode* distance = at(root, {1, 0, 0, 0});
        ASSERT_NE(distance, nullptr);
        EXPECT_EQ(distance->text(0), "Displacement from survey or bundle");
        EXPECT_EQ(distance->getValue(), c.distance);
        EXPECT_EQ(colour(distance), c.expected);
        // One matched target is too few: the scan and all above it are red.
        EXPECT_EQ(colour(at(root, {1, 0})), red);
        EXPECT_EQ(colour(root), red);
    }
}

TEST_F(ReportViewer, RangeScaledTolerancesJudgeFarTargetsByAngle)
{
    // The suffix _1 turns range scaling on. The displacement is 0.05 throughout, more than twice
    // the plain 0.02. At (30, 40, 0) the target is 50 away, an angle of about 0.05 / 50 = 0.001,
    // and passes; at (6, 8, 0) it is 10 away, about 0.005, and fails. Without a position, or
    // without the suffix, the plain comparison holds and the result is red.
    const struct {
        const char* tolerance;
        const char* local;
        QColor expected;
    } cases[] = {
        {"0.02_1", "30\t40\t0", green},
        {"0.02_1", "6\t8\t0", red},
        {"0.02_1", "", red},
        {"0.02", "30\t40\t0", red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tolerance) + " " + c.local);
        ReportDisplay display(Qt::Horizontal, nullptr, writeReport(c.tolerance, {matched("0.05", c.local)}));
        bool scaled = false;
        // The flag comes back through the argument. A tolerance with no suffix at all reads as
        // unscaled, like _0.
        EXPECT_DOUBLE_EQ(display.getTolerance(scaled), 0.02);
        EXPECT_EQ(scaled, std::string(c.tolerance) == "0.02_1");
        EXPECT_EQ(colour(at(display.firstView()->firstNode(), {1, 0, 0, 0})), c.expected);
    }
}

TEST_F(ReportViewer, AnUnmatchedTargetRanksBelowGoodMatches)
{
    // Three good matches are enough for a green scan, even with an unmatched target beside them,
    // which only makes it incomplete. The second scan has two equally good matches and is red for
    // their number alone.
    const std::string good = matched("0.001") + matched("0.002") + matched("0.003");
    ReportDisplay display(Qt::Horizontal, nullptr, writeReport("0.02_0", {good + unmatched(), matched("0.001") + matched("0.002")}));
    ReportNode* root = display.firstView()->firstNode();
    ReportNode* complete = at(root, {1, 0});
    EXPECT_TRUE(complete->isIncomplete());
    EXPECT_EQ(colour(complete), green);
    EXPECT_EQ(colour(at(root, {1, 1})), red) << "two matched targets only";
    // The viewpoint takes the worse of its scans: one red scan outweighs the green one.
    EXPECT_EQ(colour(at(root, {1})), red);
    // The survey set's image has no file name: not judged.
    ReportNode* survey = at(root, {1, 2});
    EXPECT_EQ(colour(survey), QColor());
    EXPECT_EQ(at(survey, {0})->getValue(), "P");
    // The path goes from the survey point to its vector and then to the third coordinate.
    EXPECT_EQ(at(survey, {0, 0, 2})->getValue(), "3");
    EXPECT_EQ(at(survey, {0, 0, 2})->text(0), "z");
}

TEST_F(ReportViewer, BothPanesHoldTheSameNodesAndOpenEachOther)
{
    ReportDisplay display(Qt::Horizontal, nullptr, writeReport("0.02_0", {matched("0.01") + unmatched()}));
    ReportView* first = display.firstView();
    ReportView* second = display.secondView();
    EXPECT_EQ(first->objectName(), "Initial Report View");
    EXPECT_EQ(second->objectName(), "Slave Report View");
    ReportNode* distance = at(first->firstNode(), {1, 0, 0, 0});
    // Both panes number their nodes alike, so an id taken from the first pane finds the
    // counterpart in the second.
    ReportNode* there = second->findNode(distance->getId());
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->text(0), distance->text(0));
    EXPECT_EQ(there->getDetails(), distance->getDetails());
    // Details list a node's attributes as name, tab, value and newline. The displacement element
    // has no attributes and gets the fixed text instead.
    EXPECT_EQ(at(first->firstNode(), {1, 0, 0})->getDetails(), "index\t0\n");
    EXPECT_EQ(distance->getDetails(), "No details for this node");
    // Everything above the counterpart is closed first; otherwise the expansion checks below could
    // pass without the action having done anything.
    for (QTreeWidgetItem* p = there->parent(); p != nullptr; p = p->parent()) p->setExpanded(false);
    // The menu's actions work on the current node, so it is set before they are triggered.
    first->setCurrentItem(distance);
    const QList<QAction*> actions = display.popupMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[1]->text(), "Open in the other view");
    actions[1]->trigger();
    // The walk starts at the counterpart itself: it has to be expanded along with all its
    // ancestors.
    for (QTreeWidgetItem* p = there; p != nullptr; p = p->parent()) EXPECT_TRUE(p->isExpanded());
    actions[2]->trigger();
    EXPECT_TRUE(display.detailsPane()->toPlainText().contains("No details for this node"));
}

TEST_F(ReportViewer, ToleranceEditsRemarkBothPanesOrAreRefused)
{
    ReportDisplay display(Qt::Horizontal, nullptr, writeReport("0.02_0", {matched("0.04") + matched("0.001")}));
    ReportNode* tolerance = at(display.firstView()->firstNode(), {0});
    ReportNode* far = at(display.firstView()->firstNode(), {1, 0, 0, 0});
    ASSERT_EQ(colour(far), red);
    // Text that is no number, a negative number and exponent notation are all refused, the last
    // although 1e-3 would be a positive value. A refusal gives one message and leaves the colours
    // as they were.
    for (const char* refused : {"abc", "-1", "1e-3"}) {
        SCOPED_TRACE(refused);
        told().clear();
        tolerance->setValue(refused);
        EXPECT_EQ(told(), std::vector<std::string>{"Tolerance change|Invalid tolerance value"});
        EXPECT_EQ(colour(far), red);
    }
    told().clear();
    // 0.04 now lies within 0.05, so the red mark goes in both panes, but no green one takes its
    // place.
    tolerance->setValue("0.05");
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(colour(far), QColor()) << "bad at the parse, within now: never marked good";
    EXPECT_EQ(colour(at(display.secondView()->firstNode(), {1, 0, 0, 0})), QColor());
    // An empty text leaves nothing within tolerance: the second target's 0.001 turns red as well
    // as the 0.04.
    tolerance->setValue("");
    EXPECT_EQ(colour(far), red);
    EXPECT_EQ(colour(at(display.firstView()->firstNode(), {1, 0, 1, 0})), red);
}

TEST_F(ReportViewer, TextNotWellFormedKeepsTheNodesBuiltSoFar)
{
    const std::string name = dir.path().toStdString() + "/broken.pxr";
    // The viewpoint is closed while its image is still open, so parsing stops there. By then the
    // tolerance, the viewpoint and the image have their nodes, and the root has two children.
    std::ofstream(name) << "<model><tolerance>0.02_0</tolerance><viewpoint><image></viewpoint>";
    ReportDisplay display(Qt::Horizontal, nullptr, QString::fromStdString(name));
    ReportNode* root = display.firstView()->firstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), 2);
    // The nodes left open by the first pane's parse do not take the second
    // pane's nodes: that pane has the same tree, ids counted from 0 again.
    EXPECT_EQ(at(root, {1, 0})->childCount(), 0);
    ReportNode* other = display.secondView()->firstNode();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(display.secondView()->topLevelItemCount(), 1);
    EXPECT_EQ(other->childCount(), 2);
    EXPECT_EQ(other->getId(), 0);
    EXPECT_EQ(at(other, {1, 0})->getId(), at(root, {1, 0})->getId());
    EXPECT_EQ(display.secondView()->headerItem()->text(1), "Value");
    // A file that does not exist gives an empty pane, without even a root node.
    ReportDisplay missing(Qt::Horizontal, nullptr, QString::fromStdString(name + ".none"));
    EXPECT_EQ(missing.firstView()->topLevelItemCount(), 0);
}

TEST_F(ReportViewer, TheExportKeepsOneViewerAndForgetsAClosedOne)
{
    const QString name = writeReport("0.02_0", {matched("0.01")});
    openReportViewer(name.toStdString());
    // A QPointer turns null when its object is deleted, so the test can see the viewer go without
    // holding a dangling pointer.
    QPointer<ReportDisplayDialog> first = reportDisplayDialog();
    ASSERT_FALSE(first.isNull());
    ASSERT_NE(first->getDisplay(), nullptr);
    openReportViewer(name.toStdString());
    // No events are processed in between: the old viewer is already deleted when the second call
    // returns.
    EXPECT_TRUE(first.isNull()) << "the previous viewer is replaced";
    ASSERT_FALSE(reportDisplayDialog().isNull());
    reportDisplayDialog()->close();
    // Closing only schedules the deletion. No event loop runs here, so the deferred delete is
    // delivered by hand before the pointer is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(reportDisplayDialog().isNull());
    openReportViewer(name.toStdString());
    EXPECT_FALSE(reportDisplayDialog().isNull());
    // The viewer outlives the call that opened it, so the test deletes it to let the next one
    // start without a viewer.
    delete reportDisplayDialog().data();
}

TEST_F(ReportViewer, TheExportsViewerOpensTheReportByItsBytesAndNamesItAsThisSystemWritesPaths)
{
    // The export names the report in the suite's form, and a name from an
    // older system may carry Latin-1 bytes.
    const std::string native = dir.path().toStdString() + "/caf\xE9 report.pxr";
    const RemovedAtScopeEnd removed(native);
    // Renamed by its raw bytes, since writeReport hands its names out as QString.
    ASSERT_EQ(std::rename(writeReport("0.02_0", {matched("0.01")}).toStdString().c_str(), native.c_str()), 0);
    openReportViewer(suitePath(native));
    ASSERT_FALSE(reportDisplayDialog().isNull());
    ReportDisplay* display = reportDisplayDialog()->getDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->firstView()->firstNode(), nullptr) << "the report was read";
    EXPECT_EQ(display->firstView()->firstNode()->getValue(), "plants/plant.sat");
    EXPECT_EQ(reportDisplayDialog()->windowTitle(), "Registration report: " + nativeQPath(native));
    EXPECT_FALSE(reportDisplayDialog()->windowTitle().contains(u'\\'));
    delete reportDisplayDialog().data();
}
