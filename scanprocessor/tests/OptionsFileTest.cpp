/*
 * Runs the options file parser on a file in a temporary directory and checks both the values it
 * returns and the text it leaves on disk. Cases write a file with put or let the parser create it,
 * call start to load it, and then read through the free option functions or the parser itself.
 * Reading a key that is absent stores the given default, so a read can change the file. A further
 * start drops the document in memory, which is how a case proves that a value reached the disk.
 */
#include "scanprocessor/GlobalOptionsFileParser.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <filesystem>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Stands before the handwritten documents and is also expected, character for character, at the
// head of a file the parser saves.
const char* const header = "<!DOCTYPE pyxOptions>\n<pyxOptions stdsetdef=\"1\" version=\"1.0\">\n";

// Each case gets its own options file and the program's one parser on it.
class OptionsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path().toStdString() + "/.ferrowinXmlOptions";
    }
    void TearDown() override
    {
        // The parser is a global shared by the free option functions, so it is cleared here or the
        // next case would begin with this one's document.
        delete globalOptionsParser;
        globalOptionsParser = nullptr;
    }
    void start()
    {
        // Deletes the old parser first, so that nothing but the file carries values from one start
        // to the next.
        delete globalOptionsParser;
        globalOptionsParser = new ferrowin::GlobalOptionsFileParser(suitePath(file));
    }

    QTemporaryDir dir;
    std::string file;
};

TEST_F(OptionsFileTest, FirstStartWritesControlThenConverterOptionsBeforeIt)
{
    start();
    EXPECT_TRUE(optionsChecksumMatches("ConverterOptions"));
    EXPECT_EQ(readIntOption("ConverterOptions", "OptionsEditable", 1), 1);
    // Control ends up last because a new section is put in front of those already there. The
    // OptionsEditable line is there because the read above stored its default.
    EXPECT_EQ(slurp(file), std::string(header) +
                               " <tab name=\"ConverterOptions\">\n"
                               "  <OptionsEditable>1</OptionsEditable>\n"
                               " </tab>\n"
                               " <tab name=\"Control\">\n"
                               "  <Checksum>0</Checksum>\n"
                               " </tab>\n"
                               "</pyxOptions>\n");
}

TEST_F(OptionsFileTest, FileNameIsHomeElseTemp)
{
    const char* home = std::getenv("HOME");
    // Copied, because the text getenv points to may change once setenv runs.
    const std::string saved = home ? home : "";
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(optionsFilePath(), "\\home\\someone\\.ferrowinXmlOptions");
    ::unsetenv("HOME");
    ::setenv("TEMP", "/var/tmp", 1);
    EXPECT_EQ(optionsFilePath(), "\\var\\tmp\\.ferrowinXmlOptions");
    if (home)
        ::setenv("HOME", saved.c_str(), 1);
}

TEST_F(OptionsFileTest, ValuesComeFromTheFirstTabHoldingTheKeyAndNewKeysJoinTheFirstTab)
{
    put(file, std::string(header) +
                  "<tab name=\"ConverterOptions\"><OptionsEditable>1</OptionsEditable></tab>"
                  "<tab name=\"ConverterOptions\"><RangeLimitMax>90000</RangeLimitMax><Name>abc</Name></tab>"
                  "<other name=\"ConverterOptions\"><Skipped>5</Skipped></other>"
                  "</pyxOptions>");
    start();
    EXPECT_EQ(readIntOption("ConverterOptions", "RangeLimitMax", 79000), 90000);
    EXPECT_EQ(readDoubleOption("ConverterOptions", "Name", 2.5), 0.0) << "letters read as 0 and stay";
    // Skipped sits in an element that is not a tab, so it is not found and the default 3 is
    // returned and stored.
    EXPECT_EQ(readIntOption("ConverterOptions", "Skipped", 3), 3);
    EXPECT_DOUBLE_EQ(readDoubleOption("ConverterOptions", "Tolerance", 0.005), 0.005);
    EXPECT_EQ(readIntOption("ConverterOptions", "Big", 209712), 209712);
    EXPECT_EQ(readTextOption("ImporterOptions", "Units", "mm"), "mm");

    // Read from the file by a second program start.
    start();
    std::string text;
    ASSERT_TRUE(globalOptionsParser->getString("ConverterOptions", "Name", text));
    EXPECT_EQ(text, "abc");
    // The absent keys were added to the first tab in the order they were read, although the second
    // tab also bears the name.
    const std::string saved = slurp(file);
    EXPECT_NE(saved.find("<OptionsEditable>1</OptionsEditable>\n  <Skipped>3</Skipped>\n"
                         "  <Tolerance>0.005</Tolerance>\n  <Big>209712</Big>\n"),
              std::string::npos)
        << saved;
    EXPECT_LT(saved.find("ImporterOptions"), saved.find("ConverterOptions")) << "new sections come first";
    // Starts at -1 to show that a failed getInt still sets its output to 0.
    int value = -1;
    EXPECT_FALSE(globalOptionsParser->getInt("Control", "Missing", value));
    EXPECT_EQ(value, 0);
}

