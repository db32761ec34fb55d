#include "CredentialStore.h"
#include "GlobalOptionsFileParser.h"
#include "GlobalVariables.h"
#include "LogCapture.h"
#include "OptionDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string readFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void writeFile(const std::string& path, const std::string& text)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OptionsDir : public ::testing::Test {
protected:
    std::string dir() const { return home.path().toStdString(); }
    std::string file() const { return dir() + "/.pyxXmlOptions"; }
    // An options file whose Miscellaneous group holds the given elements.
    void writeOptions(const std::string& misc, const std::string& otherGroups = {})
    {
        writeFile(file(), "<!DOCTYPE pyxOptions><pyxOptions stdsetdef=\"1\" version=\"1.0\" >" + otherGroups +
                              "<tab name=\"Miscellaneous\">" + misc + "</tab></pyxOptions>");
    }
    QTemporaryDir home;
    LogCapture log;
};

}  // namespace

TEST(OptionNumbers, WrittenAsPrintfG)
{
    EXPECT_EQ(formatOptionNumber(0.02), "0.02");
    EXPECT_EQ(formatOptionNumber(1000), "1000");
    EXPECT_EQ(formatOptionNumber(25000), "25000");
    EXPECT_EQ(formatOptionNumber(3500000), "3.5e+06");
    EXPECT_EQ(formatOptionNumber(1234567), "1.23457e+06");
    EXPECT_EQ(programVersionNumber(), 3960004);
}

TEST_F(OptionsDir, ParserGroupsKeysAndPlacement)
{
    GlobalOptionsFileParser parser(file());
    EXPECT_FALSE(parser.isModified());
    ASSERT_TRUE(parser.setInteger("G", "k", 7));
    EXPECT_TRUE(parser.isModified());
    EXPECT_TRUE(contains(parser.document().toString(-1).toStdString(), "<tab name=\"G\"><k>7</k></tab>"));
    parser.setInteger("G", "k", 8);
    int value = 0;
    EXPECT_TRUE(parser.getInteger("G", "k", value));
    EXPECT_EQ(value, 8);
    // Newer groups come first.
    parser.setText("A", "x", "1");
    parser.setText("B", "x", "1");
    const std::string text = parser.document().toString(-1).toStdString();
    EXPECT_LT(text.find("name=\"B\""), text.find("name=\"A\""));
    // Non-numbers read as 0; a missing key leaves the variable alone.
    parser.setText("G", "abc", "abc");
    double real = 5;
    EXPECT_TRUE(parser.getReal("G", "abc", real));
    EXPECT_EQ(real, 0);
    real = 5;
    EXPECT_FALSE(parser.getReal("G", "missing", real));
    EXPECT_EQ(real, 5);
    // History keys are created as backupDirectory.
    parser.setHistoryValue("x", "y");
    EXPECT_EQ(parser.getHistoryValue("backupDirectory"), "y");
    EXPECT_EQ(parser.getHistoryValue("x"), "");
}

TEST_F(OptionsDir, ParserSearchesGroupsOfOneName)
{
    writeFile(file(), "<!DOCTYPE pyxOptions><pyxOptions><tab><k>nameless</k></tab>"
                      "<tab name=\"Miscellaneous\"><a>1</a></tab><tab name=\"Miscellaneous\"><k>2</k></tab>"
                      "</pyxOptions>");
    GlobalOptionsFileParser parser(file());
    EXPECT_TRUE(parser.readError().empty());
    std::string value;
    EXPECT_TRUE(parser.getText("Miscellaneous", "k", value));
    EXPECT_EQ(value, "2");
    parser.setText("Miscellaneous", "new", "n");
    const std::string text = parser.document().toString(-1).toStdString();
    EXPECT_TRUE(contains(text, "<tab name=\"Miscellaneous\"><a>1</a><new>n</new></tab>"));
    EXPECT_FALSE(parser.getText("", "k", value) && value == "nameless");
}

