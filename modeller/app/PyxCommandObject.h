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
    // Opens the plan file in a stand-alone plan window on the workspace,
    // held by a new entry of the stand-alone items: 1 opened, 0 after the
    // plan window told why not.
    int openPlan(const std::string& name);
    // The opened model's annotations: in file mode its store opens the file
    // of the model's name with the extension "ano" beside the model (made
    // when missing); a failure is told.
    void openModelAnnotations(class threeDrawClass_c* window, const std::string& modelPath);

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
    std::unique_ptr<GlobalVariables> options_;
};

// Lets the components browser colour its frame after, and scroll to, the
// model window of the current tab through the command object.
void installBrowserWindowHooks();

// Deletes the command object (with it the options, the open models and the
// stand-alone items; nothing is saved) and clears pyxFnc.
void closeCommandObject();


// The scan named on the command line: opened as if chosen in "Open Scans".
int openScanFromCommandLine(const std::string& name);
