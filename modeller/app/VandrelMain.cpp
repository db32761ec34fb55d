#include "VandrelMain.h"

#include "PyxCommandObject.h"
#include "PyxInterface.h"
#include "GlobalOptionsHooks.h"
#include "StandardsPageHooks.h"
#include "ViewServices.h"
#include <modeller/view3d/ModelBuild.h>
#include "VxWorkSpace.h"

#include <CommandLineSwitches.h>
#include <DebugFlags.h>
#include <ExceptQApplication.h>
#include <GlobalVariables.h>
#include <KernelStartup.h>
#include <MessageBox.h>
#include <ProgramFonts.h>
#include <CredentialStore.h>
#include <ProgressBox.h>
#include <RunLog.h>
#include <SplashScreen.h>
#include <StartupRoutines.h>

#include <MainWindowServices.h>
#include <modeller/shell/BrowserEntries.h>
#include <core/NativePath.h>
#include <modeller/annotations/Annotation.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/primitives/PlaneObject.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/cadlinkserver/LinkServer.h>
#include <modeller/components/CatalogueCheck.h>
#include <modeller/database/DatabaseConnectionEditor.h>
#include <modeller/dialogs/ScanProcessingPrompts.h>
#include <modeller/dialogs/TimedCancel.h>
#include <modeller/dialogs/ViewpointAndLabelDialogs.h>
#include <modeller/entities/BranchExport.h>
#include <modeller/entities/EntityPlacementTarget.h>
#include <modeller/entities/EntitySync.h>
#include <modeller/entities/ThreeDEntity.h>
#include <modeller/model/ModelItems.h>
#include <modeller/model/ModelServices.h>
#include <modeller/model/NodeMenuHooks.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/pipework/standards/StandardsPromptBox.h>
#include <modeller/reports/ModelChooser.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/WindowPlacement.h>
#include <modeller/view3d/WindowCadLink.h>
#include <modeller/view3d/WindowPointExport.h>
#include <modeller/tools3d/ComponentInsertion.h>
#include <modeller/bubble/BubbleSectionCatalogue.h>

#include <core/KdTree.h>
#include <core/StringCipher.h>
#include <scan/CartImage.h>
#include <scan/ImageRegionHooks.h>
#include <scan/ProgramHookInstallers.h>
#include <scan/WZCImageCore.h>

#include <QSurfaceFormat>
#include <QThread>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <exception>
#include <iostream>
#include <memory>

