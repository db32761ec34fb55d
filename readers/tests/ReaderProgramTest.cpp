// The four programs run as child processes: command line, standard output,
// exit codes and the grid written or not.

#include "ReaderTestSupport.h"

#include "platform/StandInScanWriter.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/resource.h>

namespace {

std::string faroScan(const TempDir& dir, const std::string& name, uint32_t columns, uint32_t rows,
                     bool colour)
{
    const std::string path = dir.file(name);
    FaroStandInHeader h;
    h.columns = columns;
    h.rows = rows;
    h.colour = colour;
    FaroStandInWriter w(path, h);
    for (uint32_t i = 0; i < columns; ++i)
        for (uint32_t j = 0; j < rows; ++j)
            w.addPoint(1.0f + float(i), float(j), 0.5f, colour ? 0x0000ffu + (j << 8) : 100 + j);
    EXPECT_TRUE(w.finish());
    return path;
}

}  // namespace

TEST(ReaderCommandLine, CasesOfTheFrameInEveryProgram)
{
    TempDir dir;
    const std::string scan = faroScan(dir, "scan.fls", 2, 3, false);
    const std::string grid = dir.file("out.xyz");
    const std::string nothingToDo = "calder: " + scan + ": nothing to do";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> out;  // expected lines; "*" any progress
        bool gridWritten;
        int code = 0;
        std::string err = "";  // the start of standard error
    };
    const std::vector<Case> cases = {
        {"none", {}, {}, false},
        {"output only", {"-o", grid}, {}, false},
        {"input only", {"-i", scan}, {}, false, 7, nothingToDo},
        {"describe wins", {"-i", scan, "-d", "-o", grid}, {"2", "3", "1"}, false},
        {"slashes and long words", {"/input", scan, "/d"}, {"2", "3", "1"}, false},
        {"unknown letter passed over", {"-x", "-i", scan, "-d"}, {"2", "3", "1"}, false, 0, "calder: unknown option -x passed over"},
        {"input as last word", {"-d", "-i"}, {}, false},
        {"output as last word", {"-i", scan, "-o"}, {}, false, 7, nothingToDo},
        {"question mark word", {"?", "-i", scan, "?x", "-d"}, {"2", "3", "1"}, false},
        {"later input replaces", {"-i", "missing.fls", "-i", scan, "-d"}, {"2", "3", "1"}, false},
        {"test wins", {"-t", "-i", scan, "-o", grid}, {std::string(CALDER_TEST_SCAN) + " (4,3)"}, false},
        {"converts", {"-i", scan, "-o", grid}, {"16", "33", "50", "66", "83"}, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(grid);
        const ProgramRun run = runProgram("calder", c.args);
        EXPECT_EQ(run.code, c.code) << c.name;
        EXPECT_EQ(lines(run.out), c.out) << c.name;
        EXPECT_EQ(std::filesystem::exists(grid), c.gridWritten) << c.name;
        if (c.err.empty())
            EXPECT_EQ(run.err, "") << c.name;
        else
            EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.name << ": " << run.err;
    }
    // The other three end "-t" with 0 and print nothing for it; an input
    // alone and an unknown option are told as calder tells them.
    for (const std::string program : {"brisant", "dunmore", "elvetta"}) {
        const ProgramRun run = runProgram(program, {"-t", "-i", scan, "-o", grid});
        EXPECT_EQ(run.code, 0) << program;
        EXPECT_EQ(run.out, "") << program;
        EXPECT_EQ(runProgram(program, {}).code, 0) << program;
        const ProgramRun alone = runProgram(program, {"-i", scan, "-q"});
        EXPECT_EQ(alone.code, 7) << program;
        EXPECT_EQ(alone.out, "") << program;
        EXPECT_EQ(lines(alone.err), (std::vector<std::string>{
                                        program + ": unknown option -q passed over (options: -i scan, -o grid, -d, -c, -t)",
                                        program + ": " + scan +
                                            ": nothing to do: give -o and a grid path to convert it, or -d to describe it"}))
            << program;
    }
}

