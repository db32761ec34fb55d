// The batch run: every scan of the list that is not done is loaded (or, for
// a foreign scan, only named), the checked tasks of the options tree run on
// it in tree order, registration data is prepared when asked, the converted
// scan is written, and the project file ends the run.

#include "ScanProcesserWidget.h"

#include "ColourGenerationHelper.h"
#include "ColourQuantiser.h"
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
#include "scan/ImageMask.h"
#include "scan/WZCImage.h"
#include "scanexchange/PyxRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <memory>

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

// The overlap test mask of the last scan size, reused by scans of that size.
std::unique_ptr<ImageMask> overlapTestMask;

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
struct FileStamp
{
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
struct OutputStamp
{
    FileStamp whole, firstPart;
    bool operator==(const OutputStamp& other) const { return whole == other.whole && firstPart == other.firstPart; }
};

OutputStamp outputStamp(const std::string& outputFile)
{
    return {fileStamp(outputFile), fileStamp(indexedFileName(outputFile, 1))};
}

} // namespace

void ScanProcesserWidget::pauseButton()
{
    runState = 3;
    rewireButton(&ScanProcesserWidget::pauseButton, &ScanProcesserWidget::resumeButton, "Resume");
    while (runState == 3) {
        QThread::msleep(1000);
        QCoreApplication::processEvents();
    }
}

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
    rewireButton(&ScanProcesserWidget::processButton, &ScanProcesserWidget::pauseButton, "Pause");
    controlGroupBox->setEnabled(false);
    if (!makeFolders(destinationText))
        processorlog::logLine(("Could not create the folder " + nativePath(destinationText)).c_str());
    if (filesList->topLevelItemCount() == 0)
        return;

    limitWarnings().clear();
    bool lastTaskResult = false;
    processedRows = 0;
    nothingSelectedScans = 0;
    refusedScans.clear();
    setBatchQuestionRules(true);
    for (int i = 0; i < filesList->topLevelItemCount() && runState != 2; ++i)
        processScanRow(filesList->topLevelItem(i), lastTaskResult);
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
            finished += ".";   // a sentence follows
        if (nothingSelectedScans == 1)
            finished += " Nothing was selected for 1 scan, which was not converted.";
        else if (nothingSelectedScans > 1)
            finished += " Nothing was selected for " + std::to_string(nothingSelectedScans) +
                        " scans, which were not converted.";
    }
    // A limit that took most of a scan's points is no error, but the user
    // must hear of it before opening a nearly empty scan. The status line
    // goes to the run log too.
    for (const std::string& warning : limitWarnings())
        finished += "\n" + warning;
    conversionErrors = false;
    return finished;
}

