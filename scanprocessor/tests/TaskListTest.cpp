/*
 * Drives the task tree and the scan list of ScanProcesserWidget together with ScanProcesser, and
 * compares the rows shown with the values the tasks hold. Most tests call build(), which loads
 * scan paths into the processer and has the window make its tree from them, then find rows by
 * text, click or type, and read the result back from either side. Options are set before build()
 * and rows are fetched after it, because the tree takes its content there.
 */
#include "ProcessorWindowFixture.h"

#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"

#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class TaskList : public ProcessorWindowTest {
protected:
    void SetUp() override
    {
        ProcessorWindowTest::SetUp();
        window = std::make_unique<ScanProcesserWidget>();
        processer = std::make_unique<ScanProcesser>(window.get());
        window->setScanProcesser(processer.get());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the processer was given a raw pointer to the window, so it goes
        // while the window still stands.
        processer.reset();
        window.reset();
        ProcessorWindowTest::TearDown();
    }
    // A converted scan whose header names the scanner kind.
    std::string convertedScan(const std::string& name, int kind)
    {
        WZCImage scan;
        fillSyntheticScan(scan, 12, 10, kind);
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns a string.
        EXPECT_EQ(scan.saveWzcFile(suite(name), false, false), ScanWritten);
        return suite(name);
    }
    void build(const std::vector<std::string>& paths)
    {
        std::vector<ScanProperties> list;
        for (const std::string& p : paths)
            list.emplace_back(p);
        // Clearing first lets one test build several times from different paths. An empty list of
        // paths is allowed too.
        processer->clear();
        processer->addScans(list);
        window->buildOptionsTree(processer->getScans());
    }
    std::vector<std::string> topNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < window->actionsList->topLevelItemCount(); ++i)
            names.push_back(window->actionsList->topLevelItem(i)->text(0).toStdString());
        return names;
    }
    QTreeWidgetItem* row(const std::string& name) const
    {
        // itemBelow steps through the rows as the tree shows them, so children of expanded tasks
        // are visited too and the first match from the top wins. An empty tree and the last row
        // both give null, which ends the loop.
        for (QTreeWidgetItem* i = window->actionsList->topLevelItem(0); i; i = window->actionsList->itemBelow(i))
            if (i->text(0).toStdString() == name)
                return i;
        return nullptr;
    }
    QTreeWidgetItem* child(const std::string& task, const std::string& key) const
    {
        QTreeWidgetItem* t = row(task);
        for (int i = 0; t && i < t->childCount(); ++i)
            if (t->child(i)->text(0).toStdString() == key)
                return t->child(i);
        return nullptr;
    }
    void click(QTreeWidgetItem* item, int column = 0)
    {
        // Qt flips a checkable box before it emits the click, so the helper does the same and the
        // slot sees the new state. A partially checked box turns checked. Column 1 leaves the box
        // alone.
        if (column == 0 && (item->flags() & Qt::ItemIsUserCheckable))
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        window->slotClicked(item, column);
    }
    int intParameter(const std::string& task, const std::string& key)
    {
        // at() throws for a missing key, so a parameter that was not created fails the test
        // instead of reading as 0.
        return processer->findTaskByName(task)->getIntParameters().at(key);
    }
    double doubleParameter(const std::string& task, const std::string& key)
    {
        return processer->findTaskByName(task)->getDoubleParameters().at(key);
    }

    std::unique_ptr<ScanProcesserWidget> window;
    std::unique_ptr<ScanProcesser> processer;
};

}  // namespace

