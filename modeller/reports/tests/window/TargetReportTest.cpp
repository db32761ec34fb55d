// The target report: survey lists, the means from survey and bundle, the
// bundle statistics, the scans' differences or coordinate listings, the
// file's form chosen by its name, and the write that keeps an old file.

#include "ReportTestModel.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Fixture for the report's text and files. Tests compare either the marked lines of
// targetReportText() or the finished file, where the marks "Literal" and "Description" no longer
// appear.
class TargetReport : public ReportTestModel {
protected:
    // A survey with A at (11, 0, 0); one scan in a viewpoint moved by
    // (10, 0, 0) seeing A at (1, 0.5, 0), C (not surveyed) and B (unused).
    void surveyAndOneScan()
    {
        RotVkNode* survey = addSurveyNode("Survey points");
        addTargetPoint(survey, "A", Vector(11, 0, 0), Vector(0, 0, 1));
        writeScan("s1.wzc",
                  {{"A", Vector(1, 0.5, 0), true}, {"B", Vector(2, 0, 0), false}, {"C", Vector(3, 0, 0), true}});
        addScanNode(addViewpointAt("Station 1", Vector(0, 0, 0), Vector(10, 0, 0)), "s1.wzc");
    }
};

}  // namespace

TEST_F(TargetReport, AModelWithoutSurveyOrBundleStartsWithAZeroMean)
{
    const std::string name = path("r.csv");
    ASSERT_TRUE(writeTargetReportFile(world(), name));
    const auto text = lines(readFile(name));
    ASSERT_GE(text.size(), 9u);
    EXPECT_EQ(text[0], ",");
    // The bare 0 is the number's default notation: the fixed decimals set in once a survey point
    // has been written, and this model has none.
    EXPECT_EQ(text[1], "Mean error from survey,0,");
    EXPECT_EQ(text[2], "");
    EXPECT_EQ(text[3], "Differences from Survey:,");
    EXPECT_EQ(text[4], "");
    EXPECT_EQ(text[5], "Differences from Bundle:,");
    EXPECT_EQ(text[6], ",");
    EXPECT_EQ(text[7], "Mean error from bundle,0,");
    EXPECT_EQ(text[8], "");
    // rfind(prefix, 0) looks at position 0 alone, so a result of 0 means "starts with". It is used
    // where the rest of a line varies, such as the producer or the date.
    EXPECT_EQ(text[9].rfind("Produced by ", 0), 0u);
    EXPECT_EQ(text.back(), "Source file is: " + path("plant.sat") + ",");
    // The trailing comma belongs to the file form of the line; without it this check would pass
    // whatever the report holds.
    EXPECT_FALSE(contains(text, "Bundle Survey,"));
}

TEST_F(TargetReport, SurveyedTargetsGiveTheirDifferencesAndTheMean)
{
    surveyAndOneScan();
    // This form still carries its marks: "Literal" before free text and "Description" before
    // column headings. Its lines lack the closing comma of the CSV file.
    const auto text = lines(targetReportText(world(), false));
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text[0], "Literal,Survey,Survey points");
    EXPECT_EQ(text[1], "Description,Target Name,Position X,Position Y,Position Z");
    EXPECT_EQ(text[2], "A,11.00000000,0.00000000,0.00000000");
    EXPECT_EQ(text[3], "Literal,");
    // Written before the sections it sums, in the report's fixed notation.
    EXPECT_EQ(text[4], "Mean error from survey,0.50000000");
    EXPECT_EQ(text[5], "");
    EXPECT_EQ(text[6], "Literal,Differences from Survey:");
    EXPECT_EQ(text[7], "Literal,Scan Name,s1.wzc");
    EXPECT_EQ(text[8].rfind("Literal,Date and Time of scan,", 0), 0u);
    EXPECT_EQ(text[9], "Description,Target Name,Position X,Position Y,Position Z,Difference X,Difference Y,"
                       "Difference Z,Difference Distance");
    // A lies at (1, 0.5, 0) in the scan and at (11, 0.5, 0) after the viewpoint's shift. Survey
    // minus scan is (0, -0.5, 0) with length 0.5, and as the one compared target it also makes the
    // mean 0.5 above.
    EXPECT_EQ(text[10], "A,11.0000,0.5000,0.0000,0.0000,-0.5000,0.0000,0.5000");
    // C is not surveyed and B not used: no lines of theirs.
    EXPECT_EQ(text[11], "");
    EXPECT_EQ(text[12], "Literal,Differences from Bundle:");
    EXPECT_EQ(text[13], "Literal,Scan Name,s1.wzc");
    // Entry 14 is the scan's date line and is not compared. Without a bundle no target row follows
    // the headings.
    EXPECT_EQ(text[15].rfind("Description,", 0), 0u);
    EXPECT_EQ(text[16], "Literal,");
    // Also zero, but with eight decimals, because survey points were written earlier in this
    // report.
    EXPECT_EQ(text[17], "Mean error from bundle,0.00000000");
}

