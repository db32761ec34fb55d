// Closing the window during a batch run with the default tasks: a scan whose
// outputs were all written before the stop took effect is converted, counted
// so and marked done; a scan stopped before its outputs were written leaves
// none behind and stays to do. No project file is written after a stop.

#include "ProcessorUserRunFixture.h"
#include "RawScanFixture.h"

#include "scanprocessor/GuiThreadCall.h"

#include "core/PathFunctions.h"
#include "platform/StandInScanWriter.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "scanexchange/tests/PtxFixtures.h"

#include <QProgressBar>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

// Waits, without the GUI thread's help, until `done` holds or the time is up.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(30000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A stand-in FARO scan on a 5 m sphere, for the FARO reader program.
bool writeFaro(const std::string& path, uint32_t lines, uint32_t points)
{
    FaroStandInHeader h;
    h.columns = lines;
    h.rows = points;
    FaroStandInWriter w(path, h);
    for (uint32_t i = 0; i < lines; ++i)
        for (uint32_t j = 0; j < points; ++j) {
            const double azimuth = 2 * std::numbers::pi * i / lines;
            const double polar = (j + 0.5) * 0.75 * std::numbers::pi / points;
            const double r = 5.0 + 0.002 * (j % 7);
            w.addPoint(float(r * std::sin(polar) * std::sin(azimuth)), float(r * std::sin(polar) * std::cos(azimuth)),
                       float(r * std::cos(polar)), 40 + (i + j) % 200);
        }
    return w.finish();
}

// When, in the conversion of a scan, the user closes the window.
enum class Moment {
    Before,   // as the batch comes to the task's row
    Begun,    // as the pictures of a grid, or the bubble of a scan, begin to be made
    Working,  // at the first progress the window shows while the task runs (else at its end)
    After,    // once the batch is past the row
};

const char* momentName(Moment m)
{
    switch (m) {
    case Moment::Before: return "before";
    case Moment::Begun: return "as its pictures begin";
    case Moment::Working: return "while it works";
    case Moment::After: return "after";
    }
    return "?";
}

struct StopAt {
    const char* row;
    Moment moment;
    bool converted;  // the scan's outputs are whole by then
};

// The moments of each default task of a scan of another maker's format.
// "Generate Images" writes the whole converted scan, and the limit tasks
// after it change nothing of that scan (its limits are applied as its
// images are made).
const std::vector<StopAt> foreignMoments = {
    {"Generate XYZ File", Moment::Before, false},
    {"Generate XYZ File", Moment::Working, false},
    {"Generate XYZ File", Moment::After, false},
    {"Extract Colour (If Available)", Moment::Before, false},
    {"Extract Colour (If Available)", Moment::After, false},
    {"Generate Images", Moment::Before, false},
    {"Generate Images", Moment::Begun, true},
    {"Generate Images", Moment::Working, true},
    {"Generate Images", Moment::After, true},
    {"Limit Intensity", Moment::Before, true},
    {"Limit Intensity", Moment::After, true},
    {"Limit Range", Moment::Before, true},
    {"Limit Range", Moment::After, true},
};

// The same for a raw scan of the program's own: "Generate Images" writes its
// bubble and picture, but its limits come after them and its converted scan
// once every task has run.
const std::vector<StopAt> nativeMoments = {
    {"Read Scan Options", Moment::Before, false},
    {"Read Scan Options", Moment::After, false},
    {"Mask Mixed Pixel", Moment::Before, false},
    {"Mask Mixed Pixel", Moment::After, false},
    {"Additional Options", Moment::Before, false},
    {"Additional Options", Moment::After, false},
    {"Generate Images", Moment::Before, false},
    {"Generate Images", Moment::Begun, false},
    {"Generate Images", Moment::Working, false},
    {"Generate Images", Moment::After, false},
    {"Limit Intensity", Moment::Before, false},
    {"Limit Intensity", Moment::After, false},
    {"Limit Range", Moment::Before, false},
    {"Limit Range", Moment::After, true},
};

