/*
 * Checks how scans are sent to external reader programs and what comes back: arguments, progress,
 * exit codes and scan sizes. The fixture builds a small program folder and points the launcher at
 * it, and tests put shell scripts there under the readers' names. Plain table tests cover the
 * choice of program, the error texts and the parsing of progress. PTX scans and lists are
 * converted without any script, so their tests write scans instead.
 */
#include "ProcessingHooks.h"
#include "ReaderLauncher.h"
#include "SimpleScan.h"

#include "GridFileFixtures.h"
#include "PtxFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using gridfixture::TempDir;

namespace {

std::vector<int> progressValues;
void recordProgress(int value) { progressValues.push_back(value); }
int stopQuestions = 0;
// Says no once and then yes, so a stop happens at the second question; the count also shows how
// often the launcher asked.
bool stopAfterTwoQuestions() { return ++stopQuestions >= 2; }

// Reader programs are small sh scripts in a folder laid out as beside the
// scan processor: <dir>/prog for the program itself, <dir>/bin beside it.
class Launcher : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A process may have only one application object. It keeps references to argc and argv, so
        // these are static and live as long as it does.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "scanexchange_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(dir.file("prog").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.file("bin").c_str(), 0755), 0);
        // Read before the folder is changed, so that TearDown can put it back.
        savedDirectory = programDirectory();
        setProgramDirectory(dir.file("prog"));
        progressValues.clear();
        stopQuestions = 0;
        processing::Hooks h;
        h.readerProgress = recordProgress;
        previous = processing::installHooks(h);
    }
    void TearDown() override
    {
        processing::installHooks(previous);
        setProgramDirectory(savedDirectory);
    }
    // Writes an executable reader script under <dir>/<relative>.
    void reader(const std::string& relative, const std::string& body)
    {
        // A newly written file is not executable, hence the chmod. Writing the same name again
        // replaces the script, which lets a test change a reader between cases.
        const std::string path = dir.file(relative);
        ptxfixture::write(path, "#!/bin/sh\n" + body + "\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }

    TempDir dir;
    std::string savedDirectory;
    processing::Hooks previous;
};

}  // namespace