TEST_F(OptionsDir, FileKindsAndSearchPaths)
{
    GlobalOptionsFileParser parser(file());
    parser.setFileTypeSettingsText("X", "dir", "a  b", false);
    std::string path;
    std::vector<std::string> extensions;
    bool editable = true;
    parser.getFileTypeSettings("X", path, extensions, editable);
    EXPECT_EQ(path, "dir");
    EXPECT_EQ(extensions, std::vector<std::string>{"a"});
    // Without editExt a list is kept on every write that is not forced.
    parser.setFileTypeSettings("X", "dir2", {"c"}, false);
    extensions.clear();
    parser.getFileTypeSettings("X", path, extensions, editable);
    EXPECT_EQ(path, "dir2");
    EXPECT_EQ(extensions, std::vector<std::string>{"a"});
    parser.setFileTypeSettings("X", "dir2", {"c", "d"}, true);
    extensions.clear();
    parser.getFileTypeSettings("X", path, extensions, editable);
    EXPECT_EQ(extensions, (std::vector<std::string>{"c", "d"}));

    ASSERT_TRUE(parser.save(false));
    parser.addSearchPath(dir());
    parser.addSearchPath("\\no\\such");
    parser.addSearchPath(dir());
    std::vector<bool> exists;
    EXPECT_EQ(parser.getSearchPaths(exists), (std::vector<std::string>{dir(), "\\no\\such"}));
    EXPECT_EQ(exists, (std::vector<bool>{true, false}));
    // The second entry is gone from the file after the query.
    const std::string saved = readFile(file());
    EXPECT_EQ(saved.find("<path>" + dir() + "</path>"), saved.rfind("<path>" + dir() + "</path>"));
}

TEST_F(OptionsDir, FirstStartWritesDefaults)
{
    GlobalVariables options(dir());
    ASSERT_TRUE(options.readOptionsFile());
    const std::string text = readFile(file());
    EXPECT_TRUE(contains(text, "<savedBy>3.5e+06</savedBy>"));
    EXPECT_TRUE(contains(text, "<defaultFlyingSensitivity>0.02</defaultFlyingSensitivity>"));
    EXPECT_TRUE(contains(text, "<defaultClippingPlanesFar>1000</defaultClippingPlanesFar>"));
    EXPECT_TRUE(contains(text, "<defaultRangeClippingFar>25000</defaultRangeClippingFar>"));
    EXPECT_TRUE(contains(text, "<LastActiveDiscipline>Pipework</LastActiveDiscipline>"));
    EXPECT_TRUE(contains(text, "<LightingPropsGrey1>0.85</LightingPropsGrey1>"));
    EXPECT_TRUE(contains(text, "<tab name=\"MasksOnViewWhenCreated\">"));
    EXPECT_TRUE(contains(text, "<MixedPixelMask>0</MixedPixelMask>"));
    EXPECT_FALSE(contains(text, "name=\"History\""));
    EXPECT_FALSE(contains(text, "helpManual"));
    EXPECT_FALSE(contains(text, "LastPassword"));
    EXPECT_EQ(options.getFileTypeNames().size(), 10u);
    EXPECT_EQ(options.fileKind("Survey")->extensions, "crd K idx");
    EXPECT_EQ(options.fileKind("Survey")->directory, "");
    // Second start: an empty path becomes ".\" with the default extensions.
    GlobalVariables second(dir());
    second.readOptionsFile();
    EXPECT_EQ(second.fileKind("Scan")->directory, ".\\");
    EXPECT_EQ(second.fileKind("Scan")->extensions, "wzs wzc XYZim");
    EXPECT_EQ(second.backupDirectory, ".\\");
    EXPECT_EQ(second.helpManual, "C:\\Program Files\\pyx\\help\\");
}

TEST_F(OptionsDir, VersionGatingByTheSaver)
{
    // Saved by 3.50: the far clipping plane and the survey extensions are reset.
    writeOptions("<savedBy>3500000</savedBy><defaultClippingPlanesFar>77</defaultClippingPlanesFar>"
                 "<defaultClippingPlanesNear>0.5</defaultClippingPlanesNear><UsefulRange>40</UsefulRange>",
                 "<tab name=\"Files\"><fileType name=\"Survey\"><path>\\s</path><ext>zz</ext></fileType></tab>");
    {
        GlobalVariables options(dir());
        options.readOptionsFile();
        EXPECT_EQ(options.defaultClippingPlanesFar, 1000.0);
        EXPECT_EQ(options.defaultClippingPlanesNear, 0.5);
        EXPECT_EQ(options.UsefulRange, 40.0);
        EXPECT_EQ(options.fileKind("Survey")->extensions, "crd K idx");
        EXPECT_EQ(options.fileKind("Survey")->directory, "\\s");
        // A stamped save of this build keeps gated values from then on.
        options.parser().setReal("Miscellaneous", "defaultClippingPlanesFar", 55);
        ASSERT_TRUE(options.saveOptionsFile(1));
    }
    EXPECT_TRUE(contains(readFile(file()), "<savedBy>3.96e+06</savedBy>"));
    GlobalVariables again(dir());
    again.readOptionsFile();
    EXPECT_EQ(again.defaultClippingPlanesFar, 55.0);

    // Without savedBy every gated value takes its default.
    writeOptions("<UsefulRange>40</UsefulRange><defaultFlyingSensitivity>9</defaultFlyingSensitivity>");
    GlobalVariables old(dir());
    old.readOptionsFile();
    EXPECT_EQ(old.UsefulRange, 25.0);
    EXPECT_EQ(old.defaultFlyingSensitivity, 0.02);
}

