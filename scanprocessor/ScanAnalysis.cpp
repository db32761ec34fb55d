// Adding scans to the list (file dialog, clipboard) and the analysis that
// rebuilds the task list and summarises the batch.

#include "ScanProcesserWidget.h"

#include "ProcessorLog.h"
#include "ScanProcesser.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "scan/images/WZCImage.h"
#include "scanexchange/PyxPtxRead.h"
#include "scanexchange/PyxRead.h"
#include "scanexchange/ReaderLauncher.h"
#include "ReaderErrorBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>

#include <algorithm>
#include <cctype>

namespace {

// The folder of the last scan added; the add dialog's, on the GUI thread.
std::string lastScanFolder;

std::string lowerText(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

QString latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

std::string rowPath(QTreeWidgetItem* row) { return scanPathOfRow(row); }

}  // namespace

bool classifyScanFile(const std::string& path, bool* foreign)
{
    const std::string e = lowerText(pathExtension(path));
    const bool isForeign = e == "ptx" || e == "fls" || e == "3dd" || e == "ptz" || e == "rxp" || e == "e57";
    if (foreign)
        *foreign = isForeign;
    return isForeign || e == "wzs" || e == "wzc";
}

std::vector<std::string> fileExtensionList(const std::vector<ScanProperties>& list, bool keepDuplicates)
{
    std::vector<std::string> extensions;
    for (const ScanProperties& s : list) {
        const std::string e = lowerText(pathExtension(s.path));
        if (keepDuplicates || std::find(extensions.begin(), extensions.end(), e) == extensions.end())
            extensions.push_back(e);
    }
    return extensions;
}

QString fileDialogFilters()
{
    QString text;
    for (const std::string& filter : readerFileFilters())
        text += latin1(filter) + ";;";
    return text;
}

std::string pathFromUriListEntry(const std::string& entry)
{
    std::string rest;
    if (entry.rfind("file:///", 0) == 0) {
        rest = entry.substr(8);
        // A Linux path keeps its root: only a drive letter may follow the
        // third slash directly.
        const bool drive = rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':';
        if (!drive)
            rest = "/" + rest;
    } else if (entry.rfind("file:", 0) == 0) {
        rest = entry.substr(5);
    } else {
        rest = entry;
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray::fromStdString(rest));
    return toBackslashes(decoded.toStdString());
}

std::vector<std::string> colourPhotoCandidates(const std::string& path)
{
    return {replaceExtension(path, ".jpg"), pathDirectory(path) + pathBaseName(path) + "_color.jpg"};
}

void ScanProcesserWidget::appendScanFiles(const std::vector<std::string>& names, std::vector<ScanProperties>& list)
{
    for (const std::string& name : names)
        list.emplace_back(toBackslashes(name), false);
}

QString allScanFormatsFilter()
{
    const std::vector<std::string> filters = readerFileFilters();
    return filters.empty() ? QString() : latin1(filters.back());
}

void prepareScanFileDialog(QFileDialog& dialog)
{
    dialog.setWindowTitle("Choose a file");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog's own widgets, so that the names typed can be compared
    // with the files it hands back.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(fileDialogFilters());
    // The dialog shows only files of the current filter and hands back only
    // those it shows: a name typed beside a shown one is dropped when its
    // format is filtered out. So the dialog opens on every format there is.
    dialog.selectNameFilter(allScanFormatsFilter());
}

QStringList typedFileNames(const QString& text, const QString& directory)
{
    QStringList names;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return names;
    if (trimmed.contains('"')) {
        // Several names, each between double quotes, as the dialog writes them.
        const QStringList parts = trimmed.split('"');
        for (qsizetype i = 1; i < parts.size(); i += 2)
            if (!parts[i].isEmpty())
                names << parts[i];
    } else {
        names << trimmed;
    }
    const QDir folder(directory);
    for (QString& name : names) {
        // As the dialog reads it: a leading "~" is the home folder, unless
        // the folder shown holds the name as typed.
        if ((name == "~" || name.startsWith("~/")) && !QFileInfo::exists(folder.absoluteFilePath(name)))
            name = QDir::homePath() + name.mid(1);
        name = QDir::cleanPath(folder.absoluteFilePath(name));
    }
    return names;
}

QStringList namesNotTaken(const QStringList& typed, const QStringList& chosen)
{
    QStringList taken;
    for (const QString& name : chosen)
        taken << QDir::cleanPath(name);
    QStringList refused;
    for (const QString& name : typed)
        if (!taken.contains(name) && !refused.contains(name))
            refused << name;
    return refused;
}

bool ScanProcesserWidget::browseForScans(std::vector<ScanProperties>& list)
{
    QStringList chosen;
    if (openFilesHook) {
        chosen = openFilesHook();
    } else {
        QFileDialog dialog(this);
        // The folder of the last scan added while it is still there, else
        // the home folder (never the working folder or the root).
        dialog.setDirectory(!lastScanFolder.empty() && isFolder(lastScanFolder) ? nativeQPath(lastScanFolder)
                                                                                : QDir::homePath());
        prepareScanFileDialog(dialog);
        // What the user typed into the name field, kept apart from what the
        // dialog writes there itself when files are picked in its list.
        QString typed;
        if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) {
            connect(edit, &QLineEdit::textChanged, &dialog, [&typed](const QString& text) {
                if (text != typed)
                    typed.clear();
            });
            connect(edit, &QLineEdit::textEdited, &dialog, [&typed](const QString& text) { typed = text; });
        }
        if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.selectedFiles();
            const QStringList refused =
                namesNotTaken(typedFileNames(typed, dialog.directory().absolutePath()), chosen);
            if (!refused.isEmpty())
                QMessageBox::warning(this, "Add Scans",
                                     "These files were not added:\n" + refused.join('\n') +
                                         "\n\nOnly existing files of the scan formats offered by the "
                                         "\"All Images\" filter can be added.",
                                     QMessageBox::Ok);
        }
    }
    std::vector<std::string> names;
    for (const QString& name : chosen)
        names.push_back(QFile::encodeName(name).toStdString());
    appendScanFiles(names, list);
    if (list.empty())
        return false;
    lastScanFolder = pathDirectory(list.back().path);
    return true;
}

