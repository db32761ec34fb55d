// Plans of an imported model report and of a model rebuilt from its
// database: hooked onto the model window with their pictures, found through
// the search path, their views fitted to the scan sites. The plans load
// through off-screen GL renderers: skipped without an X display.

#include "ReportTestModel.h"

#include "modeller/plans/tests/PlanTestSupport.h"

#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"
#include "modeller/plans/DXFHooked.h"
#include "modeller/model/DXFHookedData.h"
#include "modeller/model/DXFPictureData.h"

#include <QSqlQuery>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Stands in for the SQL trace hook while the database test runs and drops the text it is handed.
void quietTrace(const std::string&) {}

// Fixture with plan and picture files lying directly in the search folder, while the reports and
// database rows name some of them below a site1 folder that does not exist there. A match
// therefore shows that the lookup went by the bare file name.
class ReportPlans : public ReportTestModel {
protected:
    void SetUp() override
    {
        ReportTestModel::SetUp();
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does;
        // from here on capture may therefore still be null there.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_NE(testApplication(), nullptr);
        if (QOpenGLContext::globalShareContext() == nullptr) GTEST_SKIP() << "no shared GL contexts";
        // Boxes are recorded here (after the fixture's silent answer).
        capture = std::make_unique<MessageCapture>();
        std::ofstream(path("plan.dxf"), std::ios::binary) << rectanglePlan(0, 0, 200, 100);
        std::ofstream(path("second.dxf"), std::ios::binary) << rectanglePlan(0, 0, 50, 50);
        // Three bytes that are no real picture: the tests compare names and positions, so the file
        // just has to exist. p2.jpg, p3.jpg and q.jpg are not written, which makes them the
        // pictures that are not found.
        std::ofstream(path("p1.jpg"), std::ios::binary) << "jpg";
        // The base class cleared the cache before these files existed; clearing it again keeps an
        // earlier miss from hiding them.
        clearSearchPathCache();
    }
    void TearDown() override
    {
        // Undone in reverse order of set-up: the recorder came after the base class's message
        // hooks, so it goes before they are restored. Resetting a null pointer after a skip does
        // nothing.
        capture.reset();
        ReportTestModel::TearDown();
    }

    // Wraps the body in the XML header and the model element. The temporary stream closes at the
    // end of its statement, so the file is complete when the name is returned; a second call in
    // the same test overwrites the first report.
    std::string writeReport(const std::string& body)
    {
        const std::string name = path("plans.pxr");
        std::ofstream(name, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<model>\n"
                                              << body
                                              << "</model>\n";
        return name;
    }
    // Copies the pointers in index order, not the pictures, so the result must not be used once
    // the plan is gone.
    static std::vector<const DXFPictureData*> picturesOf(const DXFHooked* plan)
    {
        std::vector<const DXFPictureData*> out;
        for (int i = 0; i < plan->getHookedData()->pictureCount(); ++i)
            out.push_back(plan->getHookedData()->pictureAt(i));
        return out;
    }
    // Gives the form in which a file that was found is expected. A file that was not found is
    // compared with its written name instead.
    std::string found(const std::string& file) const { return suitePath(path(file)); }

    std::unique_ptr<MessageCapture> capture;
};

// Mixes what the reader has to cope with: a tab and double spaces between the origin's numbers,
// line breaks between attributes, both kinds of slash in file names, and a second picPos with two
// numbers instead of three.
const char* const planElement =
    "<plan origin=\"10\t20  0.5\" direction=\"30\" scanSitesLowerLimit=\"-1.5\" scanSitesUpperLimit=\"2.5\"\n"
    " eyeHeightDbleClick=\"1.75\" modelRefPntX=\"1\" modelRefPntY=\"2\" planRefPntX=\"3\" planRefPntY=\"4\"\n"
    " scale=\"2\"><plan:filename>site1/plan.dxf</plan:filename>\n"
    "<picture picPos=\"5 6 7\" direction=\"45\"><picture:filename>site1\\p1.jpg</picture:filename></picture>\n"
    "<picture picPos=\"8 9\" direction=\"90\"><picture:filename>site1\\p2.jpg</picture:filename></picture>\n"
    "</plan>\n";

}  // namespace

