/*
 * Checks the records that each read one catalogue row, the cache that keeps such records, and the
 * variables for which a Forge prompts the user. The catalogue tests write a fixture file, open it
 * and pass its connection to a record's constructor, which reads the row at once and keeps any
 * failure as an error state with a message. The prompt tests install their own dialog answerer and
 * message box, which work on lists at namespace level that SetUp empties. Values travel as text
 * through key maps and variable maps, so many checks are about the exact digits.
 */
#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeDatabase.h"
#include "modeller/components/ForgeRecordCache.h"
#include "modeller/components/ForgeRecords.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"
#include "modeller/shell/MessageBox.h"

#include "core/StringCipher.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class CatalogueRecordsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    void SetUp() override
    {
        // Runs before each test, so a test that installs another key does not spoil the next one,
        // and fixture values are enciphered under the key they are read with.
        useTestCipherKey();
        ASSERT_TRUE(folder.isValid());
    }

    // The default name serves one catalogue per test. A second one in the same test needs a name
    // of its own, as both lie in the same folder.
    std::unique_ptr<ForgeDatabase> openCatalogue(const CatalogueFixture& tables, const std::string& name = "one.sq")
    {
        const std::string path = fixturePath(folder.path().toStdString(), name);
        EXPECT_TRUE(tables.write(path));
        auto catalogue = std::make_unique<ForgeDatabase>(path, path, 1);
        EXPECT_TRUE(catalogue->open());
        return catalogue;
    }

    QTemporaryDir folder;
};

struct NameCase {
    const char* what;
    int id;
    const char* name;
    const char* key;
    const char* context;
};

// Any text other than the two compared gives a cell library, so a misspelt kind in a table of
// cases would not be noticed here.
std::unique_ptr<ForgeNameRecord> readName(const std::string& what, int id, const QSqlDatabase& connection)
{
    if (what == "standard") return std::make_unique<ForgeStandard>(id, connection);
    if (what == "discipline") return std::make_unique<ForgeDiscipline>(id, connection);
    return std::make_unique<ForgeCellLibrary>(id, connection);
}

TEST_F(CatalogueRecordsTest, NameRecordsReadTheirRowAndKey)
{
    auto catalogue = openCatalogue(CatalogueFixture::flangeCatalogue());
    // The last column is compared whole, with its blanks. The text for the standard has no colon,
    // unlike the other two.
    const NameCase cases[] = {
        {"standard", 7, "ANSI B16.5", "st", " Extracting Standard "},
        {"discipline", 1, "Piping", "dp", " Extracting Discipline : "},
        {"cell library", 3, "flanges.cel", "cl", " Extracting CellLibrary : "},
    };
    for (const NameCase& c : cases) {
        auto record = readName(c.what, c.id, *catalogue->getDatabase());
        EXPECT_FALSE(record->hasError()) << c.what;
        EXPECT_EQ(record->getName(), c.name);
        // The message holds this context even after a successful read. Failure is told by
        // hasError, not by a message being present.
        EXPECT_EQ(record->getMessage(), c.context);
        ForgeKeyMap keys{{"zz", "kept"}};
        record->addToKeyMap(keys);
        EXPECT_EQ(keys[c.key], c.name);
        // A key already present is not overwritten.
        ForgeKeyMap taken{{c.key, "first"}};
        record->addToKeyMap(taken);
        EXPECT_EQ(taken[c.key], "first");

        // No such row: no name, no error, nothing added.
        auto missing = readName(c.what, 99, *catalogue->getDatabase());
        // A missing row is not a failure, in contrast to a missing table, which the next test
        // covers.
        EXPECT_FALSE(missing->hasError());
        EXPECT_EQ(missing->getName(), "");
        ForgeKeyMap none;
        missing->addToKeyMap(none);
        EXPECT_TRUE(none.empty());
    }
    EXPECT_EQ(ForgeStandard(7, *catalogue->getDatabase()).getId(), 7);
    EXPECT_EQ(ForgeCellLibrary(3, *catalogue->getDatabase()).getId(), 3);
}