namespace {

bool endsWithScanExtension(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto ends = [&](const char* e) {
        const std::string ending(e);
        return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    };
    return ends(".wzc") || ends(".wzs");
}

std::string formatted(const char* format)
{
    char text[512];
    std::snprintf(text, sizeof text, format, programDisplayName);
    return text;
}

// The library modules' progress hooks take C texts and plain numbers.
int startProgressHook(const char* title, int steps, int withCancel)
{
    return startProgressPromptBox(title ? title : "", steps, withCancel != 0);
}
void updateProgressHook(int step, int steps, int absolute)
{
    updateProgressMeter(static_cast<unsigned>(step), static_cast<unsigned>(steps), absolute != 0);
}
void textProgressHook(const char* text) { setProgressText(text ? text : ""); }
void endProgressHook() { killProgressMeter(); }

// The annotation's label in the dialog the browser's entries rename with.
bool renameAnnotationPromptBox(const std::string& current, std::string& result)
{
    return renameObjectPromptBox(current, "Enter New Name", "New Name", result);
}

// The layout of the window's model in the workspace's settings, or null.
WorkspaceSettings* layoutOfModel(threeDrawMulti_c* window)
{
    auto* workspace = dynamic_cast<VxWorkSpace*>(getWorkspace());
    if (workspace == nullptr || window == nullptr || window->getFileName().empty())
        return nullptr;
    WorkspaceSettings& settings = workspace->selectSettings(window->getFileName());
    return settings.current() != nullptr ? &settings : nullptr;
}

// The plan frame's toggles and the plan on view, kept in the model's layout.
void storePlanToggles(threeDrawMulti_c* window, int planIndex, bool scanSites, bool names, bool pictures)
{
    if (WorkspaceSettings* layout = layoutOfModel(window))
        layout->setPlan(planIndex, pictures, scanSites, names);
}

// A plan's view (the model's eye and the plan's zoom), kept in the model's layout.
bool storePlanView(threeDrawMulti_c* window, float x, float y, float z, float zoom)
{
    WorkspaceSettings* layout = layoutOfModel(window);
    if (layout == nullptr)
        return false;
    WindowLayout* entry = layout->current();
    entry->floorXPos = x;
    entry->floorYPos = y;
    entry->floorZPos = z;
    entry->floorZoom = zoom;
    return entry->save();
}

// The plan view a model's layout keeps, for the model's build from its file.
bool storedPlanView(threeDrawMulti_c* window, StoredPlanView& view)
{
    WorkspaceSettings* layout = layoutOfModel(window);
    return layout != nullptr && layout->getPlan(view.planIndex, view.x, view.y, view.z, view.zoom);
}

// A node's annotation store is its model window's, once the window made one.
AnnotationStore* annotationStoreOfModelNode(RotVkNode* node)
{
    auto* model = node != nullptr ? dynamic_cast<threeDrawMulti_c*>(node->getWindow()) : nullptr;
    return model != nullptr && model->hasAnnotationStore() ? model->getAnnotationStore() : nullptr;
}
int currentStepHook() { return static_cast<int>(currentProgressStep()); }

// Hands the progress and message services to the modules without a GUI that
// exist so far, in the order of the registration table.
void registerGuiServices()
{
    setCoreMessageHook(showMessage);      // the scan file core
    WZCImageCore::setMessageHook(showMessage);
    setKdProgressBegin([](const char* title, int steps, bool withCancel) {
        startProgressPromptBox(title ? title : "", steps, withCancel);
    });
    setKdProgressStep([](int step, int steps, bool absolute) {
        updateProgressMeter(static_cast<unsigned>(step), static_cast<unsigned>(steps), absolute);
    });
    setKdProgressText(textProgressHook);
    setKdProgressEnd([] { return killProgressMeter(); });
    // The scan library's image classes.
    setScanProgressBegin(startProgressHook);
    setScanProgressStep(updateProgressHook);
    setScanProgressText(textProgressHook);
    setScanProgressEnd(endProgressHook);
    setScanProgressCurrent(currentStepHook);
    setCartProgressBegin(startProgressHook);
    setCartProgressStep(updateProgressHook);
    setCartProgressEnd(endProgressHook);
    setCartProgressCurrent(currentStepHook);
    // The command object's loaders.
    setCommandProgressStartCallback(startProgressPromptBox);
    setCommandProgressUpdateCallback(updateProgressMeter);
    setCommandProgressEndCallback(killProgressMeter);
    setCommandProgressStepCallback(currentProgressStep);
    // The model tree and its entities: messages, progress, the list rows of
    // nodes and entities, and the entities' side of undo and redo.
    setMessageCallback(showMessage);
    setProgressStartCallback([](const char* title, int steps, bool withCancel) {
        return startProgressPromptBox(title ? title : "", steps, withCancel);
    });
    setProgressStepCallback([](int step, int steps, bool absolute) {
        updateProgressMeter(static_cast<unsigned>(step), static_cast<unsigned>(steps), absolute);
    });
    setProgressEndCallback([] { killProgressMeter(); });
    setProgressPositionCallback(currentStepHook);
    setEntityMessageFunction(showMessage);
    installNodeListHooks();
    installEntityListHooks();
    installEntitySync();
    // The placement dialogs of objects and viewpoints, on the active window.
    installObjectPlacement();
    installActivePlacementWindow();
    // The component commands pick catalogue components in the standards tables dialog.
    installStandardsTablesDialog();
    // The fits and patches pick standard pipes in the same dialog.
    installStandardPipeChooser();
    installBubbleSectionCatalogue();  // the bubble views' structural sections
    // The options' "Standards" page reads and sets the active model's standards.
    installStandardsPageHooks();
    // The components browser finds a model's window by its page.
    installModelWindowQueries();
    // The Global Options dialog behind the file search, mask and coordinate options.
    installGlobalOptionsHooks();
    // The point exports of the 3D windows report into the progress box.
    installPointExportProgress();
    // The database connection waits two seconds in a box the user can cancel.
    setDatabaseWaitBoxHook(timedCancelPromptBox);
    // A viewpoint node's "create viewpoints" asks through its dialog.
    nodeMenuHooks().createViewpointsPrompt = createViewpointsPromptBox;
    // The node menus' "E&xport nodes as PXO file" runs the node export.
    nodeMenuHooks().exportNodesAndTargets = [](RotVkNode* node) { node->exportNodesAndTargets(); };
    // Switching segmentation on asks for its edge tolerance first.
    setSegmentationTolerancePromptHook(segmentationToleranceDialogPromptBox);
    // An annotation's "&Rename" asks through the rename dialog.
    setAnnotationRenamePrompt(renameAnnotationPromptBox);
    // Loading and showing scans reach their model's annotations.
    setAnnotationStoreLookup(annotationStoreOfModelNode);
    // The plan frames keep their plan views in the models' layouts.
    threeDrawMulti_c::PlanSettingsHooks planSettings;
    planSettings.storeToggles = storePlanToggles;
    planSettings.storeView = storePlanView;
    threeDrawMulti_c::setPlanSettingsHooks(planSettings);
    setStoredPlanViewSource(storedPlanView);
    // The plane menu's plan entries.
    installPlanePlanServices();
    // The model report import picks a model of the model database in its chooser.
    PyxInterface::chooseModelFromDatabaseEntry = [](std::string& name) { return chooseModelFromDatabase(name) ? 1 : 0; };
}

// Answers false when the user chose to abort the start-up.
bool checkHome()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        std::cout << "Environment variable 'HOME' has not been set" << std::endl;
        return showMessageString(formatted("Environment variable 'HOME' has not been set.\nIf you have just "
                                           "installed %s please Abort and reboot the computer.\nYou may continue "
                                           "(OK), but you will be unable to save changes to the Global Options."),
                                 10) != 2;
    }
    // HOME by its bytes: a folder name need not be UTF-8.
    struct stat info;
    if (::stat(home, &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    if (::mkdir(home, 0777) == 0) {
        showMessageString(formatted("Environment variable 'HOME' was set but the directory didn't exist.\n%s has "
                                    "sucessfully created it!"),
                          1);
        return true;
    }
    const std::string text =
        formatted("Environment variable 'HOME' was set but the directory doesn't exist.\n%s tried to create ") +
        home +
        " but failed!\nYou may continue (OK), but you will be unable to save changes to the Global Options.\n"
        "Abort to exit and correct the problem.";
    if (showMessageString(text, 10) == 2)
        return false;
    // The options dialog will not offer to save to disk in this run.
    setHomeIsSet(false);
    return true;
}

}  // namespace

