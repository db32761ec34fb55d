#include "modeller/components/tests/CatalogueFixture.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/components/ForgeSql.h"
#include "modeller/components/CatalogueSchema.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeComponent.h"
#include "modeller/components/ForgeDatabase.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"
#include "modeller/components/standards/StandardsTableData.h"

#include "core/Vector.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/MessageBox.h"

#include "scanexchange/ProcessingHooks.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

void ignoreWarning(const std::string&, const std::string&) {}

// An engine of its own over a standards folder the test fills.
class LookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    // The warning entry is shared by the whole process, so the former one is kept here and put
    // back in TearDown. Otherwise later tests would run with their warnings dropped.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousWarning = setCatalogueWarningEntry(&ignoreWarning);
        // The key has to be in place before a test builds a catalogue, because encipheredValue and
        // the engine that reads the value back must work under the same key.
        useTestCipherKey();
    }

    void TearDown() override { setCatalogueWarningEntry(previousWarning); }

    // An engine connected to the catalogues, written as the files named.
    std::unique_ptr<Forge> engineOver(const std::vector<std::pair<std::string, CatalogueFixture>>& files)
    {
        // Each call gets a numbered folder of its own, "1", then "2", so a second engine in one
        // test does not pick up the files of the first. cataloguePath reads the same counter.
        const QString root = folder.filePath(QString::number(++engines));
        // These checks are EXPECT and not ASSERT because a failing ASSERT returns without a value,
        // which does not compile in a function that returns the engine.
        EXPECT_TRUE(QDir(root).mkpath("bin"));
        EXPECT_TRUE(QDir(root).mkpath("standards"));
        for (const auto& [name, tables] : files)
            EXPECT_TRUE(tables.write(fixturePath((root + "/standards").toStdString(), name))) << name;
        // The files lie in "standards" beside "bin" and are found from the program directory, so
        // this must be set before connectCatalogues. It is emptied again before returning, as
        // later lookups go through the connections already made.
        setProgramDirectory((root + "/bin").toStdString() + "/");
        auto engine = std::make_unique<Forge>();
        engine->connectCatalogues();
        setProgramDirectory("");
        return engine;
    }

    // The component catalogue with components whose names carry the
    // suffixes of custom bends.
    static CatalogueFixture suffixedCatalogue()
    {
        CatalogueFixture c = CatalogueFixture::componentCatalogue();
        // The closing 7 ties the row to the standard that the lookups address as ANSI B16.5. Plain
        // "LUG" stays in the catalogue as well, so both the longer and the shorter name can be
        // found.
        c.components.push_back({120, "LUG/R1", 3, "", "", 15, 7});
        return c;
    }

    // gtest makes a new fixture object for each test, so the folder and the counter start afresh.
    // The folder is deleted with the fixture, after the engines, which are locals of the test
    // bodies, have gone.
    QTemporaryDir folder;
    int engines = 0;
    CatalogueWarningEntry previousWarning = nullptr;
};

// Suffixes are cut from the right, one at a time, and the name is tried again after each cut.
// "FLG/R2/S1" becomes "FLG/R2", which does not exist, then "FLG", which does. "LUG/R1/S1" stops
// after one cut because "LUG/R1" is a component itself.
TEST_F(LookupTest, ComponentNamesLoseUpToTwoSuffixesUntilOneExists)
{
    const std::unique_ptr<Forge> engine = engineOver({{"c.sq", suffixedCatalogue()}});
    struct Case {
        const char* name;
        const char* standard;
        bool found;
        // Expected in the failing cases too: the output then holds the name after its cuts, not an
        // empty text.
        const char* resolved;
    };
    const Case cases[] = {
        {"FLG", "ANSI B16.5", true, "FLG"},
        {"FLG/R2", "ANSI B16.5", true, "FLG"},
        {"FLG/R2/S1", "ANSI B16.5", true, "FLG"},
        // The nearer name wins when it exists.
        {"LUG/R1/S1", "ANSI B16.5", true, "LUG/R1"},
        {"LUG/R2/S1", "ANSI B16.5", true, "LUG"},
        // None exists: the bare name, as cut.
        {"GONE/R1/S1", "ANSI B16.5", false, "GONE"},
        {"GONE", "ANSI B16.5", false, "GONE"},
        {"FLG/R1", "DIN", false, "FLG"},
        // A name that would end a quoted SQL text is only a name.
        {"FLG' OR '1'='1", "ANSI B16.5", false, "FLG' OR '1'='1"},
    };
    for (const Case& c : cases) {
        // The stale start value shows that the output is written in each case, also when nothing
        // is found.
        std::string resolved = "stale";
        EXPECT_EQ(resolveComponentName(engine.get(), c.name, c.standard, resolved), c.found) << c.name;
        EXPECT_EQ(resolved, c.resolved) << c.name;
        // A name that is not found is an ordinary answer here and sets no error, unlike in
        // getComponentKeyString.
        EXPECT_FALSE(engine->hasError()) << c.name;
    }
    std::string resolved;
    // Without an engine the answer is plain false.
    EXPECT_FALSE(resolveComponentName(nullptr, "FLG", "ANSI B16.5", resolved));
    // Existence builds nothing.
    EXPECT_TRUE(engine->componentCache.empty());
}