TEST_F(TargetReport, ABundlePointSeenByOneScanHasNoSpread)
{
    RotVkNode* bundle = createBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    // The state is set by hand, so no registration has to run for the bundle to be reported.
    bundle->setRegistrationState(201);
    addTargetPoint(bundle, "A", Vector(11, 1, 0), Vector(0, 0, 1));
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}});
    addScanNode(addViewpointAt("Station 1", Vector(0, 0, 0), Vector(10, 0, 0)), "s1.wzc");
    const auto text = lines(targetReportText(world(), false));
    const auto at = std::find(text.begin(), text.end(), "Literal,Bundle Survey");
    ASSERT_NE(at, text.end());
    ASSERT_LT(at + 4, text.end());
    // The scan sees A at (1, 0, 0) + (10, 0, 0) = (11, 0, 0), a distance of 1 from the bundle's
    // (11, 1, 0). A single sighting cannot scatter, hence the zero after the 1.00000000.
    EXPECT_EQ(*(at + 2), "A,11.00000000,1.00000000,0.00000000,1.00000000,0.00000000,1,0 0 0");
    EXPECT_EQ(*(at + 3), "s1.wzc,0");
    EXPECT_TRUE(contains(text, "A,11.0000,0.0000,0.0000,0.0000,1.0000,0.0000,1.0000"));
    // No survey point written: the bundle's mean in six significant digits.
    EXPECT_EQ(text.back(), "Mean error from bundle,1");
}

// The survey knows Z and the scan knows A, so no target can be compared. The mean must then come
// out as zero although there is nothing to divide by.
TEST_F(TargetReport, TargetsOutsideTheReferenceLeaveTheHeadingAndTheMean)
{
    RotVkNode* survey = addSurveyNode("Survey points");
    addTargetPoint(survey, "Z", Vector(0, 0, 0), Vector(0, 0, 1));
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}});
    addScanNode(addViewpointAt("Station 1", Vector(0, 0, 0), Vector(0, 0, 0)), "s1.wzc");
    const auto text = lines(targetReportText(world(), false));
    EXPECT_EQ(text[4], "Mean error from survey,0.00000000");
    const auto at = std::find(text.begin(), text.end(), "Literal,Differences from Survey:");
    ASSERT_LT(at + 4, text.end());
    // After the section's heading come the scan name, the date and the column headings; the blank
    // line directly behind them shows that no target row was written.
    EXPECT_EQ((at + 3)->rfind("Description,Target Name,", 0), 0u);
    EXPECT_EQ(*(at + 4), "");
}

TEST_F(TargetReport, TheSurveyViewpointsScansAreNeverReported)
{
    // The scan is readable and its target is used, so the viewpoint it hangs on is what keeps it
    // out of the report.
    writeScan("s1.wzc", {{"A", Vector(1, 0, 0), true}});
    addScanNode(surveyViewpoint(), "s1.wzc");
    const auto text = lines(targetReportText(world(), false));
    EXPECT_FALSE(contains(text, "Literal,Scan Name,s1.wzc"));
}

TEST_F(TargetReport, ScansThatCannotBeReadGiveOnlyTheirName)
{
    // Three ways to fail: a name without an extension, a file that does not exist, and a file
    // whose content is no scan.
    RotVkNode* viewpoint = addViewpointAt("Station 1", Vector(0, 0, 0), Vector(0, 0, 0));
    addScanNode(viewpoint, "NoDot");
    addScanNode(viewpoint, "missing.wzc");
    std::ofstream(path("broken.wzc")) << "not a scan";
    // The file was written after SetUp, so the cache is cleared for the lookup to see it.
    clearSearchPathCache();
    addScanNode(viewpoint, "broken.wzc");
    const auto text = lines(targetReportText(world(), false));
    for (const char* name : {"NoDot", "missing.wzc", "broken.wzc"}) {
        const auto at = std::find(text.begin(), text.end(), std::string("Literal,Scan Name,") + name);
        ASSERT_NE(at, text.end()) << name;
        ASSERT_NE(at + 1, text.end());
        // The date line is the first thing taken from the scan itself; its absence right after the
        // name shows that the section stopped there.
        EXPECT_EQ((at + 1)->rfind("Literal,Date", 0), std::string::npos) << name;
    }
}

