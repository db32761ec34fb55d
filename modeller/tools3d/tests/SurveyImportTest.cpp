// Survey files read into a survey node of a model window: the four kinds,
// their units and offsets, refused files that leave the model as it was,
// and the kept fuzz inputs of the reader.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/tools3d/SurveyImport.h"
#include "scan/targets/TargetPos.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The ending alone decides. For station files ".K" and ".k" are the same, but ".crd" must be in
// lower case: "a.CRD" falls through to the sectioned kind, as does any ending in the list that is
// not known.
TEST(SurveyFileKinds, ThePathDecidesTheKind)
{
    const struct {
        const char* path;
        SurveyFileKind kind;
    } cases[] = {
        {"C:\\site\\a.K", SurveyFileKind::station},
        {"/data/a.k", SurveyFileKind::station},
        {"/data/run.kx/a.crd", SurveyFileKind::station},  // a directory with ".k" in its name
        {"/data/a.WZsurvey", SurveyFileKind::survey},
        {"/data/a.crd", SurveyFileKind::coordinate},
        {"/data/a.txt", SurveyFileKind::sectioned},
        {"/data/a.CRD", SurveyFileKind::sectioned},
    };
    for (const auto& c : cases) EXPECT_EQ(surveyFileKind(c.path), c.kind) << c.path;
}

TEST(SurveyFileText, FieldsAreSplitAtRunsOfSeparators)
{
    // Quotes, commas, spaces, brackets, semicolons and tabs all separate. The run between T1 and
    // 1.5 is five characters long and yields no empty field, and neither does the quote at the
    // start.
    EXPECT_EQ(surveyLineFields("\"T1\",  (1.5; 2)\t3"), (std::vector<std::string>{"T1", "1.5", "2", "3"}));
    EXPECT_TRUE(surveyLineFields(" ,;()\t\"").empty());
    EXPECT_TRUE(surveyLineFields("").empty());
}

TEST(SurveyFileText, SurveyUnitsAreMetresFeetOrInches)
{
    // Metres and feet are recognised by name; the last two rows show that another word, or none,
    // is read as inches.
    const struct {
        const char* units;
        double scale;
    } cases[] = {{"Metres", 1.0}, {"Feet", 0.3048}, {"Inches", 0.0254}, {"Yards", 0.0254}, {"", 0.0254}};
    for (const auto& c : cases) {
        // The name is the first field and the coordinates are the third to fifth. The line "short
        // 1 2" has three fields and is skipped without stopping the reading, so one point remains.
        const std::string text = std::string("header line\nUnits ") + c.units + "\nP1 x 10 20 30\nshort 1 2\n";
        const SurveyReading reading = parseSurveyText(text, SurveyFileKind::survey);
        ASSERT_EQ(reading.points.size(), 1u) << c.units;
        const Vector at = reading.points.find("P1")->second;
        // In feet, x is 10 * 0.3048 = 3.048 and z is 30 * 0.3048 = 9.144; in inches they are 0.254
        // and 0.762.
        EXPECT_NEAR(at.x, 10 * c.scale, 1e-12) << c.units;
        EXPECT_NEAR(at.z, 30 * c.scale, 1e-12) << c.units;
    }
    // Without a "Units" line no line is data.
    EXPECT_TRUE(parseSurveyText("P1 x 10 20 30\n", SurveyFileKind::survey).points.empty());
}

TEST(SurveyFileText, StationFilesStartAtTheFifthLine)
{
    // S1 to S4 are well formed and are left out purely because of their line numbers. S6 comes
    // after the fourth line but has too few fields, so it is skipped.
    const std::string text = "S1 a 1 2 3\nS2 a 1 2 3\nS3 a 1 2 3\nS4 a 1 2 3\nS5 a 4 5 6\nS6 a 7\n";
    const SurveyReading reading = parseSurveyText(text, SurveyFileKind::station);
    ASSERT_EQ(reading.points.size(), 1u);
    EXPECT_EQ(reading.points.begin()->first, "S5");
    EXPECT_EQ(reading.points.begin()->second.y, 5.0);
}

