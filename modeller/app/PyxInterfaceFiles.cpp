// The file browser and the File-menu slots: a slot sets the pending file
// operation (command 1), then the browser hands each chosen name to the
// command object (command 2).

#include "PyxInterface.h"

#include "ViewServices.h"

#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <MainWindowServices.h>
#include <ProcessFlags.h>
#include <PyxFunctionality.h>
#include <RunLog.h>

#include <core/NativePath.h>

#include <QApplication>

namespace {

void entryLine(const char* text)
{
    if (mainWindowDebug)
        runLog << "PyxInterface::" << text << std::endl;
}

void sendFileOperation(const char* slot, int kind)
{
    if (setPyxFnc(0.0, 1, 1, kind, 0) != 0)
        runLog << "PyxInterface::" << slot << " ==> problem setting pyxFunctionality" << std::endl;
}

}  // namespace

QString PyxInterface::optionText(const char* slot, int item)
{
    unionType out(nullptr);
    if (getPyxFnc(&out, 1, item, 0, 0) != 0 || !out.p) {
        runLog << "PyxInterface::" << slot << " ==> problem getting pyxFunctionality" << std::endl;
        return {};
    }
    return QString::fromLocal8Bit(*static_cast<const std::string*>(out.p));
}

QString PyxInterface::optionFolder(const char* slot, int item)
{
    unionType out(nullptr);
    if (getPyxFnc(&out, 1, item, 0, 0) != 0 || !out.p) {
        runLog << "PyxInterface::" << slot << " ==> problem getting pyxFunctionality" << std::endl;
        return {};
    }
    return nativeQPath(*static_cast<const std::string*>(out.p));
}

void PyxInterface::setStartingFilters()
{
    static constexpr int items[5] = {13, 51, 36, 17, 15};
    for (int slot = 0; slot < 5; ++slot) {
        unionType out(nullptr);
        if (getPyxFnc(&out, 1, items[slot], 0, 0) != 0 || !out.p) {
            runLog << "PyxInterface::setStartingFilters ==> problem getting pyxFunctionality" << std::endl;
            rememberedFilters[static_cast<std::size_t>(slot)] = "*.";
        } else {
            rememberedFilters[static_cast<std::size_t>(slot)] =
                "*." + QString::fromLocal8Bit(*static_cast<const std::string*>(out.p));
        }
    }
}

QStringList PyxInterface::popupFileBrowser(const QString& startIn, const QString& filter, int mode,
                                           const QString& caption, int filterSlot, bool open)
{
    searchPathWarningSilenced = false;
    const bool remembered = filterSlot >= 0 && filterSlot <= 4;
    FileDialogRequest request;
    request.parent = this;
    request.objectName = "fileBrowser";
    request.caption = caption;
    request.startIn = startIn;
    request.filter = filter;
    request.selectedFilter = remembered ? rememberedFilters[static_cast<std::size_t>(filterSlot)] : filter;

    QStringList chosen;
    if (mode == 3 && !open) {
        runLog << "PyxInterface::popupFileBrowser ==> ERROR!! Attempting to save to multiple files!!" << std::endl;
        return chosen;
    }
    if (mode == 3) {
        request.kind = FileDialogRequest::OpenFiles;
        chosen = runFileDialog(request);
        lastChosenFile = chosen.isEmpty() ? QString() : chosen.first();
    } else if (mode == 0) {
        request.kind = open ? FileDialogRequest::OpenFile : FileDialogRequest::SaveFile;
        const QStringList answer = runFileDialog(request);
        if (!answer.isEmpty() && !answer.first().isEmpty()) {
            lastChosenFile = answer.first();
            chosen << answer.first();
        }
    }
    if (remembered)
        rememberedFilters[static_cast<std::size_t>(filterSlot)] = request.selectedFilter;

    // Over any cursor already set, not replacing it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& name : chosen) {
        if (name.isEmpty())
            continue;
        QString trimmed = name;
        while (trimmed.size() > 1 && trimmed.endsWith('/'))
            trimmed.chop(1);
        // The command object gets the file system's own bytes for the name.
        const std::string text = fileSystemName(trimmed);
        if (setPyxFnc(unionType(&text), 2, 0, 0, 0) != 0)
            runLog << "PyxInterface::popupFileBrowser ==> problem setting pyxFunctionality" << std::endl;
    }
    QApplication::restoreOverrideCursor();
    return chosen;
}