TEST(ReaderProgress, TheLastNonEmptyLineGivesThePercentage)
{
    struct Case {
        const char* output;
        int percent;
    };
    // An unfinished last line counts, so 12 and then a bare 4 give 4. Text that is no number gives
    // 0 rather than the value before it, and a number too large stops at 2147483647.
    const Case cases[] = {{"12\n47\n", 47}, {"", 0}, {"\n\n\n", 0}, {"12\n4", 4}, {"10\r\n20\r\n", 20}, {"  -3\n", -3}, {"5\nabc\n", 0}, {"9\n\n", 9}, {"99999999999999999999\n", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(lastProgressPercent(QString::fromLatin1(c.output)), c.percent) << c.output;
}

TEST(ReaderTable, ExtensionsFindTheirProgramsInAnyCase)
{
    struct Case {
        const char* scan;
        const char* program;
    };
    // Only the last extension matters, so a.fls.bak has no reader.
    const Case cases[] = {{"C:\\scans\\a.FLS", "calder.exe"}, {"a.fls.bak", ""}, {"b.Ptz", "..\\bin\\elvetta.exe"}, {"c.3dd", "..\\bin\\dunmore.exe"}, {"d.rxp", "brisant.exe"}, {"e.E57", "..\\bin\\fenwick.exe"}, {"noextension", ""}, {"x.unknown", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(readerProgramForFile(c.scan), c.program) << c.scan;
    // Backslashes become slashes and the .exe ending goes, in any case, to give the program's name
    // on this platform.
    EXPECT_EQ(nativeReaderProgram("..\\bin\\elvetta.exe"), "../bin/elvetta");
    EXPECT_EQ(nativeReaderProgram("calder.EXE"), "calder");
}

TEST(ReaderTable, EveryCodeHasItsText)
{
    struct Case {
        int code;
        const char* text;
    };
    // Codes outside the table, such as 8 and -1, share one text. Code 5 is checked apart, by the
    // start of its text only.
    const Case cases[] = {
        {0, "No errors occurred"},
        {1, "No third party library found to use for conversion"},
        {2, "An image size error occurred"},
        {3, "A data error occurred. The installed 3rd party support cannot read this scan format."},
        {4, "External exe failed to start. Its dependancy files may not be installed."},
        {6, "A One by N Scan has been detected"},
        {7, "An unknown error occurred"},
        {8, "An unspecified error occurred"},
        {-1, "An unspecified error occurred"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readerErrorMessage(c.code), c.text) << c.code;
    EXPECT_EQ(readerErrorMessage(5).find("Unable to extract data to the %TEMP% directory.\nPlease"), 0u);
}

TEST(ReaderTable, TheProgramDirectoryIsTheRunningProgramsOwnFolder)
{
    const std::string saved = programDirectory();
    TempDir elsewhere;
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
    // An empty name makes programDirectory() find the folder itself. The working folder is
    // elsewhere at that moment, so a result taken from it would differ from the one expected.
    setProgramDirectory("");
    const std::string found = programDirectory();
    // Back before the checks, and before the temporary folder is removed.
    ASSERT_EQ(::chdir(here), 0);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink adds no terminating zero, so the string is built from the length it returned.
    const std::string exe(self, std::size_t(n));
    // The folder of this test program, whatever the working folder is.
    EXPECT_EQ(found, exe.substr(0, exe.rfind('/') + 1));
    setProgramDirectory(saved);
}

TEST_F(Launcher, AConversionPassesItsArgumentsAsGivenAndShowsTheLastPercentage)
{
    // The script notes its arguments one per line beside itself, then reports 12, 47 and an
    // unfinished 63 before leaving with code 3.
    reader("prog/calder", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
                          "echo 12\necho 47\nprintf 63\nexit 3");
    // A space, quotes, a semicolon and $(x) would be split or expanded if a shell read the command
    // line.
    const std::string scan = dir.file("a scan; 'quoted' $(x).fls");
    EXPECT_EQ(runReaderProgram(scan, dir.file("out.xyz"), true), 3);
    ASSERT_FALSE(progressValues.empty());
    // Only the last value is checked, as output may arrive in pieces of any size.
    EXPECT_EQ(progressValues.back(), 63);
    std::ifstream in(dir.file("prog/args.txt"));
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{"-i", scan, "-o", dir.file("out.xyz"), "-c"}));
}

TEST_F(Launcher, NamesThatAreNoUtf8ReachTheReaderByteForByte)
{
    // The program's own folder, the scan and the grid all named in Latin-1.
    ASSERT_EQ(::mkdir(dir.file("pr\xF6g").c_str(), 0755), 0);
    setProgramDirectory(dir.file("pr\xF6g"));
    // One script serves both calls below: it notes the arguments and prints sizes 4 and 7 and the
    // flag 1, for not registered. A lone F6 or E9 byte is not valid UTF-8, so passing these names
    // through a text conversion could change them.
    reader("pr\xF6g/calder", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
                             "printf '4\\n7\\n1\\n'");
    const std::string scan = dir.file("caf\xE9.fls"), grid = dir.file("caf\xE9.xyz");
    auto arguments = [&] {
        std::ifstream in(dir.file("pr\xF6g/args.txt"));
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    };
    EXPECT_EQ(runReaderProgram(scan, grid, true), 0);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"-i", scan, "-o", grid, "-c"}));
    int x = 0, y = 0;
    // Starts true so that the false expected below must have been written by the call.
    bool registered = true;
    EXPECT_EQ(queryReaderScanInfo(scan, &x, &y, &registered), 0);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"-i", scan, "-d"}));
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 7);
    EXPECT_FALSE(registered);

    // A program that is not there still fails to start.
    EXPECT_EQ(::unlink(dir.file("pr\xF6g/calder").c_str()), 0);
    EXPECT_EQ(runReaderProgram(scan, grid, false), 4);
}

TEST_F(Launcher, ExitCodesComeBackAndAMissingOrUnknownReaderIsFourOrSeven)
{
    struct Case {
        const char* scan;
        const char* script;
        const char* body;
        int result;
    };
    // A reader killed by a signal gives 7, like a format without a reader. A known reader whose
    // program is absent gives 4.
    const Case cases[] = {
        {"a.ptz", "bin/elvetta", "exit 0", 0},
        {"a.3dd", "bin/dunmore", "exit 5", 5},
        {"a.rxp", "prog/brisant", "kill -9 $$", 7},  // a crash
        {"a.e57", nullptr, nullptr, 4},              // no program file
        {"a.xyz", nullptr, nullptr, 7},              // no reader for it
    };
    for (const Case& c : cases) {
        if (c.script)
            reader(c.script, c.body);
        EXPECT_EQ(runReaderProgram(dir.file(c.scan), dir.file("out.xyz"), false), c.result) << c.scan;
    }
}

TEST_F(Launcher, AHungReaderIsStoppedWhenAsked)
{
    // exec puts sleep in the place of the shell, so stopping the process leaves no sleeping child
    // behind.
    reader("prog/calder", "echo 5\nexec sleep 60");
    // Built on the hooks in force, so progress is still recorded. TearDown restores the ones from
    // before the test.
    processing::Hooks h = processing::hooks();
    h.stopRequested = stopAfterTwoQuestions;
    processing::installHooks(h);
    EXPECT_EQ(runReaderProgram(dir.file("a.fls"), dir.file("out.xyz"), false), 7);
    EXPECT_EQ(stopQuestions, 2);
}

