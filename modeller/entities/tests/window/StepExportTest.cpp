/*
 * Tests the STEP export from the section name table up to the whole command. The first group sends
 * StepEquivalents, a map from externalname to name, through SectionStandardXml and checks that
 * what is written reads back the same. StepWriterTest covers the header, the trailer and abandoned
 * files of StepMemberWriter. The IntelligentExport fixture runs intelligentExport on a group in a
 * temporary folder, with the file dialog replaced by a fixed reply. Exporter and test objects
 * share the table from stepEquivalents() and the writer from stepWriter(), so the table is cleared
 * after each of these tests.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/StepExport.h"
#include "modeller/export/SectionWriters.h"

#include "core/NativePath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path)
{
    // Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an
    // empty string and no error, so only the comparison that follows exposes it.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exact text written for two entries, down to the tabs: the first Section line has three, the
// next one two. The externalname is the key and the name is the value, so the first line means HE
// 100 A to HEA100.
const char* const twoSections =
    "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n"
    "\n"
    "<xml>\n"
    "<!-- name is the string for the final cad system , externalname is the one from the Pyx Plastor database -->\n"
    "\t<SectionStandard>\n"
    "\t\t<Standard name=\"Euro\" externalname=\"Euro\" externalorganization=\"Euro\" externaldate=\"2002\" "
    "externalversion=\"1.0\" />\n"
    "\t\t<Sections>\n"
    "\t\t\t<Section name=\"HEA100\" externalname=\"HE 100 A\" />\n"
    "\t\t<Section name=\"IPE200\" externalname=\"IPE200\" />\n"
    "\t\t</Sections>\n"
    "\t</SectionStandard>\n"
    "</xml>\n";

TEST(StepEquivalents, WrittenAndReadBack)
{
    const StepEquivalents table{{"HE 100 A", "HEA100"}, {"IPE200", "IPE200"}};
    std::ostringstream out;
    SectionStandardXml::write(out, "Euro", "2002", "1.0", table);
    EXPECT_EQ(out.str(), twoSections);
    std::istringstream in(out.str());
    // The stale entry has to vanish: read replaces what the table held instead of adding to it.
    StepEquivalents read{{"stale", "entry"}};
    SectionStandardXml::read(in, read);
    EXPECT_EQ(read, table);
    EXPECT_EQ(SectionStandardXml::lookup(read, "HE 100 A"), "HEA100");
    // A name that is not in the table is its own equivalent. add stores just such a pair and
    // returns 1, or 0 when the key is already there.
    EXPECT_EQ(SectionStandardXml::lookup(read, "UB 203"), "UB 203");
    EXPECT_EQ(SectionStandardXml::add(read, "UB 203"), 1);
    EXPECT_EQ(SectionStandardXml::add(read, "UB 203"), 0);
    EXPECT_EQ(read.at("UB 203"), "UB 203");
}

// An outside XML reader takes the document, names with quotes, ampersands
// and angle brackets included.
TEST(StepEquivalents, WellFormedForAnOutsideReader)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("stpEquivalents.xml");
    {
        // The inner block closes the stream, so the whole text is on disk before xmllint opens the
        // file.
        std::ofstream out(path.toStdString(), std::ios::binary);
        // The last name is plain text that merely looks escaped, so its ampersand has to be
        // escaped once more.
        SectionStandardXml::write(out, "Euro", "2002", "1.0",
                                  {{"HE 100 A", "HEA100"}, {"W\"12 <x> & y", "W12"}, {"L&T", "L&amp;T"}});
    }
    QProcess lint;
    // With --noout xmllint parses without printing the document, which leaves the exit code and
    // the error text to judge by.
    lint.start(xmllint, {"--noout", path});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

// Documents written before the comment was well formed still read.
TEST(StepEquivalents, TheOlderCommentFormStillReads)
{
    std::string older = twoSections;
    // Takes one dash from each end of the comment. The result is no longer an XML comment, yet the
    // sections after it must still be found.
    older.replace(older.find("<!--"), 4, "<!-");
    older.replace(older.find("-->"), 3, "->");
    std::istringstream in(older);
    StepEquivalents read;
    SectionStandardXml::read(in, read);
    EXPECT_EQ(read, (StepEquivalents{{"HE 100 A", "HEA100"}, {"IPE200", "IPE200"}}));
}

TEST(StepEquivalents, OnlySectionLinesWithBothNamesCount)
{
    struct Case {
        const char* text;
        StepEquivalents expected;
    };
    // The first case has both names, but on a Standard line outside any Sections block. The second
    // mixes CRLF line ends, a line without externalname, which is dropped, attributes in the other
    // order, which give D to E, and a missing closing tag. In the third, B occurs twice and the
    // first name wins, giving B to A, while the line after the closing tag is ignored. Empty input
    // gives an empty table.
    const Case cases[] = {
        {"<Standard name=\"S\" externalname=\"S\" />\n", {}},
        {"<Sections>\r\n<Section name=\"A\" externalname=\"B\" />\r\n<Section name=\"C\" />\r\n"
         "<Section externalname=\"D\" name=\"E\"/>\r\n",
         {{"B", "A"}, {"D", "E"}}},
        {"<Sections>\n<Section name=\"A\" externalname=\"B\" />\n<Section name=\"X\" externalname=\"B\" />\n"
         "</Sections>\n<Section name=\"Q\" externalname=\"R\" />\n",
         {{"B", "A"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        StepEquivalents read;
        SectionStandardXml::read(in, read);
        EXPECT_EQ(read, c.expected) << c.text;
    }
}

// Names holding the document's own markup come back as they were; a name
// without any is written as it stands.
TEST(StepEquivalents, NamesWithQuotesAndMarkupComeBack)
{
    // The rows hold what could make a reader split a line in the wrong place: quotes inside names,
    // an empty key, text that already looks like a character reference, the attribute names used
    // as names, line breaks, tabs and nul characters. The lengths 4 and 6 are needed because a
    // string built from the literal alone would end at the first nul.
    const StepEquivalents tables[] = {
        {{"W 8\"x31", "W8x31"}, {"1/2\" pipe", "1/2\""}},
        {{"\"", "\"\""}, {"", "say \"hi\""}},
        {{"A<B>C", "a>b<c"}, {"L&T 100", "L&amp;T"}, {"&#34;", "&quot;&lt;&gt;&apos;&#10;"}},
        {{"name", "externalname"}, {"x name=y", "externalname=\"v\""}, {"a=name", "name name"}},
        {{"two\nlines", "carriage\rreturn"}, {"tab\tand /slash", "Sections"}},
        {{std::string("nul\0", 4), std::string("\0 \0=\0\"", 6)}},
    };
    for (const StepEquivalents& table : tables) {
        std::ostringstream out;
        SectionStandardXml::write(out, "Euro", "2002", "1.0", table);
        std::istringstream in(out.str());
        StepEquivalents read;
        SectionStandardXml::read(in, read);
        EXPECT_EQ(read, table) << out.str();
    }
    std::ostringstream out;
    // The entries come out in key order, not as listed here: HE 100 A is first and gets three
    // tabs, L&T 100 follows with two.
    SectionStandardXml::write(out, "Euro", "2002", "1.0", {{"L&T 100", "L&T 100"}, {"HE 100 A", "HEA100"}});
    EXPECT_NE(out.str().find("\t\t<Section name=\"L&amp;T 100\" externalname=\"L&amp;T 100\" />\n"),
              std::string::npos);
    // A bare ampersand of an older, hand-edited file still reads as itself.
    std::istringstream older("<Sections>\n<Section name=\"L&T\" externalname=\"L&T 1\" />\n</Sections>\n");
    StepEquivalents read;
    SectionStandardXml::read(older, read);
    EXPECT_EQ(read, (StepEquivalents{{"L&T 1", "L&T"}}));
    EXPECT_NE(out.str().find("\t\t\t<Section name=\"HEA100\" externalname=\"HE 100 A\" />\n"), std::string::npos);
}

// The kept inputs of the equivalents fuzz target read (and write) back
// without fault; the two-section seed gives its two entries.
TEST(StepEquivalents, FuzzCorpusReadsBack)
{
    const fs::path corpus = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "stp_equivalents";
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        std::istringstream in(readFile(entry.path().string()));
        StepEquivalents table;
        SectionStandardXml::read(in, table);
        std::ostringstream out;
        SectionStandardXml::write(out, "Euro", "2002", "1.0", table);
        std::istringstream again(out.str());
        StepEquivalents reread;
        SectionStandardXml::read(again, reread);
        // There is no expected table for an arbitrary corpus file, so the first read is the
        // measure: what it made of the input must survive a write and a second read.
        EXPECT_EQ(reread, table) << entry.path();
        if (entry.path().filename() == "seed-two-sections.xml") {
            EXPECT_EQ(table, (StepEquivalents{{"HE 100 A", "HEA100"}, {"IPE200", "IPE200"}}));
        }
        ++files;
    }
    // Without this an empty folder would pass, having checked nothing.
    EXPECT_GT(files, 0);
}

TEST(StepWriterTest, HeaderAndTrailerAndAnAbandonedFileLeavesTheOldOne)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.stp").toStdString();
    StepMemberWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.writeHeader("C:\\m\\out.stp", "Author", "Org");
    writer.writeTrailer();
    ASSERT_TRUE(writer.close());
    const std::string text = readFile(path);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this header.
    EXPECT_EQ(text.rfind("ISO-10303-21;\nHEADER;\n/* Generated by Org\n * using DEVUrevazi\n */\n\nFILE_DESCRIPTION(\n", 0),
              0u);
    // The description is a list holding one string, then the parameter separator.
    EXPECT_NE(text.find("/* description */ (\n'created by "), std::string::npos) << text;
    EXPECT_NE(text.find("'),\n/* implementation_level */ '2;1');\n"), std::string::npos);
    // A backslash is doubled inside a STEP string, so the path with single backslashes passed to
    // writeHeader appears here with two each.
    EXPECT_NE(text.find("/* name */ 'C:\\\\m\\\\out.stp',\n/* time_stamp */ '2009-12-03T10:42:18+00:00',\n"
                        "/* author */ ('Author'),\n/* organization */ ('Org'),\n"),
              std::string::npos);
    EXPECT_NE(text.find("/* originating_system */ 'Org DEVUrevazi',\n/* authorisation */ '');\n\n"
                        "FILE_SCHEMA (('STRUCTURAL_FRAME_SCHEMA'));\nENDSEC;\n\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n"),
              std::string::npos);
    ASSERT_TRUE(writer.open(path));
    // Text written between open and abandon must not end up at the path, which still holds the
    // first export.
    writer.out() << "partial";
    writer.abandon();
    EXPECT_EQ(readFile(path), text);
    // open does not create a missing folder; it returns false.
    EXPECT_FALSE(writer.open(dir.filePath("missing/out.stp").toStdString()));
}