TEST_F(CatalogueRecordsTest, RecordsOfAFileWithoutTheTablesCarryTheFailure)
{
    // Written without any rows, the file still contains the tables, which is why they can be
    // dropped below.
    CatalogueFixture tables;
    const std::string path = fixturePath(folder.path().toStdString(), "foreign.sq");
    ASSERT_TRUE(tables.write(path));
    {
        int dialect = -1;
        QSqlDatabase writer = openDatabaseConnection("foreign writer", dialect, path, SqliteAccess::ReadWrite);
        QSqlQuery drop(writer);
        for (const char* table : {"Standards", "Disciplines", "CellLibraries", "BasicDimensions"})
            ASSERT_TRUE(drop.exec(QString("DROP TABLE ") + table));
    }
    // The writing connection is closed before the catalogue is opened, so the records meet a file
    // whose tables are already gone.
    closeDatabaseConnection("foreign writer");
    ForgeDatabase catalogue(path, path, 1);
    ASSERT_TRUE(catalogue.open());
    for (const char* what : {"standard", "discipline", "cell library"}) {
        auto record = readName(what, 7, *catalogue.getDatabase());
        EXPECT_TRUE(record->hasError()) << what;
        EXPECT_EQ(record->getName(), "");
        EXPECT_NE(record->getMessage().find("Other database error"), std::string::npos) << what;
    }
    ForgeBasicDimension dimension(1, *catalogue.getDatabase());
    EXPECT_TRUE(dimension.hasError());
    // The full text shows how a failure is reported: the context of the record comes first and the
    // error is added behind it.
    EXPECT_EQ(dimension.getMessage(), " Extracting BasicDimension : Other database error");
}

struct DimensionCase {
    int id;
    const char* name;
    double value;
    bool variable;
    // The value as text after deciphering. A label in front of the number is kept, so
    // "Thickness,25.4" stays whole here while the value is 25.4.
    std::string valueText;
    // What goes into the key map: the number with six decimals, as in 279.4 to "279.400000", or
    // "VAR" for a variable dimension.
    const char* keyText;
};

TEST_F(CatalogueRecordsTest, BasicDimensionsDecodeTheirValueForms)
{
    const CatalogueFixture tables = CatalogueFixture::flangeCatalogue();
    auto catalogue = openCatalogue(tables);
    const DimensionCase cases[] = {
        {1, "da", 279.4, false, "279.4", "279.400000"},
        {2, "ff", 12.5, false, "12.5", "12.500000"},
        {3, "w", 25.4, false, "Thickness,25.4", "25.400000"},
        {4, "an", 0.0, true, "VAR", "VAR"},
    };
    for (const DimensionCase& c : cases) {
        ForgeBasicDimension dimension(c.id, *catalogue->getDatabase());
        EXPECT_FALSE(dimension.hasError()) << c.name;
        EXPECT_EQ(dimension.getId(), c.id);
        EXPECT_EQ(dimension.getName(), c.name);
        EXPECT_DOUBLE_EQ(dimension.getValue(), c.value) << c.name;
        EXPECT_EQ(dimension.isVariable(), c.variable) << c.name;
        EXPECT_EQ(dimension.getValueText(), c.valueText) << c.name;
        // Works because the fixture's dimension ids run from 1 in row order, so id 3 is at index
        // 2. The stored text is the one in the file, before any deciphering.
        EXPECT_EQ(dimension.getStoredText(), tables.dimensions[c.id - 1].stringVal);
        ForgeKeyMap keys;
        dimension.addToKeyMap(keys);
        EXPECT_EQ(keys[c.name], c.keyText);
        EXPECT_FALSE(dimension.isExposed());
    }
    ForgeBasicDimension missing(99, *catalogue->getDatabase());
    EXPECT_FALSE(missing.hasError());
    EXPECT_EQ(missing.getName(), "");
    EXPECT_FALSE(missing.isVariable());
}

TEST_F(CatalogueRecordsTest, DimensionThatDoesNotDecipherIsAnError)
{
    CatalogueFixture tables = CatalogueFixture::flangeCatalogue();
    // The prefix marks the value as enciphered, but what follows it cannot be deciphered.
    tables.dimensions.push_back({5, 100, "db", "Encrypted,zz"});
    auto catalogue = openCatalogue(tables);
    ForgeBasicDimension bad(5, *catalogue->getDatabase());
    EXPECT_TRUE(bad.hasError());
    EXPECT_EQ(bad.getMessage(), " Extracting BasicDimension : Failed to decrypt dimension");
    // A value that cannot be read is 0, the same as for a variable dimension, so the error state
    // has to be asked before the number is used.
    EXPECT_DOUBLE_EQ(bad.getValue(), 0.0);
    // Under another key the enciphered "da" is no longer readable either.
    CipherKey other{};
    other.fill(0x11);
    // Changed only after the file was written under the test key, so the same row that reads well
    // elsewhere now fails.
    setCipherKey(other);
    ForgeBasicDimension wrongKey(1, *catalogue->getDatabase());
    EXPECT_TRUE(wrongKey.hasError());
    EXPECT_DOUBLE_EQ(wrongKey.getValue(), 0.0);
    EXPECT_FALSE(wrongKey.isVariable());
}

