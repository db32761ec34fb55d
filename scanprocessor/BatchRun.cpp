// The batch run: every scan of the list that is not done is loaded (or, for
// a foreign scan, only named), the checked tasks of the options tree run on
// it in tree order, registration data is prepared when asked, the converted
// scan is written, and the project file ends the run.

#include "ScanProcesserWidget.h"

#include "BatchWorkers.h"
#include "ColourGenerationHelper.h"
#include "ColourQuantiser.h"
#include "GuiThreadCall.h"
#include "LimitReport.h"
#include "ProcessorLog.h"
#include "ProcessorSeams.h"
#include "ProcessorTempFolder.h"
#include "ReaderErrorBox.h"
#include "ScanProcesserAction.h"
#include "ScanSampling.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scanexchange/PyxRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string lowerText(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

QString latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

QImage loadJpeg(const std::string& path)
{
    QFile file;
    QImage picture;
    if (openNativeFile(file, path, QIODevice::ReadOnly))
        picture.load(&file, "JPEG");
    return picture;
}

void removeFile(const std::string& path) { ::unlink(nativePath(path).c_str()); }

// The folder above the scan's own folder, with its backslash.
std::string folderAbove(const std::string& path)
{
    const std::string p = toBackslashes(path);
    const size_t last = p.rfind('\\');
    if (last == std::string::npos || last == 0)
        return std::string();
    const size_t second = p.rfind('\\', last - 1);
    return second == std::string::npos ? std::string() : p.substr(0, second + 1);
}

// Whether a converted scan exists, and which file it is: a file an earlier
// run left is not this run's result. Its time alone cannot tell: a coarse
// file clock (or one set back) can give the new file the old one's time.
// Every writer puts a new file in the old one's place, so the file's
// identity changes with each write; its size and time are compared too.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp fileStamp(const std::string& path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(nativePath(path).c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

// The whole converted scan and the first part of one in parts: either may be
// written, and an older file of the other name may stand beside it.
struct OutputStamp {
    FileStamp whole, firstPart;
    bool operator==(const OutputStamp& other) const { return whole == other.whole && firstPart == other.firstPart; }
};

OutputStamp outputStamp(const std::string& outputFile)
{
    return {fileStamp(outputFile), fileStamp(indexedFileName(outputFile, 1))};
}

