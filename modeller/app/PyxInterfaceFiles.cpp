// The file browser and the File-menu slots: a slot sets the pending file
// operation (command 1), then the browser hands each chosen name to the
// command object (command 2).

#include "PyxInterface.h"

#include "core/Seam.h"
#include "ViewServices.h"

#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <MainWindowServices.h>
#include <ProcessFlags.h>
#include <PyxFunctionality.h>
#include <RunLog.h>

#include <core/NativePath.h>
#include <core/PathFunctions.h>
#include <modeller/cadlinkserver/LinkServer.h>
#include <modeller/shell/MessageBox.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include "PyxCommandObject.h"

#include <QApplication>

namespace {

// Nothing is written unless mainWindowDebug is set, so these lines trace which slots ran, while
// the problem messages elsewhere in this file are logged regardless of it.
void entryLine(const char* text)
{
    if (mainWindowDebug)
        runLog << "PyxInterface::" << text << std::endl;
}

// Command 1 with item 1 stores which operation the next chosen name will run. It has to come
// before the browser opens, because popupFileBrowser sends the names itself before it returns. A
// refusal is logged and not reported to the caller.
void sendFileOperation(const char* slot, int kind)
{
    if (setPyxFnc(0.0, 1, 1, kind, 0) != 0)
        runLog << "PyxInterface::" << slot << " ==> problem setting pyxFunctionality" << std::endl;
}

}  // namespace

// Reads one string option, such as a file extension, by its item number. The characters are copied
// into the QString, so the caller never holds the pointer that getPyxFnc handed out. On failure
// the result is empty and a filter built from it is just "*.".
QString PyxInterface::optionText(const char* slot, int item)
{
    // Starting from null lets the test below catch a call that reports success but fills in no
    // pointer.
    unionType out(nullptr);
    if (getPyxFnc(&out, 1, item, 0, 0) != 0 || !out.p) {
        runLog << "PyxInterface::" << slot << " ==> problem getting pyxFunctionality" << std::endl;
        return {};
    }
    return QString::fromLocal8Bit(*static_cast<const std::string*>(out.p));
}

// Differs from optionText in the conversion: a folder goes through nativeQPath, as the other paths
// in this file do, and not through fromLocal8Bit. An empty result leaves the dialog without a
// suggested folder.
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
    // The position in this list is the filterSlot that the slots pass to popupFileBrowser: 0
    // models, 1 scans, 2 surveys, 3 plans, 4 pictures. Each item is the one the matching open or
    // import slot reads for its own filter, so the order here and those arguments must change
    // together.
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

// Mode 3 lets the user choose several files and mode 0 a single one; with another mode no dialog
// opens and the result is empty. The names are handed to the command object in here, so a caller
// must have set the operation, and any flag the operation depends on, before calling. The returned
// list is what the user chose, including names whose hand-over failed.
QStringList PyxInterface::popupFileBrowser(const QString& startIn, const QString& filter, int mode,
                                           const QString& caption, int filterSlot, bool open)
{
    searchPathWarningSilenced = false;
    // Callers pass -1 or 5 when no filter is to be remembered. The range test also guards the
    // array, since those values would index outside the five slots.
    const bool remembered = filterSlot >= 0 && filterSlot <= 4;
    FileDialogRequest request;
    request.parent = this;
    request.objectName = "fileBrowser";
    request.caption = caption;
    request.startIn = startIn;
    request.filter = filter;
    // Goes in as the filter to show first and is read back after the dialog, to be remembered for
    // the next call with the same slot.
    request.selectedFilter = remembered ? rememberedFilters[static_cast<std::size_t>(filterSlot)] : filter;

    QStringList chosen;
    // Checked before a dialog is shown, so a refused call leaves lastChosenFile and the remembered
    // filter as they were.
    if (mode == 3 && !open) {
        runLog << "PyxInterface::popupFileBrowser ==> ERROR!! Attempting to save to multiple files!!" << std::endl;
        return chosen;
    }
    if (mode == 3) {
        request.kind = FileDialogRequest::OpenFiles;
        chosen = runFileDialog(request);
        // Cancelling a multiple choice empties lastChosenFile, whereas cancelling a single choice
        // below keeps the earlier name.
        lastChosenFile = chosen.isEmpty() ? QString() : chosen.first();
    } else if (mode == 0) {
        request.kind = open ? FileDialogRequest::OpenFile : FileDialogRequest::SaveFile;
        const QStringList answer = runFileDialog(request);
        if (!answer.isEmpty() && !answer.first().isEmpty()) {
            lastChosenFile = answer.first();
            chosen << answer.first();
        }
    }
    // Done whether or not a file was chosen, so a filter picked before cancelling is kept too.
    if (remembered)
        rememberedFilters[static_cast<std::size_t>(filterSlot)] = request.selectedFilter;

    // Over any cursor already set, not replacing it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& name : chosen) {
        if (name.isEmpty())
            continue;
        QString trimmed = name;
        // Strips trailing slashes, so "C:/data//" is sent as "C:/data". The size test keeps a lone
        // "/" from becoming empty.
        while (trimmed.size() > 1 && trimmed.endsWith('/'))
            trimmed.chop(1);
        // The command object gets the file system's own bytes for the name.
        const std::string text = fileSystemName(trimmed);
        // The command object gets the address of a string that lives only for this turn of the
        // loop. A failure is logged and the remaining names are still sent.
        if (setPyxFnc(unionType(&text), 2, 0, 0, 0) != 0)
            runLog << "PyxInterface::popupFileBrowser ==> problem setting pyxFunctionality" << std::endl;
    }
    // Takes off just the one cursor pushed above, which brings back whatever override cursor a
    // caller had set.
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
    // Entries are parted by ";;" and patterns within one entry by a space. The first four entries
    // show one type each; the last, "*.a *.b *.c *.xyz" for extensions a, b and c, shows them all
    // together.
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
    // The start folder is logged whatever mainWindowDebug says.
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

