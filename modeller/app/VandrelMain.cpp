#include "VandrelMain.h"

#include "PyxCommandObject.h"
#include "ProgramSeams.h"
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
#include <modeller/components/Forge.h>
#include <modeller/database/editor/DatabaseConnectionEditor.h>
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
#include <modeller/view3d/dialogs/StandardsPromptBox.h>
#include <modeller/view3d/dialogs/ModelChooser.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/WindowPlacement.h>
#include <modeller/view3d/WindowCadLink.h>
#include <modeller/view3d/WindowPointExport.h>
#include <modeller/tools3d/ComponentInsertion.h>
#include <modeller/bubble/BubbleSectionCatalogue.h>

#include <core/KdTree.h>
#include <kernel/Startup.h>
#include <core/StringCipher.h>
#include <scan/images/CartImage.h>
#include <scan/regions/ImageRegionHooks.h>
#include <scan/support/ProgramHookInstallers.h>
#include <scan/images/WZCImageCore.h>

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
    // The catalogues are opened before the window; their warnings need a
    // box. A host that set its own entry before start-up keeps it.
    if (const CatalogueWarningEntry preset = setCatalogueWarningEntry(&showCatalogueWarning))
        setCatalogueWarningEntry(preset);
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
    std::cout << "Logging (for debugging) to file " << logFile << "\n"
              << std::endl;
    openRunLog(logFile);
    writeRunLogHeader(runLog, programPath, versionString);
    if (!options->readError().empty())
        runLog << "GlobalVariables::readOptionsFile ==> " << nativePath(options->optionsFilePath())
               << " could not be read (" << options->readError() << "); kept as "
               << (options->keptAsideAs().empty() ? std::string("(could not be moved)")
                                                  : nativePath(options->keptAsideAs()))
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
    // Every hook, service and worker the libraries call on the program.
    installProgramSeams(window.get());
    window->setWindowIcon(QIcon(*splashPicture));
    window->restoreTask();

    // The CAD link: the command table and its two servers.
    linkState().applicationTitle = window->windowTitle().toStdString();
    linkState().programPath = suitePath(QCoreApplication::applicationFilePath().toStdString());
    startLinkServers(window.get());

    // Told once: the user's options file did not parse and was kept aside.
    if (pyxFnc && !commands->options()->readError().empty()) {
        const std::string text = "The options file " + nativePath(commands->options()->optionsFilePath()) +
                                 " could not be read:\n" + commands->options()->readError() +
                                 (commands->options()->keptAsideAs().empty()
                                      ? std::string("\nThe default options are used.")
                                      : "\nIt has been kept as " + nativePath(commands->options()->keptAsideAs()) +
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
    // The kernel goes last, once every window that held its entities has
    // gone: what the closed models left in it (their named entries, a plan's
    // placement) goes with it.
    api_stop_modeller();
    return -1;
}
