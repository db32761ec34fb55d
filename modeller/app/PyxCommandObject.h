#pragma once
// The program's one command object: the handlers behind every command number.
// It owns the options object. Commands of the 3D, 2D scan and bubble windows
// go to the active window of that kind; with none active they do nothing.

#include "Containers.h"
#include "core/KeyValueText.h"

#include <PyxFunctionality.h>

#include <map>
#include <memory>
#include <string>

class ComponentsBrowserPage;
class QSqlDatabase;
class SatFileReader;
class ThreeDrawFrame;
class threeDrawMulti_c;
class GlobalVariables;
class PyxInterface;

class PyxCommandObject final : public PyxFunctionality {
public:
    // Takes the options object over (a fresh one is made when none is given).
    explicit PyxCommandObject(std::unique_ptr<GlobalVariables> options = nullptr);
    ~PyxCommandObject() override;

#define PYX_HANDLER(name) int name(unionType value, int codeB, int codeC, int codeD) override;
#include "PyxHandlers.def"
#undef PYX_HANDLER

    int fileSelect(std::string first, std::string fileName) override;
    // The pending file operation on the chosen (suite) name.
    void runFileOperation(int value, const std::string& fileName);
    int addNewModel() override;
    int exportModelReport() override;
    int exportTargetReport() override;
    int openModelWindow(const std::string& path) override;
    int getGlobalVariable(unionType* out, int item, int codeC, int codeD) override;
    // Opens the model file (a suite path) in a new model window on the main
    // window's workspace and makes it the active 3D window: 1 when a window
    // was opened, 0 after a message (already open, or the file's check,
    // lock or restore failed). A new model (empty name) is not offered yet:
    // 0 without a message.
    int openModel(const std::string& name);
    // A new model window whose tree is built from the model report file,
    // or from the model kept in the model database (schema "Pyx_" + name);
    // answered as openModel.
    int openModelFromProject(const std::string& name);
    int openModelFromDatabase(const std::string& name);
    // True when an open model's file name (after its last backslash) is fileName.
    bool isModelNameOpen(const std::string& fileName) const;
    // Opens the plan file in a stand-alone plan window on the workspace,
    // held by a new entry of the stand-alone items: 1 opened, 0 after the
    // plan window told why not.
    int openPlan(const std::string& name);
    // The opened model's annotations: in file mode its store opens the file
    // of the model's name with the extension "ano" beside the model (made
    // when missing); a failure is told.
    void openModelAnnotations(class threeDrawClass_c* window, const std::string& modelPath);

    // ---- items opened on their own: each loader answers the new holder
    // (kept in the stand-alone list), or null when nothing was opened ----
    // A converted or raw scan: a bubble view when it has a range or an
    // intensity image, and a single-scan 3D window below it.
    ContainerS* readInScan(const std::string& name);
    // A point grid: a 2D scan window on its image, a single-scan 3D window
    // on its points.
    ContainerS* readInXYZim(const std::string& name);
    enum class PointFileKind {
        KPoints,
        Ascii,
        Ptx
    };
    // Point files shown in a single-scan 3D window only.
    ContainerS* readInPointFile(const std::string& name, PointFileKind kind);
    ContainerS* readInKPoints(const std::string& name) { return readInPointFile(name, PointFileKind::KPoints); }
    ContainerS* readInAsciiScan(const std::string& name) { return readInPointFile(name, PointFileKind::Ascii); }
    ContainerS* readInPtxScan(const std::string& name) { return readInPointFile(name, PointFileKind::Ptx); }
    // A survey file (scanner locations and reference planes) or a pipe list
    // read into a node of a new single-scan 3D window; not listed in the
    // components browser.
    ContainerS* readInNodeFile(const std::string& name, bool survey);
    ContainerS* readInASCIIasPoints(const std::string& name) { return readInNodeFile(name, true); }
    ContainerS* readInObjects(const std::string& name) { return readInNodeFile(name, false); }
    // A picture in a picture window.
    ContainerS* readInGif(const std::string& name);
    // A DXF plan in a stand-alone plan window.
    ContainerS* readInDxf(const std::string& name);
    // Appends the holder to the stand-alone list; closing its 3D window
    // then deletes it.
    void keepStandalone(ContainerS* holder);

    GlobalVariables* options() const { return options_.get(); }
    // The frame colour number of the open model whose window is tied to the
    // browser page; -1 when no open model has that page.
    int getModelWindowColour(ComponentsBrowserPage* page) const;
    // Scrolls the workspace so that the page's model window frame lies 20
    // pixels right of and below the visible top-left corner, raising the
    // frame first when asked. Nothing when no open model has that page.
    void showModelWindow(ComponentsBrowserPage* page, bool raise);

    // The main window, set by main; not owned.
    PyxInterface* mainWindow = nullptr;
    // The message box the handlers report through; the console until main sets showMessage.
    int (*messageCallback)(const char* text, int kind);
    // The kernel file version a model is saved in, and the one exports use.
    int saveVersionMajor = 6, saveVersionMinor = 0;
    int exportVersionMajor = 0, exportVersionMinor = 0;

    // Shows the toolkit's box about Qt; replaceable so tests need no modal box.
    static void (*aboutQtEntry)();

    // One entry per open model and per item opened on its own; both own
    // their elements, which are deleted (their windows closed) with the lists.
    List<ContainerModel> models;
    List<ContainerS> standalone;

private:
    int openNewModel();
    // Asks for a new model's name until one passes every test: 0 with the
    // model path (and, with annotations in the database, the database made
    // for it), -1 when the prompt was cancelled.
    int promptNewModelPath(std::string& path, QSqlDatabase* connection, int* dialect);
    ThreeDrawFrame* addModelWindow(const std::string& path, std::unique_ptr<threeDrawMulti_c> window);
    // Places the model window as the model's window layout says; false
    // when there is no layout to follow.
    bool placeModelWindow(ThreeDrawFrame* frame, const std::string& path);
    void showNewModelWindow(ThreeDrawFrame* frame, bool placed = false);
    // A model of one world view and one scan opened in its scan's window
    // (after asking); null when it was not.
    ContainerS* openScanModel(SatFileReader& reader);

    std::unique_ptr<GlobalVariables> options_;
    std::string newModelDatabase;
};

// Lets the components browser colour its frame after, and scroll to, the
// model window of the current tab through the command object.
void installBrowserWindowHooks();

// Deletes the command object (with it the options, the open models and the
// stand-alone items; nothing is saved) and clears pyxFnc.
void closeCommandObject();

// The reason a new model's name is refused (empty when it is not): too
// long, a character other than name characters in its stem, or a reserved
// name. ".sat" is appended to a name without it.
std::string newModelNameProblem(std::string& name);

// Where a stand-alone scan's 3D window goes: below its view (30 apart), a
// view taller than the visible workspace counting as that height less 400.
int standaloneWindowY(int contentsY, bool hasView, int viewHeight, int visibleHeight);

// The scan named on the command line: opened as if chosen in "Open Scans".
int openScanFromCommandLine(const std::string& name);