// Puts a finished file in the place of `target` (a suite path) as the
// writers put theirs: through a link to the file it points to, with the
// permission bits of the file it replaces. A name that lies on another file
// system gets the bytes by a save of its own.
bool moveIntoPlace(const std::string& finished, const std::string& target)
{
    std::string place = nativePath(target);
    struct stat st;
    if (::lstat(place.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        if (char* resolved = ::realpath(place.c_str(), nullptr)) {
            place = resolved;
            std::free(resolved);
        }
    if (::stat(place.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return false;
        ::chmod(finished.c_str(), st.st_mode & 07777);
    }
    if (::rename(finished.c_str(), place.c_str()) == 0) {
        // The new name is durable once its folder is synced.
        const std::string folder = std::filesystem::path(place).parent_path().string();
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return true;
    }
    if (errno != EXDEV)
        return false;
    const int in = ::open(finished.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ReplaceFile out(target);
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    bool good = out.isOpen();
    for (ssize_t got = 0; good && (got = ::read(in, buffer.get(), 1 << 20)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        good = got > 0 && bool(out.out().write(buffer.get(), got));
    }
    ::close(in);
    return good && out.commit();
}

// The files the tasks of a scan of the program's own write: they go to a
// folder of the scan's own beside the destination's files, and take the
// places of those only once every task has run. A run stopped before then
// leaves none of them, and an earlier conversion's files as they were.
class TaskOutputs {
public:
    TaskOutputs(const std::string& destination, const std::string& baseName)
        : destination(destination), baseName(baseName), base(destination + "\\" + baseName)
    {
        std::string name = nativePath(destination) + "/." + baseName + ".XXXXXX";
        // Where no folder can be made the tasks write in place, as the
        // destination allows.
        if (::mkdtemp(name.data())) {
            folder = name;
            base = suitePath(folder) + "\\" + baseName;
        }
    }
    ~TaskOutputs()
    {
        if (folder.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    TaskOutputs(const TaskOutputs&) = delete;
    TaskOutputs& operator=(const TaskOutputs&) = delete;

    // The output base path the tasks are given.
    const std::string& outputBase() const { return base; }

    // Puts every file written in its place in the destination; answers the
    // places that could not take theirs.
    std::vector<std::string> putInPlace()
    {
        std::vector<std::string> failed;
        if (folder.empty())
            return failed;
        namespace fs = std::filesystem;
        std::error_code error;
        std::vector<fs::path> written;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error))
                written.push_back(it->path());
        const fs::path enhancedBubble = fs::path("Enhanced_Bubbles") / (baseName + ".int");
        for (const fs::path& file : written) {
            const fs::path relative = file.lexically_relative(folder);
            const std::string target = destination + "\\" + toBackslashes(relative.string());
            if (relative.has_parent_path())
                makeFolders(pathDirectory(target));
            // Its writer keeps the bubble it replaces as ".old", and found
            // none here.
            if (relative == enhancedBubble)
                BubbleStore::keepOldCopy(target);
            if (!moveIntoPlace(file.string(), target))
                failed.push_back(target);
        }
        return failed;
    }

private:
    std::string destination, baseName, base;
    std::string folder;  // native form; empty when the tasks write in place
};

}  // namespace

void ScanProcesserWidget::resumeButton()
{
    runState = 0;
    rewireButton(&ScanProcesserWidget::resumeButton, &ScanProcesserWidget::pauseButton, "Pause");
}

void ScanProcesserWidget::processButton()
{
    setIgnoreAllReaderErrors(false);
    // Typed or chosen, in the platform's form or the suite's.
    destinationText = pathFromQString(lineDest->text().trimmed());
    if (!refuseOutputClashes())
        return;
    if (!confirmOverwrite(destinationText))
        return;
    runState = 0;
    stopFlag = false;
    rewireButton(&ScanProcesserWidget::processButton, &ScanProcesserWidget::pauseButton, "Pause");
    controlGroupBox->setEnabled(false);
    if (!makeFolders(destinationText))
        processorlog::logLine(("Could not create the folder " + nativePath(destinationText)).c_str());
    if (filesList->topLevelItemCount() == 0)
        return;

    limitWarnings().clear();
    processedRows = 0;
    nothingSelectedScans = 0;
    refusedScans.clear();
    stoppedRunText.clear();
    setBatchQuestionRules(true);
    runBatch();
    setBatchQuestionRules(false);

    currentScanLabel->setText(QString());
    if (runState != 2)
        writePxrFile(destinationText);
    // The run's working files are gone; an empty working folder is not left
    // behind in TEMP for the life of the program (or beyond, when it does
    // not end normally).
    releaseProcessorTempFolder();
    processorlog::setProcessingStatus(finishedStatusText());
    rewireButton(&ScanProcesserWidget::pauseButton, &ScanProcesserWidget::resetButton, "Reset");
    // A pause or resume may have rewired the button last; only one slot stays.
    disconnect(buttonGo, &QPushButton::clicked, this, &ScanProcesserWidget::resumeButton);
    runState = 1;
}

bool ScanProcesserWidget::refusedInThisRun(const std::string& path) const
{
    return std::find(refusedScans.begin(), refusedScans.end(), path) != refusedScans.end();
}

std::string ScanProcesserWidget::finishedStatusText()
{
    std::string finished;
    if (nothingSelectedScans > 0 && nothingSelectedScans == processedRows && !conversionErrors) {
        finished = "Nothing was selected: no scan was converted. Please check the tasks to run.";
    } else {
        finished = "Conversion Finished";
        if (conversionErrors)
            finished += " with some errors. Please see error log in TEMP directory for details.";
        else if (nothingSelectedScans > 0)
            finished += ".";  // a sentence follows
        if (nothingSelectedScans == 1)
            finished += " Nothing was selected for 1 scan, which was not converted.";
        else if (nothingSelectedScans > 1)
            finished += " Nothing was selected for " + std::to_string(nothingSelectedScans) +
                        " scans, which were not converted.";
    }
    if (!stoppedRunText.empty())
        finished += "\n" + stoppedRunText;
    // A limit that took most of a scan's points is no error, but the user
    // must hear of it before opening a nearly empty scan. The status line
    // goes to the run log too.
    for (const std::string& warning : limitWarnings())
        finished += "\n" + warning;
    conversionErrors = false;
    return finished;
}

// A pause of a run, for the threads converting its scans: each waits at its
// next report while the pause is held. The GUI thread never waits here.
class BatchPause {
public:
    void hold()
    {
        const std::lock_guard<std::mutex> hold(lock);
        held = true;
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            held = false;
        }
        changed.notify_all();
    }
    void waitWhileHeld()
    {
        if (!held.load() || onTheGuiThread())
            return;
        std::unique_lock<std::mutex> wait(lock);
        changed.wait(wait, [this] { return !held.load(); });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<bool> held = false;
};

// What every scan of a run is converted with, taken from the window before
// the run (its options cannot change during it).
struct ScanProcesserWidget::BatchPlan {
    std::string destination;
    // The checked rows of the options tree in the order shown (a parameter
    // row names no task, and gives the last task result false).
    std::vector<std::string> tasks;
    bool readOptions = false;  // the "Read Scan Options" task exists
    double deadRegion = 24.0;
    bool halfResolution = false;
    const ScanProcesser* processer = nullptr;
    const std::atomic<bool>* stop = nullptr;
    ReadingTurns* reading = nullptr;
    BatchPause* pause = nullptr;
    std::function<void(const std::string&, const std::string&, bool)> rowHook;
};

// One scan of a run: its row, and what its conversion found, handed back to
// the GUI thread once it has finished.
struct ScanProcesserWidget::BatchScan {
    std::string name, path;
    std::size_t index = 0;
    int64_t peak = 0;  // what its conversion is expected to take
    processorlog::LogCapture lines;
    bool done = false;
    bool refused = false;
    bool nothingSelected = false;
    bool stopped = false;
    bool errors = false;
    std::vector<std::string> warnings;
    std::atomic<bool> finished = false;
    // The GUI thread's: whether the scan was started, its last status text
    // and progress.
    bool started = false;
    std::string status;
    int maximum = 0, value = 0;
};

struct ScanProcesserWidget::BatchView {
    unsigned serial = 0;
    std::vector<std::unique_ptr<BatchScan>>* scans = nullptr;
    std::atomic<bool>* stop = nullptr;
    BatchPause* pause = nullptr;
    // Plain threads: their joining is an edge the thread sanitizer sees,
    // where a QThread's wait ends on a flag read under Qt's own lock.
    std::vector<std::thread> threads;
    // The scans started, and those of them whose results the window has.
    std::size_t next = 0, handedOver = 0;
    // The scan whose status and progress the window shows: the first of the
    // list still converting.
    std::size_t lead = std::size_t(-1);
};

namespace {

// A status line's progress: the value goes to the window only when its
// percentage changes, so a step a row does not flood the GUI thread.
struct ProgressThrottle {
    int maximum = 0;
    int shown = -1;
    bool changes(int value)
    {
        const int percent = maximum > 0 ? int(int64_t(std::clamp(value, 0, maximum)) * 100 / maximum) : value;
        if (percent == shown)
            return false;
        shown = percent;
        return true;
    }
};

using BatchPlan = ScanProcesserWidget::BatchPlan;
using BatchScan = ScanProcesserWidget::BatchScan;

// The converting of one scan, on the thread that runs it: its log lines and
// reports go where that thread's are sent.
void convertScan(const BatchPlan& plan, BatchScan& scan)
{
    conversionErrors = false;
    limitWarnings().clear();
    const std::string processing = "Processing... " + scan.name;
    processorlog::logLine(processing.c_str());

    const std::string& path = scan.path;
    bool foreign = false;
    classifyScanFile(lowerText(path), &foreign);
    thirdPartySourcePath = path;
    transformApplied = false;
    scanModified = lowerText(path).ends_with(".wzs");
    const std::string scanBaseFolder = folderAbove(path);
    const std::string baseName = pathBaseName(pathFileName(toBackslashes(path)));
    const std::string outputBase = plan.destination + "\\" + baseName;
    const std::string outputFile = outputBase + ".wzc";

    halfResolutionOutput = false;
    const double deadRegion = plan.readOptions ? plan.deadRegion : 24.0;
    std::string halfPhoto;
    if (plan.readOptions) {
        halfResolutionOutput = plan.halfResolution;
        halfPhoto = processorTempPath(baseName + "_half.png");
        if (halfResolutionOutput) {
            QImage picture = loadJpeg(replaceExtension(path, "_color.jpg"));
            if (picture.isNull())
                picture = loadJpeg(replaceExtension(path, ".jpg"));
            if (!picture.isNull()) {
                picture = picture.scaled((picture.width() + 1) / 2, (picture.height() + 1) / 2, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation);
                quantiseImage(picture, 2, 256);
                ReplaceFile file(halfPhoto);
                file.skipDiskSync();
                if (!file.isOpen() || !picture.save(&file.device(), "PNG", 100) || !file.commit())
                    processorlog::logLine(("Could not write " + nativePath(halfPhoto)).c_str());
            }
        } else {
            removeFile(halfPhoto);
            halfPhoto.clear();
        }
    }

    auto image = std::make_unique<WZCImage>();
    processorlog::setProcessingStatus("Reading ... ");
    int status = 0;
    if (foreign) {
        image->setNameAndPath(path);
        status = 1;
    } else {
        image->deadRegionDegrees = float(deadRegion);
        const ReadingTurns::Turn turn(plan.reading, scan.peak, scan.index);
        status = image->loadFile(path, 0, float(deadRegion));
    }
    if (halfResolutionOutput) {
        if (image->scannerModelCode == 1005) {
            processorlog::setProcessingStatus("Reducing resolution");
            image->reduceResolution(2);
            scanModified = true;
        } else {
            std::cout << "Cannot reduce resolution of old scans" << std::endl;
        }
    }
    processorlog::setProcessingStatus("");

    bool done = true;
    const bool loaded = status == ScanRead || status == ScanOperationSuccessful || (status == 1 && foreign);
    if (!loaded) {
        // Not marked done, so that a later run tries the scan again.
        processorlog::logLine(
            ("Could not load " + nativePath(path) + " (status " + std::to_string(status) + "), skipped").c_str());
        conversionErrors = true;
        scan.refused = true;
        done = false;
    } else {
        bool lastTaskResult = false;
        bool registrationRequested = false;
        bool conversionTaskRan = false;
        bool stopped = false;
        const OutputStamp before = outputStamp(outputFile);
        // A scan of the program's own has its limits applied after its
        // images are made and its converted scan written after every task:
        // what its tasks write is kept apart until then. A scan of another
        // maker's format is converted whole by one task, the last that acts
        // on it.
        std::optional<TaskOutputs> staged;
        if (!foreign)
            staged.emplace(plan.destination, baseName);
        const std::string& taskBase = staged ? staged->outputBase() : outputBase;
        // Errors of this scan's own tasks, apart from those before them: a
        // foreign scan whose reader failed has nothing converted.
        const bool errorsBeforeTasks = conversionErrors;
        conversionErrors = false;
        for (const std::string& task : plan.tasks) {
            if (plan.rowHook)
                plan.rowHook(path, task, false);
            // A row that changes nothing of this scan (a parameter, or a
            // task of the other kind of scan: only the grid converter and
            // the images act on a scan of another maker's format) is passed
            // by, and a stop is seen only before work still to do: a scan
            // whose outputs are whole when the window closes is converted.
            // Its result would change nothing either: a task answers
            // scanModified, which the tasks before it left as it is.
            const bool acts = plan.processer && plan.processer->taskActsOn(task, foreign);
            if (task == "Generate Registration File")
                registrationRequested = true;
            if (!acts) {
                if (plan.rowHook)
                    plan.rowHook(path, task, true);
                continue;
            }
            if (plan.stop->load()) {
                stopped = true;
                break;
            }
            {
                // The grid is made from the scan's file: this task reads
                // it, so it waits for its turn at the disk.
                const bool reads = task == "Generate XYZ File";
                const ReadingTurns::Turn turn(reads ? plan.reading : nullptr, scan.peak, scan.index);
                if (reads && plan.stop->load()) {
                    stopped = true;
                    break;
                }
                lastTaskResult =
                    plan.processer && plan.processer->runTask(task, taskBase, *image, scanBaseFolder);
            }
            if (task == "Generate XYZ File" || task == "Generate Images")
                conversionTaskRan = true;
            if (plan.rowHook)
                plan.rowHook(path, task, true);
        }
        const bool taskErrors = conversionErrors;
        conversionErrors = errorsBeforeTasks || taskErrors;
        // A stop that came during the last task that acts finds every task
        // ended: the scan is finished as a whole run finishes it.
        if (stopped) {
            processorlog::logLine(
                ("Processing of " + nativePath(path) + " stopped before its end; not marked done").c_str());
            conversionErrors = true;
            scan.stopped = true;
            done = false;
            // What its tasks wrote goes with their folder.
            staged.reset();
        } else if (foreign) {
            // Not marked done, so that a later run converts the scan again.
            if (taskErrors) {
                processorlog::logLine(("Conversion of " + nativePath(path) + " had errors; not marked done").c_str());
                if (outputStamp(outputFile) == before)
                    scan.refused = true;
                done = false;
            } else if (!conversionTaskRan || outputStamp(outputFile) == before) {
                // Only the grid converter and the images from it write the
                // converted scan of a foreign scan; without both, or with
                // neither making pictures nor bubbles, nothing was written.
                processorlog::logLine(("Nothing was selected that converts " + nativePath(path) +
                                       ": no converted scan was written; not marked done")
                                          .c_str());
                scan.nothingSelected = true;
                done = false;
            }
            // The grid converter wrote the converted scan of a foreign scan;
            // the named, empty image must not take its place.
            if (registrationRequested)
                processorlog::logLine(
                    ("No registration data for " + nativePath(path) + ": it is not a native scan").c_str());
        } else {
            for (const std::string& place : staged->putInPlace()) {
                processorlog::logLine(("Could not write " + nativePath(place)).c_str());
                conversionErrors = true;
            }
            if (registrationRequested) {
                processorlog::setProcessingStatus("Prepare for Inter Cloud Registration: Phase 1");
                image->thinForRegistration(FloatVector(-40, -40, -40), FloatVector(40, 40, 40), 0.04f);
                processorlog::setProcessingStatus("");
                processorlog::setProcessingStatus("Prepare for Inter Cloud Registration: Phase 2");
                RegistrationBuffers buffers;
                const RegistrationPreparationResult result =
                    prepareRegistrationData(buffers, outputBase, *image, 10, 0.04);
                if (result.built && !result.written) {
                    processorlog::logLine(("Could not write " + nativePath(outputBase + ".wzr")).c_str());
                    conversionErrors = true;
                }
                processorlog::setProcessingStatus("");
                scanModified = true;
            }
            if (lastTaskResult || scanModified) {
                processorlog::setProcessingStatus("Writing wzc ... ");
                const int saved = image->saveScanFile(outputFile, 0, 0);
                if (saved != ScanWritten && saved != ScanOperationSuccessful) {
                    processorlog::logLine(("Could not write " + nativePath(outputFile)).c_str());
                    conversionErrors = true;
                }
                processorlog::setProcessingStatus("");
            }
            if (lastTaskResult || scanModified || transformApplied) {
                if (image->getSizeX() > 200 && image->getSizeY() > 200)
                    ScanProcesserWidget::applyOverlapMask(*image);
                image->countUnmaskedPixels();
                const int saved = image->saveScanFile(outputFile, 1, 0);
                if (saved != ScanWritten && saved != ScanOperationSuccessful) {
                    processorlog::logLine(("Could not update " + nativePath(outputFile)).c_str());
                    conversionErrors = true;
                }
            }
        }
    }
    image.reset();
    if (!halfPhoto.empty())
        removeFile(halfPhoto);
    scan.done = done;
    scan.errors = conversionErrors;
    scan.warnings = std::move(limitWarnings());
    limitWarnings().clear();
}

void failScan(BatchScan& scan, const std::string& reason)
{
    processorlog::logLine(("Conversion of " + nativePath(scan.path) + " failed (" + reason + "); not marked done").c_str());
    scan.done = false;
    scan.errors = true;
    limitWarnings().clear();
}

// Counted by runBatch on the GUI thread, before its workers start.
unsigned batchSerial = 0;

}  // namespace

void ScanProcesserWidget::runBatch()
{
    BatchPlan plan;
    plan.destination = destinationText;
    plan.processer = processer;
    plan.rowHook = batchRowHook;
    if (ScanProcesserAction* options = processer ? processer->findTaskByType(ReadScanOptionsTask) : nullptr) {
        plan.readOptions = true;
        options->getDoubleParameter("Dead Region (in degrees)", plan.deadRegion);
        plan.halfResolution = options->getBoolParameter("Make output files half resolution");
    }
    for (QTreeWidgetItem* item = actionsList->topLevelItem(0); item; item = actionsList->itemBelow(item))
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) != Qt::Unchecked)
            plan.tasks.push_back(item->text(0).toLatin1().toStdString());

    std::vector<std::unique_ptr<BatchScan>> scans;
    int64_t largestPeak = 0;
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = filesList->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            continue;
        auto scan = std::make_unique<BatchScan>();
        scan->name = row->text(0).toLatin1().toStdString();
        scan->path = scanPathOfRow(row);
        scan->index = scans.size();
        scan->peak = scanPeakBytes(scan->path);
        largestPeak = std::max(largestPeak, scan->peak);
        scans.push_back(std::move(scan));
    }
    if (scans.empty())
        return;
    const int cores = std::max(1, QThread::idealThreadCount());
    const int64_t available = batchAvailableMemory > 0 ? batchAvailableMemory : availableMemoryBytes();
    const int workers = batchWorkerCount(cores, int(scans.size()), largestPeak, available, batchWorkerLimit);
    std::cout << "Converting " << scans.size() << (scans.size() == 1 ? " scan" : " scans") << ", up to " << workers
              << " at a time" << std::endl;

    // The loop below takes a close at its next turn, which may come long
    // after (the GUI thread has other events to handle first); the scans
    // converting see it at once in the window's own flag, so that none goes
    // on to a further task once the window has closed.
    std::atomic<bool> stop = false;
    plan.stop = &stopFlag;
    ReadingTurns reading(batchReadingTurns(cores));
    plan.reading = &reading;
    BatchPause pause;
    plan.pause = &pause;
    BatchView view;
    view.serial = ++batchSerial;
    view.scans = &scans;
    view.stop = &stop;
    view.pause = &pause;
    view.threads.resize(scans.size());
    batchView = &view;

    std::vector<std::thread>& threads = view.threads;
    std::size_t& next = view.next;
    const std::size_t& handedOver = view.handedOver;
    for (;;) {
        if (runState == 2 || stopFlag)
            stop = true;
        handOverFinishedScans();
        if (handedOver == next && (stop || next == scans.size()))
            break;
        std::size_t running = 0;
        for (std::size_t k = handedOver; k < next; ++k)
            running += !scans[k]->finished;
        // A pause holds the loop inside its own: no scan starts meanwhile.
        while (!stop && runState == 0 && running < std::size_t(workers) && next < scans.size()) {
            const std::size_t index = next++;
            ++running;
            ++processedRows;
            BatchScan* scan = scans[index].get();
            scan->started = true;
            const unsigned serial = view.serial;
            auto convert = [this, &plan, scan, index, serial] {
                auto throttle = std::make_shared<ProgressThrottle>();
                processorlog::ReportRelay relay;
                BatchPause* pause = plan.pause;
                auto post = [this, index, serial](int kind, std::string text, int value) {
                    postToObjectThread(this, [this, index, serial, kind, text = std::move(text), value] {
                        batchReport(serial, index, kind, text, value);
                    });
                };
                // A pause takes effect in the scan's next report.
                relay.status = [post, pause](const std::string& text) {
                    pause->waitWhileHeld();
                    post(0, text, 0);
                };
                relay.progressMaximum = [post, throttle, pause](int maximum) {
                    pause->waitWhileHeld();
                    throttle->maximum = maximum;
                    throttle->shown = -1;
                    post(1, std::string(), maximum);
                };
                relay.progressValue = [post, throttle, pause](int value) {
                    pause->waitWhileHeld();
                    if (throttle->changes(value))
                        post(2, std::string(), value);
                };
                {
                    const processorlog::RelayReports reports(&relay);
                    const processorlog::CaptureLogLines lines(&scan->lines);
                    // What a conversion throws (out of memory, most likely)
                    // fails that scan alone.
                    try {
                        convertScan(plan, *scan);
                    } catch (const std::exception& error) {
                        failScan(*scan, error.what());
                    } catch (...) {
                        failScan(*scan, "unknown error");
                    }
                }
                scan->finished = true;
                // Wakes the batch's loop.
                postToObjectThread(this, [] {});
            };
            // With no thread to be had, the scan converts here, as one at a
            // time would.
            try {
                threads[index] = std::thread(convert);
            } catch (const std::system_error&) {
                convert();
            }
        }
        showBatchLead();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    batchView = nullptr;
    if (stop) {
        std::string converted, left;
        for (const auto& scan : scans) {
            std::string& list = scan->done ? converted : left;
            list += (list.empty() ? "" : ", ") + scan->name;
        }
        stoppedRunText = "Stopped before the end of the list. Converted: " +
                         (converted.empty() ? std::string("none") : converted) +
                         ". Not converted (not marked done): " + (left.empty() ? std::string("none") : left) + ".";
    }
}

void ScanProcesserWidget::pauseButton()
{
    runState = 3;
    // The whole run waits: the scans converting, each at its next status or
    // progress report, as well as the start of the next scans.
    if (batchView)
        batchView->pause->hold();
    rewireButton(&ScanProcesserWidget::pauseButton, &ScanProcesserWidget::resumeButton, "Resume");
    while (runState == 3) {
        QThread::msleep(1000);
        QCoreApplication::processEvents();
        // What a scan that had no report left finished meanwhile is shown:
        // its row's mark, its log lines, the scan still converting.
        handOverFinishedScans();
        showBatchLead();
    }
    if (batchView) {
        // Closed while paused: no scan goes on to a further task.
        if (runState == 2 || stopFlag)
            *batchView->stop = true;
        batchView->pause->release();
    }
}

void ScanProcesserWidget::handOverFinishedScans()
{
    if (!batchView)
        return;
    BatchView& view = *batchView;
    // Each scan's results in the order of the list, as each finishes.
    while (view.handedOver < view.next && (*view.scans)[view.handedOver]->finished) {
        if (view.threads[view.handedOver].joinable())
            view.threads[view.handedOver].join();
        finishBatchScan(*(*view.scans)[view.handedOver]);
        ++view.handedOver;
    }
}

void ScanProcesserWidget::finishBatchScan(BatchScan& scan)
{
    processorlog::writeLogBlock(scan.lines.take());
    if (scan.errors)
        conversionErrors = true;
    if (scan.refused)
        refusedScans.push_back(scan.path);
    if (scan.nothingSelected)
        ++nothingSelectedScans;
    limitWarnings().insert(limitWarnings().end(), scan.warnings.begin(), scan.warnings.end());
    scanBaseFolder = folderAbove(scan.path);
    if (!scan.done)
        return;
    // The row, found again: the list may have changed while the scan ran.
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = filesList->topLevelItem(i);
        if (scanPathOfRow(row) == scan.path && row->checkState(0) != Qt::Checked) {
            row->setCheckState(0, Qt::Checked);
            break;
        }
    }
    if (processer)
        processer->markScanCompleted(scan.path);
}

void ScanProcesserWidget::batchReport(unsigned serial, std::size_t index, int kind, const std::string& text,
                                      int value)
{
    if (!batchView || batchView->serial != serial || index >= batchView->scans->size())
        return;
    BatchScan& scan = *(*batchView->scans)[index];
    if (kind == 0) {
        scan.status = text;
        scan.value = 0;
    } else if (kind == 1) {
        scan.maximum = value;
        scan.value = 0;
    } else {
        scan.value = value;
    }
    if (index != batchView->lead)
        return;
    if (kind == 0) {
        progressLabel->setText(latin1(text));
        progressBar->reset();
    } else if (kind == 1) {
        progressBar->reset();
        progressBar->setMaximum(value);
    } else {
        progressBar->setValue(value);
    }
}

void ScanProcesserWidget::showBatchLead()
{
    if (!batchView)
        return;
    const auto& scans = *batchView->scans;
    std::size_t lead = std::size_t(-1);
    for (std::size_t k = 0; k < scans.size(); ++k)
        if (scans[k]->started && !scans[k]->finished) {
            lead = k;
            break;
        }
    if (lead == batchView->lead)
        return;
    batchView->lead = lead;
    // None converting: the scans started are done, those after them wait.
    if (lead == std::size_t(-1)) {
        currentScanLabel->setText(QString());
        return;
    }
    const BatchScan& scan = *scans[lead];
    currentScanLabel->setText(latin1("Processing... " + scan.name));
    progressLabel->setText(latin1(scan.status));
    progressBar->reset();
    progressBar->setMaximum(scan.maximum);
    progressBar->setValue(scan.value);
}

namespace {

// What the overlap test mask is built from: a scan that gives the same is
// served by the mask an earlier one built.
struct OverlapMaskKey {
    int width = 0, height = 0;
    float perTurn = 0, overlap = 0;
    bool oneSided = false;
    bool operator==(const OverlapMaskKey&) const = default;
};

std::mutex overlapMaskLock;
OverlapMaskKey overlapMaskKey;
std::shared_ptr<const ImageMask> overlapTestMask;

}  // namespace

void ScanProcesserWidget::applyOverlapMask(WZCImage& image)
{
    ImageMask* volume = image.getImageMask(8, false);
    if (!volume)
        return;
    processorlog::setProcessingStatus("Creating mask ... ");
    processorlog::resetProcessingProgress(image.getSizeX());
    const int W = image.getSizeX(), H = image.getSizeY();
    double start = 0, end = 0;
    int startLine = 0, stopLine = 0, n = 0;
    image.getAzimuthRange(true, start, end, startLine, stopLine, n);
    double overlap = image.getOverlap();
    if (overlap == -1.0)
        overlap = double(n - stopLine);
    const double startDegrees = start * 57.29577951308232, endDegrees = end * 57.29577951308232;
    const double span = endDegrees - startDegrees;
    const double perTurn = span > 0 ? double(std::trunc(float(n / span * 360.0))) : double(n);
    const OverlapMaskKey key{W, H, float(perTurn), float(overlap), image.oneSidedScan > 0};
    std::shared_ptr<const ImageMask> testMask;
    {
        // Scans converted side by side share the mask; one builds it.
        const std::lock_guard<std::mutex> hold(overlapMaskLock);
        if (!overlapTestMask || !(overlapMaskKey == key)) {
            auto built = std::make_shared<ImageMask>("testMask", 0, W, H, true, true);
            built->setAll(1);
            buildOverlapMask(*built, key.perTurn, key.overlap, key.oneSided);
            overlapTestMask = std::move(built);
            overlapMaskKey = key;
        }
        testMask = overlapTestMask;
    }
    processorlog::setProcessingStatus("Copying mask ... ");
    processorlog::resetProcessingProgress(H);
    volume->setAll(1);
    const int rows = std::min(volume->getHeight(), testMask->getHeight());
    const int columns = std::min(volume->getWidth(), testMask->getWidth());
    for (int r = 0; r < rows; ++r) {
        processorlog::stepProcessingProgress();
        for (int c = 0; c < columns; ++c)
            if (testMask->testPixel(r, c))
                volume->setPixel(r, c);
            else
                volume->clearPixel(r, c);
    }
    image.rebuildDrawMask();
}

std::vector<std::vector<std::string>> ScanProcesserWidget::outputClashes()
{
    // Every row counts, done or not: a new scan of a done one's name would
    // replace the output of the earlier run that the project file lists.
    // Names are compared without letter case, as the project may be opened
    // where the file system ignores it.
    std::vector<std::pair<std::string, std::vector<std::string>>> byOutput;
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        const std::string path = scanPathOfRow(filesList->topLevelItem(i));
        const std::string output = lowerText(pathBaseName(pathFileName(toBackslashes(path))));
        auto it = std::find_if(byOutput.begin(), byOutput.end(), [&](const auto& e) { return e.first == output; });
        if (it == byOutput.end())
            byOutput.push_back({output, {path}});
        else
            it->second.push_back(path);
    }
    std::vector<std::vector<std::string>> clashes;
    for (const auto& entry : byOutput)
        if (entry.second.size() > 1)
            clashes.push_back(entry.second);
    return clashes;
}