void PyxInterface::fileOpenModel()
{
    entryLine("fileOpenModel( void )");
    sendFileOperation("fileOpenModel", 3);
    const QString filter = "*." + optionText("fileOpenModel", 13);
    popupFileBrowser(optionFolder("fileOpenModel", 58), filter, 3, "Open Models", 0, true);
}

void PyxInterface::fileOpenScan()
{
    entryLine("fileOpenScan()");
    // Stand-alone scans are listed on the browser's "Scans" page.
    if (componentsBrowser_)
        componentsBrowser_->getStandalonesPage();
    sendFileOperation("fileOpenScan", 1);
    const QString wzc = optionText("fileOpenScan", 51);
    const QString wzs = optionText("fileOpenScan", 53);
    const QString xyzim = optionText("fileOpenScan", 1);
    const QString filter = "*." + wzc + ";;*." + wzs + ";;*." + xyzim + ";;" + "*.xyz" + ";;*." + wzc + " *." +
                           wzs + " *." + xyzim + " *.xyz";
    popupFileBrowser(optionFolder("fileOpenScan", 55), filter, 3, "Open Scans", 1, true);
}

void PyxInterface::fileOpenPicture()
{
    entryLine("fileOpenPicture( void )");
    sendFileOperation("fileOpenPicture", 4);
    const QString ext = optionText("fileOpenPicture", 15);
    const QString filter = "*." + ext + ";;*.jpg" + ";;*.bmp" + ";;*." + ext + " *.jpg *.bmp";
    const QString start = optionFolder("fileOpenPicture", 61);
    runLog << fileSystemName(start) << std::endl;
    popupFileBrowser(start, filter, 3, "Open Pictures", 4, true);
}

void PyxInterface::fileOpenPlan()
{
    entryLine("fileOpenPlan()");
    sendFileOperation("fileOpenPlan", 5);
    const QString filter = "*." + optionText("fileOpenPlan", 17);
    popupFileBrowser(optionFolder("fileOpenPlan", 62), filter, 3, "Open Plans", 3, true);
}

void PyxInterface::fileSaveModel()
{
    entryLine("fileSaveModel ()");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (setPyxFnc(0.0, 1001, 0, 0, 0) != 0)
        runLog << "PyxInterface::fileSaveModel ==> problem setting pyxFunctionality" << std::endl;
    QApplication::restoreOverrideCursor();
}

void PyxInterface::fileSaveScan()
{
    entryLine("fileSaveScan()");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    saveActiveScan();
    QApplication::restoreOverrideCursor();
}

void PyxInterface::fileSaveAsModel()
{
    entryLine("fileSaveAsModel ()");
    sendFileOperation("fileSaveAsModel", 101);
    const QString filter = "*." + optionText("fileSaveAsModel", 13);
    std::string suggested;
    suggestedModelFileName(suggested);
    popupFileBrowser(nativeQPath(suggested), filter, 0, "Save Model", 0, false);
}

void PyxInterface::fileSaveAsModelPreBeta()
{
    entryLine("fileSaveAsModelPreBeta ()");
    saveOlderModelFormat = true;
    sendFileOperation("fileSaveAsModelPreBeta", 101);
    const QString filter = "*." + optionText("fileSaveAsModelPreBeta", 13);
    std::string suggested;
    suggestedModelFileName(suggested);
    popupFileBrowser(nativeQPath(suggested), filter, 0, "Save Model", 0, false);
    saveOlderModelFormat = false;
}

void PyxInterface::fileSaveAsXYZim()
{
    entryLine("fileAsSaveXYZim()");
    sendFileOperation("fileAsSaveXYZim", 102);
    const QString filter = "*." + optionText("fileAsSaveXYZim", 1);
    popupFileBrowser(optionFolder("fileAsSaveXYZim", 55), filter, 0, "Save Scan (XYZim)", 1, false);
}

void PyxInterface::fileSaveAsWZC()
{
    entryLine("fileAsSaveWZC()");
    sendFileOperation("fileAsSaveWZC", 112);
    const QString filter = "*." + optionText("fileAsSaveWZC", 51);
    popupFileBrowser(optionFolder("fileAsSaveWZC", 55), filter, 0, "Save Scan (WZC)", 5, false);
}