// Objects made without a catalogue have id -1 and no stored text, so getValueText is empty even
// though there is a value. getText prints eight decimals, the key map six.
TEST(ForgeVariableTest, TextsOfVariablesAndDimensionsMadeInMemory)
{
    EXPECT_EQ(ForgeVariable().getText(), "0.00000000");
    EXPECT_EQ(ForgeVariable(1.5, false).getText(), "1.50000000");
    EXPECT_EQ(ForgeVariable(1.5, true).getText(), "VAR");
    ForgeBasicDimension half("x", 0.5, false);
    EXPECT_EQ(half.getId(), -1);
    EXPECT_EQ(half.getValueText(), "");
    ForgeBasicDimension angle("an", 0.0, true);
    ForgeKeyMap keys;
    half.addToKeyMap(keys);
    angle.addToKeyMap(keys);
    EXPECT_EQ(keys["x"], "0.500000");
    EXPECT_EQ(keys["an"], "VAR");
}

// The name must match whole and in lower case, so "m_an" and "AN" have no label. An empty label
// matters to the prompting, which passes over such dimensions.
TEST(ForgeVariableTest, DimensionLabels)
{
    const std::pair<const char*, const char*> cases[] = {
        {"an", "angle"},
        {"br", "bend radius"},
        {"w", "width"},
        {"h", "height"},
        {"fg", "flange thickness"},
        {"wb", "web thickness"},
        {"d", "diameter"},
        {"th", "thickness"},
        {"xx", ""},
        {"m_an", ""},
        {"AN", ""},
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ(dimensionLabel(name), label) << name;
}

TEST(ForgeRecordCacheTest, RecordsAreKeptPerCatalogue)
{
    ForgeRecordCache<ForgeVariable> cache;
    ForgeVariable* first = cache.store(1, 7, std::make_unique<ForgeVariable>(1.0, false));
    // Storing under a pair that is taken returns the first record and drops the new one, so
    // pointers handed out earlier stay good.
    EXPECT_EQ(cache.store(1, 7, std::make_unique<ForgeVariable>(2.0, false)), first);
    ForgeVariable* other = cache.store(2, 7, std::make_unique<ForgeVariable>(3.0, false));
    EXPECT_EQ(cache.find(1, 7), first);
    EXPECT_EQ(cache.find(2, 7), other);
    EXPECT_DOUBLE_EQ(cache.find(1, 7)->getValue(), 1.0);
    EXPECT_EQ(cache.find(3, 7), nullptr);
    // Three records were stored, but two of them under the same catalogue and id.
    EXPECT_EQ(cache.size(), 2u);
}

// setVariable only adds and leaves an existing value alone, so "45" does not replace "VAR".
// changeVariable only replaces, and an unknown name is refused and not added.
TEST(ForgeVariableMapTest, FirstValueStaysAndChangesNeedTheName)
{
    Forge forge;
    EXPECT_FALSE(forge.hasVariables());
    forge.setVariable("an", "VAR");
    forge.setVariable("an", "45");
    std::string value;
    ASSERT_TRUE(forge.getVariable("an", value));
    EXPECT_EQ(value, "VAR");
    EXPECT_FALSE(forge.changeVariable("br", "1"));
    EXPECT_FALSE(forge.getVariable("br", value));
    EXPECT_TRUE(forge.changeVariable("an", "45"));
    forge.getVariable("an", value);
    EXPECT_EQ(value, "45");
    forge.setVariable("br", "0.1");
    testing::internal::CaptureStdout();
    forge.printVariables();
    // The variables are printed in the order of their names.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Printing Component Variables:\nan 45\nbr 0.1\n");
    forge.clearVariables();
    EXPECT_FALSE(forge.hasVariables());
}

// The prompts are answered from a queue of entries (none: cancel); what
// each prompt showed is kept.
struct ShownPrompt {
    std::string title, label, unit, extra, tooltip, start;
};
// An entry without a value cancels that one prompt, which lets a test answer some prompts first
// and cancel a later one.
std::deque<std::optional<std::string>> answers;
std::vector<ShownPrompt> shown;
std::vector<std::pair<std::string, int>> messages;

int answerPrompt(QDialog& dialog)
{
    auto* field = dialog.findChild<QLineEdit*>("inputTextField");
    // Recorded before the answer is decided, so cancelled prompts are counted in the list as well.
    shown.push_back({dialog.windowTitle().toStdString(),
                     dialog.findChild<QGroupBox*>("mainFrame")->title().toStdString(),
                     dialog.findChild<QLabel*>("inputUnits")->text().toStdString(),
                     dialog.findChild<QLabel*>("inputPrompt")->text().toStdString(), field->toolTip().toStdString(),
                     field->text().toStdString()});
    if (answers.empty() || !answers.front()) {
        if (!answers.empty()) answers.pop_front();
        return QDialog::Rejected;
    }
    field->setText(QString::fromStdString(*answers.front()));
    answers.pop_front();
    return QDialog::Accepted;
}

int recordMessage(const char* text, int kind)
{
    messages.emplace_back(text, kind);
    return 1;
}

class VariablePromptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }
    void SetUp() override
    {
        // The lists outlive the fixture, so entries left by an earlier test would otherwise answer
        // or be counted here.
        answers.clear();
        shown.clear();
        messages.clear();
        previousAnswerer = setPromptAnswerer(&answerPrompt);
        previousBox = setMessageBoxEntry(&recordMessage);
    }
    void TearDown() override
    {
        setPromptAnswerer(previousAnswerer);
        setMessageBoxEntry(previousBox);
    }
    PromptAnswerer previousAnswerer = nullptr;
    MessageBoxEntry previousBox = nullptr;
    Forge forge;
};