TEST_F(TargetReport, TheFileNameChoosesTheForm)
{
    surveyAndOneScan();
    struct Case {
        const char* file;
        const char* surveyLine;
        bool listing;
    };
    // Text columns as wide as the headings plus four: "Target Name" 11,
    // "Position X" 10.
    const std::string aligned = "A" + gap(14) + "11.00000000" + gap(3) + "0.00000000" + gap(4) + "0.00000000" + gap(4);
    const Case cases[] = {
        {"upper.CSV", "A,11.00000000,0.00000000,0.00000000,", false},
        {"plain.txt", aligned.c_str(), false},
        {"coords.crd", aligned.c_str(), true},
    };
    for (const Case& c : cases) {
        const std::string name = path(c.file);
        ASSERT_TRUE(writeTargetReportFile(world(), name)) << c.file;
        const auto text = lines(readFile(name));
        ASSERT_GE(text.size(), 3u);
        EXPECT_EQ(text[2], c.surveyLine) << c.file;
        // The coordinate listing: the scan's transform rows (its viewpoint
        // moved by 10 along x) and the targets' own coordinates.
        const bool matrix =
            contains(text, "1.00000000" + gap(5) + "0.00000000" + gap(4) + "0.00000000" + gap(4) + "10.00000000" + gap(3));
        // Compared with the expected flag rather than just checked for presence, so the transform
        // row must also be missing from the two difference reports.
        EXPECT_EQ(matrix, c.listing) << c.file;
        // A shows its position in the scan, (1, 0.5, 0), not the shifted 11. C is listed too,
        // although the survey does not know it.
        const bool local =
            contains(text, "A" + gap(14) + "1.0000" + gap(8) + "0.5000" + gap(8) + "0.0000" + gap(8)) &&
            contains(text, "C" + gap(14) + "3.0000" + gap(8) + "0.0000" + gap(8) + "0.0000" + gap(8));
        EXPECT_EQ(local, c.listing) << c.file;
    }
}

TEST_F(TargetReport, AnExistingFileIsKeptUnlessOverwriteIsAnswered)
{
    const std::string name = path("r.csv");
    std::ofstream(name) << "old";
    // Answer 0 declines the overwrite and is used up by this one question; the second attempt
    // needs its own answer, 1.
    answers() = {0};
    EXPECT_FALSE(writeTargetReportFile(world(), name));
    EXPECT_EQ(readFile(name), "old");
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "A file with this name already exists.\nDo you wish to overwrite it?");
    answers() = {1};
    EXPECT_TRUE(writeTargetReportFile(world(), name));
    // The new report begins at the very start of the file, so the old content was replaced and not
    // added to.
    EXPECT_EQ(readFile(name).rfind(",\nMean error from survey,0,\n", 0), 0u);
}

TEST_F(TargetReport, AFileThatCannotBeWrittenIsToldAndLeavesNoTrace)
{
    EXPECT_FALSE(writeTargetReportFile(world(), path("no/such/folder/r.csv")));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "This file is protected");
    EXPECT_EQ(messages().back().second, 0);
    // The folder holds no file afterwards, so neither a partial report nor a visible helper file
    // stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(TargetReport, AnEmptyNameAsksAndACancelWritesNothing)
{
    // Static, so that the lambda can reach both strings without capturing anything.
    static std::string chosen;
    static std::string offered;
    targetReportFileChooser() = [](const std::string& model) {
        offered = model;
        return chosen;
    };
    // An empty choice stands for a cancelled dialog. The dialog must still have been offered the
    // model's own file name.
    chosen.clear();
    world()->exportTargetReport("");
    EXPECT_EQ(offered, path("plant.sat"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
    chosen = path("asked.txt");
    world()->exportTargetReport("");
    EXPECT_FALSE(readFile(chosen).empty());
    // Only a world view writes a report.
    RotVkNode* viewpoint = addViewpointAt("Station 1", Vector(0, 0, 0), Vector(0, 0, 0));
    viewpoint->exportTargetReport(path("not.csv"));
    // An empty result means here that the file does not exist or holds nothing.
    EXPECT_TRUE(readFile(path("not.csv")).empty());
}

TEST_F(TargetReport, PythonsCsvModuleReadsTheCsvForm)
{
    if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "no python3";
    surveyAndOneScan();
    const std::string name = path("r.csv");
    ASSERT_TRUE(writeTargetReportFile(world(), name));
    QProcess reader;
    // With -c the file name arrives as sys.argv[1]. Of the rows starting with A the first is the
    // survey point and the second the difference line; counted from 0, its fields are the name, 1
    // to 3 the position, 4 to 6 the difference and 7 the distance.
    reader.start("python3", {"-c",
                             "import csv,sys\n"
                             "rows=[r for r in csv.reader(open(sys.argv[1],newline=''))]\n"
                             "print([r for r in rows if r and r[0]=='A'][1][7])",
                             QString::fromStdString(name)});
    ASSERT_TRUE(reader.waitForFinished(30000));
    // If the second row or its eighth field were missing, Python would raise an error and end with
    // a non-zero code, so that case shows up here.
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    // The second row of A is its difference line: its distance.
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(), "0.5000");
}