// A raw scan of 60 lines of 120 samples, bright enough for the default
// intensity limit to keep its points.
WzsBuilder brightRawScan()
{
    const int samples = 120, lines = 60;
    WzsBuilder b = rawScanHeader(samples, lines);
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < samples; ++j) {
            const int range = 4000 + 10 * n + j + (j / 20 % 2) * 3000, intensity = 600 + (7 * j + 13 * n) % 1500;
            for (int v : {0, range & 0xFF, range >> 8, intensity & 0xFF, intensity >> 8})
                records.push_back(uint8_t(v));
        }
        b.addDirectLine(n, 0, 100 * n, records);
    }
    return b;
}

class StoppedBatch : public ProcessorUserRun {
protected:
    void SetUp() override
    {
        ProcessorUserRun::SetUp();
        // The reader programs lie in the build's bin/.
        savedProgramDirectory = programDirectory();
        setProgramDirectory(READER_BIN_DIR);
        realImages = imageGenerationHooks().imagesFromXyz;
        ASSERT_TRUE(realImages);
        imageGenerationHooks().imagesFromXyz = [this](const ImageGenerationHooks::XyzRequest& r) {
            if (imagesBegin)
                imagesBegin();
            return realImages(r);
        };
        realBubble = imageGenerationHooks().bubbleFromScan;
        ASSERT_TRUE(realBubble);
        imageGenerationHooks().bubbleFromScan = [this](WZCImage& scan, const std::string& path, void (*step)(),
                                                       bool correction) {
            if (imagesBegin)
                imagesBegin();
            return realBubble(scan, path, step, correction);
        };
        ptxfixture::write(file("hall.ptx"), ptxfixture::scan(120, 60, [](int c, int r) {
                              return roomPoint(c, r, 120, 60, true);
                          }));
        ASSERT_TRUE(writeFaro(file("faro.fls"), 240, 80));
        ASSERT_TRUE(brightRawScan().write(file("site.wzs")));
    }
    void TearDown() override
    {
        imagesBegin = nullptr;
        setProgramDirectory(savedProgramDirectory);
        ProcessorUserRun::TearDown();
    }

    // A window of its own for each run, as the program builds it.
    void newWindow()
    {
        processer.reset();
        window.reset();
        window.reset(createProcessorWindow(false, "1.2.3.4"));
        processer.reset(window->scanProcesser());
        window->show();
    }

    // Converts the scan alone into `folder` with the tasks as the window
    // offers them; with `at`, the window is closed at that moment. Answers
    // the rows the batch came to.
    std::vector<std::string> convert(const std::string& scan, const std::string& folder, const StopAt* at)
    {
        newWindow();
        QDir().mkpath(QString::fromStdString(file(folder)));
        BoxAnswerer boxes;
        addScans({file(scan)}, boxes);
        window->lineDest->setText(QString::fromStdString(suite(folder)));

        std::mutex rowsLock;
        std::vector<std::string> rows;
        std::atomic<bool> inTask = false;
        closed = false;
        // From the thread converting the scan: the window closes, and the
        // conversion goes on once it has.
        auto closeWindow = [this] {
            postToObjectThread(window.get(), [this] {
                window->close();
                closed = true;
            });
            EXPECT_TRUE(waitFor([this] { return closed.load(); }));
        };
        ScanProcesserWidget::batchRowHook = [&](const std::string&, const std::string& row, bool done) {
            {
                const std::lock_guard<std::mutex> hold(rowsLock);
                if (!done)
                    rows.push_back(row);
            }
            if (!at || row != at->row || closed)
                return;
            if (!done) {
                inTask = true;
                if (at->moment == Moment::Before)
                    closeWindow();
                return;
            }
            inTask = false;
            if (at->moment != Moment::Before)
                closeWindow();
        };
        imagesBegin = [&] {
            if (at && at->moment == Moment::Begun && inTask && !closed)
                closeWindow();
        };
        const QMetaObject::Connection progress =
            QObject::connect(window->progressBar, &QProgressBar::valueChanged, [&](int value) {
                if (at && at->moment == Moment::Working && inTask && value > 0 && !closed) {
                    window->close();
                    closed = true;
                }
            });
        process();
        QObject::disconnect(progress);
        ScanProcesserWidget::batchRowHook = nullptr;
        imagesBegin = nullptr;
        EXPECT_EQ(window->buttonGo->text(), "Reset");
        return rows;
    }