// Cache entries are filed under the name, an underscore and the standard, as in "LUG_ANSI B16.5".
// A key string with a variable dimension depends on the variables of the moment, so keeping it
// would hand out an old value.
TEST_F(LookupTest, KeyStringsAreCachedOnlyWithoutVariables)
{
    const std::unique_ptr<Forge> engine = engineOver({{"c.sq", CatalogueFixture::componentCatalogue()}});
    std::string text;
    // The flange has a variable dimension: asked afresh every time.
    ASSERT_TRUE(engine->getComponentKeyString("FLG", "ANSI B16.5", text)) << engine->getMessage();
    EXPECT_NE(text.find("cn+FLG"), std::string::npos) << text;
    // The call succeeded, yet nothing was stored for the flange.
    EXPECT_EQ(engine->componentKeyStrings.count("FLG_ANSI B16.5"), 0u);
    ASSERT_TRUE(engine->getComponentKeyString("LUG", "ANSI B16.5", text)) << engine->getMessage();
    EXPECT_EQ(engine->componentKeyStrings.at("LUG_ANSI B16.5"), text);
    // The cache answers without the component.
    engine->componentKeyStrings["LUG_ANSI B16.5"] = "cn+cached";
    // The entry was overwritten by hand just before, so getting the altered text back proves that
    // the component was not consulted again.
    ASSERT_TRUE(engine->getComponentKeyString("LUG", "ANSI B16.5", text));
    EXPECT_EQ(text, "cn+cached");

    // The text still holds the cached answer at this point, so the check for an empty text shows
    // that a failure clears it.
    EXPECT_FALSE(engine->getComponentKeyString("GONE", "ANSI B16.5", text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(engine->hasError());
    EXPECT_EQ(engine->getMessage(), "not found in database!");
}

// The limit is 511 characters for the whole key string, not for the name. The test first measures
// the fixed part with a one-letter name and then builds names that land exactly on the limit and
// one past it. If the fixed part were 40 characters, the names would have 471 and 472.
TEST_F(LookupTest, KeyStringLongerThanABodyCarriesIsAnError)
{
    // The key string grows with the name one for one.
    std::size_t base = 0;
    {
        CatalogueFixture c = CatalogueFixture::componentCatalogue();
        c.components.push_back({130, "K", 3, "", "", 15, 7});
        const std::unique_ptr<Forge> engine = engineOver({{"c.sq", c}});
        std::string text;
        ASSERT_TRUE(engine->getComponentKeyString("K", "ANSI B16.5", text));
        // The measured text contains the one letter of the name, so taking 1 off leaves the fixed
        // part.
        base = text.size() - 1;
    }
    // Guards the subtractions below: the lengths are unsigned, and a base above 511 would wrap
    // round to an enormous string.
    ASSERT_LT(base, 500u);
    const std::string fits(511 - base, 'K');
    const std::string tooLong(512 - base, 'K');
    CatalogueFixture c = CatalogueFixture::componentCatalogue();
    c.components.push_back({130, fits, 3, "", "", 15, 7});
    c.components.push_back({131, tooLong, 3, "", "", 15, 7});
    const std::unique_ptr<Forge> engine = engineOver({{"c.sq", c}});
    std::string text;
    ASSERT_TRUE(engine->getComponentKeyString(fits, "ANSI B16.5", text)) << engine->getMessage();
    EXPECT_EQ(text.size(), 511u);
    EXPECT_FALSE(engine->hasError());
    // One character more is refused outright: the text comes back empty instead of cut to 511.
    EXPECT_FALSE(engine->getComponentKeyString(tooLong, "ANSI B16.5", text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(engine->hasError());
    EXPECT_NE(engine->getMessage().find("longer than 511 characters"), std::string::npos) << engine->getMessage();
    // A refused key string leaves nothing behind in the cache either.
    EXPECT_EQ(engine->componentKeyStrings.count(tooLong + "_ANSI B16.5"), 0u);
}

TEST_F(LookupTest, ProgramEngineAnswersTheStandardsTablesKeyStrings)
{
    // The program's engine is fetched before the lookup is read, because the test requires a
    // lookup to be installed from here on.
    ASSERT_NE(getForge(), nullptr);
    // The setter returns the entry it replaces, which is how the current one is read. Putting it
    // back on the next line leaves the installation as it was found.
    const ComponentKeyStringLookup installed = setComponentKeyStringLookup(nullptr);
    setComponentKeyStringLookup(installed);
    ASSERT_NE(installed, nullptr);
    std::string text = "stale";
    // Called directly, the installed function must clear the caller's stale text when the
    // component is unknown.
    EXPECT_FALSE(installed("no such component", "no such standard", text));
    EXPECT_TRUE(text.empty());
}

// A lookup made while another walks the catalogues leaves the outer walk
// where it was.
TEST_F(LookupTest, LookupsInsideAWalkKeepTheOuterWalk)
{
    // Three catalogues with the same contents, so that each lookup made inside the loop has
    // several files to go through.
    const std::unique_ptr<Forge> engine = engineOver(
        {{"a.sq", CatalogueFixture::componentCatalogue()}, {"b.sq", CatalogueFixture::componentCatalogue()}, {"c.sq", CatalogueFixture::componentCatalogue()}});
    ForgeConnectionManager& manager = *engine->connectionManager();
    std::vector<int> visited;
    // The position of the outer walk is held in this object, which the caller passes to both
    // calls. Lookups inside the loop must leave it alone, or catalogues would be skipped or
    // visited twice.
    ForgeConnectionManager::Walk walk;
    for (ForgeDatabase* d = manager.firstDatabase(walk); d; d = manager.nextDatabase(walk)) {
        visited.push_back(d->getId());
        EXPECT_TRUE(engine->componentExists("LUG", "ANSI B16.5"));
        // A name that no catalogue holds cannot be answered early, so this lookup has to get
        // through all three files while the outer walk still stands at one of them.
        EXPECT_FALSE(engine->componentExists("GONE", "ANSI B16.5"));
        // Size "6" is in all three catalogues but is listed once.
        EXPECT_EQ(engine->getSizes("ANSI B16.5", 100), (std::vector<std::string>{"6", "Unspecified"}));
        std::string text;
        EXPECT_TRUE(engine->getComponentKeyString("LUG", "ANSI B16.5", text));
    }
    // Each catalogue was visited once, in the order of its id.
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));
}

}  // namespace

namespace {

// A rule named "param,ATTRIB_" plus a name and an optional number becomes part of one text line
// per name. The number gives the place in that line, counted from 1, and a missing place is filled
// with 0. The formulas are in metres and the lines in millimetres.
TEST_F(LookupTest, ParameterLinesGroupNumberedParametersInMillimetres)
{
    CatalogueFixture c = CatalogueFixture::componentCatalogue();
    int ruleId = 900;
    // Only the first element spells out std::pair. It fixes the element type of the list, and the
    // braces after it are converted to that type.
    for (const auto& [name, formula] : {std::pair{"param,ATTRIB_W_1", "0.1"}, {"param,ATTRIB_W_3", "0.3"}, {"param,ATTRIB_H", "0.25"}, {"param,ATTRIB_T_2", "0.002"}})
        c.rules.push_back({ruleId++, name, formula, 1, 33});
    const std::unique_ptr<Forge> engine = engineOver({{"c.sq", c}});
    // The entry already present shows that lines are appended and the list is not cleared.
    std::vector<std::string> lines{"kept"};
    // The result is 0 although three lines are added, and it is 0 for a missing component too. It
    // is therefore no count, and a caller has to look at the lines and the message.
    EXPECT_EQ(engine->getParameterLines("SKIP", "ANSI B16.5", lines), 0) << engine->getMessage();
    // W has 0.1 at place 1 and 0.3 at place 3, which gives 100, a filling 0 and 300. T has a value
    // at place 2 alone, so its line starts with 0. H has no number and gets one value without a
    // trailing blank. The names come out in alphabetical order.
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "H 250.00000000", "T 0 2.00000000 ",
                                               "W 100.00000000 0 300.00000000 "}));

    // Without parameters nothing is added; a missing component says so.
    lines.clear();
    EXPECT_EQ(engine->getParameterLines("LUG", "ANSI B16.5", lines), 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(engine->getParameterLines("GONE", "ANSI B16.5", lines), 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(engine->getMessage(), "GONE not found in database!");
}

TEST_F(LookupTest, MacroTextPlacementAndVariablesOfAComponent)
{
    const std::unique_ptr<Forge> engine = engineOver({{"c.sq", CatalogueFixture::componentCatalogue()}});
    std::string text;
    // A start value that no call returns, so both the 1 of the success and the 0 of the failure
    // are seen to be written.
    int blocks = -1;
    ASSERT_TRUE(engine->getComponentMacroText("FLG", "ANSI B16.5", text, blocks)) << engine->getMessage();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(blocks, 1);
    // The text still holds the flange's macro here, and a failed call has to clear it and reset
    // the block count.
    EXPECT_FALSE(engine->getComponentMacroText("GONE", "ANSI B16.5", text, blocks));
    EXPECT_EQ(blocks, 0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(engine->getMessage(), "GONE not found in database!");

    Vector position, orientation;
    EXPECT_TRUE(engine->getComponentPlacement("FLG", "ANSI B16.5", position, orientation));
    EXPECT_FALSE(engine->getComponentPlacement("GONE", "ANSI B16.5", position, orientation));
    EXPECT_EQ(engine->getMessage(), "GONE not found in database!");

    EXPECT_EQ(engine->getVariableNames("FLG", "ANSI B16.5"), (std::vector<std::string>{"an"}));
    EXPECT_TRUE(engine->getVariableNames("GONE", "ANSI B16.5").empty());
    // Without an object every variable is 0.
    EXPECT_EQ(engine->setVariablesFromEntity("FLG", "ANSI B16.5", nullptr), 1);
    EXPECT_EQ(engine->getVariables(), (std::map<std::string, std::string>{{"an", "0"}}));
    // The engine still holds "an" from the call before. A component that is not found must leave
    // no variables of an earlier one behind.
    EXPECT_EQ(engine->setVariablesFromEntity("GONE", "ANSI B16.5", nullptr), 0);
    EXPECT_FALSE(engine->hasVariables());
}

}  // namespace

namespace {

// Shared by the tests of ListLookupTest, whose SetUp empties it.
std::vector<std::pair<std::string, int>> shownMessages;

// Takes the place of the real box, so no window opens and the test does not wait for a click. The
// text is copied because the pointer need not outlive the call.
int recordMessage(const char* text, int kind)
{
    shownMessages.emplace_back(text, kind);
    return 1;
}

// The list lookups' message boxes, recorded.
class ListLookupTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        previousBox = setMessageBoxEntry(&recordMessage);
        shownMessages.clear();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: first the box entry, then what the base fixture
        // installed.
        setMessageBoxEntry(previousBox);
        LookupTest::TearDown();
    }

    // Drops a table from a catalogue file the engine holds open.
    static void dropTable(const std::string& path, const char* table)
    {
        {
            // A second connection under a name of its own changes the file, while the engine keeps
            // its connection and learns of the loss only when it next queries.
            QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "catalogue spoiler");
            writer.setDatabaseName(QString::fromStdString(path));
            ASSERT_TRUE(writer.open());
            QSqlQuery query(writer);
            ASSERT_TRUE(query.exec(QString("DROP TABLE ") + table));
        }
        // Must come after the inner block, whose end destroys the connection object and the query.
        // Qt warns about a connection that is removed while still in use.
        QSqlDatabase::removeDatabase("catalogue spoiler");
    }

    // Valid for the engine made last, because the folder is taken from the current counter. After
    // one engineOver call, "a.sq" gives "1/standards/a.sq" in the temporary folder.
    std::string cataloguePath(const std::string& name) const
    {
        return folder.filePath(QString::number(engines) + "/standards/").toStdString() + name;
    }

    MessageBoxEntry previousBox = nullptr;
};

