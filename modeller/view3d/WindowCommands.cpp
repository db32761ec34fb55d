// The run wrappers of the active 3D window's tools and the helpers of the
// command entries.

#include "WindowCommands.h"
#include "core/Seam.h"
#include "core/SeamStatus.h"

#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"

#include "modeller/shell/ExtendedActions.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/shell/WindowLayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <sstream>

// Hands out one shared, mutable record: a slot filled through this reference is what the wrappers
// and switchActionOff see on their next call, since they look it up afresh each time.
WindowCommandHooks& windowCommandHooks()
{
    // Built on the first call, so other static initialisers can fill slots whatever the order in
    // which the translation units start up.
    static WindowCommandHooks hooks;
    return hooks;
}

void switchActionOff(const char* group, int index)
{
    if (seamOrReport(windowCommandHooks().actionOff, "windowCommandHooks.actionOff"))
        windowCommandHooks().actionOff(group, index);
}

// Either flag is enough to end a repeating tool; reading them does not reset them.
bool isToolRunCancelled() { return modalFilterCancel[0].cancelledByButton || modalFilterCancel[1].cancelledByButton; }

void clearToolRunCancelFlags()
{
    modalFilterCancel[0].cancelledByButton = false;
    modalFilterCancel[1].cancelledByButton = false;
}

namespace {

// Runs the tool at least once when a window is active, and again in repeat mode or after a window
// change. The flags are cleared once, before the loop, so a cancel raised during any run still
// counts when that run ends.
template <typename Call>
void runToolOnce(int repeat, bool keepHistory, Call call)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return;
    clearToolRunCancelFlags();
    for (;;) {
        // Done before every run, so a pick mode left pending by the previous round does not carry
        // over into the next.
        if (seamOrReport(windowCommandHooks().cancelPickMode, "windowCommandHooks.cancelPickMode"))
            windowCommandHooks().cancelPickMode(window);
        const int result = call(window);
        // The tool may have made another window active, or closed its own.
        threeDrawClass_c* now = activeThreeDrawWindow();
        // With no window left there is nothing to note, roll back or repaint, and the old pointer
        // may no longer be valid.
        if (now == nullptr) return;
        // The history step goes to the window active after the run, which can differ from the one
        // the tool was called with.
        if (keepHistory) {
            if (result != 0)
                now->noteHistoryState(1);
            else
                now->rollBackHistoryState(1);
        }
        // Twice, and the scans' bubble views of the model tree follow.
        now->redrawAndRefreshViews();
        if (seamOrReport(windowCommandHooks().refreshViews, "windowCommandHooks.refreshViews"))
            windowCommandHooks().refreshViews(now);
        // The user picked in another window: the tool starts over there.
        if (now != window) {
            // This test comes before the repeat and cancel test, so even with repeat 0 the tool
            // runs again in the new window. With repeat 0, a tool started in A that ends in B runs
            // once more on B and stops if B is still active.
            window = now;
            continue;
        }
        if (repeat == 0 || isToolRunCancelled()) return;
    }
}

template <typename Call>
void runWithHistory(int repeat, Call call)
{
    // The try block surrounds the whole loop, so an exception also ends the repetition, and the
    // history call of the failed run is skipped.
    try {
        runToolOnce(repeat, true, call);
    } catch (...) {
        char text[160];
        std::snprintf(text, sizeof text, "Unknown error, please save your work and restart %s", programDisplayName);
        showMessage(text, 0);
    }
}

}  // namespace

void runViewCommand(int repeat, ViewTool tool)
{
    runWithHistory(repeat, [tool](threeDrawClass_c* w) { return tool(w); });
}

void runViewCommandNoHistory(int repeat, ViewTool tool)
{
    runToolOnce(repeat, false, [tool](threeDrawClass_c* w) { return tool(w); });
}

void runViewCommandInt(int repeat, ViewToolInt tool, int a)
{
    runWithHistory(repeat, [tool, a](threeDrawClass_c* w) { return tool(w, a); });
}

void runViewCommandInt2(int repeat, ViewToolInt tool, int a)
{
    runWithHistory(repeat, [tool, a](threeDrawClass_c* w) { return tool(w, a); });
}

void runViewCommandIntNoHistory(int repeat, ViewToolInt tool, int a)
{
    runToolOnce(repeat, false, [tool, a](threeDrawClass_c* w) { return tool(w, a); });
}

void runViewCommandIntText(int repeat, ViewToolIntText tool, int a, const char* text)
{
    // The lambda keeps only the pointer, so the caller's text must stay valid until the wrapper
    // returns, through all repeats.
    runWithHistory(repeat, [tool, a, text](threeDrawClass_c* w) { return tool(w, a, text); });
}

void runViewCommandIntInt(int repeat, ViewToolIntInt tool, int a, int b)
{
    runWithHistory(repeat, [tool, a, b](threeDrawClass_c* w) { return tool(w, a, b); });
}

std::string fileStatusText(int status)
{
    switch (status) {
    case 3: return "Cannot open file!";
    case 8: return "File saved successfully.";
    case 9: return "File exists: not overwritten.";
    case 14: return "The model could not be written.";
    case 15: return "File locked by another user.";
    case 19: return "Wrong IGRIP file extension.";
    case 20: return "Wrong STL file extension.";
    case 21: return "Wrong VRML file extension.";
    case 38: return "The changes have not been saved.";
    default: return "Unknown file status " + std::to_string(status) + ".";
    }
}

std::string testSlotFolder() { return temporaryFolder(); }

bool readFileNoFollow(const std::string& path, std::string& contents)
{
    contents.clear();
    // O_NOFOLLOW refuses a link only in the last path component. O_NONBLOCK keeps the open from
    // hanging on a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the file tested is the very one that
    // is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            // A read error midway drops what was gathered, so false always comes with empty
            // contents.
            contents.clear();
            return false;
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {

// One number of a comma-separated field, blanks around it allowed; the
// whole field must be the number.
bool parseField(const char* begin, const char* end, double& value)
{
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    if (begin == end) return false;
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (*begin == '+') ++begin;
    const auto [next, error] = std::from_chars(begin, end, value);
    // Requiring next == end rejects trailing text such as "1.5m"; isfinite rejects "inf" and
    // "nan", which from_chars parses.
    return error == std::errc() && next == end && std::isfinite(value);
}

}  // namespace

std::vector<Vector> parseAnnotationPoints(const std::string& text)
{
    std::vector<Vector> points;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        double xyz[3];
        int found = 0;
        const char* field = p;
        // "1,2,3,note" yields (1, 2, 3), as the loop stops after three fields. "1,2" stops with
        // found at 2, because field has moved past lineEnd, and gives no point.
        while (found < 3 && field <= lineEnd) {
            const char* comma = field;
            while (comma < lineEnd && *comma != ',') ++comma;
            if (!parseField(field, comma, xyz[found])) break;
            ++found;
            field = comma + 1;
        }
        if (found == 3) points.emplace_back(xyz[0], xyz[1], xyz[2]);
        p = lineEnd + 1;
    }
    return points;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda asks for members() when it is called, so the listing shows the slots as filled at
// that moment, not at static initialisation.
const SeamListing listedSeam("windowCommandHooks", [] { return windowCommandHooks().members(); });
}  // namespace