// Objects that stand for sections in the branch: each adds its profile once.
class SectionObject : public PlainObject {
public:
    SectionObject(BODY* b, RotVkNode* node, std::string profile) : PlainObject(b, node), profile(std::move(profile)) {}
    // This query changes state: it adds the profile to the shared table and answers true only if
    // it was new. A second UB 203 answers false, though its member is still written.
    bool hasStepProfile() override { return SectionStandardXml::add(stepEquivalents(), profile) == 1; }
    int exportStep() override
    {
        // Throws before anything of this member is written or counted.
        if (throws)
            throw std::runtime_error("member fault");
        // The name is looked up at the time of writing, so HE 100 A comes out as MEMBER HEA100
        // once the table holds that pair.
        stepWriter().out() << "MEMBER " << SectionStandardXml::lookup(stepEquivalents(), profile) << "\n";
        stepWriter().countMember();
        return 1;
    }
    std::string profile;
    bool throws = false;
};

// Sets up a window, a node and one group named Frame, to which the tests add their sections. The
// window's file name puts the model, and with it stpEquivalents.xml, in the temporary folder.
class IntelligentExport : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        window = new threeDrawMulti_c(true);
        window->setFileName(dir.path().toStdString() + "\\model.sat");
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Frame", GbGROUP);
        node->getObjectList().addTail(group);
        // answer is the path the dialog will return and asked records what it was called with. The
        // lambda captures nothing, so both are statics that outlive a test and must be set anew
        // here.
        answer() = dir.path().toStdString() + "\\frame.stp";
        asked().clear();
        intelligentExportDialog() = [](const std::string& directory, const std::string& proposed) {
            asked() = directory + "|" + proposed;
            return answer();
        };
    }
    void TearDown() override
    {
        // The node was built on the window and its root node, so it has to go first.
        delete node;
        delete window;
        // The dialog and the table are shared beyond this fixture. A profile left in the table
        // would count as known in the next test and not be reported as new.
        intelligentExportDialog() = nullptr;
        stepEquivalents().clear();
        EntityTest::TearDown();
    }
    SectionObject* addSection(const char* profile)
    {
        auto* o = new SectionObject(makeCube(), node, profile);
        // Parent and child are linked in both directions by hand.
        o->setParentEntity(group);
        group->getChildren().addTail(o);
        return o;
    }
    std::string eq() const { return dir.filePath("stpEquivalents.xml").toStdString(); }
    // The file that the default answer() names with a backslash, in the form the file functions
    // here can open.
    std::string stp() const { return dir.filePath("frame.stp").toStdString(); }
    static std::string& answer()
    {
        static std::string a;
        return a;
    }
    static std::string& asked()
    {
        static std::string a;
        return a;
    }
    QTemporaryDir dir;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    GenericGroupObjectL* group = nullptr;
};

