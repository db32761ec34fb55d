/*
 * Routes the scan library's messages, notes and progress to function pointers held in one global
 * struct. The setters store without a lock, so they have to run before other threads read the
 * hooks. scanMessage, scanNote and scanProgressCurrent cope with an empty slot themselves; code
 * that reads a slot directly must test it for null.
 */
#include "ScanHooks.h"

#include "core/Seam.h"
#include "scan/images/WZCImage.h"

#include <iostream>
#include <mutex>
#include <set>

ScanHooks scanHooks;

int defaultScanMessage(const char* text, int kind)
{
    std::cout << (text ? text : "") << " " << kind << std::endl;
    return 1;
}

int scanMessage(const std::string& text, int kind)
{
    ScanMessageHook hook = scanHooks.message ? scanHooks.message : defaultScanMessage;
    return hook(text.c_str(), kind);
}

void scanNote(const std::string& text)
{
    // Shared by all threads and kept for the whole run, so every distinct text stays in memory.
    static std::mutex toldLock;
    static std::set<std::string> told;
    {
        // The lock covers only the set and is released before the hook runs, so a hook may itself
        // call scanNote without deadlock.
        const std::lock_guard<std::mutex> lock(toldLock);
        if (!told.insert(text).second)
            return;
    }
    if (scanHooks.note)
        scanHooks.note(text.c_str());
    else
        std::cout << text << std::endl;
}

void setScanProgressBegin(ScanProgressBeginHook hook) { scanHooks.progressBegin = hook; }
void setScanProgressStep(ScanProgressStepHook hook) { scanHooks.progressStep = hook; }
void setScanProgressText(ScanProgressTextHook hook) { scanHooks.progressText = hook; }
void setScanProgressEnd(ScanProgressEndHook hook) { scanHooks.progressEnd = hook; }
void setScanProgressCurrent(ScanProgressCurrentHook hook) { scanHooks.progressCurrent = hook; }

int scanProgressCurrent()
{
    return scanHooks.progressCurrent ? scanHooks.progressCurrent() : 0;
}

std::vector<std::pair<std::string, bool>> scanHookStates()
{
    const bool ownMessage = scanHooks.message && scanHooks.message != defaultScanMessage &&
                            scanHooks.message != WZCImage::defaultMessageHook;
    return {{"message", ownMessage},
            {"progressBegin", scanHooks.progressBegin != nullptr},
            {"progressStep", scanHooks.progressStep != nullptr},
            {"progressEnd", scanHooks.progressEnd != nullptr},
            {"progressCurrent", scanHooks.progressCurrent != nullptr},
            {"progressText", scanHooks.progressText != nullptr},
            {"note", scanHooks.note != nullptr}};
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the hooks when it is called, not when it is created.
const SeamListing listedSeam("scanHooks", [] { return seamMembersOf(scanHookStates()); });
}  // namespace