TEST_F(OptionsFileTest, NumbersAreWrittenAsAStreamWritesADouble)
{
    start();
    ASSERT_TRUE(globalOptionsParser->setDouble("S", "a", 1.0 / 3.0));
    ASSERT_TRUE(globalOptionsParser->setInt("S", "b", 12345678));
    // Setting a key again replaces its text: a reads back as 24 and not as the third written
    // before.
    ASSERT_TRUE(globalOptionsParser->setDouble("S", "a", 24));
    std::string a, b;
    globalOptionsParser->getString("S", "a", a);
    globalOptionsParser->getString("S", "b", b);
    EXPECT_EQ(a, "24");
    // Six significant digits are kept even for an int, so 12345678 loses its last digits in the
    // file.
    EXPECT_EQ(b, "1.23457e+07");
    int truncated = 0;
    ASSERT_TRUE(globalOptionsParser->setString("S", "c", "-2.9"));
    globalOptionsParser->getInt("S", "c", truncated);
    EXPECT_EQ(truncated, -2);
    ASSERT_TRUE(globalOptionsParser->setString("S", "d", "1e300"));
    globalOptionsParser->getInt("S", "d", truncated);
    EXPECT_EQ(truncated, 2147483647) << "values beyond int are held at its limit";
}

TEST_F(OptionsFileTest, ChecksumCombinesTheValuesOfTheFirstTab)
{
    struct Case {
        std::string body;
        int checksum;
    };
    // The numbers agree with an exclusive or over the characters' codes: 49 ^ 50 ^ 52 = 55 for "1"
    // and "24", and 55 ^ 48 = 7 once "0" joins. Comments add nothing, and the z of the second tab
    // is left out.
    const Case cases[] = {
        {"<a>1</a><b>24</b>", 55},
        {"<a>1</a><b>24</b><c>0</c>", 7},
        {"<a>1</a><!-- note --><b>24</b><c>0</c>", 7},
        {"", 0},
    };
    for (const Case& c : cases) {
        put(file, std::string(header) + "<tab name=\"ConverterOptions\">" + c.body +
                      "</tab><tab name=\"ConverterOptions\"><z>9</z></tab></pyxOptions>");
        start();
        EXPECT_EQ(globalOptionsParser->tabChecksum("ConverterOptions"), c.checksum) << c.body;
    }
    EXPECT_EQ(globalOptionsParser->tabChecksum("Absent"), 0);
}

TEST_F(OptionsFileTest, DamagedFileStartsANewDocumentReplacedAtTheFirstSave)
{
    // The text breaks off inside a value; the 1 read so far must not pass for the option.
    put(file, "<pyxOptions><tab name=\"ConverterOptions\"><RangeLimitMax>1");
    start();
    EXPECT_EQ(readIntOption("ConverterOptions", "RangeLimitMax", 79000), 79000);
    start();
    int value = 0;
    EXPECT_TRUE(globalOptionsParser->getInt("ConverterOptions", "RangeLimitMax", value));
    EXPECT_EQ(value, 79000);
}

TEST_F(OptionsFileTest, FailedSaveKeepsTheGoodFileAndTheDocument)
{
    put(file, std::string(header) + "<tab name=\"ConverterOptions\"><RangeLimitMax>90000</RangeLimitMax></tab></pyxOptions>");
    const std::string before = slurp(file);
    start();
    // No temporary can be made beside the file: the save must fail.
    ReplaceFile::setUnnamedTemporariesAllowed(false);
    // A directory that is not empty now holds the temporary's name, so no file can be made there
    // or moved over it.
    std::filesystem::create_directories(file + ".saving/blocked");
    EXPECT_EQ(readIntOption("ConverterOptions", "RangeLimitMin", 100), 100);
    EXPECT_FALSE(globalOptionsParser->save());
    // The switch outlives this case, so it is turned back on before the later reads, which need a
    // working save.
    ReplaceFile::setUnnamedTemporariesAllowed(true);
    std::filesystem::remove_all(file + ".saving");
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(readIntOption("ConverterOptions", "RangeLimitMax", 79000), 90000) << "the document stays in memory";
    EXPECT_EQ(readIntOption("ConverterOptions", "RangeLimitMin", 5), 100);
    // This key is new, so reading it triggers a save, and that save also carries the RangeLimitMin
    // held only in memory until now.
    EXPECT_EQ(readIntOption("ConverterOptions", "RangeLimitStep", 2), 2);
    start();
    EXPECT_EQ(readIntOption("ConverterOptions", "RangeLimitMin", 5), 100) << "saved by the next save that works";
}

}  // namespace