void (*vandrelBeforeEventLoop)(PyxInterface*) = nullptr;

int vandrelMain(int argc, char** argv)
{
    clearDebugFlags();
    const std::string programPath = argc > 0 ? argv[0] : "vandrel";
    setProgramPath(programPath);
    const std::string versionString = fileVersionString(programPath);
    const int programVersion = versionNumber(versionString);
    // Scans this program converts carry its version.
    WZCImageCore::setConverterVersion(static_cast<uint32_t>(programVersion));

    // Every GL window made later: double buffered, depth, RGBA with alpha, no stencil, no stereo.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(24);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setStencilBufferSize(0);
    format.setStereo(false);
    QSurfaceFormat::setDefaultFormat(format);
    // All GL contexts are one share group, the application's own included:
    // display lists compiled in one 3D view (or in the CAD link's off-screen
    // picture before the view was ever shown) draw in every other. Both must
    // be settled before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto application = std::make_unique<ExceptQApplication>(argc, argv);
    setCredentialStore(desktopCredentialStore());
    // Annotation messages and questions go to the program's message box.
    setAnnotationMessageFunction(&showMessage);
    auto options = std::make_unique<GlobalVariables>();
    options->readOptionsFile();
    printUserAndComputerNames();
    selectCipherKeyTable(0);

    traceSwitch = false;
    parseCommandLineSwitches(argc, argv);

    // The catalogues are opened and their standards read before the splash,
    // so that every window finds the engine ready; the run log is not open
    // yet, so a failure is kept for it.
    const std::string engineFailure = initialiseForge();

    std::unique_ptr<QPixmap> splashPicture(createSplashPixmap(versionString, false));
    auto splash = std::make_unique<WZSplashScreen>(*splashPicture);
    splash->show();
    QCoreApplication::processEvents();

    const std::string logFile = chooseLogFile();
    std::cout << programDisplayName << ", version " << versionLabel << std::endl;
    std::cout << "Logging (for debugging) to file " << logFile << "\n" << std::endl;
    openRunLog(logFile);
    writeRunLogHeader(runLog, programPath, versionString);
    if (!options->readError().empty())
        runLog << "GlobalVariables::readOptionsFile ==> " << options->optionsFilePath()
               << " could not be read (" << options->readError() << "); kept as "
               << (options->keptAsideAs().empty() ? std::string("(could not be moved)") : options->keptAsideAs())
               << ", the defaults are used" << std::endl;
    if (!engineFailure.empty())
        runLog << engineFailure << std::endl;

    initialiseAcis();
    registerSolidClasses();  // the model's kernel classes, for restoring project files

    auto* commands = new PyxCommandObject(std::move(options));
    pyxFnc = commands;

    createProgramFonts();
    QThread::msleep(600);
    QCoreApplication::processEvents();

    auto window = std::make_unique<PyxInterface>();
    window->show();
    window->placeDocksAtStart();
    commands->messageCallback = showMessage;
    commands->mainWindow = window.get();
    installBrowserWindowHooks();
    window->setWindowIcon(QIcon(*splashPicture));
    window->restoreTask();

    // The CAD link: the command table and its two servers. What the
    // commands do to a 3D view goes through the link's worker table.
    linkState().applicationTitle = window->windowTitle().toStdString();
    linkState().programPath = suitePath(QCoreApplication::applicationFilePath().toStdString());
    installWindowLinkWorkers();
    linkWorkers().showStatus = [](const std::string& text) { showStatusMessage(text.c_str()); };
    // The link's console lines belong in the run log, where its other
    // diagnostics are read.
    linkWorkers().log = [](const std::string& text) { runLog << text << std::endl; };
    linkWorkers().loadScan = [](const std::string& name) { openScanFromCommandLine(name); };
    startLinkServers(window.get());
    // Pipe branches exported as designed are laid out on their idealised line.
    installBranchRecordServices();

    registerGuiServices();

    // Told once: the user's options file did not parse and was kept aside.
    if (pyxFnc && !commands->options()->readError().empty()) {
        const std::string text = "The options file " + commands->options()->optionsFilePath() +
                                 " could not be read:\n" + commands->options()->readError() +
                                 (commands->options()->keptAsideAs().empty()
                                      ? std::string("\nThe default options are used.")
                                      : "\nIt has been kept as " + commands->options()->keptAsideAs() +
                                            " and the default options are used.");
        showMessageString(text, 7);
    }

    if (checkHome()) {
        if (argc == 2 && endsWithScanExtension(argv[1]))
            openScanFromCommandLine(argv[1]);
        splash.reset();
        logRunEnvironment();
        if (vandrelBeforeEventLoop)
            vandrelBeforeEventLoop(window.get());
        try {
            QApplication::exec();
        } catch (const std::exception& error) {
            runLog << "Unhandled exception: " << error.what() << std::endl;
            showMessageString(formatted("An unhandled exception has occured , %s must terminate"), 1);
        } catch (...) {
            showMessageString(formatted("An unhandled exception has occured , %s must terminate"), 1);
        }
    }

    splash.reset();
    window.reset();
    closeCommandObject();  // still there when the loop ended without the main window's close
    freeProgramFonts();
    freeFaceting();
    runLog.close();
    application.reset();
    return -1;
}
