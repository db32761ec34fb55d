/*
 * Takes the program from its command line to a running window and on to an exit code.
 * runScanProcessor puts one try block around it all: startScanProcessor prepares the global state,
 * the log and the window, then the event loop runs, and an exception that leaves either ends in
 * handleUnhandledException. The order of the start-up matters: the application object has to exist
 * before the splash pixmap and the widgets, and the version number has to be worked out before the
 * scan library and the converter are given it.
 */
#include "StartUp.h"

#include "BrandingInfo.h"
#include "ExceptQApplication.h"
#include "GlobalOptionsFileParser.h"
#include "ProcessorSeams.h"
#include "ProcessorLog.h"
#include "ProcessorTempFolder.h"
#include "ScanProcesser.h"
#include "ScanProcesserWidget.h"
#include "ScanSampling.h"
#include "SplashScreen.h"

#include "core/BuildFlavour.h"
#include "core/NativePath.h"
#include "scan/support/ScanLibraryVersion.h"
#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanUtilities.h"
#include "scanexchange/ProcessingHooks.h"

#include <Version.h>

#include <QCoreApplication>
#include <QPalette>
#include <QThread>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

int32_t programVersionNumber = 0;

// The argument is ignored; the text is the one compiled in.
std::string programVersionText(const std::string&)
{
    return version::string;
}

int32_t versionNumberOf(const std::string& text)
{
    uint32_t parts[4] = {0, 0, 0, 0};
    const char* p = text.c_str();
    for (int i = 0; i < 4 && *p; ++i) {
        char* end = nullptr;
        parts[i] = uint32_t(std::strtoul(p, &end, 10));
        // No digits were read here, so this part stays 0 and the rest of the text is ignored.
        if (end == p)
            break;
        // Steps over one separator, whatever character it is, but never past the terminating null.
        p = *end ? end + 1 : end;
    }
    return int32_t(parts[0] * 1000000u + parts[1] * 10000u + parts[2] * 100u + parts[3]);
}

namespace {

// As atoi: 0 for text that is no number, limited to the int range.
uint32_t colourArgument(const char* text)
{
    if (!text)
        return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    const long long clamped = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v);
    // A negative number wraps, so "-1" becomes 0xFFFFFFFF.
    return uint32_t(int32_t(clamped));
}

}  // namespace

// Looks for the whole word "ext" anywhere after the program name, whether or not the options were
// read as far as that.
bool hasExtArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "ext") == 0)
            return true;
    return false;
}

// Stores the branding options as they are read and returns only whether "ext" was given; an option
// that ends the loop early does not change that answer.
bool applyCommandLine(int argc, char** argv)
{
    if (argc > 1) {
        BrandingInfo& branding = brandingInfo();
        bool company = false, contact = false, logo = false;
        // The index is global, so it is set back here for a second call to read from the first
        // argument again.
        optionIndex = 1;
        for (;;) {
            // The letter u is accepted only once the index has moved on from the first argument.
            // It has no case below, so it is read and dropped.
            const char* letters = optionIndex == 1 ? "C:E:L:f:b:" : "C:E:L:f:b:u:";
            const int option = nextCommandOption(argc, argv, letters);
            if (option == -1 || option == '?')
                break;  // a "?" word ends the options rather than stalling on it
            const char* argument = optionArgument;
            switch (option) {
            case 'C':
                if (argument) {
                    branding.company(std::string(argument));
                    company = true;
                }
                break;
            case 'E':
                if (argument) {
                    branding.contact(std::string(argument));
                    contact = true;
                }
                break;
            case 'L':
                if (argument) {
                    branding.setLogo(argument);
                    logo = true;
                }
                break;
            case 'f':
                if (argument)
                    branding.textColour(colourArgument(argument));
                break;
            case 'b':
                if (argument)
                    branding.boxColour(colourArgument(argument));
                break;
            default:
                break;
            }
        }
        // All three texts must have come with an argument; with two of them the values are stored
        // but reset is not called.
        if (company && contact && logo)
            branding.reset(false);
    }
    return hasExtArgument(argc, argv);
}

std::string processorWindowTitle(const std::string& versionText)
{
    return "Pyx Ferrowin (64-Bit) " + versionText;
}