bool ScanProcesserWidget::refuseOutputClashes()
{
    const std::vector<std::vector<std::string>> clashes = outputClashes();
    if (clashes.empty())
        return true;
    std::string text = "These scans would be converted to the same file, each replacing the one before:\n";
    std::string later;
    for (const std::vector<std::string>& group : clashes) {
        text += "\n" + pathBaseName(pathFileName(toBackslashes(group.front()))) + ".wzc:\n";
        for (const std::string& path : group)
            text += "    " + nativePath(path) + "\n";
        for (std::size_t i = 1; i < group.size(); ++i)
            later += "    " + nativePath(group[i]) + "\n";
    }
    text += "\nNothing was converted. \"Remove Later Scans\" takes these off the list and analyses it again, "
            "so that \"Process\" converts the rest:\n" +
            later +
            "\nOr cancel, remove the scans you do not want yourself (right-click a row, \"Remove selection from "
            "list\") and choose \"Add Scans\": picking any scan of the list there, or a new one, analyses the "
            "list again. Renamed scans are added the same way.";
    processorlog::logLine(text.c_str());
    QMessageBox box(QMessageBox::Warning, "Same Output Name", QString::fromLocal8Bit(text.c_str()),
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText("Remove Later Scans");
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() == QMessageBox::Yes)
        removeLaterScansOfEachName(clashes);
    return false;
}