TEST_F(Launcher, DescribeLinesGiveSizesAndRegistration)
{
    struct Case {
        const char* output;
        int exit;
        bool before;
        int x, y;
        bool registered;
        int result;
    };
    const Case cases[] = {
        {"8000\\n3500\\n0\\n", 0, false, 8000, 3500, true, 0},
        {"8000\\n3500\\n1\\n", 0, true, 8000, 3500, false, 0},
        {"8000\\n3500\\n2\\n", 0, true, 8000, 3500, true, 0},  // flag unchanged
        {"8000\\n", 0, true, -1, -1, true, 0},                 // too few lines
        {"8000\\n3500\\n", 0, false, 8000, 3500, true, 0},     // empty third part reads 0
        {"8000\\n3500\\n0\\n", 3, false, -1, -1, false, 3},    // failed: nothing written
    };
    for (const Case& c : cases) {
        reader("prog/calder", std::string("printf '") + c.output + "'\nexit " + std::to_string(c.exit));
        int x = -1, y = -1;
        bool registered = c.before;
        EXPECT_EQ(queryReaderScanInfo(dir.file("a.fls"), &x, &y, &registered), c.result);
        EXPECT_EQ(x, c.x) << c.output;
        EXPECT_EQ(y, c.y) << c.output;
        EXPECT_EQ(registered, c.registered) << c.output;
    }
    int x = 0;
    bool r = false;
    // Without a place for one of the sizes the query gives 7.
    EXPECT_EQ(queryReaderScanInfo(dir.file("a.fls"), &x, nullptr, &r), 7);
}

TEST_F(Launcher, PtxScansAndListsAreConvertedHereWithTheirOwnCodes)
{
    ptxfixture::write(dir.file("one.ptx"), ptxfixture::scan(2, 3));
    ptxfixture::write(dir.file("line.PTX"), ptxfixture::scan(1, 20));
    ptxfixture::write(dir.file("FILES.Ptx"), dir.file("one.ptx") + "\n");
    ptxfixture::write(dir.file("empty.ptx"), "");
    struct Case {
        const char* scan;
        int result;
        const char* written;
    };
    // A single column gives 6 here, where the reader itself says -3. A list numbers its grids even
    // when it names one scan, hence g4.001.xyz.
    const Case cases[] = {
        {"one.ptx", 0, "g1.xyz"},
        {"line.PTX", 6, "g2.xyz"},
        {"missing.ptx", 7, nullptr},        // not opened
        {"FILES.Ptx", 0, "g4.001.xyz"},     // a list, whatever its capitals
        {"nolist\\files.ptx", 7, nullptr},  // a list that wrote nothing
    };
    int k = 0;
    for (const Case& c : cases) {
        // The number rises with each case, written or not, and must match the names in the table.
        const std::string grid = dir.file("g" + std::to_string(++k) + ".xyz");
        testing::internal::CaptureStdout();
        EXPECT_EQ(convertThirdPartyScan(dir.file(c.scan), grid, false), c.result) << c.scan;
        testing::internal::GetCapturedStdout();
        if (c.written) {
            SimpleScan g;
            EXPECT_TRUE(g.readFile(dir.file(c.written), true)) << c.scan;
        }
    }
}

TEST_F(Launcher, OtherFormatsGoToTheirReaderAndAnEmptyLauncherStartsNothing)
{
    reader("prog/calder", "exit 2");
    EXPECT_EQ(convertThirdPartyScan(dir.file("scan.FLS"), dir.file("out.xyz"), false), 2);

    // No program was set, so launch() starts no process, and the launcher counts neither as
    // finished nor as failed.
    ExeLauncher idle;
    idle.launch({"-d"});
    EXPECT_FALSE(idle.isFinished());
    EXPECT_EQ(idle.exitCode(), 0);
    EXPECT_EQ(idle.process()->state(), QProcess::NotRunning);
}

TEST_F(Launcher, FiltersListTheOwnFormatsAndTheReadersPresent)
{
    EXPECT_EQ(readerFileFilters(),
              (std::vector<std::string>{"WZS Images (*.wzs)", "WZC Images (*.wzc)",
                                        "PTX Images (*.ptx)", "All Images (*.wzs *.wzc *.ptx)"}));
    // The list follows the programs present at each call, so a reader added now shows up at once.
    reader("prog/brisant", "exit 0");
    EXPECT_EQ(readerFileFilters(),
              (std::vector<std::string>{"WZS Images (*.wzs)", "WZC Images (*.wzc)",
                                        "PTX Images (*.ptx)", "Third Party Images ( *.rxp)",
                                        "All Images (*.wzs *.wzc *.ptx *.rxp)"}));
    reader("bin/elvetta", "exit 0");
    // ptz comes before rxp although its reader was added later: the order does not depend on when
    // a program arrived.
    EXPECT_EQ(readerFileFilters()[3], "Third Party Images ( *.ptz *.rxp)");
}