// Window and processer each hold a pointer to the other, so the processer is built on the window
// and then handed back to it. The window has no parent and is left to the caller.
ScanProcesserWidget* createProcessorWindow(bool externalTransform, const std::string& versionText)
{
    auto* window = new ScanProcesserWidget(nullptr, nullptr, Qt::WindowFlags());
    auto* processer = new ScanProcesser(window);
    window->setScanProcesser(processer);
    window->setExternalTransformEnabled(externalTransform);
    window->setWindowTitle(QString::fromLatin1(processorWindowTitle(versionText).c_str()));
    const bool checksum = optionsChecksumMatches("ConverterOptions");
    // A missing entry counts as 1, which means editable; only an explicit 0 makes the options
    // fixed.
    const bool fixed = readIntOption("ConverterOptions", "OptionsEditable", 1) == 0;
    // The blue background appears only when the checksum matches, the options are fixed and every
    // task is locked.
    if (checksum && fixed && allTasksLocked()) {
        QPalette palette;
        palette.setColor(window->backgroundRole(), Qt::blue);
        window->setPalette(palette);
    }
    return window;
}

void addProgramLibraryPath()
{
    // Plug-ins are looked for beside the program, never in the working
    // folder, where anyone could plant one.
    QCoreApplication::addLibraryPath(QString::fromLocal8Bit(programDirectory().c_str()));
}

// Logs and shows the message before memCheck, which adds its map to the log only if memory runs
// short.
int handleUnhandledException()
{
    processorlog::logAndInform("An unhandled exception has occured , Pyx Ferrowin must terminate");
    memCheck("Final Catch");
    // A run that ended this way did not succeed.
    return EXIT_FAILURE;
}

ScanProcesserWidget* startScanProcessor(int argc, char** argv)
{
    registerProcessorResources();
    setBuildFlavour(BuildFlavour::ScanProcessor);
    addProgramLibraryPath();
    // The program makes its application object; a caller that has one
    // already (a test of the start-up) keeps it.
    if (!QCoreApplication::instance())
        new ExceptQApplication(argc, argv);
    const bool ext = applyCommandLine(argc, argv);
    const std::string logName = processorlog::chooseRunLogName();
    const std::string versionText = programVersionText(argc > 0 ? argv[0] : "");
    programVersionNumber = versionNumberOf(versionText);
    setScanLibraryProgramVersion(programVersionNumber);
    // The scans this program converts carry its version, as their bubbles do.
    WZCImageCore::setConverterVersion(static_cast<uint32_t>(programVersionNumber));
    installProcessorSeams();
    // A parser that is already there is kept, so a caller can put its own in place before the
    // start.
    if (!globalOptionsParser)
        globalOptionsParser = new ferrowin::GlobalOptionsFileParser(optionsFilePath());

    auto* splash = new WZSplashScreen(buildSplashPixmap(":/Icons/Pyx_Ferrowin_Splash.png", versionText));
    splash->show();
    // The event loop is not running yet, so events are handled by hand to get the splash painted
    // before the sleep blocks this thread, and again after it.
    QCoreApplication::processEvents();
    QThread::msleep(600);
    QCoreApplication::processEvents();

    processorlog::openRunLog(logName);
    processorlog::logCoreVersion();
    // The working files of a run that was killed are of no use to anyone.
    for (const std::string& folder : sweepAbandonedProcessorTempFolders())
        processorlog::logLine(("Removed the working folder " + folder + " of a run that did not end").c_str());

    ScanProcesserWidget* window = nullptr;
    // The splash is freed on both paths; the exception then goes on to the caller.
    try {
        window = createProcessorWindow(ext, versionText);
    } catch (...) {
        delete splash;
        throw;
    }
    delete splash;
    window->show();
    return window;
}

// The exit code is that of the event loop, or EXIT_FAILURE after an exception; the closing log
// line is written in both cases.
int runScanProcessor(int argc, char** argv)
{
    int code = 0;
    try {
        startScanProcessor(argc, argv);
        code = QCoreApplication::exec();
    } catch (...) {
        code = handleUnhandledException();
    }
    processorlog::logText("Returning from main");
    return code;
}