bool ScanProcesserWidget::askForScans(std::vector<ScanProperties>& list)
{
    if (!browseForScans(list))
        return false;
    for (;;) {
        const auto answer = QMessageBox::question(this, "Add More Files",
                                                  "Would you like to add any more files to the ferrowin?",
                                                  QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return true;
        browseForScans(list);
    }
}

bool ScanProcesserWidget::readClipboardScanList(std::vector<std::string>* names)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return false;
    bool taken = false;
    for (const QString& format : data->formats()) {
        if (format != "text/uri-list")
            continue;
        const QList<QByteArray> pieces = data->data(format).split('\n');
        for (QByteArray piece : pieces) {
            if (piece.endsWith('\r'))
                piece.chop(1);
            if (piece.isEmpty())
                continue;
            const std::string path = pathFromUriListEntry(piece.toStdString());
            if (!classifyScanFile(path))
                continue;
            taken = true;
            if (names)
                names->push_back(path);
        }
    }
    return taken;
}

void ScanProcesserWidget::addScansViaRightClickMenu()
{
    std::vector<ScanProperties> list;
    if (!askForScans(list))
        return;
    analyseScans(mergeWithScanList(list));
}

void ScanProcesserWidget::pasteInScans()
{
    std::vector<std::string> names;
    if (!readClipboardScanList(&names)) {
        QMessageBox::warning(this, "Unsupported Format", "The format of the pasted data was unknown", QMessageBox::Ok);
        return;
    }
    std::vector<ScanProperties> list;
    appendScanFiles(names, list);
    analyseScans(mergeWithScanList(list));
}

std::vector<ScanProperties> ScanProcesserWidget::mergeWithScanList(const std::vector<ScanProperties>& newList)
{
    std::vector<ScanProperties> merged;
    if (processer)
        for (ScanProperties s : processer->getScans()) {
            refreshProcessedFlag(s);
            merged.push_back(s);
        }
    merged.insert(merged.end(), newList.begin(), newList.end());
    return merged;
}