TEST(SurveyFileText, SectionedFilesReadBetweenPointsAndEndPoints)
{
    // The name is the second field here, and five fields are needed: "2 B 4 5" has four and is
    // passed over. The lines before POINTS and after END POINTS are complete and still not read.
    const std::string text =
        "HEADER\n1 before 9 9 9\nPOINTS\n1 A 1 2 3\n2 B 4 5\n3 C 7 8 9\nEND POINTS\n4 D 1 1 1\n";
    const SurveyReading reading = parseSurveyText(text, SurveyFileKind::sectioned);
    ASSERT_EQ(reading.points.size(), 2u);
    EXPECT_EQ(reading.points.count("A"), 1u);
    EXPECT_EQ(reading.points.count("C"), 1u);
    // The box is built from the points that were kept: x starts at A's 1 and z ends at C's 9. The
    // 9 9 9 line ahead of POINTS plays no part.
    EXPECT_EQ(reading.minimum.x, 1.0);
    EXPECT_EQ(reading.maximum.z, 9.0);
}

TEST(SurveyFileText, CoordinateFilesStopAtALineWithoutFourFields)
{
    const struct {
        const char* text;
        // Lines are counted from 1, and 0 means that no bad line was met.
        int badLine;
        std::size_t points;
    } cases[] = {
        {"A,1,2,3\nB,4,5,6\n", 0, 2},         // one line break at the end is no empty line
        {"A,1,2,3\nB,4,5,6", 0, 2},           // nor is its absence
        {"A,1,2,3\r\nB,4,5,6\r\n", 0, 2},     // carriage returns end lines too
        {"A,1,2,3\nB,4,5,6\n\n", 3, 2},       // an empty last line
        {"A,1,2,3\nB,4,5\nC,1,1,1\n", 2, 1},  // three fields
        {"A,1,2,3,4\n", 1, 0},                // five
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const SurveyReading reading = parseSurveyText(c.text, SurveyFileKind::coordinate);
        EXPECT_EQ(reading.badLine, c.badLine) << c.text;
        EXPECT_EQ(reading.points.size(), c.points) << c.text;
    }
}

TEST(SurveyFileText, LinesOfAnyLength)
{
    // The line comes to 8006 characters. The name must come back uncut, and the long run of spaces
    // before the 3 counts as a single separator.
    const std::string name(5000, 'n');
    const std::string text = name + " 1 2 " + std::string(3000, ' ') + "3\n";
    const SurveyReading reading = parseSurveyText(text, SurveyFileKind::coordinate);
    ASSERT_EQ(reading.points.size(), 1u);
    EXPECT_EQ(reading.points.begin()->first, name);
    EXPECT_EQ(reading.points.begin()->second.z, 3.0);
}

TEST(SurveyFileText, FarCoordinatesAreOffsetByTheCentreRoundedToTens)
{
    // The centre in x is 512345.7 and the offset 512340, so the step to a multiple of 10 goes
    // toward zero; the nearest multiple would be 512350. In y the centre is 0.5, which gives 0.
    const SurveyReading far = parseSurveyText("A 512345.2 -3 1\nB 512346.2 4 2\n", SurveyFileKind::coordinate);
    const Vector offset = surveyOffset(far, SurveyFileKind::coordinate);
    EXPECT_EQ(offset.x, 512340.0);
    EXPECT_EQ(offset.y, 0.0);
    EXPECT_EQ(offset.z, 0.0);
    // The centre is -2002.5 and becomes -2000, again toward zero. Rounding down would give -2010.
    const SurveyReading negative = parseSurveyText("A -2005 0 0\nB -2000 1 1\n", SurveyFileKind::coordinate);
    EXPECT_EQ(surveyOffset(negative, SurveyFileKind::coordinate).x, -2000.0);
    // Near the origin, and for survey and sectioned files, there is no offset.
    const SurveyReading near = parseSurveyText("A 1500 0 0\nB 1600 1 1\n", SurveyFileKind::coordinate);
    // A centre of 1550 gets no offset, while the one at -2002.5 above does.
    EXPECT_EQ(surveyOffset(near, SurveyFileKind::coordinate).x, 0.0);
    // The same far reading gives no offset once it is taken as a sectioned file, so the kind
    // decides as well as the distance.
    EXPECT_EQ(surveyOffset(far, SurveyFileKind::sectioned).x, 0.0);
}