TEST(ReaderCommandLine, MakerFilesEndWithEachProgramsFailureCode)
{
    TempDir dir;
    const std::string maker = dir.file("maker.bin");
    std::ofstream(maker, std::ios::binary) << std::string(4096, '\x5a');
    const std::string grid = dir.file("out.xyz");
    struct Case {
        const char* program;
        int convertCode;
        int describeCode;
    };
    for (const Case& c : {Case{"calder", 3, 7}, Case{"brisant", 7, 7}, Case{"dunmore", 3, 3},
                          Case{"elvetta", 7, 7}}) {
        EXPECT_EQ(runProgram(c.program, {"-i", maker, "-o", grid}).code, c.convertCode) << c.program;
        EXPECT_EQ(runProgram(c.program, {"-i", maker, "-d"}).code, c.describeCode) << c.program;
        EXPECT_FALSE(std::filesystem::exists(grid)) << c.program;
    }
    // brisant tells why.
    EXPECT_EQ(runProgram("brisant", {"-i", maker, "-d"}).out, "not an RXP stream\n");
}

// A stand-in scan of the program's format, cut short by a few bytes.
std::string truncatedScan(const TempDir& dir, const std::string& program)
{
    std::string path;
    if (program == "calder") {
        path = faroScan(dir, "cut.fls", 3, 2, false);
    } else if (program == "brisant") {
        path = dir.file("cut.rxp");
        RxpStandInWriter w(path);
        w.lineStartUp();
        w.shot({{1, 1, 1, 1}});
        EXPECT_TRUE(w.finish());
    } else if (program == "dunmore") {
        path = dir.file("cut.3dd");
        Riegl3ddStandInHeader h;
        h.lines = 3;
        h.pointsPerLine = 2;
        Riegl3ddStandInWriter w(path, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(1, 1, 1, 0.5f);
        EXPECT_TRUE(w.finish());
    } else {
        path = dir.file("cut.ptz");
        PtzStandInHeader h;
        h.columns = 3;
        h.rows = 2;
        PtzStandInWriter w(path, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(true, 1, 1, 1, 0.5f);
        EXPECT_TRUE(w.finish());
    }
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
    return path;
}

TEST(ReaderCommandLine, AFailedReadPrintsOneLineNamingTheFileAndWhyOnStandardError)
{
    TempDir dir;
    const std::string maker = dir.file("maker.bin");
    std::ofstream(maker, std::ios::binary) << std::string(4096, '\x5a');
    const std::string missing = dir.file("missing.scan");
    const std::string grid = dir.file("out.xyz");
    struct Case {
        const char* program;
        int convertCode;
        int describeCode;
    };
    for (const Case& c : {Case{"calder", 3, 7}, Case{"brisant", 7, 7}, Case{"dunmore", 3, 3},
                          Case{"elvetta", 7, 7}}) {
        const std::string cut = truncatedScan(dir, c.program);
        struct Damage {
            const char* what;
            std::string file;
            std::vector<std::string> args;
            int code;
        };
        const std::vector<Damage> damages = {
            {"maker's file converted", maker, {"-i", maker, "-o", grid}, c.convertCode},
            {"maker's file described", maker, {"-i", maker, "-d"}, c.describeCode},
            {"truncated file described", cut, {"-i", cut, "-d"}, c.describeCode},
            {"truncated file converted", cut, {"-i", cut, "-o", grid}, c.convertCode},
            {"missing file", missing, {"-i", missing, "-d"}, 7},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(c.program) + ", " + d.what);
            const ProgramRun run = runProgram(c.program, d.args);
            EXPECT_EQ(run.code, d.code);
            const std::vector<std::string> said = lines(run.err);
            ASSERT_EQ(said.size(), 1u) << run.err;
            const std::string prefix = std::string(c.program) + ": " + d.file + ": ";
            ASSERT_EQ(said[0].rfind(prefix, 0), 0u) << said[0];
            EXPECT_GT(said[0].size(), prefix.size() + 5) << said[0];
            // Standard output stays the scan processor's: nothing of it
            // there beyond what the program printed before.
            EXPECT_EQ(run.out.find(prefix), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(grid));
        }
        // The reason is the library's or the system's, not only the code's.
        EXPECT_NE(runProgram(c.program, {"-i", missing, "-d"}).err.find("No such file or directory"),
                  std::string::npos);
    }
    EXPECT_NE(runProgram("calder", {"-i", maker, "-d"}).err.find("not a FARO scan"), std::string::npos);
    EXPECT_NE(runProgram("elvetta", {"-i", maker, "-d"}).err.find("not a PTZ scan"), std::string::npos);
    // A grid that cannot be written names the grid.
    const std::string fls = faroScan(dir, "good.fls", 3, 2, false);
    const std::string nowhere = dir.file("no-such-folder/out.xyz");
    const ProgramRun unwritten = runProgram("calder", {"-i", fls, "-o", nowhere});
    EXPECT_EQ(unwritten.code, 5);
    EXPECT_EQ(lines(unwritten.err).size(), 1u);
    EXPECT_EQ(unwritten.err.rfind("calder: " + nowhere + ": ", 0), 0u) << unwritten.err;
    // A scan that converts says nothing there.
    EXPECT_EQ(runProgram("calder", {"-i", fls, "-o", grid}).err, "");
}

TEST(ReaderCommandLine, AFolderGivenAsTheScanIsADirectoryInEveryProgram)
{
    TempDir dir;
    const std::string folder = dir.file("scans.fls");
    std::filesystem::create_directories(folder);
    const std::string grid = dir.file("out.xyz");
    for (const std::string program : {"calder", "brisant", "dunmore", "elvetta"})
        for (const auto& args : std::vector<std::vector<std::string>>{{"-i", folder, "-d"}, {"-i", folder, "-o", grid}}) {
            SCOPED_TRACE(program + " " + args.back());
            const ProgramRun run = runProgram(program, args);
            EXPECT_NE(run.code, 0);
            EXPECT_EQ(lines(run.err), (std::vector<std::string>{program + ": " + folder + ": Is a directory"}));
            EXPECT_FALSE(std::filesystem::exists(grid));
        }
}

// A scan of each program's format whose header names no points at all,
// while its other size is as large as the field holds.
std::string scanWithoutPoints(const TempDir& dir, const std::string& program)
{
    std::string path;
    if (program == "calder") {
        path = faroScan(dir, "empty.fls", 0, 5, false);
    } else if (program == "brisant") {
        path = dir.file("empty.rxp");
        RxpStandInWriter w(path);
        EXPECT_TRUE(w.finish());
    } else if (program == "dunmore") {
        path = dir.file("empty.3dd");
        Riegl3ddStandInHeader h;
        h.lines = 0;
        h.pointsPerLine = uint32_t(std::numeric_limits<int32_t>::max());
        Riegl3ddStandInWriter w(path, h);
        EXPECT_TRUE(w.finish());
    } else {
        path = dir.file("empty.ptz");
        PtzStandInHeader h;
        h.columns = uint32_t(std::numeric_limits<int32_t>::max());
        h.rows = 0;
        PtzStandInWriter w(path, h);
        EXPECT_TRUE(w.finish());
    }
    return path;
}

TEST(ReaderCommandLine, AScanWithoutPointsEndsWith2AndLeavesTheOlderGridWhole)
{
    TempDir dir;
    const std::string grid = dir.file("out.xyz");
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(runProgram("calder", {"-i", faroScan(dir, "small.fls", 2, 3, false), "-o", grid}).code, 0);
    const std::string older = bytes(grid);
    ASSERT_FALSE(older.empty());
    for (const std::string program : {"calder", "brisant", "dunmore", "elvetta"}) {
        SCOPED_TRACE(program);
        const std::string scan = scanWithoutPoints(dir, program);
        const ProgramRun run = runProgram(program, {"-i", scan, "-o", grid});
        EXPECT_EQ(run.code, 2);
        const std::vector<std::string> said = lines(run.err);
        ASSERT_EQ(said.size(), 1u) << run.err;
        EXPECT_EQ(said[0].rfind(program + ": " + scan + ": the scan has ", 0), 0u) << said[0];
        EXPECT_NE(said[0].find("no points to convert"), std::string::npos) << said[0];
        EXPECT_EQ(bytes(grid), older);
        // Described, it is a scan like any other.
        EXPECT_EQ(runProgram(program, {"-i", scan, "-d"}).code, 0);
    }
    EXPECT_EQ(runProgram("brisant", {"-i", scanWithoutPoints(dir, "brisant"), "-o", grid}).out,
              "the stream has no targets to convert\n");
}

TEST(ReaderCommandLine, AGridThatCannotBeWrittenEndsEveryProgramWith5)
{
    TempDir dir;
    const std::string grid = dir.file("no-such-folder/out.xyz");
    const std::string fls = faroScan(dir, "scan.fls", 3, 2, false);
    const std::string rxp = dir.file("scan.rxp");
    {
        RxpStandInWriter w(rxp);
        w.lineStartUp();
        w.shot({{1, 1, 1, 1}});
        ASSERT_TRUE(w.finish());
    }
    const std::string dd = dir.file("scan.3dd");
    {
        Riegl3ddStandInHeader h;
        h.lines = 3;
        h.pointsPerLine = 2;
        Riegl3ddStandInWriter w(dd, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(1, 1, 1, 0.5f);
        ASSERT_TRUE(w.finish());
    }
    const std::string ptz = dir.file("scan.ptz");
    {
        PtzStandInHeader h;
        h.columns = 3;
        h.rows = 2;
        PtzStandInWriter w(ptz, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(true, 1, 1, 1, 0.5f);
        ASSERT_TRUE(w.finish());
    }
    for (const auto& [program, scan] : std::vector<std::pair<std::string, std::string>>{
             {"calder", fls}, {"brisant", rxp}, {"dunmore", dd}, {"elvetta", ptz}}) {
        const ProgramRun run = runProgram(program, {"-i", scan, "-o", grid});
        EXPECT_EQ(run.code, 5) << program;
        EXPECT_NE(run.out.find("failed to establish ofstream"), std::string::npos) << program;
    }
}

TEST(Calder, IntensityTimes128AndPointsNearTheScanner)
{
    TempDir dir;
    const std::string scan = dir.file("near.fls");
    FaroStandInHeader h;
    h.columns = 2;
    h.rows = 2;
    {
        FaroStandInWriter w(scan, h);
        w.addPoint(1, 0, 0, 3);
        w.addPoint(0.05f, 0, 0, 9);  // nearer than 0.1
        w.addPoint(0, 0, 0, 9);
        w.addPoint(0, 2, 0, 600);  // 76800 keeps its low 16 bits
        ASSERT_TRUE(w.finish());
    }
    const std::string out = dir.file("near.xyz");
    ASSERT_EQ(runProgram("calder", {"-i", scan, "-o", out}).code, 0);
    Grid g;
    readGrid(out, g);
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(g.lines, 2);
    EXPECT_EQ(g.points, 2);
    EXPECT_EQ(g.at(0, 0).intensity, 384);
    EXPECT_EQ(g.at(0, 1).x, 0.05f);
    EXPECT_EQ(g.at(0, 1).intensity, 0);
    EXPECT_EQ(g.at(1, 1).intensity, int16_t(uint16_t(600 * 128)));
    EXPECT_EQ(g.nonZero, 3u);
}

TEST(Calder, ColourDetectionNeedsAHundredColouredSamples)
{
    TempDir dir;
    // 10 x 50 sampled points at steps of 50 rows and columns: 500 x 500.
    struct Case {
        const char* name;
        uint32_t columns, rows;
        bool colour;
        bool picture;
    };
    for (const Case& c : {Case{"colour", 500, 500, true, true}, Case{"grey", 500, 500, false, false},
                          Case{"too few samples", 450, 500, true, false}}) {
        const std::string scan = faroScan(dir, std::string(c.name) + ".fls", c.columns, c.rows, c.colour);
        const std::string out = dir.file(std::string(c.name) + ".xyz");
        const std::string picture = dir.file(std::string(c.name) + ".JPG");
        ASSERT_EQ(runProgram("calder", {"-i", scan, "-o", out, "-c"}).code, 0) << c.name;
        Grid g;
        readGrid(out, g);
        ASSERT_TRUE(g.valid) << c.name;
        EXPECT_EQ(std::filesystem::exists(picture), c.picture) << c.name;
        const GridPoint p = g.at(3, 7);
        if (c.picture) {
            EXPECT_EQ(p.intensity, int16_t(0x0000ff + (7 << 8))) << c.name;
            QImage image(QString::fromStdString(picture));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), int(c.columns));
            EXPECT_EQ(image.height(), int(c.rows));
            // Stored blue-high, shown with red and blue exchanged: red.
            const QRgb rgb = image.pixel(3, 0);
            EXPECT_GT(qRed(rgb), 200);
            EXPECT_LT(qBlue(rgb), 60);
        } else if (!c.colour) {
            EXPECT_EQ(p.intensity, (100 + 7) * 128) << c.name;
        }
    }
}

TEST(ReaderCommandLine, AGridThatCannotBeFinishedLeavesTheOlderGridWhole)
{
    TempDir dir;
    const std::string grid = dir.file("out.xyz");
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(runProgram("calder", {"-i", faroScan(dir, "small.fls", 2, 3, false), "-o", grid}).code, 0);
    const std::string older = bytes(grid);
    ASSERT_FALSE(older.empty());

    const std::string fls = faroScan(dir, "big.fls", 300, 200, false);
    const std::string dd = dir.file("big.3dd");
    {
        Riegl3ddStandInHeader h;
        h.lines = 300;
        h.pointsPerLine = 200;
        Riegl3ddStandInWriter w(dd, h);
        for (int n = 0; n < 300 * 200; ++n)
            w.addPoint(1, 1, 1, 0.5f);
        ASSERT_TRUE(w.finish());
    }
    const std::string ptz = dir.file("big.ptz");
    {
        PtzStandInHeader h;
        h.columns = 300;
        h.rows = 200;
        PtzStandInWriter w(ptz, h);
        for (int n = 0; n < 300 * 200; ++n)
            w.addPoint(true, 1, 1, 1, 0.5f);
        ASSERT_TRUE(w.finish());
    }
    // A file size limit, inherited by the programs, stops each new grid part
    // way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {65536, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::vector<std::pair<std::string, int>> codes;
    for (const auto& [program, scan] :
         std::vector<std::pair<std::string, std::string>>{{"calder", fls}, {"dunmore", dd}, {"elvetta", ptz}})
        codes.emplace_back(program, runProgram(program, {"-i", scan, "-o", grid}).code);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    for (const auto& [program, code] : codes)
        EXPECT_EQ(code, 5) << program;
    EXPECT_EQ(bytes(grid), older);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(grid).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.3dd", "big.fls", "big.ptz", "out.xyz", "small.fls"}));
}

TEST(Calder, SizeBelowOneEndsWith2AndWritesNoFile)
{
    TempDir dir;
    const std::string scan = faroScan(dir, "empty.fls", 0, 5, false);
    const std::string out = dir.file("empty.xyz");
    EXPECT_EQ(runProgram("calder", {"-i", scan, "-o", out}).code, 2);
    EXPECT_FALSE(std::filesystem::exists(out));
    const ProgramRun d = runProgram("calder", {"-i", scan, "-d"});
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.out, "0\n5\n1\n");
}

