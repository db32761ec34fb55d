// A file name in Latin-1 ("caf\xE9") is not UTF-8. Every scan file the
// library writes must appear under exactly those bytes, and every reader must
// open a file of that name.

#include "PointGridFixtures.h"
#include "ScanImageFixtures.h"
#include "WzsFixtures.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/masks/SubMask.h"
#include "scan/support/ScanStatusCode.h"

#include "core/NativeFile.h"
#include "scanexchange/SimpleScan.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A raw scan of four lines in the direct form of format 14.
WzsBuilder smallRawScan()
{
    constexpr int samples = 42, lines = 4;
    WzsBuilder b;
    b.addInt(1, 14);
    b.addInt(2, samples);
    b.addInt(3, 5);
    b.addInt(4, lines);
    b.addInt(7, 12);
    b.addInt(8, 0);
    b.addInt(21, samples);
    b.addInt(65, 1);
    b.addInt(73, samples);
    b.addDouble(44, 360.0 / samples);
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < samples; ++j) {
            // The range grows with both line and sample, up to 3041, so it needs two bytes. They
            // are stored low byte first: 3041 is 0x0BE1 and becomes E1, 0B. The first byte of a
            // record is 1 for sample 5 alone.
            const int range = 1000 * n + j, intensity = 2 * j + 1;
            records.insert(records.end(), {uint8_t(j == 5), uint8_t(range & 0xFF), uint8_t(range >> 8),
                                           uint8_t(intensity & 0xFF), uint8_t(intensity >> 8)});
        }
        b.addDirectLine(n, 0, 100 * n, records);
    }
    return b;
}