void ScanProcesserWidget::analyseScans(const std::vector<ScanProperties>& list)
{
    runState = 0;
    if (buttonGo->text() == tr("Add Scans")) {
        rewireButton(&ScanProcesserWidget::addScansViaRightClickMenu, &ScanProcesserWidget::skipScanAnalysis,
                     "Skip Scan Analysis");
        skipAnalysisRequested = false;
    }
    filesList->clear();
    if (processer) {
        processer->clear();
        processer->addScans(list);
    }
    queryThirdPartyImages();
    buildOptionsTree(processer ? processer->getScans() : list);
    if (!skipAnalysisRequested) {
        std::string summary, details;
        buildAnalysisSummary(summary, details);
        QMessageBox box(QMessageBox::Information, "Summary", latin1(summary), QMessageBox::Ok, this);
        box.setDetailedText(latin1(details));
        box.exec();
    }
    const QString text = buttonGo->text();
    if (text == tr("Skip Scan Analysis") || text == tr("Skipping Analysis.....")) {
        rewireButton(&ScanProcesserWidget::skipScanAnalysis, &ScanProcesserWidget::processButton, "Process");
        buttonGo->setEnabled(true);
    }
    controlGroupBox->setEnabled(true);
    pushButton5->setEnabled(true);
    processorlog::setProcessingStatus("");
    runState = 1;
}

void ScanProcesserWidget::queryThirdPartyImages()
{
    processorlog::resetProcessingProgress(filesList->topLevelItemCount());
    processorlog::setProcessingStatus("Querying 3rd Party Images");
    for (int i = 0; i < filesList->topLevelItemCount() && !skipAnalysisRequested; ++i) {
        QTreeWidgetItem* row = filesList->topLevelItem(i);
        const std::string path = rowPath(row);
        const std::string e = lowerText(pathExtension(path));
        if (e == "ptx") {
            // A PTX file is read by the processor itself: one that does not
            // give a scan is told now, not only by a run that converts
            // nothing.
            const std::string problem = ptxHeaderProblem(path);
            if (!problem.empty()) {
                processorlog::logLine(readerFailureLogLine("Describing", 7, path, problem).c_str());
                showReaderError(7, this, path, problem);
                row->setText(3, QString());
                row->setText(4, QString());
            }
        } else if (e != "wzc" && e != "wzs") {
            int sizeX = 0, sizeY = 0;
            bool registered = false;
            const int code = queryReaderScanInfo(path, &sizeX, &sizeY, &registered);
            showReaderError(code, this, path, lastReaderFailure());
            if (code == 0) {
                forgetReaderError(path);
                row->setText(3, QString::number(sizeX));
                row->setText(4, QString::number(sizeY));
                row->setText(5, registered ? "Yes" : "No");
            } else {
                if (code != 6)
                    processorlog::logLine(readerFailureLogLine("Describing", code, path, lastReaderFailure()).c_str());
                // The reader could not tell the sizes: none are shown rather
                // than the -1 of an unknown size.
                row->setText(3, QString());
                row->setText(4, QString());
            }
        }
        processorlog::stepProcessingProgress();
    }
}

void ScanProcesserWidget::buildOptionsTree(const std::vector<ScanProperties>& scans)
{
    const std::vector<ScanProperties> list = scans;
    actionsList->clear();
    bool converter = false, importer = false;
    for (const ScanProperties& s : list) {
        bool foreign = false;
        if (!classifyScanFile(s.path, &foreign))
            continue;
        if (!foreign && !converter) {
            converter = true;
            addConverterTasks();
        } else if (foreign && !importer) {
            importer = true;
            addImporterTasks();
        }
    }
    addCommonTasks();
    if (processer)
        processer->applyScannerModelDefaults();
    fitOptionsTreeHeight();
}

void ScanProcesserWidget::fitOptionsTreeHeight()
{
    // Every row shown (the tasks and the parameters of expanded ones) fits
    // without scrolling, up to a screenful.
    int rows = 0;
    for (QTreeWidgetItem* item = actionsList->topLevelItem(0); item && rows < 24; item = actionsList->itemBelow(item))
        ++rows;
    const int rowHeight = std::max(actionsList->sizeHintForRow(0), actionsList->fontMetrics().height() + 4);
    const int header = actionsList->header()->isHidden() ? 0 : actionsList->header()->sizeHint().height();
    actionsList->setMinimumHeight(header + rows * rowHeight + 2 * actionsList->frameWidth() + 4);
}