TEST(Calder, RegisteredScanAndTransform)
{
    TempDir dir;
    const std::string scan = dir.file("placed.fls");
    FaroStandInHeader h;
    h.columns = 1;
    h.rows = 1;
    h.position[0] = 10;
    h.position[2] = 2;
    h.angle = M_PI / 2;
    {
        FaroStandInWriter w(scan, h);
        w.addPoint(1, 0, 0, 1);
        ASSERT_TRUE(w.finish());
    }
    EXPECT_EQ(runProgram("calder", {"-i", scan, "-d"}).out, "1\n1\n0\n");
    const std::string out = dir.file("placed.xyz");
    ASSERT_EQ(runProgram("calder", {"-i", scan, "-o", out}).code, 0);
    Grid g;
    readGrid(out, g);
    ASSERT_TRUE(g.valid);
    EXPECT_DOUBLE_EQ(g.transform[3], 10.0);
    EXPECT_DOUBLE_EQ(g.transform[11], 2.0);
    EXPECT_NEAR(std::fabs(g.transform[1]), 1.0, 1e-12);
    EXPECT_NEAR(g.transform[0], 0.0, 1e-12);
}

TEST(Brisant, LinesOfFirstTargetsWithReflectanceScaledToTheLargest)
{
    TempDir dir;
    const std::string scan = dir.file("scan.rxp");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        RxpStandInWriter w(scan);
        w.unsolicitedMessage(std::string("laser warm\0up", 13));
        w.lineStartUp();
        w.shot({{1, 0, 0, 0}, {9, 9, 9, 99}});  // only the first echo counts
        w.shot({});                             // leaves no gap
        w.shot({{2, 0, 0, -4}});                // the largest magnitude
        w.shot({{3, 0, 0, nan}});
        w.lineStartUp();
        w.lineStartDown();  // opens no line
        for (int k = 0; k < 5; ++k)
            w.shot({{10.0f + float(k), 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
        w.lineStartUp();
        for (int k = 0; k < 4; ++k)
            w.shot({{20.0f + float(k), 2, 2, 2}});
        ASSERT_TRUE(w.finish());
    }
    const ProgramRun d = runProgram("brisant", {"-i", scan, "-d"});
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.out, "3\n5\n1\n");
    EXPECT_EQ(d.err, "WARNING: \"laser warm\"\n");

    const std::string out = dir.file("scan.xyz");
    const ProgramRun c = runProgram("brisant", {"-i", scan, "-o", out});
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(c.err, "WARNING: \"laser warm\"\nWARNING: \"laser warm\"\n");
    EXPECT_EQ(lines(c.out).front(), "0");
    Grid g;
    readGrid(out, g);
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(g.lines, 3);
    EXPECT_EQ(g.points, 5);
    EXPECT_EQ(g.nonZero, 12u);
    EXPECT_EQ(g.at(0, 0).x, 1.0f);
    EXPECT_EQ(g.at(0, 0).intensity, 16384);
    EXPECT_EQ(g.at(0, 1).x, 2.0f);
    EXPECT_EQ(g.at(0, 1).intensity, 0);
    EXPECT_EQ(g.at(0, 2).x, 3.0f);
    EXPECT_EQ(g.at(0, 2).intensity, 0);
    EXPECT_EQ(g.at(0, 3).x, 0.0f);
    EXPECT_EQ(g.at(1, 4).x, 14.0f);
    EXPECT_EQ(g.at(1, 4).intensity, 16384 - 4096);
    EXPECT_EQ(g.at(2, 3).x, 23.0f);  // the last line is written
    EXPECT_EQ(g.at(2, 4).x, 0.0f);
}

TEST(Brisant, TargetsBeforeTheFirstLineStartFormALineOfTheirOwn)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<int> layout;  // -1 a line start, n a run of n shots
        const char* describe;
        int convertCode;  // a stream without targets has nothing to convert
    };
    for (const Case& c : {Case{"three lines", {-1, 3, -1, 5, -1, 4}, "3\n5\n1\n", 0},
                          Case{"leading targets", {2, -1, 3}, "2\n3\n1\n", 0},
                          Case{"no line start", {4}, "1\n4\n1\n", 0},
                          Case{"empty lines", {-1, -1}, "2\n0\n1\n", 2},
                          Case{"nothing", {}, "0\n0\n1\n", 2}}) {
        const std::string scan = dir.file(std::string(c.name) + ".rxp");
        {
            RxpStandInWriter w(scan);
            for (int part : c.layout) {
                if (part < 0)
                    w.lineStartUp();
                for (int k = 0; k < part; ++k)
                    w.shot({{1, 1, 1, 1}});
            }
            ASSERT_TRUE(w.finish());
        }
        const ProgramRun d = runProgram("brisant", {"-i", scan, "-d"});
        EXPECT_EQ(d.out, c.describe) << c.name;
        const std::string out = dir.file(std::string(c.name) + ".xyz");
        EXPECT_EQ(runProgram("brisant", {"-i", scan, "-o", out}).code, c.convertCode) << c.name;
        EXPECT_EQ(std::filesystem::exists(out), c.convertCode == 0) << c.name;
    }
}