    // Each file under the folder (relative name) with its bytes.
    std::map<std::string, std::string> outputs(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        const std::filesystem::path top = file(folder);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), top).string()] = slurp(entry.path().string());
        return files;
    }

    // The scan converted by a run to the end with every default task: its
    // outputs but the project file. Answers nothing when the default tasks
    // are not those of the table of moments.
    std::map<std::string, std::string> convertWhole(const std::string& scan, const std::vector<StopAt>& moments)
    {
        const std::string base = pathBaseName(scan);
        const std::vector<std::string> rows = convert(scan, "full-" + base, nullptr);
        EXPECT_EQ(label(), "Conversion Finished") << scan;
        std::size_t found = 0;
        for (const StopAt& m : moments)
            found = std::find(rows.begin() + std::ptrdiff_t(found), rows.end(), m.row) - rows.begin();
        if (found >= rows.size()) {
            ADD_FAILURE() << scan << ": the default tasks are not those of this test: "
                          << ::testing::PrintToString(rows);
            return {};
        }
        std::map<std::string, std::string> full = outputs("full-" + base);
        full.erase(base + ".pxr");
        for (const char* ending : {".wzc", ".int", ".png"})
            if (!full.count(base + ending)) {
                ADD_FAILURE() << scan << ": no " << ending;
                return {};
            }
        return full;
    }

    // Converts the scan into `folder`, which holds `earlier` (an earlier
    // run's files), closing the window at `m`, and checks what the run
    // leaves: the scan converted, as the run to the end converted it into
    // `full`, or the folder as it was.
    void stopAndCheck(const std::string& scan, const std::string& folder, const StopAt& m,
                      const std::map<std::string, std::string>& full,
                      const std::map<std::string, std::string>& earlier = {})
    {
        const std::string base = pathBaseName(scan);
        for (const auto& [name, bytes] : earlier) {
            QDir().mkpath(QString::fromStdString(file(folder)));
            ptxfixture::write(file(folder + "/" + name), bytes);
        }
        const std::size_t logBefore = runLog().size();
        convert(scan, folder, &m);
        const std::string log = runLog().substr(logBefore);
        const bool converted = m.converted;
        EXPECT_TRUE(closed);
        EXPECT_FALSE(exists(folder + "/" + base + ".pxr"));
        EXPECT_EQ(label().rfind("Conversion Finished", 0), 0u) << label();
        const std::string named = converted ? scan : "none", left = converted ? "none" : scan;
        EXPECT_NE(label().find("\nStopped before the end of the list. Converted: " + named +
                               ". Not converted (not marked done): " + left + "."),
                  std::string::npos)
            << label();
        EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), converted ? Qt::Checked : Qt::Unchecked);
        const std::string stopped = "Processing of " + file(scan) + " stopped before its end; not marked done";
        EXPECT_EQ(log.find(stopped) != std::string::npos, !converted) << log;
        const std::map<std::string, std::string> written = outputs(folder);
        const std::map<std::string, std::string>& expected = converted ? full : earlier;
        for (const auto& [name, bytes] : written) {
            auto it = expected.find(name);
            if (it == expected.end())
                ADD_FAILURE() << "left behind: " << name;
            else
                EXPECT_TRUE(it->second == bytes) << (converted ? "not as a run to the end writes it: " : "changed: ")
                                                 << name;
        }
        for (const auto& [name, bytes] : expected)
            EXPECT_TRUE(written.count(name)) << "missing: " << name;
    }

    // Closes the window at each moment of the table in a run of its own.
    void stopAtEachMoment(const std::string& scan, const std::vector<StopAt>& moments)
    {
        const std::map<std::string, std::string> full = convertWhole(scan, moments);
        ASSERT_FALSE(full.empty());
        int run = 0;
        for (const StopAt& m : moments) {
            SCOPED_TRACE(scan + ": closed " + momentName(m.moment) + " " + m.row);
            stopAndCheck(scan, "stop" + std::to_string(++run), m, full);
        }
    }

    std::string savedProgramDirectory;
    std::function<bool(const ImageGenerationHooks::XyzRequest&)> realImages;
    std::function<bool(WZCImage&, const std::string&, void (*)(), bool)> realBubble;
    std::function<void()> imagesBegin;
    std::atomic<bool> closed = false;
};

}  // namespace