void ScanProcesserWidget::buildAnalysisSummary(std::string& summary, std::string& details)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<ScanProperties> list = processer ? processer->getScans() : std::vector<ScanProperties>();
    const std::vector<std::string> extensions = fileExtensionList(list, true);
    summariseFileTypes(extensions, summary);
    checkScanRegistration(list, summary, details);
    if (!list.empty())
        describeDestination(list, summary);
    checkColourPhotos(list, summary);
    QApplication::restoreOverrideCursor();
    processorlog::setProcessingStatus("");
}

void ScanProcesserWidget::summariseFileTypes(const std::vector<std::string>& extensions, std::string& summary)
{
    summary += "Using:\n";
    static const char* const kinds[][2] = {{"wzs", " WZS Files\n"}, {"wzc", " WZC Files\n"}, {"fls", " FLS Files\n"}, {"3dd", " 3DD Files\n"}, {"rxp", " RXP Files\n"}, {"ptz", " PTZ Files\n"}, {"ptx", " PTX Files\n"}, {"e57", " E57 Files\n"}};
    for (const auto& kind : kinds) {
        const auto n = std::count(extensions.begin(), extensions.end(), std::string(kind[0]));
        if (n > 0)
            summary += std::to_string(n) + kind[1];
    }
}

void ScanProcesserWidget::checkScanRegistration(const std::vector<ScanProperties>& list, std::string& summary,
                                                std::string& details)
{
    processorlog::resetProcessingProgress(int(list.size()));
    processorlog::setProcessingStatus("Checking scan registration");
    size_t registered = 0;
    for (const ScanProperties& s : list) {
        processorlog::stepProcessingProgress();
        if (isScanRegistered(s.path))
            ++registered;
        else
            details += "'" + pathFileName(s.path) + "'\n";
    }
    if (registered == 0) {
        summary += "PXR to be created.\nPlease note all files are unregistered.\n";
        details.clear();
    } else if (registered < list.size()) {
        summary += "PXR to be created.\nPlease see details below for unregistered scans\n";
    } else {
        summary += "PXR to be created.\nAll files selected have been detected as registered.\n";
        details.clear();
    }
}

bool ScanProcesserWidget::isScanRegistered(const std::string& path)
{
    const std::string e = lowerText(pathExtension(path));
    if (e == "wzc" || e == "wzs") {
        WZCImage image;
        image.loadFile(path, 1, 24.0f);
        double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (image.hasScannerPose())
            transformFromRotvec(image.getScannerOrientation(), image.getScannerPosition(), m);
        const bool registered = !isIdentityTransform(m);
        setRegisteredText(path, registered);
        return registered;
    }
    if (e == "ptx") {
        PyxPtxRead reader(path, "", false);
        const bool registered = reader.isRegistered();
        setRegisteredText(path, registered);
        return registered;
    }
    for (int i = 0; i < filesList->topLevelItemCount(); ++i)
        if (rowPath(filesList->topLevelItem(i)) == path)
            return filesList->topLevelItem(i)->text(5) == "Yes";
    return false;
}

void ScanProcesserWidget::describeDestination(const std::vector<ScanProperties>& list, std::string& summary)
{
    const std::string destination = pathDirectory(list.front().path);
    summary += "\nThe destination for the pxr and converted images will be '" + nativePath(destination) +
               "'. Please note this can be modified.\n\n";
    lineDest->setText(nativeQPath(destination));
    destinationText = destination;
}

void ScanProcesserWidget::checkColourPhotos(const std::vector<ScanProperties>& list, std::string& summary)
{
    bool nativeSeen = false, photoFound = false, warned = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string e = lowerText(pathExtension(list[i].path));
        if (e != "wzc" && e != "wzs")
            continue;
        nativeSeen = true;
        bool has = false;
        for (const std::string& candidate : colourPhotoCandidates(list[i].path))
            has = has || fileExists(candidate);
        if (has) {
            photoFound = true;
            continue;
        }
        if (!warned) {
            summary += "Warning, Could not find colour data for the following files:\n";
            warned = true;
        }
        summary += pathFileName(list[i].path);
        if (i + 1 < list.size())
            summary += ", ";
    }
    if (nativeSeen && photoFound)
        summary += "Found all/some colour files for WZC/WZS files";
    summary += "\n";
}