TEST_F(ReportPlans, ImportedPlansAreHookedWithTheirPictures)
{
    // The second plan names a file that SetUp does not write, so one plan of the two must remain.
    const std::string name = writeReport(std::string(planElement) +
                                         "<plan scale=\"1\"><plan:filename>lost.dxf</plan:filename></plan>\n");
    ASSERT_TRUE(world()->readModelReport(name));
    const auto& plans = window->getHookedPlans();
    ASSERT_EQ(plans.size(), 1u) << "the plan whose file is not found is left out";
    EXPECT_EQ(window->getEmptyPlan(), nullptr) << "the real plan took the empty plan's place";
    const DXFHooked* plan = plans[0];
    ASSERT_TRUE(plan->isLoaded());
    const DXFHookedData* data = plan->getHookedData();
    // The report says site1/plan.dxf, yet the plan ends up with the path of plan.dxf in the search
    // folder.
    EXPECT_EQ(std::string(data->getFileName()), found("plan.dxf"));
    EXPECT_FLOAT_EQ(data->getOrigin().x, 10);
    EXPECT_FLOAT_EQ(data->getOrigin().y, 20);
    EXPECT_FLOAT_EQ(data->getOrigin().z, 0.5f);
    EXPECT_FLOAT_EQ(data->getDirection(), 30);
    float lower = 0, upper = 0, x = 0, y = 0;
    data->getScanSitesLimits(lower, upper);
    EXPECT_FLOAT_EQ(lower, -1.5f);
    EXPECT_FLOAT_EQ(upper, 2.5f);
    EXPECT_FLOAT_EQ(data->getEyeHeightDbleClick(), 1.75f);
    data->getModelRefPoint(x, y);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 2);
    data->getPlanRefPoint(x, y);
    EXPECT_FLOAT_EQ(x, 3);
    EXPECT_FLOAT_EQ(y, 4);
    EXPECT_FLOAT_EQ(plan->getFloorPlanScale(), 2);

    const auto pictures = picturesOf(plan);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(std::string(pictures[0]->getFileName()), found("p1.jpg"));
    // Of the position "5 6 7" the middle number is y.
    EXPECT_FLOAT_EQ(pictures[0]->getPosition().y, 6);
    EXPECT_FLOAT_EQ(pictures[0]->getDirection(), 45);
    EXPECT_FALSE(pictures[0]->isStandalone());
    // A picture not found keeps the name it was written with; a position
    // of two numbers is not read.
    EXPECT_STREQ(pictures[1]->getFileName(), "site1\\p2.jpg");
    EXPECT_FLOAT_EQ(pictures[1]->getPosition().x, 0);
    EXPECT_FLOAT_EQ(pictures[1]->getDirection(), 90);
    // The message after << is built just when the check fails, that is when texts has an entry, so
    // texts[0] does not read an empty list.
    EXPECT_TRUE(capture->texts.empty()) << capture->texts[0];
}

// The empty plan is counted among the hooked plans: the size is 1 here as in the import test, and
// getEmptyPlan() is what tells the two cases apart.
TEST_F(ReportPlans, AReportWithoutPlansGetsTheEmptyPlanAndNoBox)
{
    const std::string name = writeReport("<viewpoint><Viewpoint:name>V</Viewpoint:name></viewpoint>\n");
    ASSERT_TRUE(world()->readModelReport(name));
    ASSERT_EQ(window->getHookedPlans().size(), 1u);
    EXPECT_NE(window->getEmptyPlan(), nullptr);
    EXPECT_TRUE(capture->texts.empty()) << capture->texts[0];
}

TEST_F(ReportPlans, PlanViewsAreFittedToTheScanSites)
{
    // Two scan sites 40 apart in x: the views centre between them.
    const std::string body = std::string(planElement) +
                             "<viewpoint viewpointMatrix=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\">"
                             "<image Image:name=\"a.wzc\" imageMatrix=\"1 0 0 -10 0 1 0 4 0 0 1 1 0 0 0 1\"/>"
                             "<image Image:name=\"b.wzc\" imageMatrix=\"1 0 0 30 0 1 0 8 0 0 1 1 0 0 0 1\"/>"
                             "</viewpoint>\n";
    ASSERT_TRUE(world()->readModelReport(writeReport(body)));
    ASSERT_EQ(window->getHookedPlans().size(), 1u);
    // The fourth column of each image matrix holds the site: (-10, 4, 1) and (30, 8, 1). The
    // middle is x = (-10 + 30) / 2 = 10 and y = (4 + 8) / 2 = 6; the eye stands 0.01 short of that
    // in y, and the tolerance of 1e-4 is fine enough to notice if this offset were lost.
    const Vector eye = window->getEyePosition();
    EXPECT_NEAR(eye.x, 10, 1e-4);
    EXPECT_NEAR(eye.y, 6 - 0.01, 1e-4);
}

TEST_F(ReportPlans, WithoutScanSitesThePlanViewsKeepTheirScale)
{
    const std::string name = writeReport(planElement);
    ASSERT_TRUE(world()->readModelReport(name));
    ASSERT_EQ(window->getHookedPlans().size(), 1u);
    const DXFDrawing* d = window->getHookedPlans()[0]->getDrawing();
    // With upper minus lower the width of that box is -2e9 + 10, a negative number; the view scale
    // must stay above zero all the same.
    ASSERT_NE(d, nullptr);
    // The box of no sites runs from 1e9 - 5 down to -1e9 + 5.
    EXPECT_GT(d->getViewScale(), 0.0f);
}

