// What the program holds of a scan once the user has unloaded it: the
// memory of the loaded scan and of its target search goes back to the
// system, so that a survey worked through scan by scan does not grow.

// Before any Qt header: its sampling takes a parameter named as Qt's macro.
#include "../road_model/RoadModelScene.h"

#include "RunningProgram.h"

#include <modeller/model/ImageNode.h>
#include <modeller/shell/GlobalVariables.h>
#include <scan/formats/LargeBuffer.h>
#include <scan/images/WZCImage.h>
#include <scan/masks/ImageMask.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SCAN_MEMORY_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SCAN_MEMORY_UNDER_SANITIZER 1
#endif
#endif

namespace {

using namespace running;

// The process's resident memory in megabytes.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The same once the allocator has handed back what is free: which of the
// heaps the load's worker threads take, and how much of what they free
// there stays resident, follows how the threads happened to be scheduled.
double residentMegabytesInUse()
{
    malloc_trim(0);
    return residentMegabytes();
}

// A scan in a grid of `width` pixels a turn and `height` rows whose points
// lie on a sphere round the scanner over the block of `columns` x `rows`
// pixels from (firstColumn, firstRow).
bool writeSphereScan(const std::string& path, int width, int height, int columns, int rows, int firstColumn,
                     int firstRow)
{
    const double step = 2 * M_PI / width, radius = 5.0;
    PointGrid grid;
    grid.imageWidth = width;
    grid.imageHeight = height;
    grid.columns = columns;
    grid.rows = rows;
    grid.points.reserve(3 * std::size_t(grid.columns) * std::size_t(grid.rows));
    for (int b = firstRow; b < firstRow + grid.rows; ++b)
        for (int a = firstColumn; a < firstColumn + grid.columns; ++a) {
            const double u = (a + 0.5) * step, v = (b + 0.5) * step;
            grid.points.insert(grid.points.end(), {float(radius * std::sin(v) * std::sin(u)),
                                                   float(radius * std::sin(v) * std::cos(u)),
                                                   float(radius * std::cos(v))});
            grid.intensities.push_back(int16_t(100 + (a + b) % 50));
        }
    ScannerAlder scan;
    return scan.buildFromPointGrid(grid) && scan.saveWzcFile(path, false, false) == ScanWritten;
}

// A scan of a tenth of a degree a pixel over 120 x 90 degrees: a million
// points.
bool writeFineSphereScan(const std::string& path) { return writeSphereScan(path, 3600, 1800, 1200, 900, 1200, 450); }

// The lines of the scan's range and intensity images that hold plain
// samples rather than only their compressed block; -1 without a scan.
int plainLines(ImageNode* node)
{
    auto* scan = dynamic_cast<WZCImage*>(node->getImage());
    if (scan == nullptr)
        return -1;
    int plain = 0;
    for (VxImage* image : {&scan->rangeImageRef(), &scan->intensityImageRef(), &scan->fineRangeImageRef()})
        for (int x = 0; x < image->getSizeX(); ++x)
            if (const VxLine* line = image->getLine(x);
                line != nullptr && line->getStatus() != VxLine::LineCompressed && line->getStatus() != VxLine::LineEmpty)
                ++plain;
    return plain;
}

// The bytes of a loaded scan's whole-grid bit masks (the draw mask and the
// scan's own), which a grid of many cells needs whatever its points.
double maskMegabytes(ImageNode* node)
{
    auto* scan = dynamic_cast<WZCImage*>(node->getImage());
    if (scan == nullptr)
        return 0;
    double words = scan->getDrawMask().getWordCount();
    for (const ImageMask* mask : scan->getMasks())
        words += mask->getWordCount();
    return 4.0 * words / (1024.0 * 1024.0);
}

class ScanMemory : public RunningProgram {
protected:
    // Opens a model of one scan, which `write` puts into a folder on the
    // search path; its node in the model window, or nullptr.
    ImageNode* openOneScanModel(PyxInterface* window, const std::function<bool(const std::string&)>& write)
    {
        if (!QDir().mkpath(temp.path() + "/site") || !write(temp.path().toStdString() + "/site/s1.wzc"))
            return nullptr;
        const std::string path = file("site.sat");
        if (!saveOneScanModel(path, "site\\s1.wzc"))
            return nullptr;
        currentOptions()->addSearchPath(temp.path().toStdString() + "/site");
        messageAnswer = 0;  // "Load the Scan?": no, the model window opens
        window->registrationTask();
        ImageNode* scan = firstScanNode(openModel(window, path));
        messageAnswer = 1;
        return scan;
    }
    // Once the model window has drawn what the last step asked of it and
    // what the step left to the event loop is done.
    static bool idle()
    {
        threeDrawClass_c* model = activeThreeDrawWindow();
        OglClass* view = model != nullptr ? model->getOglClass() : nullptr;
        return view != nullptr && waitUntilQuiet([view] { return view->getPaintCount() + view->getRedrawRequests(); });
    }
};

TEST_F(ScanMemory, AnUnloadedScanGivesItsMemoryBack)
{
#ifdef SCAN_MEMORY_UNDER_SANITIZER
    GTEST_SKIP() << "resident memory under a sanitizer counts its shadow memory and its own heap";
#endif
    // What the program holds before the load (with nothing free kept: what
    // start-up freed is not the scan's), while the scan is loaded and once
    // it was searched (as the program left its heap), once it is unloaded
    // (as the program left its heap, then with the test handing back what
    // is still free: what the program really keeps).
    double before = 0, loaded = 0, searched = 0, unloaded = 0, unloadedInUse = 0;
    int plainLoaded = -1, plainSearched = -1;
    run([&](PyxInterface* window) {
        ImageNode* scan = openOneScanModel(window, writeFineSphereScan);
        ASSERT_NE(scan, nullptr);
        // The first load and search in the process also pay for what the
        // program sets up once and keeps (lazily built tables, the search's
        // threads): a load, search and unload first, not measured, takes
        // that out of the comparison.
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Load Scan"));
        ASSERT_TRUE(waitFor([scan] { return scan->isScanLoaded(); }, 30000));
        ASSERT_TRUE(idle());
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Find AutoTargets"));
        ASSERT_TRUE(idle());
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Unload Scan"));
        ASSERT_TRUE(waitFor([scan] { return !scan->isScanLoaded(); }));
        ASSERT_TRUE(idle());
        before = residentMegabytesInUse();
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Load Scan"));
        ASSERT_TRUE(waitFor([scan] { return scan->isScanLoaded(); }, 30000));
        ASSERT_TRUE(idle());
        loaded = residentMegabytes();
        plainLoaded = plainLines(scan);
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Find AutoTargets"));
        ASSERT_TRUE(idle());
        searched = residentMegabytes();
        plainSearched = plainLines(scan);
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Unload Scan"));
        ASSERT_TRUE(waitFor([scan] { return !scan->isScanLoaded(); }));
        ASSERT_TRUE(idle());
        unloaded = residentMegabytes();
        unloadedInUse = residentMegabytesInUse();
    });
    std::fprintf(stderr,
                 "resident MB: before loading %.1f, loaded %.1f, after Find AutoTargets %.1f, unloaded %.1f, of it "
                 "in use %.1f\n",
                 before, loaded, searched, unloaded, unloadedInUse);
    // The search reads the scan's lines in place: what it leaves follows
    // the compressed lines, as the load left them.
    EXPECT_GE(plainLoaded, 0);
    EXPECT_EQ(plainSearched, plainLoaded);
    const double peak = std::max(loaded, searched) - before;
    EXPECT_GT(peak, 8.0);
    // Unloaded, the program keeps nothing of the scan in use...
    EXPECT_LT(unloadedInUse - before, 0.5 * peak);
    // ... and hands back what it freed: an untrimmed heap keeps about all
    // of the peak as free pieces; what is freed after its trim (the
    // windows' and the GL driver's part of the drawn scan) stays until the
    // next, a third of it.
    EXPECT_LT(unloaded - unloadedInUse, 0.5 * peak);
}

// The same number of points scanned in the scanner's full-turn grid (most of
// its lines and rows never hit) and in a grid of just the scanned cells:
// beside its whole-grid masks, a loaded scan keeps about the same in both,
// what its points need, not a table of the grid's cells.
TEST_F(ScanMemory, ALoadedScanKeepsBesideItsMasksWhatItsPointsNeedWhateverItsGrid)
{
#ifdef SCAN_MEMORY_UNDER_SANITIZER
    GTEST_SKIP() << "resident memory under a sanitizer counts its shadow memory and its own heap";
#endif
    struct Grid {
        const char* name;
        int width, height, firstColumn, firstRow;
    };
    // 1200 x 900 points either way; the full turn has 10000 x 4000 cells.
    const Grid grids[] = {{"full turn", 10000, 4000, 4000, 1800}, {"tight", 1200, 900, 0, 0}};
    const double points = 1200.0 * 900.0;
    double beside[2] = {0, 0}, masks[2] = {0, 0};
    // The first load of a scan in the process also pays what the program
    // sets up once (the GL driver's first drawing of a scan, lazily built
    // tables): a load of the tight grid first, not measured, takes that out
    // of the comparison.
    for (int g = -1; g < 2; ++g) {
        const Grid grid = grids[g < 0 ? 1 : g];
        double kept = 0, mask = 0;
        run([&](PyxInterface* window) {
            ImageNode* scan = openOneScanModel(window, [&grid](const std::string& at) {
                return writeSphereScan(at, grid.width, grid.height, 1200, 900, grid.firstColumn, grid.firstRow);
            });
            ASSERT_NE(scan, nullptr);
            const double before = residentMegabytesInUse();
            ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Load Scan"));
            ASSERT_TRUE(waitFor([scan] { return scan->isScanLoaded(); }, 30000));
            ASSERT_TRUE(idle());
            mask = maskMegabytes(scan);
            kept = residentMegabytesInUse() - before - mask;
        });
        if (g < 0) continue;
        masks[g] = mask;
        beside[g] = kept;
        std::fprintf(stderr, "%s grid: %.1f MB of masks, %.1f MB beside them\n", grid.name, masks[g], beside[g]);
        // A few bytes a point: the compressed lines and what is shown of them.
        EXPECT_LT(beside[g], 8.0 * points / (1024.0 * 1024.0)) << grid.name;
    }
    // The full turn's masks are large (so the measure sees them); what it
    // keeps beyond the tight grid's is its lines' records (some 3 MB), not
    // bytes a cell: a byte for each of its 39 million more cells would be
    // 37 MB more. Either figure moves by a megabyte from run to run on a
    // busy machine (what else the program held when it was read), hence
    // the room above the records.
    EXPECT_GT(masks[0], 10 * masks[1]);
    EXPECT_LT(beside[0], beside[1] + 6.0);
}

// A scan of few points in a wide grid, whose whole-grid masks are large
// enough to be mapped on their own: once it is unloaded and the program is
// idle, none of that memory is kept back for a later load.
TEST_F(ScanMemory, AnUnloadedScanLeavesNoMemoryKeptForALaterLoad)
{
    size_t keptLoaded = 0, keptUnloaded = 1;
    run([&](PyxInterface* window) {
        ImageNode* scan = openOneScanModel(window, [](const std::string& at) {
            return writeSphereScan(at, 10000, 4000, 300, 200, 4000, 1800);
        });
        ASSERT_NE(scan, nullptr);
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Load Scan"));
        ASSERT_TRUE(waitFor([scan] { return scan->isScanLoaded(); }, 30000));
        keptLoaded = largeBytesKept();
        ASSERT_TRUE(road::chooseRowEntry(window, scan, "&Unload Scan"));
        ASSERT_TRUE(waitFor([scan] { return !scan->isScanLoaded(); }));
        ASSERT_TRUE(idle());
        keptUnloaded = largeBytesKept();
    });
    std::fprintf(stderr, "kept for a later load: %zu bytes loaded, %zu unloaded\n", keptLoaded, keptUnloaded);
    EXPECT_EQ(keptUnloaded, 0u);
}

}  // namespace