TEST_F(IntelligentExport, NewProfilesUpdateTheTableAndTheMembersAreWritten)
{
    {
        std::ofstream out(eq());
        out << twoSections;
    }
    addSection("HE 100 A");
    addSection("UB 203");
    addSection("UB 203");
    messages().clear();
    intelligentExport(group);
    const std::string d = dir.path().toStdString() + "\\";
    EXPECT_EQ(asked(), d + "|" + d + "Frame.stp");
    // The stem is the group's name Frame, not the frame of the chosen file.
    EXPECT_EQ(exportFileStem(), "Frame");
    // HE 100 A is already in the table file and the second UB 203 meets the first, so three
    // sections make one new entry and one message.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "1 Entries in stpEquivalents.xml has been updated , please edit before continuing");
    EXPECT_EQ(messages()[0].second, 1);
    std::istringstream in(readFile(eq()));
    StepEquivalents table;
    SectionStandardXml::read(in, table);
    EXPECT_EQ(table, (StepEquivalents{{"HE 100 A", "HEA100"}, {"IPE200", "IPE200"}, {"UB 203", "UB 203"}}));
    const std::string text = readFile(stp());
    // Only the table drops repeats: both UB 203 objects get their own member line, in the order
    // they were added.
    EXPECT_NE(text.find("DATA;\nMEMBER HEA100\nMEMBER UB 203\nMEMBER UB 203\nENDSEC;\nEND-ISO-10303-21;\n"),
              std::string::npos);
}