TEST_F(VariablePromptTest, PromptShowsTheDimensionLabel)
{
    answers = {std::string("45")};
    double value = 2.0;
    ASSERT_TRUE(forge.promptVariable("an", value));
    EXPECT_DOUBLE_EQ(value, 45.0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Enter variable");
    EXPECT_EQ(shown[0].label, "angle");
    EXPECT_EQ(shown[0].unit, "m");
    EXPECT_EQ(shown[0].extra, "Enter variable");
    EXPECT_EQ(shown[0].tooltip, "Enter Variable");
    // The value passed in is offered as the start text, with four decimals.
    EXPECT_EQ(shown[0].start, "2.0000");

    answers = {std::nullopt};
    EXPECT_FALSE(forge.promptVariable("an", value));
    // Cancelling leaves the caller's value as the last accepted answer made it.
    EXPECT_DOUBLE_EQ(value, 45.0);

    // A dimension without a label is not asked.
    EXPECT_TRUE(forge.promptVariable("xx", value));
    // Still two prompts: the call for "xx" succeeded without opening one.
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(VariablePromptTest, AnswersBelowTheSmallestValueAreRefused)
{
    forge.setVariable("an", "VAR");
    forge.setVariable("br", "12.000000");
    forge.setVariable("w", "VAR");
    forge.setVariable("xx", "VAR");
    // The first answer for "an" is too small, so the box appears and the same dimension is asked
    // again. The second is accepted, and the third goes to "w". "br" already has a number and "xx"
    // has no label, so neither uses up an answer.
    answers = {std::string("0.00000005"), std::string("0.0000001"), std::string("2.5")};
    testing::internal::CaptureStdout();
    ASSERT_TRUE(forge.promptVariables());
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // output begins.
    EXPECT_EQ(printed.rfind("Printing Component Variables:\n", 0), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (std::pair<std::string, int>{"Value cannot be zero!", 1}));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].label, "angle");
    EXPECT_EQ(shown[1].label, "angle");
    EXPECT_EQ(shown[2].label, "width");
    // The accepted 0.0000001 is stored with six decimals and so reads "0.000000". "xx" keeps its
    // "VAR" although the prompting reported success.
    const std::map<std::string, std::string> expected = {
        {"an", "0.000000"}, {"br", "12.000000"}, {"w", "2.500000"}, {"xx", "VAR"}};
    EXPECT_EQ(forge.getVariables(), expected);
}

TEST_F(VariablePromptTest, CancelEndsThePromptingAndKeepsEarlierAnswers)
{
    forge.setVariable("an", "VAR");
    forge.setVariable("w", "VAR");
    // The angle is answered with 3 and the width prompt is cancelled. The first answer is already
    // stored by then and is not taken back.
    answers = {std::string("3"), std::nullopt};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(forge.promptVariables());
    testing::internal::GetCapturedStdout();
    const std::map<std::string, std::string> expected = {{"an", "3.000000"}, {"w", "VAR"}};
    EXPECT_EQ(forge.getVariables(), expected);
    // A cancelled prompt is not a refused value, so no box appears.
    EXPECT_TRUE(messages.empty());
}

}  // namespace