TEST(Dunmore, AmplitudeScaleTransformAndReadiness)
{
    TempDir dir;
    const std::string scan = dir.file("scan.3dd");
    Riegl3ddStandInHeader h;
    h.lines = 2;
    h.pointsPerLine = 3;
    h.matrix[12] = 5.0;  // columns first: the translation's x
    {
        Riegl3ddStandInWriter w(scan, h);
        w.addPoint(1, 0, 0, 0.2f);
        w.addPoint(1, 0, 0, 0.5f);
        w.addPoint(1, 0, 0, 0.0f);
        w.addPoint(0.005f, 0.005f, 0.005f, 0.3f);
        w.addPoint(0, 0, 0, 0.3f);
        w.addPoint(0, 1, 0, -2.0f);
        ASSERT_TRUE(w.finish());
    }
    const ProgramRun d = runProgram("dunmore", {"-i", scan, "-d"});
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.out, "2\n3\n0\n");
    const std::string out = dir.file("scan.xyz");
    const ProgramRun c = runProgram("dunmore", {"-i", scan, "-o", out});
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(lines(c.out), (std::vector<std::string>{"16", "33", "50", "66", "83"}));
    Grid g;
    readGrid(out, g);
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(g.transform[3], 5.0);
    EXPECT_EQ(g.at(0, 0).intensity, 26553);
    EXPECT_EQ(g.at(0, 1).intensity, int16_t(uint16_t(32768)));
    EXPECT_EQ(g.at(0, 2).intensity, 20000);
    EXPECT_EQ(g.at(1, 0).x, 0.005f);
    EXPECT_EQ(g.at(1, 0).intensity, 0);
    EXPECT_EQ(g.at(1, 2).intensity, 0);  // negative amplitude does not wrap
    EXPECT_EQ(g.nonZero, 5u);

    h.ready = false;
    const std::string waiting = dir.file("waiting.3dd");
    {
        Riegl3ddStandInWriter w(waiting, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(1, 1, 1, 0.1f);
        ASSERT_TRUE(w.finish());
    }
    const ProgramRun notReady = runProgram("dunmore", {"-i", waiting, "-d"});
    EXPECT_EQ(notReady.code, 7);
    EXPECT_EQ(notReady.out, "2\n3\n");
    const std::string none = dir.file("waiting.xyz");
    EXPECT_EQ(runProgram("dunmore", {"-i", waiting, "-o", none}).code, 7);
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(Elvetta, IntensityScaleInvalidPointsAndTransform)
{
    TempDir dir;
    const std::string scan = dir.file("scan.ptz");
    PtzStandInHeader h;
    h.columns = 2;
    h.rows = 3;
    {
        PtzStandInWriter w(scan, h);
        w.addPoint(true, 1, 0, 0, 0.5f);
        w.addPoint(true, 1, 0, 0, 1.0f);
        w.addPoint(true, 1, 0, 0, 0.00005f);
        w.addPoint(false, 7, 7, 7, 0.5f);
        w.addPoint(true, 1, 0, 0, 9.0f);
        w.addPoint(true, 1, 0, 0, std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(w.finish());
    }
    const ProgramRun d = runProgram("elvetta", {"-i", scan, "-d"});
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.out, "2\n3\n1\n");
    const std::string out = dir.file("scan.xyz");
    ASSERT_EQ(runProgram("elvetta", {"-i", scan, "-o", out}).code, 0);
    Grid g;
    readGrid(out, g);
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(g.at(0, 0).intensity, 8192);
    EXPECT_EQ(g.at(0, 1).intensity, 16384);
    EXPECT_EQ(g.at(0, 2).intensity, 0);
    EXPECT_EQ(g.at(1, 0).x, 0.0f);  // not measured: written empty
    EXPECT_EQ(g.at(1, 0).intensity, 0);
    EXPECT_EQ(g.at(1, 1).intensity, int16_t(uint16_t(32768)));
    EXPECT_EQ(g.at(1, 2).intensity, 0);
    EXPECT_EQ(g.nonZero, 5u);
}