// The header names the written file as this system writes paths: the
// chosen name is the suite's backslash form, which a reader elsewhere
// would not take for this file.
TEST_F(IntelligentExport, TheHeaderNamesTheFileAsTheSystemWritesPaths)
{
    addSection("IPE200");
    intelligentExport(group);
    const std::string text = readFile(stp());
    const std::string named = "/* name */ " + stepString(nativePath(answer())) + ",\n";
    EXPECT_NE(text.find(named), std::string::npos) << text.substr(0, text.find("DATA;"));
}

// A file that cannot be made is told, naming it as this system writes
// paths, and nothing is written.
TEST_F(IntelligentExport, AFileThatCannotBeMadeIsTold)
{
    addSection("IPE200");
    answer() = dir.path().toStdString() + "\\no such folder\\frame.stp";
    messages().clear();
    intelligentExport(group);
    ASSERT_EQ(messages().size(), 1u);
    const std::string told = "The file " + nativePath(answer()) + " could not be written:\n";
    // Only the first line of the message is fixed. The size check below then asks that some
    // further text follows it.
    EXPECT_EQ(messages()[0].first.substr(0, told.size()), told) << messages()[0].first;
    EXPECT_GT(messages()[0].first.size(), told.size());
    EXPECT_EQ(messages()[0].second, 1);
    EXPECT_FALSE(fs::exists(dir.filePath("no such folder").toStdString()));
}

TEST_F(IntelligentExport, ABranchWithoutSectionsLeavesTheTableAlone)
{
    {
        std::ofstream out(eq());
        // This is no valid table, so reading and rewriting the file could not leave the same text.
        out << "kept as it is";
    }
    auto* o = new PlainObject(makeCube(), node);
    o->setParentEntity(group);
    group->getChildren().addTail(o);
    messages().clear();
    intelligentExport(group);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(readFile(eq()), "kept as it is");
    // The export itself still takes place, with an empty data section.
    EXPECT_NE(readFile(stp()).find("DATA;\nENDSEC;\n"), std::string::npos);
}

TEST_F(IntelligentExport, CancelledOrAbortedExportsWriteNothing)
{
    addSection("IPE200");
    // An empty reply stands for a cancelled dialog; neither the export nor the table file may
    // appear.
    answer().clear();
    intelligentExport(group);
    EXPECT_FALSE(fs::exists(stp()));
    EXPECT_FALSE(fs::exists(eq()));

    answer() = dir.path().toStdString() + "\\frame.stp";
    {
        std::ofstream out(stp());
        out << "older export";
    }
    // The IPE200 member comes first and goes through before IPE300 throws, so the export breaks
    // off halfway and the older file has to survive that.
    addSection("IPE300")->throws = true;
    messages().clear();
    intelligentExport(group);
    ASSERT_FALSE(messages().empty());
    // The last message is the one that matters, since a note about new table entries may come
    // before it.
    EXPECT_EQ(messages().back().first, "Function Aborted");
    EXPECT_EQ(messages().back().second, 1);
    EXPECT_EQ(readFile(stp()), "older export");
    // The writer is shared, so one left open would carry over into the next export.
    EXPECT_FALSE(stepWriter().isOpen());
}

}  // namespace