void ScanProcesserWidget::removeLaterScansOfEachName(const std::vector<std::vector<std::string>>& clashes)
{
    std::vector<std::string> later;
    for (const std::vector<std::string>& group : clashes)
        later.insert(later.end(), group.begin() + 1, group.end());
    filesList->clearSelection();
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = filesList->topLevelItem(i);
        if (std::find(later.begin(), later.end(), scanPathOfRow(row)) != later.end())
            row->setSelected(true);
    }
    // As the user's own removal: the button asks for scans, and the analysis
    // of what is left turns it into "Process".
    removeSelectedScansFromList();
    analyseScans(mergeWithScanList({}));
}

bool ScanProcesserWidget::confirmOverwrite(const std::string& destination)
{
    std::string lines;
    if (listExistingOutputs(destination, lines) <= 0)
        return true;
    QMessageBox box(QMessageBox::Information, "Continue",
                    "Some files already exist, and may be over-written during this opperation\nPlease confirm if you "
                    "wish to continue.",
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDetailedText(latin1(lines));
    return box.exec() != QMessageBox::No;
}

int ScanProcesserWidget::listExistingOutputs(const std::string& destination, std::string& lines)
{
    if (destination.empty() || !isFolder(destination))
        return 0;
    const std::vector<std::string> entries = folderEntries(destination);
    auto equals = [&](const std::string& name) { return std::find(entries.begin(), entries.end(), name) != entries.end(); };
    auto contains = [&](const std::string& name) {
        for (const std::string& e : entries)
            if (e.find(name) != std::string::npos)
                return true;
        return false;
    };
    int count = 0;
    auto add = [&](const std::string& name) {
        lines += nativePath(destination + "\\" + name) + "\n";
        ++count;
    };
    if (filesList->topLevelItemCount() == 0)
        return 0;
    const std::string project = replaceExtension(filesList->topLevelItem(0)->text(0).toLatin1().toStdString(), ".pxr");
    if (equals(project))
        add(project);
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = filesList->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            continue;
        const std::string name = row->text(0).toLatin1().toStdString();
        const std::string e = pathExtension(name);
        const std::string converted = replaceExtension(name, ".wzc");
        if (e == "wzc" || e == "wzs") {
            if (contains(converted))
                add(converted);
        } else if (contains(converted)) {
            if (equals(converted))
                add(converted);
        } else {
            for (int k = 1; k < 1000; ++k) {
                const std::string numbered = indexedFileName(converted, k);
                if (!contains(numbered))
                    break;
                if (equals(numbered))
                    add(numbered);
            }
        }
    }
    return count;
}