TEST_F(OptionsDir, AStoredValueIsKeptFromTheVersionItsDefaultAppliesFrom)
{
    // A file saved by a program older than an option's default resets it;
    // one saved by that version or later keeps the stored value.
    struct Case {
        int savedBy;
        bool surveyKept, farKept;
    };
    const Case cases[] = {
        {3919999, false, false},
        {3920000, true, false},
        {3949999, true, false},
        {3950000, true, true},
    };
    for (const Case& c : cases) {
        writeOptions("<savedBy>" + std::to_string(c.savedBy) +
                         "</savedBy><defaultClippingPlanesFar>77</defaultClippingPlanesFar>",
                     "<tab name=\"Files\"><fileType "
                     "name=\"Survey\"><path>\\s</path><ext>zz</ext></fileType></tab>");
        GlobalVariables options(dir());
        options.readOptionsFile();
        EXPECT_EQ(options.fileKind("Survey")->extensions, c.surveyKept ? "zz" : "crd K idx")
            << c.savedBy;
        EXPECT_EQ(options.defaultClippingPlanesFar, c.farKept ? 77.0 : 1000.0) << c.savedBy;
    }
}

TEST_F(OptionsDir, ValuesReadBackAsStored)
{
    writeOptions("<savedBy>3960004</savedBy><DefaultBubbleZoom>abc</DefaultBubbleZoom>"
                 "<Unknown>kept</Unknown><defaultIOUnits>7</defaultIOUnits>",
                 "<tab name=\"History\"><backupDirectory></backupDirectory></tab>");
    {
        GlobalVariables options(dir());
        options.readOptionsFile();
        EXPECT_EQ(options.DefaultBubbleZoom, 0);
        EXPECT_EQ(options.defaultIOUnits, 0);
        EXPECT_EQ(options.backupDirectory, ".\\");
        options.DefaultWindowSizeX = 1234567;
        ASSERT_TRUE(options.writeOptionsFile());
    }
    const std::string text = readFile(file());
    EXPECT_TRUE(contains(text, "<DefaultWindowSizeX>1.23457e+06</DefaultWindowSizeX>"));
    EXPECT_TRUE(contains(text, "<Unknown>kept</Unknown>"));
    GlobalVariables again(dir());
    again.readOptionsFile();
    EXPECT_EQ(again.DefaultWindowSizeX, 1234570);
    EXPECT_EQ(again.getOption("Miscellaneous", "Unknown"), "kept");
}

TEST_F(OptionsDir, MaskSettings)
{
    writeOptions("<savedBy>3960004</savedBy>", "<tab name=\"MasksOnViewWhenDisplayed\"><PartialMask>0</PartialMask>"
                                               "<DrawMask>0</DrawMask></tab>");
    GlobalVariables options(dir());
    options.readOptionsFile();
    EXPECT_TRUE(options.isMaskKindShown(9));  // always shown again
    EXPECT_FALSE(options.isMaskKindShown(2));
    EXPECT_FALSE(options.isMaskKindShown(4));
    EXPECT_TRUE(options.isMaskOnViewWhenCreated(4));
    EXPECT_FALSE(options.isMaskKindShown(7));
    for (int kind : {0, 1, 11, -3})
        EXPECT_TRUE(options.isMaskKindShown(kind) && options.isMaskOnViewWhenCreated(kind)) << kind;
    options.setMaskKindShown(11, false);
    EXPECT_TRUE(options.isMaskKindShown(11));
    options.setMaskKindShown(3, false);
    EXPECT_FALSE(options.isMaskKindShown(3));
    EXPECT_EQ(options.getOption("MasksOnViewWhenDisplayed", "DeletionMask"), "0");
    double real = 4.5;
    EXPECT_TRUE(options.getRealOption("Miscellaneous", "noSuchKey", real));
    EXPECT_EQ(real, 4.5);
}