// The window is closed at moments of each default task (the table above).
// A scan whose outputs are whole by then is converted, byte for byte as a
// run to the end converts it, and marked done; a stop before leaves nothing
// of the scan and the scan to do.
TEST_F(StoppedBatch, APtxScanIsConvertedWhenItsOutputsAreWholeAtTheStop) { stopAtEachMoment("hall.ptx", foreignMoments); }

// The same for a FARO scan, whose grid a reader program writes (a stop while
// it runs ends it).
TEST_F(StoppedBatch, AFaroScanIsConvertedWhenItsOutputsAreWholeAtTheStop) { stopAtEachMoment("faro.fls", foreignMoments); }

// The same for a raw scan of the program's own: its bubble and picture,
// made before its limits, are not left behind by a stop before the limits
// have run.
TEST_F(StoppedBatch, ARawScanIsConvertedWhenItsOutputsAreWholeAtTheStop) { stopAtEachMoment("site.wzs", nativeMoments); }

// A raw scan converted before into the destination: a run stopped before
// the scan's outputs are whole leaves the earlier conversion's files as they
// were; a run stopped once they are whole replaces them all.
TEST_F(StoppedBatch, AStoppedRawScanLeavesAnEarlierConversionAsItWas)
{
    const std::map<std::string, std::string> full = convertWhole("site.wzs", nativeMoments);
    ASSERT_FALSE(full.empty());
    std::map<std::string, std::string> earlier;
    for (const auto& [name, bytes] : full)
        earlier[name] = "an earlier run's " + name;
    const StopAt stops[] = {
        {"Generate Images", Moment::After, false},
        {"Limit Range", Moment::Before, false},
        {"Limit Range", Moment::After, true},
    };
    int run = 0;
    for (const StopAt& m : stops) {
        SCOPED_TRACE(std::string("closed ") + momentName(m.moment) + " " + m.row);
        stopAndCheck("site.wzs", "again" + std::to_string(++run), m, full, earlier);
    }
}

// Through the program's own start-up: two PTX scans with the default tasks,
// the window closed while the first makes its images. The first is written
// whole before the stop takes effect, and the status line names it converted.
TEST_F(StoppedBatch, ClosingAsAScanMakesItsImagesNamesItConverted)
{
    std::string pump = file("pump.ptx");
    ptxfixture::write(pump, ptxfixture::scan(90, 50, [](int c, int r) { return roomPoint(c, r, 90, 50); }));
    imagesBegin = [this] {
        if (closed.exchange(true))
            return;
        postToObjectThread(window.get(), [this] { window->close(); });
        EXPECT_TRUE(waitFor([this] { return window->stopRequested(); }));
    };
    BoxAnswerer boxes;
    addScans({file("hall.ptx"), pump}, boxes);
    ScanProcesserWidget::batchWorkerLimit = 1;
    process();

    EXPECT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_NE(label().find("\nStopped before the end of the list. Converted: hall.ptx. Not converted (not marked "
                           "done): pump.ptx."),
              std::string::npos)
        << label();
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(window->filesList->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(exists("out/hall.pxr"));
    EXPECT_FALSE(exists("out/pump.wzc"));
    EXPECT_TRUE(exists("out/hall.int"));
    EXPECT_TRUE(exists("out/hall.png"));
    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/hall.wzc"), 0, 24.0f), ScanRead);
    EXPECT_EQ(runLog().find("stopped before its end"), std::string::npos) << runLog();
}