TEST_F(ReportPlans, AModelDatabaseWithTwoPlansOfThreePicturesIsRebuilt)
{
    // The hook is global to the program, so the previous one is kept and put back at the end of
    // the test.
    const SqlTraceHook previousTrace = setSqlTraceHook(&quietTrace);
    {
        // This inner block bounds the lifetime of the local connection handle, which has to be
        // gone before the connection is closed by name below.
        int dialect = -1;
        QSqlDatabase connection =
            openDatabaseConnection("reportplans", dialect, suitePath(path("models.db")), SqliteAccess::ReadWrite);
        ASSERT_TRUE(connection.isOpen());
        // buildFromModelDatabase() is given just a name, so the connection has to be registered
        // before the rebuild.
        setModelDatabaseConnection(connection, SqlDialectSqlite);
        ASSERT_EQ(createModelDatabase("Pyx_plans", connection, SqlDialectSqlite), 0);
        ModelPlan first;
        first.filename = "site1\\plan.dxf";
        first.scale = 2;
        first.direction = 15;
        ModelPlan second;
        second.filename = "second.dxf";
        second.scale = 0.5;
        second.originX = 7;
        // The ids come back through the last argument of writePlan() and tie the pictures to their
        // plans; starting both at -1 lets the check for different ids also catch ids that were not
        // set.
        long long firstId = -1, secondId = -1;
        ASSERT_EQ(writePlan(connection, SqlDialectSqlite, first, firstId), 0);
        ASSERT_EQ(writePlan(connection, SqlDialectSqlite, second, secondId), 0);
        ASSERT_NE(firstId, secondId);
        // The second plan's picture is written between the first plan's two.
        ASSERT_EQ(writePicture(connection, SqlDialectSqlite, firstId, "p1.jpg", {1, 2, 3}, 10), 0);
        ASSERT_EQ(writePicture(connection, SqlDialectSqlite, secondId, "q.jpg", {4, 5, 6}, 20), 0);
        ASSERT_EQ(writePicture(connection, SqlDialectSqlite, firstId, "p3.jpg", {7, 8, 9}, 30), 0);

        // A second model window beside the fixture's, so the plans counted below can come from the
        // database alone.
        auto rebuilt = std::make_unique<threeDrawMulti_c>(true);
        ASSERT_TRUE(rebuilt->getRootNode()->buildFromModelDatabase("plans"));
        const auto& plans = rebuilt->getHookedPlans();
        ASSERT_EQ(plans.size(), 2u);
        EXPECT_EQ(rebuilt->getEmptyPlan(), nullptr);
        EXPECT_EQ(std::string(plans[0]->getHookedData()->getFileName()), found("plan.dxf"));
        EXPECT_FLOAT_EQ(plans[0]->getFloorPlanScale(), 2);
        EXPECT_FLOAT_EQ(plans[0]->getHookedData()->getDirection(), 15);
        EXPECT_EQ(std::string(plans[1]->getHookedData()->getFileName()), found("second.dxf"));
        EXPECT_FLOAT_EQ(plans[1]->getFloorPlanScale(), 0.5f);
        EXPECT_FLOAT_EQ(plans[1]->getHookedData()->getOrigin().x, 7);

        // The rows were written as p1, q, p3. The first plan must gather p1 and p3 across the row
        // between them, in writing order, and the second plan must get q alone.
        const auto a = picturesOf(plans[0]);
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(std::string(a[0]->getFileName()), found("p1.jpg"));
        EXPECT_FLOAT_EQ(a[0]->getPosition().z, 3);
        EXPECT_FLOAT_EQ(a[0]->getDirection(), 10);
        // p3.jpg is not in the search folder, so the stored name stays as it is, whereas p1.jpg
        // above became a full path.
        EXPECT_STREQ(a[1]->getFileName(), "p3.jpg");
        EXPECT_FLOAT_EQ(a[1]->getPosition().x, 7);
        EXPECT_FLOAT_EQ(a[1]->getDirection(), 30);
        const auto b = picturesOf(plans[1]);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_STREQ(b[0]->getFileName(), "q.jpg");
        EXPECT_FLOAT_EQ(b[0]->getPosition().y, 5);
        for (const DXFPictureData* p : {a[0], a[1], b[0]}) EXPECT_FALSE(p->isStandalone());
        // The window goes first, then the registered connection, then the local handle. Qt expects
        // no QSqlDatabase copy to be in use when a connection is removed.
        rebuilt.reset();
        setModelDatabaseConnection(QSqlDatabase(), -1);
        connection = QSqlDatabase();
    }
    closeDatabaseConnection("reportplans");
    setSqlTraceHook(previousTrace);
    EXPECT_TRUE(capture->texts.empty()) << capture->texts[0];
}