// Binary mode returns the bytes as stored, so newlines can be counted reliably.
std::string text(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file that cannot be opened gives an empty string, just like a blank first line, so the readers
// that test for a non-empty line fail in both cases.
std::string firstLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// One file format: write creates the file at the given path and returns true on success, then read
// opens the same path and checks what it finds. The order matters, because read relies on the file
// that write left. The text in what only labels failures.
struct Case {
    const char* what;
    const char* extension;
    std::function<bool(const std::string&)> write;
    std::function<bool(const std::string&)> read;
};

std::vector<Case> cases()
{
    return {
        {"converted scan", ".wzc",
         [](const std::string& p) {
             WZCImageCore scan;
             fillSyntheticScan(scan, 8, 6);
             return scan.saveWzcFile(p, false, false) == ScanWritten;
         },
         [](const std::string& p) {
             // A new object makes sure that the width of 8 comes from the file and not from
             // memory.
             WZCImageCore back;
             if (back.loadFile(p, false, 0) != ScanRead || back.getSizeX() != 8)
                 return false;
             // The targets-only update rewrites the file through its own copy.
             TargetPos extra;
             extra.name = "T3";
             back.insertTarget(extra, false);
             if (back.saveWzcFile(p, true, false) != ScanWritten)
                 return false;
             // Loading once more into a third object shows that the added target reached the disk;
             // back would hold it even if the save had written nothing.
             WZCImageCore again;
             return again.loadFile(p, false, 0) == ScanRead && again.getTargets().size() == 3;
         }},
        {"raw scan", ".wzs", [](const std::string& p) { return smallRawScan().write(p); },
         [](const std::string& p) {
             WZCImageCore scan;
             LoadBoxList boxes;
             // The four lines of the raw scan come back as a width of 8, so this number must
             // change along with the line count in smallRawScan().
             return scan.loadScanFile(p, boxes, false, 0) == ScanOperationSuccessful && scan.getSizeX() == 8;
         }},
        {"point grid", ".XYZim",
         [](const std::string& p) {
             XYZim grid;
             fillGrid(grid, 4, 3);
             return grid.writeXYZimFile(p) == ScanWriteOk;
         },
         [](const std::string& p) {
             XYZim grid;
             // This reader returns 0 for success, unlike the mask calls, which return 1. The
             // sample value shows that the grid's content was read, not just its header.
             return grid.readXYZimFile(p) == 0 && grid.getRangeSampleAt(5) == 1005;
         }},
        {"mask", ".msk",
         [](const std::string& p) {
             SubMask m(0, 0, 6, 6, 6, 6);
             m.setName("cloud1");
             m.fillSquare(1, 1, 3);
             return m.saveFile(p) == 1;
         },
         [](const std::string& p) {
             // The mask starts under another name and without the 6 x 6 size, and the tested pixel
             // lies within the square filled by the writer.
             SubMask back("x");
             return back.loadFile(p) == 1 && back.testPixel(2, 2);
         }},
        {"targets file", ".tgt",
         [](const std::string& p) {
             WZCImage scan;
             makeScan(scan, 10, 10);
             return scan.writeTargetFile(p) == ScanWritten;
         },
         [](const std::string& p) {
             WZCImage other;
             if (other.loadTargetFile(p, false) != ScanOperationSuccessful || other.getTargets().size() != 2)
                 return false;
             // The listing sets its own number format on the console: keep ours.
             std::ios format(nullptr);
             // copyfmt copies flags, precision and fill but not the stream buffer, so an ios
             // object without a buffer can hold the settings of std::cout until they are put back.
             format.copyfmt(std::cout);
             testing::internal::CaptureStdout();
             const int listed = TargetPos::printTargetFile(p);
             const std::string shown = testing::internal::GetCapturedStdout();
             std::cout.copyfmt(format);
             return listed == 1 && shown.find("T1.1") != std::string::npos;
         }},
        {"PTX export", ".ptx",
         [](const std::string& p) {
             WZCImage scan;
             makeScan(scan, 4, 2);
             return scan.exportPtx(p, nullptr, 1) == 1;
         },
         [](const std::string& p) { return !firstLine(p).empty(); }},
        {"ASCII export", ".asc",
         [](const std::string& p) {
             WZCImage scan;
             makeScan(scan, 6, 4);
             return scan.exportAscii(p, 0) == 1;
         },
         [](const std::string& p) { return !firstLine(p).empty(); }},
        {"point grid ASCII export", ".asc",
         [](const std::string& p) {
             // The extension is the same as in the case before, which is harmless because each
             // case runs in a folder of its own.
             XYZim grid;
             fillGrid(grid, 4, 3);
             return grid.exportAscii(p, true, 1) == ScanWriteOk;
         },
         [](const std::string& p) { return !firstLine(p).empty(); }},
        {"simple-scan grid", ".xyz",
         [](const std::string& p) {
             WZCImage scan;
             makeScan(scan, 6, 4);
             return scan.exportSimpleScan(p) == 1;
         },
         [](const std::string& p) {
             SimpleScan back;
             XYZim grid;
             // The file is read by two independent readers. The 6 x 4 scan gives six lines, one
             // for each column, and the grid reader reports success as 0.
             return back.readFile(p, false) && back.lineCount() == 6 && grid.readSimpleScanFile(p, false) == 0;
         }},
        {"intensity picture", ".png",
         [](const std::string& p) {
             WZCImage scan;
             makeScan(scan, 30, 12);
             return scan.saveIntensityPng(p) == ScanOperationSuccessful;
         },
         [](const std::string& p) {
             QFile file;
             QImage picture;
             // The picture is loaded from an already open device because a QString path could not
             // carry the lone Latin-1 byte unchanged. The scan is 30 wide and its picture 10.
             return openNativeFile(file, p, QIODevice::ReadOnly) && picture.load(&file, "PNG") && picture.width() == 10;
         }},
        {"histogram table", ".hst",
         [](const std::string& p) {
             WZCImage scan;
             makeScan(scan, 4, 3);
             scan.writeHistogram(p);
             // Failure is read from lastStatus, which writeHistogram leaves on the scan.
             return scan.lastStatus != ScanCannotWrite;
         },
         [](const std::string& p) {
             const std::string t = text(p);
             // Each row must end in a newline, so a table cut short fails the count.
             return std::count(t.begin(), t.end(), '\n') == 65536;
         }},
    };
}

}  // namespace

TEST(NonUtf8FileNames, EveryScanFileIsWrittenAndReadUnderItsOwnBytes)
{
    MessageRecorder messages;
    GridMessages gridMessages;
    for (const Case& c : cases()) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string folder = dir.path().toStdString();
        // The raw reader looks for its scanner settings under HOME.
        const char* home = std::getenv("HOME");
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // has changed the variable.
        const std::string savedHome = home ? home : "";
        setenv("HOME", folder.c_str(), 1);
        // In UTF-8 the byte E9 opens a three-byte sequence, and the dot that follows cannot
        // continue it, so the name is invalid in that encoding.
        const std::string name = std::string("caf\xE9") + c.extension;
        const std::string path = folder + "/" + name;

        EXPECT_TRUE(c.write(path)) << c.what;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        // Comparing the whole list catches a re-encoded name as well as a stray second file. It is
        // done before reading, since a reader may rewrite the file.
        EXPECT_EQ(std::vector<std::string>{name}, names) << c.what;
        EXPECT_TRUE(c.read(path)) << c.what;

        setenv("HOME", savedHome.c_str(), 1);
        // QTemporaryDir cannot remove a name that is not UTF-8.
        std::error_code ignored;
        // The error_code overloads keep a failed removal from throwing. Once the folder is empty,
        // QTemporaryDir can delete it at the end of the loop body.
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            fs::remove_all(entry.path(), ignored);
    }
}