TEST_F(ListLookupTest, SizesAndRatingsEndInUnspecifiedWithoutAdjacentRepeats)
{
    // The buildable flange alone.
    CatalogueFixture flange = CatalogueFixture::componentCatalogue();
    flange.components.resize(1);
    // Both flange catalogues come before the standards one, so the same flange is read twice in a
    // row and its size and rating must still appear once.
    const std::unique_ptr<Forge> engine = engineOver(
        {{"a.sq", flange}, {"b.sq", flange}, {"s.sq", CatalogueFixture::standardsCatalogue()}});
    struct Case {
        const char* standard;
        int category;
        std::vector<std::string> sizes;
    };
    // An unknown standard, a category without sizes and a text with quotes all give the closing
    // "Unspecified" alone. They are no failure: a catalogue that cannot be read gives an empty
    // list instead.
    const Case cases[] = {
        // The same size from two catalogues one after the other is listed once.
        {"ANSI B16.9", 103, {"6 x 4", "4 x 3", "6 x 3", "Unspecified"}},
        {"ANSI B16.5", 113, {"2", "1", "Unspecified"}},
        {"ANSI B16.5", 107, {"Unspecified"}},
        {"DIN", 100, {"Unspecified"}},
        {"' OR '1'='1", 100, {"Unspecified"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->getSizes(c.standard, c.category), c.sizes) << c.standard << " " << c.category;
    const std::vector<std::string> flangeSizes = engine->getSizes("ANSI B16.5", 100);
    ASSERT_FALSE(flangeSizes.empty());
    // The size of the flange component comes first. The entries between it and the closing one are
    // compared as a set, so their order is left open.
    EXPECT_EQ(flangeSizes.front(), "6");
    EXPECT_EQ(std::set<std::string>(flangeSizes.begin() + 1, flangeSizes.end() - 1),
              (std::set<std::string>{"1", "1 1/2", "1/2", "2", "3/4"}));

    EXPECT_EQ(engine->getPipeRatings("DIN"), (std::vector<std::string>{"Unspecified"}));
    const std::vector<std::string> ratings = engine->getPipeRatings("ANSI B16.5");
    // With fewer than two entries, begin() + 1 would lie beyond end() - 1 in the set built below.
    ASSERT_GE(ratings.size(), 2u);
    EXPECT_EQ(ratings.front(), "150#");
    // The rating comes from two catalogues and may be listed once only. The "150" among the others
    // is a different text and stays beside it.
    EXPECT_EQ(std::count(ratings.begin(), ratings.end(), "150#"), 1);
    EXPECT_EQ(std::set<std::string>(ratings.begin() + 1, ratings.end() - 1),
              (std::set<std::string>{"", "150", "300", "600"}));
    EXPECT_EQ(ratings.back(), "Unspecified");
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_FALSE(engine->hasError());
}

TEST_F(ListLookupTest, UnreadableCatalogueGivesAnEmptyListAndAnErrorBox)
{
    const std::unique_ptr<Forge> engine = engineOver({{"a.sq", CatalogueFixture::componentCatalogue()}});
    // Dropped after the engine has connected, so it is the query that fails and not the opening of
    // the file.
    dropTable(cataloguePath("a.sq"), "Components");
    EXPECT_TRUE(engine->getSizes("ANSI B16.5", 100).empty());
    EXPECT_TRUE(engine->getPipeRatings("ANSI B16.5").empty());
    // One box for each of the two list calls, in call order.
    EXPECT_EQ(shownMessages,
              (std::vector<std::pair<std::string, int>>{
                  {"Failure to read Standard Objects Table (cannot find pipe sizes)", 0},
                  {"Failure to read Standard Objects Table (cannot find pipe ratings)", 0}}));
    // The box is the whole report of the failure: the engine's error state stays unset, so callers
    // cannot learn of it there.
    EXPECT_FALSE(engine->hasError());
    EXPECT_FALSE(engine->buildStandardsByCategory());
    double height = 0, width = 0;
    EXPECT_FALSE(engine->getMaxHeightWidth(height, width, "ANSI B16.5", 100));
}

TEST_F(ListLookupTest, StandardsAreListedByCategoryInNameOrder)
{
    const std::unique_ptr<Forge> engine = engineOver(
        {{"c.sq", CatalogueFixture::componentCatalogue()}, {"s.sq", CatalogueFixture::standardsCatalogue()}});
    std::vector<std::string> names{"kept"};
    // Before the standards are built nothing is added, and the 1 is the "kept" entry. The result
    // is the length of the list after the call, not the number of names added.
    EXPECT_EQ(engine->getStandardNames(ArFLANGE, names), 1);
    ASSERT_TRUE(engine->buildStandardsByCategory());
    // The same call now appends one name and returns 2, counting "kept" as well.
    EXPECT_EQ(engine->getStandardNames(ArFLANGE, names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "ANSI B16.5"}));
    names.clear();
    EXPECT_EQ(engine->getStandardNames(ArREDUCER, names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"ANSI B16.9"}));
    names.clear();
    EXPECT_EQ(engine->getStandardNames(ArPIPE, names), 0);
    // Built once.
    EXPECT_TRUE(engine->buildStandardsByCategory());
}