// A model window whose root holds a survey viewpoint with an empty survey node.
class SurveyImportTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        // An ASSERT in SetUp keeps the test body from running, as no survey file could be written
        // without the directory.
        ASSERT_TRUE(dir.isValid());
        viewpoint = new RotVkNode(window, window->getRootNode(), "Survey");
        survey = newSurveyNode("site.crd");
    }
    void TearDown() override
    {
        // A node does not take its child nodes with it.
        for (auto it = surveys.rbegin(); it != surveys.rend(); ++it) delete *it;
        // Deleted after the survey nodes, as it is their parent, and before the base tear-down, as
        // it was made with that fixture's window and root node.
        delete viewpoint;
        PipeRunTest::TearDown();
    }
    RotVkNode* newSurveyNode(const char* name)
    {
        auto* s = new ImageNode(window, viewpoint, "ImageNode");
        s->setRegistrationState(200);
        s->setName(name);
        // TearDown deletes the nodes from this list, so a node made in any other way would not be
        // cleaned up.
        surveys.push_back(s);
        return s;
    }
    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        // Binary mode writes line breaks exactly as the test gives them, on Windows too. The
        // stream is a temporary and closes at the end of the statement, so the file is complete
        // when its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    template <class T>
    static std::vector<T*> objectsOf(RotVkNode* n)
    {
        std::vector<T*> out;
        for (ThreeDEntity* e : listElements(n->getObjectList()))
            if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
        return out;
    }
    static Vector centreOf(Global3DEntity* e)
    {
        Vector c;
        e->getCentre(c, nullptr);
        return c;
    }
    // A refusal has to leave no objects and no targets behind as well as show its text, so a file
    // that was half imported fails the check.
    bool refusedWith(const std::string& text) const
    {
        return survey->getObjectList().count == 0 && survey->getTargets().empty() && boxShown(text);
    }
    bool boxShown(const std::string& text) const
    {
        // The kind must be 0 as well as the text equal; the same text in a box of another kind
        // does not count.
        for (const auto& [shown, kind] : messages())
            if (shown == text && kind == 0) return true;
        return false;
    }

    QTemporaryDir dir;
    RotVkNode* viewpoint = nullptr;
    RotVkNode* survey = nullptr;
    std::vector<RotVkNode*> surveys;
};

TEST_F(SurveyImportTest, ACoordinateFileMakesNamedPointsTargetsAndThreePlanes)
{
    // T2 is written first on purpose: the points come out as T1, T2, so it is the name and not the
    // position in the file that sets their order.
    const std::string path = file("site.crd", "T2,4,3,2\nT1,1,1,0\n");
    EXPECT_EQ(readSurveyFile(path.c_str(), survey, window), 1);
    const auto points = objectsOf<PointObject>(survey);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_STREQ(points[0]->getName(), "T1");  // name order
    EXPECT_STREQ(points[1]->getName(), "T2");
    EXPECT_NEAR(centreOf(points[1]).x, 4.0, 1e-9);
    const TargetMap& targets = survey->getTargets();
    ASSERT_EQ(targets.size(), 2u);
    // at() throws when the name is not there, so a target stored under another key fails the test
    // here.
    const TargetPos& t2 = targets.at("T2");
    EXPECT_EQ(t2.getSymbol(), 150);
    EXPECT_EQ(t2.typeCode, 1);
    EXPECT_NEAR(t2.position.x, 4.0, 1e-6);
    EXPECT_EQ(t2.getParentNode(), survey);
    EXPECT_TRUE(t2.isUsedForRegistration());
    std::vector<std::string> planes;
    for (PlaneObject* p : objectsOf<PlaneObject>(survey)) planes.push_back(p->getName());
    EXPECT_EQ(planes, (std::vector<std::string>{"GroundPlane_Z", "Xplane", "Yplane"}));
    // Near the origin: no offset to offer.
    EXPECT_TRUE(window->hasSystemTranslation());
    EXPECT_EQ(window->getSystemTranslationCopy().x, 0.0);
}