void PyxInterface::fileImportASCIIScan()
{
    entryLine("fileImportASCIIScan()");
    sendFileOperation("fileImportASCIIScan", 2);
    const QString filter = "*." + optionText("fileImportASCIIScan", 9);
    popupFileBrowser(optionFolder("fileImportASCIIScan", 56), filter, 3, "Import ASCII Scan", 5, true);
}

void PyxInterface::fileImportPoints()
{
    entryLine("fileImportPoints()");
    sendFileOperation("fileImportPoints", 7);
    popupFileBrowser(optionFolder("fileImportPoints", 56), "*.points", 3, "Import Points File", 5, true);
}

void PyxInterface::fileImportTargetCal()
{
    entryLine("fileImportTargetCal()");
    sendFileOperation("fileImportTargetCal", 16);
    std::string home;
    getHomeDirectory(home);
    popupFileBrowser(nativeQPath(home), "*.tgt", 0, "Import Target Calibration File", 5, true);
}

void PyxInterface::fileExportTargetReport()
{
    if (setPyxFnc(0.0, 1004, 0, 0, 0) != 0)
        runLog << "PyxInterface::fileExportTargetReport ==> problem setting pyxFunctionality" << std::endl;
}

void PyxInterface::fileOpenScansCatalogue() { entryLine("fileOpenScansCatalogue()"); }

// The import, export and layer slots run the commands of the active model or
// scan window, which the program does not have yet: each writes its entry
// line only.
#define PYX_WINDOW_SLOT(slot) \
    void PyxInterface::slot() { entryLine(#slot "()"); }
PYX_WINDOW_SLOT(filSaveAsModel3)
PYX_WINDOW_SLOT(fileImportXml)
PYX_WINDOW_SLOT(fileImportPTXScan)
PYX_WINDOW_SLOT(fileImportObjectScan)
PYX_WINDOW_SLOT(fileImportSurvey)
PYX_WINDOW_SLOT(fileExportLayerCurrentVersion)
PYX_WINDOW_SLOT(fileExportLayerVersion5)
PYX_WINDOW_SLOT(fileExportLayerVersion4)
PYX_WINDOW_SLOT(fileExportLayerVersion3)
PYX_WINDOW_SLOT(fileExportLayerVersion21)
PYX_WINDOW_SLOT(fileExportLayerVersion20)
PYX_WINDOW_SLOT(fileExportLayerVersion17)
PYX_WINDOW_SLOT(fileExportLayerVersion16)
PYX_WINDOW_SLOT(fileExportSatCurrentVersion)
PYX_WINDOW_SLOT(fileExportSatVersion5)
PYX_WINDOW_SLOT(fileExportSatVersion4)
PYX_WINDOW_SLOT(fileExportSatVersion3)
PYX_WINDOW_SLOT(fileExportSatVersion21)
PYX_WINDOW_SLOT(fileExportSatVersion20)
PYX_WINDOW_SLOT(fileExportSatVersion17)
PYX_WINDOW_SLOT(fileExportSatVersion16)
PYX_WINDOW_SLOT(fileExportASCIIScan)
PYX_WINDOW_SLOT(fileExportSimpleScan)
PYX_WINDOW_SLOT(fileExportPTXScan)
PYX_WINDOW_SLOT(fileExportDDP)
PYX_WINDOW_SLOT(fileExportPng)
PYX_WINDOW_SLOT(fileExportIgrip)
PYX_WINDOW_SLOT(fileExportMacro)
PYX_WINDOW_SLOT(fileExportQuorbel)
PYX_WINDOW_SLOT(fileExportStl)
PYX_WINDOW_SLOT(fileExportVrml)
PYX_WINDOW_SLOT(fileExportTargetCal)
PYX_WINDOW_SLOT(fileExportModelInfo)
PYX_WINDOW_SLOT(helpCopyLogs)
#undef PYX_WINDOW_SLOT

void PyxInterface::fileExportLayer(int, int) { entryLine("fileExportLayer()"); }
void PyxInterface::fileExportSat(int, int) { entryLine("fileExportSat()"); }