void ScanProcesserWidget::processScanRow(QTreeWidgetItem* row, bool& lastTaskResult)
{
    if (row->checkState(0) == Qt::Checked)
        return;
    ++processedRows;
    const std::string name = row->text(0).toLatin1().toStdString();
    const std::string processing = "Processing... " + name;
    currentScanLabel->setText(latin1(processing));
    processorlog::logLine(processing.c_str());

    const std::string path = scanPathOfRow(row);
    bool foreign = false;
    classifyScanFile(lowerText(path), &foreign);
    thirdPartySourcePath = path;
    transformApplied = false;
    scanModified = lowerText(path).ends_with(".wzs");
    scanBaseFolder = folderAbove(path);
    const std::string baseName = pathBaseName(pathFileName(toBackslashes(path)));
    const std::string outputBase = destinationText + "\\" + baseName;
    const std::string outputFile = outputBase + ".wzc";

    halfResolutionOutput = false;
    double deadRegion = 24.0;
    std::string halfPhoto;
    if (ScanProcesserAction* options = processer ? processer->findTaskByType(ReadScanOptionsTask) : nullptr) {
        options->getDoubleParameter("Dead Region (in degrees)", deadRegion);
        halfResolutionOutput = options->getBoolParameter("Make output files half resolution");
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
        refusedScans.push_back(path);
        done = false;
    } else {
        bool registrationRequested = false;
        bool conversionTaskRan = false;
        bool stopped = false;
        const OutputStamp before = outputStamp(outputFile);
        // Errors of this scan's own tasks, apart from those of earlier scans:
        // a foreign scan whose reader failed has nothing converted.
        const bool errorsBeforeTasks = conversionErrors;
        conversionErrors = false;
        for (QTreeWidgetItem* item = actionsList->topLevelItem(0); item; item = actionsList->itemBelow(item)) {
            if (runState == 2) {
                stopped = true;
                break;
            }
            if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState(0) == Qt::Unchecked)
                continue;
            const std::string task = item->text(0).toLatin1().toStdString();
            if (processer) {
                processer->setBaseFolder(scanBaseFolder);
                lastTaskResult = processer->runTask(task, outputBase, *image);
            } else {
                lastTaskResult = false;
            }
            if (task == "Generate Registration File")
                registrationRequested = true;
            if (task == "Generate XYZ File" || task == "Generate Images")
                conversionTaskRan = true;
        }
        const bool taskErrors = conversionErrors;
        conversionErrors = errorsBeforeTasks || taskErrors;
        if (stopped || runState == 2) {
            processorlog::logLine(
                ("Processing of " + nativePath(path) + " stopped before its end; not marked done").c_str());
            conversionErrors = true;
            done = false;
        } else if (foreign) {
            // Not marked done, so that a later run converts the scan again.
            if (taskErrors) {
                processorlog::logLine(("Conversion of " + nativePath(path) + " had errors; not marked done").c_str());
                if (outputStamp(outputFile) == before)
                    refusedScans.push_back(path);
                done = false;
            } else if (!conversionTaskRan || outputStamp(outputFile) == before) {
                // Only the grid converter and the images from it write the
                // converted scan of a foreign scan; without both, or with
                // neither making pictures nor bubbles, nothing was written.
                processorlog::logLine(("Nothing was selected that converts " + nativePath(path) +
                                       ": no converted scan was written; not marked done")
                                          .c_str());
                ++nothingSelectedScans;
                done = false;
            }
            // The grid converter wrote the converted scan of a foreign scan;
            // the named, empty image must not take its place.
            if (registrationRequested)
                processorlog::logLine(
                    ("No registration data for " + nativePath(path) + ": it is not a native scan").c_str());
        } else {
            if (registrationRequested) {
                processorlog::setProcessingStatus("Prepare for Inter Cloud Registration: Phase 1");
                image->thinForRegistration(FloatVector(-40, -40, -40), FloatVector(40, 40, 40), 0.04f);
                processorlog::setProcessingStatus("");
                processorlog::setProcessingStatus("Prepare for Inter Cloud Registration: Phase 2");
                const RegistrationPreparationResult result =
                    prepareRegistrationData(registrationBuffers, outputBase, *image, 10, 0.04);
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
                    applyOverlapMask(*image);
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
    if (done) {
        row->setCheckState(0, Qt::Checked);
        if (processer)
            processer->markScanCompleted(path);
    }
    if (!halfPhoto.empty())
        removeFile(halfPhoto);
}

void ScanProcesserWidget::applyOverlapMask(WZCImage& image)
{
    ImageMask* volume = image.getImageMask(8, false);
    if (!volume)
        return;
    processorlog::setProcessingStatus("Creating mask ... ");
    processorlog::resetProcessingProgress(image.getSizeX());
    const int W = image.getSizeX(), H = image.getSizeY();
    if (!overlapTestMask || overlapTestMask->getWidth() != W || overlapTestMask->getHeight() != H) {
        double start = 0, end = 0;
        int startLine = 0, stopLine = 0, n = 0;
        image.getAzimuthRange(true, start, end, startLine, stopLine, n);
        double overlap = image.getOverlap();
        if (overlap == -1.0)
            overlap = double(n - stopLine);
        const double startDegrees = start * 57.29577951308232, endDegrees = end * 57.29577951308232;
        const double span = endDegrees - startDegrees;
        const double perTurn = span > 0 ? double(std::trunc(float(n / span * 360.0))) : double(n);
        overlapTestMask = std::make_unique<ImageMask>("testMask", 0, W, H, true, true);
        overlapTestMask->setAll(1);
        buildOverlapMask(*overlapTestMask, float(perTurn), float(overlap), image.oneSidedScan > 0);
    }
    processorlog::setProcessingStatus("Copying mask ... ");
    processorlog::resetProcessingProgress(H);
    volume->setAll(1);
    const int rows = std::min(volume->getHeight(), overlapTestMask->getHeight());
    const int columns = std::min(volume->getWidth(), overlapTestMask->getWidth());
    for (int r = 0; r < rows; ++r) {
        processorlog::stepProcessingProgress();
        for (int c = 0; c < columns; ++c)
            if (overlapTestMask->testPixel(r, c))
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