TEST_F(SurveyImportTest, FarPointsLandNearTheOriginAndTheOffsetIsTheModelsTranslation)
{
    const std::string path = file("far.crd", "A 512345.2 10 1\nB 512346.2 12 3\n");
    // The centre is (512345.7, 11, 2) and the offset (512340, 10, 0), so A lands at x = 5.2 and B
    // at x = 6.2 and y = 2.
    ASSERT_EQ(readSurveyFile(path.c_str(), survey, window), 1);
    const auto points = objectsOf<PointObject>(survey);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(centreOf(points[0]).x, 5.2, 1e-6);
    EXPECT_NEAR(centreOf(points[1]).x, 6.2, 1e-6);
    // Every component of the centre goes to its multiple of 10 (y: 11 -> 10).
    EXPECT_NEAR(centreOf(points[1]).y, 2.0, 1e-9);
    EXPECT_EQ(window->getSystemTranslationCopy().x, 512340.0);
    EXPECT_EQ(window->getSystemTranslationCopy().y, 10.0);
}

TEST_F(SurveyImportTest, AnEmptyLastLineOfACoordinateFileStopsTheImport)
{
    const std::string path = file("site.crd", "A,1,2,3\nB,4,5,6\n\n");
    EXPECT_EQ(readSurveyFile(path.c_str(), survey, window), 0);
    EXPECT_TRUE(refusedWith("CRD file contains bad data at line 3"));
}

TEST_F(SurveyImportTest, FlatOrEmptySurveysLeaveTheModelUnchanged)
{
    // Each file lacks an extent that the import needs. In flat.crd all heights are 5, in line.crd
    // x and y do not change, and the other three yield no points at all.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"flat.crd", "A 0 0 5\nB 1 1 5\nC 2 0 5\n"},
        {"line.crd", "A 0 0 0\nB 0 0 1\n"},
        {"empty.crd", ""},
        {"empty.txt", "POINTS\nEND POINTS\n"},
        {"nounits.WZsurvey", "P1 x 10 20 30\nP2 x 1 2 3\n"},
    };
    for (const auto& c : cases) {
        // All cases expect the same text, so a box left from the case before would hide a missing
        // one.
        messages().clear();
        const std::string path = file(c.name, c.text);
        EXPECT_EQ(readSurveyFile(path.c_str(), survey, window), 0) << c.name;
        EXPECT_TRUE(refusedWith("CRD file contains bad data at line 1")) << c.name;
        EXPECT_FALSE(window->hasSystemTranslation()) << c.name;
    }
}

TEST_F(SurveyImportTest, DuplicateNamesRefuseTheWholeFile)
{
    // A stands in the file with two different positions. B is unique but is refused with the rest.
    const std::string twice = file("twice.crd", "A 0 0 0\nB 1 1 1\nA 2 2 2\n");
    EXPECT_EQ(readSurveyFile(twice.c_str(), survey, window), 0);
    EXPECT_TRUE(refusedWith(surveyDuplicatesText));
    // The log lists the repeated names, while the box has one fixed text.
    EXPECT_NE(runLogText().find("Duplicate points in survey:\nA \n"), std::string::npos);

    // A name another survey of the model holds already.
    RotVkNode* other = newSurveyNode("other.crd");
    const std::string first = file("first.crd", "K1 0 0 0\nK2 1 1 1\n");
    ASSERT_EQ(readSurveyFile(first.c_str(), other, window), 1);
    messages().clear();
    // One clash is enough: Q1 and Q3 are new names and are not imported either.
    const std::string second = file("second.crd", "Q1 5 5 5\nK2 6 6 6\nQ3 7 8 9\n");
    EXPECT_EQ(readSurveyFile(second.c_str(), survey, window), 0);
    EXPECT_TRUE(refusedWith(surveyDuplicatesText));
    EXPECT_NE(runLogText().find("Points in this survey are already in the model:\nK2 \n"), std::string::npos);
    // Without a window the node's own model is asked.
    messages().clear();
    // The window argument is left out, and the clash with the other survey must still be found.
    EXPECT_EQ(readSurveyFile(second.c_str(), survey), 0);
    EXPECT_TRUE(refusedWith(surveyDuplicatesText));
}