// Saves through command 1001 at once: no operation is set as pending and no browser opens, unlike
// the "save as" slots below.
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
    // The browser starts from a full suggested file name here, not from a folder as in the open
    // slots. Filter slot 0 is shared with fileOpenModel, so a filter picked in one is preselected
    // in the other.
    popupFileBrowser(nativeQPath(suggested), filter, 0, "Save Model", 0, false);
}

void PyxInterface::fileSaveAsModelPreBeta()
{
    entryLine("fileSaveAsModelPreBeta ()");
    // Must stay set until popupFileBrowser returns, because the chosen name is handed over inside
    // that call. It is cleared afterwards even if the user cancelled, so a later ordinary save
    // does not inherit it.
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
    // The log names this slot fileAsSaveXYZim, and the next one fileAsSaveWZC; search a log for
    // those spellings.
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
    // The start folder comes from getHomeDirectory and the extension is fixed, so this import
    // reads no options. Mode 0 limits it to one file.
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

// ---------------------------------------------------------------- imports and exports

namespace {

// Item 2 yields the options object itself, so changes made through the pointer act on the shared
// options. None of the callers here deletes it, and each has to cope with null.
GlobalVariables* optionsObject(const char* slot)
{
    unionType out(nullptr);
    if (getPyxFnc(&out, 1, 2, 0, 0) != 0 || !out.p) {
        runLog << "PyxInterface::" << slot << " ==> problem getting pyxFunctionality" << std::endl;
        return nullptr;
    }
    return static_cast<GlobalVariables*>(out.p);
}

// The kind's directory and first extension; a kind the options do not hold
// yet is given the "ASCII" directory and its default extension, and saved.
void kindSettings(GlobalVariables* options, const char* kind, const char* defaultExtension, std::string& directory,
                  std::string& extension)
{
    // Set first so that without options the caller still gets usable values: no directory, and the
    // default extension.
    directory.clear();
    extension = defaultExtension;
    if (!options)
        return;
    std::vector<std::string> extensions;
    // A kind that is known but has an empty extension list is treated like an unknown one, which
    // guarantees that front() below has an element to return.
    if (!options->getFileTypeSettings(kind, directory, extensions) || extensions.empty()) {
        std::vector<std::string> list;
        // Only the directory is wanted from this call; the ASCII extensions land in a list that is
        // dropped.
        options->getFileTypeSettings("ASCII", directory, list);
        extensions = {defaultExtension};
        options->setFileTypeSettings(kind, directory, extensions);
        options->saveOptionsFile(0);
    }
    extension = extensions.front();
}

// Unlike sendFileOperation, a code of 0 sends nothing and leaves the pending operation as it is.
// exportSlot therefore turns 0 into 14 before calling.
void setPending(const char* slot, int code)
{
    if (code != 0 && setPyxFnc(0.0, 1, 1, code, 0) != 0)
        runLog << "PyxInterface::" << slot << " ==> problem setting pyxFunctionality" << std::endl;
}

}  // namespace

// Puts the model's file name, with the new extension, into the export directory. With directory
// "D:\out", extension "stl" and a model "C:\m\plant.sat" the suggestion is "D:\out\plant.stl". The
// backslash is added here, so the directory should come without one at its end.
std::string exportSuggestion(const std::string& directory, const std::string& extension)
{
    const std::string named = replaceExtension(threeDrawClass_c::modelSatName(), "." + extension);
    return directory + "\\" + pathFileName(named);
}

// Keeps the suggestion for a sat model from being the model's own file name. "C:\m\plant.sat" has
// its last backslash at 4 and its dot at 10, so characters 5 to 9 give "plantExport.sat", without
// the folder. A name with another extension comes back whole, and the comparison is
// case-sensitive.
std::string satExportSuggestion(const std::string& defaultName)
{
    const std::size_t dot = defaultName.rfind('.');
    const std::size_t slash = defaultName.find_last_of('\\');
    // A dot counts only after the last backslash: in "C:\m.1\plant" the dot belongs to the folder,
    // and the file has no extension.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string extension = hasExtension ? defaultName.substr(dot + 1) : std::string();
    if (extension != "sat")
        return defaultName;
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return defaultName.substr(start, dot - start) + "Export." + extension;
}

// Removes one closing separator so that a caller can add its own: "D:\" becomes "D:", and
// copyRunLogs then builds "D:\PyxRunA.log". An empty name, from a cancelled dialog, stays empty
// for callers to test.
std::string chosenDirectory(std::string name)
{
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    return name;
}

// A replaceable function that asks for a model in the database. It returns 1 and fills in the name
// when one was chosen. While it is null, fileImportXml does nothing in database mode.
int (*PyxInterface::chooseModelFromDatabaseEntry)(std::string& name) = nullptr;

// Shared body of the file exports: it sets the operation, finds the kind's directory and
// extension, and opens a save dialog on a suggested name. The kind is the key in the options,
// while the extension given is just the default for a kind that has none stored.
void PyxInterface::exportSlot(const char* slot, const char* kind, const char* extension, int code,
                              const char* caption, int filterSlot)
{
    entryLine((std::string(slot) + "()").c_str());
    // An export without an operation of its own leaves nothing pending (kind
    // 14), so that the chosen name cannot run an earlier command's operation.
    setPending(slot, code != 0 ? code : 14);
    std::string directory, used;
    kindSettings(optionsObject(slot), kind, extension, directory, used);
    const QString filter = "*." + QString::fromLocal8Bit(used.c_str());
    popupFileBrowser(nativeQPath(exportSuggestion(directory, used)), filter, 0, caption, filterSlot, false);
}

// Counterpart of exportSlot for reading. It starts in the kind's directory with no file name
// suggested, takes one file, and remembers no filter.
void PyxInterface::importSlot(const char* slot, const char* kind, const char* extension, int code,
                              const char* caption)
{
    entryLine((std::string(slot) + "()").c_str());
    setPending(slot, code);
    GlobalVariables* options = optionsObject(slot);
    std::string directory, used;
    kindSettings(options, kind, extension, directory, used);
    // Older options list the object files as "obj".
    if (options && std::string(kind) == "obj" && used == "obj") {
        used = "pxo";
        std::vector<std::string> upgraded = {used};
        options->setFileTypeSettings(kind, directory, upgraded);
        // Saved at once, so the replacement is done a single time: the next import reads "pxo" and
        // skips this branch.
        options->saveOptionsFile(0);
    }
    const QString filter = "*." + QString::fromLocal8Bit(used.c_str());
    popupFileBrowser(nativeQPath(directory), filter, 0, caption, -1, true);
}

void PyxInterface::fileImportXml()
{
    entryLine("fileImportXml()");
    GlobalVariables* options = optionsObject("fileImportXml");
    if (options && options->ModelReportsInDatabase != 0) {
        std::string name;
        if (chooseModelFromDatabaseEntry && chooseModelFromDatabaseEntry(name) == 1 && !name.empty()) {
            if (setPyxFnc(unionType(&name), 1003, 0, 0, 0) != 0)
                runLog << "PyxInterface::fileImportXml ==> problem setting pyxFunctionality" << std::endl;
        }
        // Database mode ends here even when nothing was chosen, so a cancelled choice does not go
        // on to open the file browser.
        return;
    }
    setPending("fileImportXml", 116);
    std::string directory, used;
    kindSettings(options, "Model Report", "pxr", directory, used);
    // kindSettings is called for the extension, and for storing the kind if it is new; the start
    // folder is asked for separately, so its directory result is not used.
    const std::string start = options ? options->getCurrentDirectory("Model Report") : std::string();
    popupFileBrowser(nativeQPath(start), "*." + QString::fromLocal8Bit(used.c_str()), 3, "Import Model Report", -1,
                     true);
}

void PyxInterface::fileImportPTXScan() { importSlot("fileImportPTXScan", "PTX", "ptx", 105, "Import PTX "); }
void PyxInterface::fileImportObjectScan() { importSlot("fileImportObjectScan", "obj", "pxo", 117, "Import Object"); }

void PyxInterface::fileImportSurvey()
{
    entryLine("fileImportSurvey()");
    setPending("fileImportSurvey", 6);
    const std::string words = fileSystemName(optionText("fileImportSurvey", 36));
    QString filter;
    std::size_t at = 0;
    // Turns a space-separated list into filter entries. For "abc  de" the first word spans 0 to 3
    // and gives "*.abc"; the search resumes at 3, skips both spaces and appends ";;*.de". Trailing
    // spaces end the loop through the npos test.
    while (at < words.size()) {
        const std::size_t start = words.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        // For the last word find returns npos, which min cuts down to the length of the text; the
        // loop then ends.
        const std::size_t end = std::min(words.find(' ', start), words.size());
        filter += (filter.isEmpty() ? "*." : ";;*.") + QString::fromLocal8Bit(words.substr(start, end - start).c_str());
        at = end;
    }
    // Reached when the option is blank or could not be read; all files are offered instead.
    if (filter.isEmpty())
        filter = "*.*";
    popupFileBrowser(optionFolder("fileImportSurvey", 60), filter, 3, "Import Survey", 2, true);
}

void PyxInterface::fileExportASCIIScan() { exportSlot("fileExportASCIIScan", "ASCII", "asc", 103, "Export ASCII ", -1); }
void PyxInterface::fileExportSimpleScan()
{
    exportSlot("fileExportSimpleScan", "XYZ", "xyz", 118, "Export XYZ Scan", -1);
}
void PyxInterface::fileExportPTXScan() { exportSlot("fileExportPTXScan", "PTX", "ptx", 104, "Export PTX ", -1); }
void PyxInterface::fileExportDDP() { exportSlot("fileExportDDP", "DDP", "ddp", 0, "Export DDP", -1); }
// Slot 4 is the one fileOpenPicture uses, so the two share a remembered filter. The other exports
// built on exportSlot pass -1.
void PyxInterface::fileExportPng() { exportSlot("fileExportPng", "PNG", "png", 109, "Export Picture", 4); }
void PyxInterface::fileExportIgrip() { exportSlot("fileExportIgrip", "IGRIP", "igrip", 107, "Export IGRIP", -1); }
void PyxInterface::fileExportMacro()
{
    exportSlot("fileExportMacro", "MAC", "mac", 0, "Export Microstation Model", -1);
}
void PyxInterface::fileExportQuorbel() { exportSlot("fileExportQuorbel", "Quorbel", "quorbel", 0, "Export Quorbel", -1); }
void PyxInterface::fileExportStl() { exportSlot("fileExportStl", "STL", "stl", 110, "Export STL Model", -1); }
void PyxInterface::fileExportVrml() { exportSlot("fileExportVrml", "VRML", "wrl", 111, "Export VRML Model", -1); }
void PyxInterface::fileExportTargetCal()
{
    exportSlot("fileExportTargetCal", "TGT", "tgt", 114, "Export Target Calibration File", -1);
}

void PyxInterface::fileExportModelInfo()
{
    GlobalVariables* options = optionsObject("fileExportModelInfo");
    if (options && options->ModelReportsInDatabase != 0) {
        // Logged inside this branch because exportSlot writes the same entry line itself on the
        // other path.
        entryLine("fileExportModelInfo()");
        if (setPyxFnc(0.0, 1002, 0, 0, 0) != 0)
            runLog << "PyxInterface::fileExportModelInfo ==> problem setting pyxFunctionality" << std::endl;
        return;
    }
    exportSlot("fileExportModelInfo", "Model Report", "pxr", 115, "Export Model Report", -1);
}

// Returns one "source -> target" line for each failed copy; an empty result means that no copy
// failed. A log that does not exist is skipped and not counted as a failure. One bad copy does not
// stop the others.
std::vector<std::string> copyRunLogs(const std::string& directory)
{
    static const char* const names[] = {"PyxRunA.log", "PyxRunB.log", "PyxRunC.log", "PyxRunD.log", "PyxRunE.log"};
    std::vector<std::string> failed;
    for (const char* name : names) {
        // The name is joined on directly, so tempDirectory has to end with a separator.
        const std::string source = tempDirectory + name;
        if (!fileExists(source))
            continue;
        const std::string target = directory + "\\" + name;
        if (!copyFile(source, target))
            failed.push_back(source + " -> " + target);
    }
    return failed;
}

void PyxInterface::helpCopyLogs()
{
    entryLine("helpCopyLogs()");
    const QByteArray temp = qgetenv("TEMP");
    // TEMP decides only where the dialog opens; the logs themselves are taken from tempDirectory.
    const std::string start = suitePath(temp.toStdString()) + "\\";
    const QString chosen = popupDirectoryDialog(nativeQPath(start), this, "To where should the log files be copied?");
    // Needed before the copy: an empty directory would turn the targets into "\PyxRunA.log" and so
    // on, at the root of the current drive.
    if (chosen.isEmpty())
        return;
    const std::vector<std::string> failed = copyRunLogs(chosenDirectory(fileSystemName(chosen)));
    if (failed.empty())
        return;
    // Told once, naming every file that could not be copied.
    std::string text = "These log files could not be copied:";
    for (const std::string& line : failed)
        text += "\n" + line;
    showMessage(text.c_str(), 7);
}

// ---------------------------------------------------------------- kernel-file and layer exports

void PyxInterface::fileExportSat(int major, int minor)
{
    entryLine("fileExportSat()");
    if (setPyxFnc(0.0, 1, 1, 106, 0) != 0)
        runLog << "PyxInterface::fileExportSat ==> problem setting pyxFunctionality" << std::endl;
    // Item 2 carries the file version as two numbers, for example 2 and 1 for version 2.1. Both
    // settings must be in place before the name is sent with command 2, which starts the export.
    if (setPyxFnc(0.0, 1, 2, major, minor) != 0)
        runLog << "PyxInterface::fileExportSat ==> problem setting pyxFunctionality" << std::endl;
    unionType out(nullptr);
    QString filter;
    if (getPyxFnc(&out, 1, 13, 0, 0) != 0 || !out.p)
        runLog << "PyxInterface::fileExportSat ==> problem getting pyxFunctionality" << std::endl;
    else
        filter = "*." + QString::fromLocal8Bit(static_cast<const std::string*>(out.p)->c_str());
    filter += ";;*.*";
    const std::string suggestion = satExportSuggestion(threeDrawClass_c::modelSatName());
    // Runs the dialog directly instead of through popupFileBrowser, so lastChosenFile is not
    // touched. It does share remembered filter 0 with the model slots.
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.parent = this;
    request.objectName = "fileBrowser";
    request.caption = "Export Model";
    request.startIn = nativeQPath(suggestion);
    request.filter = filter;
    request.selectedFilter = rememberedFilters[0];
    const QStringList chosen = runFileDialog(request);
    rememberedFilters[0] = request.selectedFilter;
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    setWaitCursor();
    const std::string name = fileSystemName(chosen.first());
    if (setPyxFnc(unionType(&name), 2, 0, 0, 0) != 0)
        runLog << "PyxInterface::fileExportSat ==> problem setting pyxFunctionality" << std::endl;
    restoreCursor();
}

void PyxInterface::fileExportLayer(int major, int minor)
{
    entryLine("fileExportLayer()");
    if (setPyxFnc(0.0, 1, 1, 113, 0) != 0)
        runLog << "PyxInterface::fileExportLayer ==> problem setting pyxFunctionality" << std::endl;
    if (setPyxFnc(0.0, 1, 2, major, minor) != 0)
        runLog << "PyxInterface::fileExportLayer ==> problem setting pyxFunctionality" << std::endl;
    // A layer export asks for a directory, not a file, and that directory is what command 2
    // receives below.
    const QString chosen =
        popupDirectoryDialog(nativeQPath(threeDrawClass_c::modelSatName()), this, "Export Layer");
    const std::string directory = chosenDirectory(fileSystemName(chosen));
    if (directory.empty())
        return;
    setWaitCursor();
    if (setPyxFnc(unionType(&directory), 2, 0, 0, 0) != 0)
        runLog << "PyxInterface::fileExportLayer ==> problem setting pyxFunctionality" << std::endl;
    restoreCursor();
}

namespace {

// The save version of the command object (6.0 without one).
std::pair<int, int> saveVersion()
{
    // The cast gives null both when pyxFnc is null and when it points to another kind of object,
    // so one test covers both.
    if (auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc))
        return {commands->saveVersionMajor, commands->saveVersionMinor};
    return {6, 0};
}

}  // namespace