TEST_F(OptionsDir, SearchPathsThroughTheOptions)
{
    GlobalVariables options(dir());
    std::vector<std::string> paths;
    std::vector<bool> exists;
    options.parser().addSearchPath("\\kept");
    options.getSearchPaths(paths, exists);
    EXPECT_TRUE(paths.empty());  // no options file yet
    options.readOptionsFile();
    options.addSearchPath("/a/b");
    options.getSearchPaths(paths, exists);
    EXPECT_EQ(paths, (std::vector<std::string>{"\\kept", "\\a\\b"}));
    EXPECT_FALSE(options.removeSearchPath("/a/b"));
    EXPECT_TRUE(options.removeSearchPath("\\a\\b"));
}

TEST_F(OptionsDir, PasswordOnlyInTheCredentialStore)
{
    InMemoryCredentialStore store;
    CredentialStore* previous = setCredentialStore(&store);
    // An older file holding a password: taken into the store, gone from the file.
    writeOptions("<savedBy>3960004</savedBy><SavePasswords>1</SavePasswords><LastPassword>s3cret</LastPassword>");
    {
        GlobalVariables options(dir());
        options.readOptionsFile();
        EXPECT_EQ(options.LastPassword, "s3cret");
        EXPECT_EQ(store.lookup(databasePasswordEntry).value_or(""), "s3cret");
        options.setOption("Miscellaneous", "LastPassword", "n3w");
        options.writeOptionsFile();
        EXPECT_EQ(store.lookup(databasePasswordEntry).value_or(""), "n3w");
    }
    EXPECT_FALSE(contains(readFile(file()), "LastPassword"));
    EXPECT_FALSE(contains(readFile(file()), "n3w"));
    {
        GlobalVariables options(dir());
        options.readOptionsFile();
        EXPECT_EQ(options.LastPassword, "n3w");
        // Switching remembering off forgets it.
        options.setOption("Miscellaneous", "SavePasswords", "0");
        EXPECT_TRUE(store.entries().empty());
    }
    // With SavePasswords 0 no password reaches the store or the file.
    writeOptions("<savedBy>3960004</savedBy><SavePasswords>0</SavePasswords><LastPassword>old</LastPassword>");
    GlobalVariables options(dir());
    options.readOptionsFile();
    EXPECT_FALSE(options.setOption("Miscellaneous", "LastPassword", "x"));
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(options.LastPassword.empty());
    EXPECT_FALSE(contains(readFile(file()), "old"));
    EXPECT_FALSE(contains(log.text(), "s3cret"));
    setCredentialStore(previous);
}

TEST_F(OptionsDir, WithoutAStoreNoPasswordIsKept)
{
    CredentialStore* previous = setCredentialStore(nullptr);
    writeOptions("<savedBy>3960004</savedBy><SavePasswords>1</SavePasswords><LastPassword>s3cret</LastPassword>");
    GlobalVariables options(dir());
    options.readOptionsFile();
    EXPECT_TRUE(options.LastPassword.empty());
    EXPECT_FALSE(contains(readFile(file()), "s3cret"));
    setCredentialStore(previous);
}

TEST_F(OptionsDir, UnreadableFileIsKeptAndReported)
{
    writeFile(file(), "<pyxOptions><oops></pyxOptions>");
    GlobalVariables options(dir());
    EXPECT_NE(options.readError().find("line 1"), std::string::npos);
    const std::string aside = options.keptAsideAs();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(readFile(aside), "<pyxOptions><oops></pyxOptions>");
    options.readOptionsFile();
    EXPECT_TRUE(contains(readFile(file()), "<savedBy>3.5e+06</savedBy>"));
    // A document of another kind is kept aside too; an empty file is just new.
    writeFile(file(), "<other/>");
    GlobalVariables other(dir());
    EXPECT_FALSE(other.keptAsideAs().empty());
    writeFile(file(), "");
    GlobalVariables empty(dir());
    EXPECT_TRUE(empty.keptAsideAs().empty());
}

TEST_F(OptionsDir, FailedSaveKeepsTheOldFileAndIsLogged)
{
    GlobalVariables options(dir() + "/missing-folder");
    EXPECT_FALSE(options.readOptionsFile());
    EXPECT_TRUE(contains(log.text(), "GlobalOptionsFileParser::save ==> could not write the options file"));
}
