#include "VandrelMain.h"

#include "PyxCommandObject.h"
#include "PyxInterface.h"

#include <CommandLineSwitches.h>
#include <DebugFlags.h>
#include <ExceptQApplication.h>
#include <GlobalVariables.h>
#include <KernelStartup.h>
#include <MessageBox.h>
#include <ProgramFonts.h>
#include <RunLog.h>
#include <ScanHooks.h>
#include <Version.h>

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
    return showMessageString(text, 10) != 2;
}

}  // namespace

int vandrelMain(int argc, char** argv)
{
    clearDebugFlags();
    const std::string programPath = argc > 0 ? argv[0] : "vandrel";
    setProgramPath(programPath);
    const std::string versionString = version::string;

    auto application = std::make_unique<ExceptQApplication>(argc, argv);
    auto options = std::make_unique<GlobalVariables>();
    options->readOptionsFile();

    traceSwitch = false;
    parseCommandLineSwitches(argc, argv);

    const std::string logFile = chooseLogFile();
    std::cout << programDisplayName << ", version " << versionLabel << std::endl;
    std::cout << "Logging (for debugging) to file " << logFile << "\n" << std::endl;
    runLog.open(logFile, std::ios::out | std::ios::trunc);
    writeRunLogHeader(runLog, programPath, versionString);

    initialiseAcis();

    auto* commands = new PyxCommandObject(std::move(options));
    pyxFnc = commands;

    createProgramFonts();
    QThread::msleep(600);
    QCoreApplication::processEvents();

    auto window = std::make_unique<PyxInterface>();
    window->show();
    window->placeDocksAtStart();
    commands->messageCallback = showMessage;
    window->restoreTask();

    scanHooks.message = showMessage;

    if (checkHome()) {
        if (argc == 2 && endsWithScanExtension(argv[1]))
            openScanFromCommandLine(argv[1]);
        runLog << "Entering the event loop" << std::endl;
        try {
            QApplication::exec();
        } catch (const std::exception& error) {
            runLog << "Unhandled exception: " << error.what() << std::endl;
            showMessageString(formatted("An unhandled exception has occured , %s must terminate"), 1);
        } catch (...) {
            showMessageString(formatted("An unhandled exception has occured , %s must terminate"), 1);
        }
    }

    window.reset();
    delete pyxFnc;  // still there when the loop ended without the main window's close
    pyxFnc = nullptr;
    freeProgramFonts();
    freeFaceting();
    runLog.close();
    application.reset();
    return -1;
}
