/*
 * Asks the system for the user, host, kernel and time and passes them to standard output or the
 * run log. Two replaceable function pointers supply the rest: logRunEnvironment calls the GL probe
 * last, and findPdfReaderCommand cuts down whatever the PDF source returns.
 */
#include "StartupRoutines.h"

#include "RunLog.h"

#include <Version.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

char userName[256] = "noUser";
char computerName[256] = "noComputer";

namespace {

void (*glProbe)() = nullptr;

std::string desktopOpener() { return "xdg-open"; }
std::string (*pdfSource)() = desktopOpener;

}  // namespace

std::string fileVersionString(const std::string&) { return version::string; }

void printUserAndComputerNames()
{
    const char* name = nullptr;
    if (const passwd* entry = ::getpwuid(::geteuid()))
        name = entry->pw_name;
    if (name && *name) {
        std::snprintf(userName, sizeof userName, "%s", name);
        std::printf("User name:  %s\n\n", userName);
    }
    // One byte stays zero, because gethostname may leave a truncated name without its terminator.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && *host) {
        std::snprintf(computerName, sizeof computerName, "%s", host);
        std::printf("Computer name:  %s\n\n", computerName);
    }
    std::fflush(stdout);
}

bool logOsVersion()
{
    utsname system;
    if (::uname(&system) != 0)
        return false;
    runLog << "OS id " << system.sysname << "  " << system.release << " " << system.version << " " << std::endl;
    return false;
}

void setGlDriverProbe(void (*probe)()) { glProbe = probe; }

void logRunEnvironment()
{
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", utc);
    // The format ends in a newline too, so an empty line follows the time.
    runLog << text << std::endl;
    // The result is false on success and failure alike, so it decides nothing here.
    logOsVersion();
    if (glProbe)
        glProbe();
}

// Null restores the default, which lets findPdfReaderCommand call the pointer unchecked.
void setPdfReaderSource(std::string (*source)()) { pdfSource = source ? source : desktopOpener; }

std::string findPdfReaderCommand()
{
    const std::string value = pdfSource();
    const std::size_t first = value.find('"');
    if (first == std::string::npos)
        return value;
    std::printf("%s\n", value.c_str());
    const std::size_t second = value.find('"', first + 1);
    if (second == std::string::npos)
        return {};
    // Both quotes stay: "/opt/my reader" %1 becomes "/opt/my reader", quotes included.
    return value.substr(0, second + 1);
}