TEST_F(ListLookupTest, DimensionValuesAreDecipheredAndRetriedUnderTheAngleName)
{
    CatalogueFixture c = CatalogueFixture::componentCatalogue();
    // The dimension of component 102 is renamed to "m_an" with the value 45, so that a request for
    // "an" finds nothing under its own name and has to be retried.
    for (CatalogueFixture::DimensionRow& row : c.dimensions)
        if (row.componentId == 102)
            row = {row.id, 102, "m_an", "45"};
    // Component 101 gets "an" in three forms: enciphered, plain after a label, and marked as
    // enciphered but unreadable.
    c.dimensions.push_back({60, 101, "an", encipheredValue("90")});
    c.dimensions.push_back({61, 101, "an", "Angle,30"});
    c.dimensions.push_back({62, 101, "an", "Encrypted,zz"});
    const std::unique_ptr<Forge> engine = engineOver({{"c.sq", c}});
    struct Case {
        int category;
        const char* dimension;
        const char* size;
        std::set<std::string> values;
    };
    // "an" of 102 finds 45 by way of "m_an", but "m_an" of 101 finds nothing although 101 has "an"
    // rows, so the retry works in one direction only. An empty size means any size, while "8"
    // matches no row.
    const Case cases[] = {
        {100, "da", "", {"279.4"}},
        {100, "w", "", {"25.4"}},
        {100, "da", "6", {"279.4"}},
        {100, "da", "8", {}},
        // A size filter is text, not a pattern.
        {100, "da", "%", {}},
        {102, "an", "", {"45"}},
        {102, "m_an", "", {"45"}},
        {101, "m_an", "", {}},
        {100, "da' OR '1'='1", "", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(engine->getDistinctDimensionValues("ANSI B16.5", k.category, k.dimension, k.size), k.values)
            << k.category << " " << k.dimension << " " << k.size;
    // None of the cases reads the unreadable row of 101, so no error may be set yet.
    EXPECT_FALSE(engine->hasError());

    // An undecipherable value is an error and an empty value; the others stay.
    EXPECT_EQ(engine->getDistinctDimensionValues("ANSI B16.5", 101, "an", ""),
              (std::set<std::string>{"", "30", "90"}));
    EXPECT_EQ(engine->getMessage(), "Failed to decrypt dimension");
    engine->clearMessage();
    // This lookup takes the name as given. It finds nothing for 102 under "an", where
    // getDistinctDimensionValues went on to "m_an" and found 45.
    EXPECT_EQ(engine->getDimensionValues(102, "an", "ANSI B16.5"), (std::set<std::string>{}));
    EXPECT_EQ(engine->getDimensionValues(100, "da", "ANSI B16.5"), (std::set<std::string>{"279.4"}));
}

TEST_F(ListLookupTest, LargestHeightAndWidthAreKeptPerStandardAndCategory)
{
    CatalogueFixture c = CatalogueFixture::componentCatalogue();
    c.components.push_back({106, "FLG-2", 3, "150#", "8", 10, 7});
    // With the rows added here the heights are 40 and an enciphered 55.5, so 55.5 is the largest.
    // Of the widths "VAR" is no number, and "12.5abc" counts with its leading 12.5.
    c.dimensions.push_back({70, 100, "h", "40"});
    c.dimensions.push_back({71, 106, "h", encipheredValue("55.5")});
    c.dimensions.push_back({72, 106, "w", "VAR"});
    c.dimensions.push_back({73, 100, "w", "12.5abc"});
    const std::unique_ptr<Forge> engine = engineOver({{"a.sq", c}});
    struct Case {
        // Values passed in, which take part in the comparison: a start height of 60 stays above
        // the 55.5 found, while a start width of 1 gives way to 12.5.
        double height, width;
        const char* standard;
        int category;
        double largestHeight, largestWidth;
    };
    // The first case is repeated at the end to show that the 60 handed in by the second one did
    // not enter the values the engine keeps.
    const Case cases[] = {
        // "w" of "Thickness,25.4" is not enciphered: taken whole, it is no number.
        {0, 0, "ANSI B16.5", 100, 55.5, 12.5},
        {60, 1, "ANSI B16.5", 100, 60, 12.5},
        {0, 0, "DIN", 100, 0, 0},
        {0, 0, "ANSI B16.5", 101, 0, 0},
        {0, 0, "ANSI B16.5", 100, 55.5, 12.5},
    };
    for (const Case& k : cases) {
        double height = k.height, width = k.width;
        // The answer is true even when nothing is found, as for DIN. The caller's values then stay
        // as they were.
        EXPECT_TRUE(engine->getMaxHeightWidth(height, width, k.standard, k.category));
        EXPECT_DOUBLE_EQ(height, k.largestHeight) << k.standard << " " << k.category;
        EXPECT_DOUBLE_EQ(width, k.largestWidth) << k.standard << " " << k.category;
    }
    // An engine that was not connected to any catalogue answers false, which sets it apart from a
    // search that finds nothing.
    Forge unconnected;
    double height = 0, width = 0;
    EXPECT_FALSE(unconnected.getMaxHeightWidth(height, width, "ANSI B16.5", 100));
}

}  // namespace

namespace {

std::vector<std::string> promptAnswers;

// Answers the number prompts from the list; an empty list cancels.
int answerFromList(QDialog& dialog)
{
    if (promptAnswers.empty())
        return QDialog::Rejected;
    // The field is looked up by its object name, so renaming it in the dialog breaks every prompt
    // answered here.
    dialog.findChild<QLineEdit*>("inputTextField")->setText(QString::fromStdString(promptAnswers.front()));
    promptAnswers.erase(promptAnswers.begin());
    return QDialog::Accepted;
}

TEST_F(LookupTest, VariableKeyStringsAreAskedAndRemade)
{
    const std::unique_ptr<Forge> engine = engineOver({{"c.sq", CatalogueFixture::componentCatalogue()}});
    const PromptAnswerer previous = setPromptAnswerer(&answerFromList);

    // Nothing variable: nothing asked, nothing changed.
    std::string keyString = "cn+FLG-st+ANSI B16.5-an+90";
    // With no answers waiting, a prompt would be cancelled and the call would return false. The
    // true below therefore shows that nothing was asked.
    promptAnswers.clear();
    EXPECT_TRUE(resolveVariableKeyString(engine.get(), keyString));
    EXPECT_EQ(keyString, "cn+FLG-st+ANSI B16.5-an+90");
    // A missing engine does no harm while the key string has no variable part.
    EXPECT_TRUE(resolveVariableKeyString(nullptr, keyString));

    // Cancelled: the key string stays.
    keyString = "cn+FLG-st+ANSI B16.5-an+VAR";
    EXPECT_FALSE(resolveVariableKeyString(engine.get(), keyString));
    EXPECT_EQ(keyString, "cn+FLG-st+ANSI B16.5-an+VAR");

    promptAnswers = {"45"};
    ASSERT_TRUE(resolveVariableKeyString(engine.get(), keyString));
    EXPECT_NE(keyString.find("cn+FLG"), std::string::npos) << keyString;
    EXPECT_EQ(keyString.find("VAR"), std::string::npos) << keyString;
    // Looks only for the beginning "an+45", so digits after it are accepted.
    EXPECT_NE(keyString.find("an+45"), std::string::npos) << keyString;
    // The variables set for the remake must not stay in the engine, where the next component would
    // pick them up.
    EXPECT_FALSE(engine->hasVariables());

    // A component the catalogues do not hold leaves an empty key string.
    keyString = "cn+GONE-st+ANSI B16.5-an+VAR";
    promptAnswers = {"45"};
    // The result is true although no key string could be made. False stands for a cancelled
    // prompt, so a caller has to test the text as well.
    EXPECT_TRUE(resolveVariableKeyString(engine.get(), keyString));
    EXPECT_TRUE(keyString.empty());
    setPromptAnswerer(previous);
}

}  // namespace

namespace {

// The catalogue whose path sorts first answers, and keeps answering.
TEST_F(LookupTest, FirstCatalogueInConsultationOrderAnswers)
{
    // The same component with size "8" goes into "b.sq", which is written first but sorts second.
    // The answer "6" can thus come only from "a.sq".
    CatalogueFixture later = CatalogueFixture::componentCatalogue();
    later.components[0].size = "8";
    const std::unique_ptr<Forge> engine =
        engineOver({{"b.sq", later}, {"a.sq", CatalogueFixture::componentCatalogue()}});
    ForgeComponent* component = nullptr;
    ASSERT_TRUE(engine->getComponent("FLG", "ANSI B16.5", component));
    EXPECT_EQ(component->getSize(), "6");
    ASSERT_NE(engine->lastAnsweringCatalogue, nullptr);
    EXPECT_NE(engine->lastAnsweringCatalogue->getDatabaseName().find("a.sq"), std::string::npos);
    ForgeComponent* again = nullptr;
    ASSERT_TRUE(engine->getComponent("FLG", "ANSI B16.5", again));
    // The same pointer comes back, so the second call was answered with the component already
    // built.
    EXPECT_EQ(again, component);
    EXPECT_TRUE(engine->componentExists("FLG", "ANSI B16.5"));
}

// A name given twice in one standard: the catalogue's own lookup and the
// single query answer the same row, whatever order an index gives the rows.
TEST_F(LookupTest, NameGivenTwiceInOneStandardAnswersOneRow)
{
    // The second "ELL" is added as the last row but with id 90, and both ways of looking it up
    // must settle on that row.
    CatalogueFixture twice = CatalogueFixture::componentCatalogue();
    twice.components.push_back({90, "ELL", 3, "", "8", 12, 7});
    const QString root = folder.filePath("twice");
    ASSERT_TRUE(QDir(root).mkpath("."));
    const std::string path = fixturePath(root.toStdString(), "twice.sq");
    ASSERT_TRUE(twice.write(path));
    {
        int dialect = -1;
        QSqlDatabase connection = openDatabaseConnection("index the twice catalogue", dialect, path,
                                                         SqliteAccess::ReadWrite);
        ASSERT_TRUE(connection.isOpen());
        QSqlQuery index(connection);
        // The ids run downwards in this index, so a query that relied on the order in which SQLite
        // happens to deliver rows could meet the higher id first.
        ASSERT_TRUE(index.exec("CREATE INDEX byNameNewestFirst ON Components (componentName, componentId DESC)"));
    }
    // The block above has ended by now, so the connection and the query are destroyed before the
    // name is closed.
    closeDatabaseConnection("index the twice catalogue");
    ForgeDatabase catalogue(path, path, 1);
    ASSERT_TRUE(catalogue.open());
    QSqlQuery single = makeQuery(catalogue_sql::componentByName, *catalogue.getDatabase(),
                                 {QString("ELL"), QString("ANSI B16.5")});
    ASSERT_TRUE(single.next());
    int inMemory = -1;
    ASSERT_EQ(catalogue.findComponent("ELL", "ANSI B16.5", inMemory), ForgeDatabase::Lookup::Found);
    // First the two ways are compared with each other, then the id itself is checked, so both
    // being wrong in the same way is noticed too.
    EXPECT_EQ(inMemory, single.value(0).toInt());
    EXPECT_EQ(inMemory, 90);
}

}  // namespace