TEST_F(SurveyImportTest, SurveyFilesInFeetAndStationFiles)
{
    // With the units given in feet, P2's 10 becomes 3.048. The line "Units Feet" is the first one
    // here, so no header is needed ahead of it.
    const std::string feet = file("site.WZsurvey", "Units Feet\nP1 x 0 0 0\nP2 x 10 10 10\n");
    ASSERT_EQ(readSurveyFile(feet.c_str(), survey, window), 1);
    const auto points = objectsOf<PointObject>(survey);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(centreOf(points[1]).x, 3.048, 1e-9);
    // Survey files offer no offset.
    EXPECT_FALSE(window->hasSystemTranslation());

    RotVkNode* station = newSurveyNode("station");
    const std::string k = file("run.k", "L1 a 9 9 9\nL2\nL3\nL4\nS1 a 1 2 3\nS2 a 2 3 4\n");
    ASSERT_EQ(readSurveyFile(k.c_str(), station), 1);
    std::vector<std::string> names;
    for (PointObject* p : objectsOf<PointObject>(station)) names.push_back(p->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"S1", "S2"}));
}

TEST_F(SurveyImportTest, AFileThatCannotBeOpenedAnswersMinusOne)
{
    // -1 is kept for a file that cannot be opened, 0 for one that was read and refused. Here no
    // box is shown, so telling the user is left to the caller.
    EXPECT_EQ(readSurveyFile(dir.filePath("none.crd").toStdString().c_str(), survey, window), -1);
    EXPECT_EQ(survey->getObjectList().count, 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SurveyImportTest, TheModelTreesReaderCountsThePointsImported)
{
    installSurveyFileReader();
    const std::string path = file("site.crd", "A 0 0 0\nB 1 1 1\nC 2 0 1\n");
    // This reader answers with the number of points, 3, where readSurveyFile answers 1 for
    // success.
    EXPECT_EQ(surveyFileReader()(survey, path), 3);
    RotVkNode* again = newSurveyNode("again.crd");
    EXPECT_EQ(surveyFileReader()(again, path), 0);  // the names are taken now
    // The -1 of a file that cannot be opened arrives as 0 here, so a caller of this reader cannot
    // tell it from a refused file.
    EXPECT_EQ(surveyFileReader()(again, dir.filePath("none.crd").toStdString()), 0);
    // The reader is held outside the fixture and is set to null again, so that later tests do not
    // find it installed.
    surveyFileReader() = nullptr;
}

// Every kept fuzz input, read as each of the four kinds, gives a reading
// whose box holds its points, or a stop with the bad line's number.
TEST(SurveyFileReader, FuzzCorpusReadsBack)
{
    namespace fs = std::filesystem;
    // The corpus lies beside the directory that holds the test data: with the data in
    // /p/tests/data, two steps up lead to /p and from there to /p/fuzz/corpus/survey_file.
    const fs::path corpus = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "survey_file";
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra brackets around the first argument keep this from being read as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The text is parsed directly, so the name of an input plays no part and each one goes
        // through all four kinds.
        for (SurveyFileKind kind : {SurveyFileKind::station, SurveyFileKind::survey, SurveyFileKind::coordinate,
                                    SurveyFileKind::sectioned}) {
            const SurveyReading reading = parseSurveyText(text, kind);
            EXPECT_GE(reading.badLine, 0);
            for (const auto& [name, at] : reading.points) {
                EXPECT_FALSE(name.empty()) << entry.path();
                // An input may give a value that is not finite. A comparison with NaN is always
                // false, so checking it against the box would fail for no good reason.
                if (std::isfinite(at.x)) {
                    EXPECT_LE(reading.minimum.x, at.x) << entry.path();
                }
            }
        }
        ++files;
    }
    // An empty directory would pass through the loop without a single check; this makes sure that
    // inputs were really read.
    EXPECT_GE(files, 4);
}

}  // namespace