TEST_F(TaskList, GroupsInTheOrderOfTheFirstScanOfEachKind)
{
    const std::string wzc = convertedScan("b.wzc", 114);
    build({suite("a.fls"), wzc, suite("c.xyz")});
    // Three scans of different kinds give nine rows and no name twice. The last three names are
    // the whole list for an .xyz scan alone, as the next build shows.
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Generate XYZ File", "Extract Colour (If Available)",
                                                    "Read Scan Options", "Mask Mixed Pixel",
                                                    "Generate Registration File", "Additional Options",
                                                    "Generate Images", "Limit Intensity", "Limit Range"}));
    build({suite("only.xyz")});
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Generate Images", "Limit Intensity", "Limit Range"}));
    window->setExternalTransformEnabled(true);
    build({wzc});
    EXPECT_EQ(topNames()[3], "Apply External Transform");
    EXPECT_EQ(row("Apply External Transform")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(row("Generate Registration File")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(row("Mask Mixed Pixel")->checkState(0), Qt::Checked);
}

TEST_F(TaskList, ParameterItemsInKindAndKeyOrder)
{
    build({convertedScan("s.wzc", 114)});
    // Integers precede doubles, so maxNeighbours comes before rejectionAngle; within one kind the
    // key decides, so Create Bubble comes before Create Png. The angle 5.0 is shown with four
    // decimals.
    QTreeWidgetItem* mixed = row("Mask Mixed Pixel");
    ASSERT_EQ(mixed->childCount(), 2);
    EXPECT_EQ(mixed->child(0)->text(0), "maxNeighbours");
    EXPECT_EQ(mixed->child(0)->text(1), "2");
    EXPECT_EQ(mixed->child(1)->text(0), "rejectionAngle");
    EXPECT_EQ(mixed->child(1)->text(1), "5.0000");
    EXPECT_TRUE(mixed->child(0)->flags() & Qt::ItemIsEditable);
    QTreeWidgetItem* images = row("Generate Images");
    ASSERT_EQ(images->childCount(), 2);
    EXPECT_EQ(images->child(0)->text(0), "Create Bubble");
    EXPECT_EQ(images->child(1)->text(0), "Create Png");
    EXPECT_EQ(images->child(1)->checkState(0), Qt::Checked);
    // Looking up a number by its key gives its row, while Create Png gives null although it has a
    // row.
    EXPECT_EQ(processer->parameterItem("maxNeighbours"), mixed->child(0));
    EXPECT_EQ(processer->parameterItem("Create Png"), nullptr);
}

TEST_F(TaskList, ScansAreListedOnceWithTheirSizesAndIds)
{
    const std::string wzc = convertedScan("site.WZC", 114);
    // The stream is a temporary that closes at the end of the statement, so the sizes 12 and 7 are
    // on disk before the scans are added.
    std::ofstream(file("p.ptx")) << "12\n7\n0 0 0\n";
    std::vector<ScanProperties> list = {ScanProperties(wzc), ScanProperties(wzc), ScanProperties(suite("p.ptx")),
                                        ScanProperties(suite("gone.fls"))};
    // The converted scan is passed three times, twice here and once in the next call, yet takes
    // one row. A scan without a file is listed with size -1.
    processer->addScans(list);
    processer->addScans({ScanProperties(wzc)});
    ASSERT_EQ(window->filesList->topLevelItemCount(), 3);
    QTreeWidgetItem* first = window->filesList->topLevelItem(0);
    EXPECT_EQ(first->text(0), "site.WZC");
    EXPECT_EQ(first->text(2), "    0 ");
    EXPECT_EQ(first->text(3), "12");
    EXPECT_EQ(first->text(4), "10");
    EXPECT_EQ(window->filesList->topLevelItem(1)->text(3), "12");
    EXPECT_EQ(window->filesList->topLevelItem(1)->text(4), "7");
    EXPECT_EQ(window->filesList->topLevelItem(2)->text(3), "-1");
    processer->markScanCompleted(suite("p.ptx"));
    EXPECT_TRUE(processer->getScans()[1].completed);
    processer->removeScan(suite("p.ptx"));
    EXPECT_EQ(processer->getScans().size(), 2u);
}

TEST_F(TaskList, ModelValuesOfTheLastScan)
{
    build({convertedScan("d.wzc", 215)});
    // The limits follow the scanner kind in the header; with several scans loaded, the last one
    // decides.
    EXPECT_EQ(intParameter("Limit Range", "maxRange"), 187300);
    EXPECT_EQ(intParameter("Limit Range", "minRange"), 300);
    EXPECT_EQ(intParameter("Limit Intensity", "maxIntensity"), 32768);
    EXPECT_EQ(intParameter("Limit Intensity", "minIntensity"), 25);
    EXPECT_EQ(doubleParameter("Read Scan Options", "Dead Region (in degrees)"), 21.0);
    EXPECT_EQ(child("Read Scan Options", "Dead Region (in degrees)")->text(1), "21.00000000");
    EXPECT_EQ(child("Limit Range", "maxRange")->text(1), "187300");
    const std::string options = slurp(file(".ferrowinXmlOptions"));
    for (const char* key : {"RangeLimitMaxDogwood", "RangeLimitMinDogwood", "IntensityLimitMaxDogwood",
                            "IntensityLimitMinDogwood", "DeadRegionAngleDogwood"})
        EXPECT_NE(options.find(key), std::string::npos) << key;

    // A FARO scan last gives the Alder values.
    build({convertedScan("c.wzc", 114), suite("f.fls")});
    EXPECT_EQ(intParameter("Limit Range", "maxRange"), 209712);
    EXPECT_EQ(intParameter("Limit Intensity", "minIntensity"), 50);

    // Without scans the limit has its own value, not the one left by the previous build.
    build({});
    EXPECT_EQ(intParameter("Limit Range", "maxRange"), 79000);

    // In single precision 24.1 is 24.1000003815, which eight decimals show as 24.10000038. That
    // text is then read back into the task, so the stored double is the rounded one.
    setOption("ConverterOptions", "DeadRegionAngleCedar", 24.1);
    build({convertedScan("c.wzc", 114)});
    EXPECT_EQ(child("Read Scan Options", "Dead Region (in degrees)")->text(1), "24.10000038");
    // The tree's text passes back through the change handling.
    EXPECT_DOUBLE_EQ(doubleParameter("Read Scan Options", "Dead Region (in degrees)"), 24.10000038);
}

TEST_F(TaskList, LocksAndFixedTasksHoldTheirCheck)
{
    setOption("ConverterOptions", "LimitRangeLocked", 1);
    setOption("ConverterOptions", "LimitRangeOn", 0);
    setOption("ConverterOptions", "LimitIntensityLocked", 1);
    build({convertedScan("c.wzc", 114)});
    QTreeWidgetItem* range = row("Limit Range");
    EXPECT_EQ(range->checkState(0), Qt::Unchecked);
    // The helper flips a checkable box before it calls the slot, so on such a row the slot has to
    // put the state back. Several rounds show that the state does not alternate between clicks.
    for (int i = 0; i < 3; ++i) {
        click(range);
        EXPECT_EQ(range->checkState(0), Qt::Unchecked);
        click(row("Limit Intensity"));
        EXPECT_EQ(row("Limit Intensity")->checkState(0), Qt::Checked);
        click(row("Read Scan Options"));
        EXPECT_EQ(row("Read Scan Options")->checkState(0), Qt::Checked);
    }
    click(row("Mask Mixed Pixel"));
    EXPECT_EQ(row("Mask Mixed Pixel")->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(allTasksLocked());
    const std::string options = slurp(file(".ferrowinXmlOptions"));
    EXPECT_NE(options.find("MixPixLocked"), std::string::npos);
    EXPECT_EQ(options.find("GeneratePngLocked"), std::string::npos);
}

TEST_F(TaskList, ImagesTaskFollowsItsTwoOutputs)
{
    build({convertedScan("c.wzc", 114)});
    QTreeWidgetItem* images = row("Generate Images");
    QTreeWidgetItem* png = child("Generate Images", "Create Png");
    QTreeWidgetItem* bubble = child("Generate Images", "Create Bubble");
    // From both outputs on: Png off makes the parent partial, Bubble off makes it unchecked, Png
    // on makes it partial again. Clicking the partial parent then checks it and switches both
    // outputs on.
    click(png);
    EXPECT_EQ(images->checkState(0), Qt::PartiallyChecked);
    EXPECT_FALSE(processer->findTaskByName("Generate Images")->getBoolParameter("Create Png"));
    click(bubble);
    EXPECT_EQ(images->checkState(0), Qt::Unchecked);
    click(png);
    EXPECT_EQ(images->checkState(0), Qt::PartiallyChecked);
    click(images);
    EXPECT_EQ(images->checkState(0), Qt::Checked);
    EXPECT_EQ(bubble->checkState(0), Qt::Checked);
    EXPECT_TRUE(processer->findTaskByName("Generate Images")->getBoolParameter("Create Bubble"));

    colourBubbleCorrectionWanted = false;
    click(child("Additional Options", "Apply Colour Bubble Correction"));
    EXPECT_TRUE(colourBubbleCorrectionWanted);
    click(child("Additional Options", "Apply Colour Bubble Correction"));
    EXPECT_FALSE(colourBubbleCorrectionWanted);
}

TEST_F(TaskList, TypedValuesAreCheckedByKind)
{
    build({convertedScan("c.wzc", 114)});
    QTreeWidgetItem* neighbours = child("Mask Mixed Pixel", "maxNeighbours");
    QTreeWidgetItem* angle = child("Mask Mixed Pixel", "rejectionAngle");
    QTreeWidgetItem* minRange = child("Limit Range", "minRange");
    struct Case {
        QTreeWidgetItem* item;
        const char* typed;
        bool refused;
    };
    BoxAnswerer boxes;
    // The cases build on each other: neighbours takes 7 and keeps it when 7.5 and abc are refused,
    // and the angle goes from 7 to 0. A refusal restores the text from before the edit.
    const std::vector<Case> cases = {{neighbours, "7", false}, {neighbours, "7.5", true}, {angle, "7", false}, {minRange, "-5", true}, {minRange, "", false}, {angle, "1.2.3", false}, {neighbours, "abc", true}};
    for (const Case& c : cases) {
        // The value column is clicked first, as when a user starts an edit; setText then sets off
        // the change handling.
        window->slotClicked(c.item, 1);
        const QString before = c.item->text(1);
        const size_t boxesBefore = boxes.seen.size();
        c.item->setText(1, c.typed);
        EXPECT_EQ(boxes.seen.size() > boxesBefore, c.refused) << c.typed;
        if (c.refused) {
            EXPECT_EQ(boxes.seen.back().title, "Warning");
            EXPECT_EQ(boxes.seen.back().text, "Bad data");
            EXPECT_EQ(c.item->text(1), before) << c.typed;
        }
    }
    EXPECT_EQ(intParameter("Mask Mixed Pixel", "maxNeighbours"), 7);
    EXPECT_EQ(doubleParameter("Mask Mixed Pixel", "rejectionAngle"), 0.0);  // "1.2.3" reads as 0
    EXPECT_EQ(intParameter("Limit Range", "minRange"), 0);                  // emptied
}

TEST_F(TaskList, ValuesFixedWhenOptionsAreNotEditable)
{
    setOption("ConverterOptions", "OptionsEditable", 0);
    build({convertedScan("c.wzc", 114)});
    EXPECT_FALSE(child("Mask Mixed Pixel", "maxNeighbours")->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(child("Generate Images", "Create Png")->flags() & Qt::ItemIsUserCheckable);
    click(child("Generate Images", "Create Png"));
    EXPECT_FALSE(processer->findTaskByName("Generate Images")->getBoolParameter("Create Png"));
}

TEST_F(TaskList, RunTaskByNameSkipsReadScanOptions)
{
    build({convertedScan("c.wzc", 114)});
    WZCImage image;
    // A run can answer true just because an earlier task left this shared flag set, so it is
    // cleared before false is expected.
    scanModified = false;
    EXPECT_FALSE(processer->runTask("Read Scan Options", suite("x"), image));
    EXPECT_FALSE(processer->runTask("no such task", suite("x"), image));
    // Refused because the key belongs to another task; the next call fails because no such task
    // exists.
    EXPECT_FALSE(processer->setTaskInt("Limit Range", "maxNeighbours", 3));
    EXPECT_FALSE(processer->setTaskInt("Missing Task", "minRange", 3));
    EXPECT_TRUE(processer->setTaskInt("Limit Range", "minRange", 3));
}
