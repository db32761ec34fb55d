#pragma once

#include <cstdint>
#include <string>

class ScanProcesserWidget;

// The program's version as four dot-separated parts; from the generated
// version header, this platform having no version resources.
std::string programVersionText(const std::string& programPath);
// a * 1000000 + b * 10000 + c * 100 + d of "a.b.c.d" in 32-bit arithmetic;
// missing parts count 0.
int32_t versionNumberOf(const std::string& text);
extern int32_t programVersionNumber;

// Reads the branding options (-C -E -L -f -b, -u ignored) into the branding
// record, then rebuilds its notice when -C, -E and -L were all given.
// Answers whether the plain word "ext" is among the arguments.
bool applyCommandLine(int argc, char** argv);
bool hasExtArgument(int argc, char** argv);

// "Pyx Ferrowin (64-Bit) " and the version.
std::string processorWindowTitle(const std::string& versionText);

// The main window with its task list owner, as start-up builds it: external
// transforms offered when asked, the title set, the blue background of a
// locked configuration. The caller shows it.
ScanProcesserWidget* createProcessorWindow(bool externalTransform, const std::string& versionText);

// Qt's plug-in search path gets the program's own folder (never the
// working folder).
void addProgramLibraryPath();
// What start-up does with an exception that left the event loop: logged and
// shown, the memory report, and the exit code of a failed run.
int handleUnhandledException();

// The start-up that main runs before the event loop: the application
// object (unless one exists), the command line, every seam of the program,
// the options file, the splash, the run log and the shown main window.
ScanProcesserWidget* startScanProcessor(int argc, char** argv);
// The whole program: start-up, event loop, exit code.
int runScanProcessor(int argc, char** argv);