void PyxInterface::fileExportSatCurrentVersion()
{
    // Read at each call, so a version changed in the command object applies to the next export.
    const auto [major, minor] = saveVersion();
    fileExportSat(major, minor);
}
void PyxInterface::fileExportLayerCurrentVersion()
{
    const auto [major, minor] = saveVersion();
    fileExportLayer(major, minor);
}

// Defines one slot for a fixed version. The entry line uses the slot's own name through #slot, and
// the worker then logs its own, so with debugging on a menu choice leaves two lines. Each
// generated slot must also be declared in the class.
#define PYX_VERSION_SLOT(slot, worker, major, minor) \
    void PyxInterface::slot()                        \
    {                                                \
        entryLine(#slot "()");                       \
        worker(major, minor);                        \
    }
// The digits in a slot name are the version run together: Version21 passes 2 and 1, Version17
// passes 1 and 7.
PYX_VERSION_SLOT(fileExportSatVersion5, fileExportSat, 5, 0)
PYX_VERSION_SLOT(fileExportSatVersion4, fileExportSat, 4, 0)
PYX_VERSION_SLOT(fileExportSatVersion3, fileExportSat, 3, 0)
PYX_VERSION_SLOT(fileExportSatVersion21, fileExportSat, 2, 1)
PYX_VERSION_SLOT(fileExportSatVersion20, fileExportSat, 2, 0)
PYX_VERSION_SLOT(fileExportSatVersion17, fileExportSat, 1, 7)
PYX_VERSION_SLOT(fileExportSatVersion16, fileExportSat, 1, 6)
PYX_VERSION_SLOT(fileExportLayerVersion5, fileExportLayer, 5, 0)
PYX_VERSION_SLOT(fileExportLayerVersion4, fileExportLayer, 4, 0)
PYX_VERSION_SLOT(fileExportLayerVersion3, fileExportLayer, 3, 0)
PYX_VERSION_SLOT(fileExportLayerVersion21, fileExportLayer, 2, 1)
PYX_VERSION_SLOT(fileExportLayerVersion20, fileExportLayer, 2, 0)
PYX_VERSION_SLOT(fileExportLayerVersion17, fileExportLayer, 1, 7)
PYX_VERSION_SLOT(fileExportLayerVersion16, fileExportLayer, 1, 6)
#undef PYX_VERSION_SLOT

void PyxInterface::filSaveAsModel3()
{
    setWaitCursor();
    // Logs the same text as the fileExportSatVersion3 slot, and both go on to fileExportSat(3, 0),
    // so the log does not tell them apart.
    entryLine("fileExportSatVersion3()");
    fileExportSat(3, 0);
    restoreCursor();
}

// The seams declared here, in the list the start-up checks.
namespace {
// Registered while the program's static objects are built. The lambda reads the pointer when it is
// called, so a function assigned after that point is still seen as present.
const SeamListing listedSeam("PyxInterface::chooseModelFromDatabaseEntry", [] { return static_cast<bool>(PyxInterface::chooseModelFromDatabaseEntry); });
}  // namespace
