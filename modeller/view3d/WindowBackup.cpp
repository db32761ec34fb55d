// Automatic back-up copies of a model window's model.

#include "ThreeDrawClass.h"

#include "modeller/model/ModelServices.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "kernel/KernelFile.h"

#include <cctype>

namespace {

// Back-ups go to .bak1 and .bak2 in turn, whichever window writes them.
int backupNumber = 1;

// The window whose back-ups a drop in progress suspended.
threeDrawClass_c* dropSuspended = nullptr;

// The options' back-up size is one for every window: the first suspension
// of any window keeps it and the last one to end gives it back, so windows
// whose suspensions overlap cannot leave it at 0.
int suspendedWindows = 0;
int keptBackupSize = 0;

bool endsWithSat(const std::string& name)
{
    if (name.size() < 4) return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 's' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'a' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 't';
}

// The folder a back-up of the model goes to, in the suite's form, ending in
// its separator (empty: beside a model named without a folder).
std::string backupFolderOf(const std::string& modelPath, const std::string& backupDirectory)
{
    std::string folder = toBackslashes(backupDirectory);
    const bool absolute = (!folder.empty() && folder.front() == '\\') || (folder.size() > 1 && folder[1] == ':');
    if (!absolute) {
        // A relative folder (the options' ".\" when none is set) is the
        // model's own folder or one below it, never the folder the program
        // happened to start in.
        while (folder == "." || folder.rfind(".\\", 0) == 0) folder.erase(0, 2);
        folder = pathDirectory(toBackslashes(modelPath)) + folder;
    }
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

}  // namespace

std::string threeDrawClass_c::nextBackupPath() const
{
    const GlobalVariables* options = currentOptions();
    const std::string model = toBackslashes(fileName);
    const std::string name = pathFileName(model);
    if (options == nullptr || !endsWithSat(name)) return {};
    return backupFolderOf(model, options->backupDirectory) + name + ".bak" + std::to_string(backupNumber);
}

int threeDrawClass_c::backupModel()
{
    const std::string path = nextBackupPath();
    if (path.empty()) return 8;
    showStatusMessage(
        printfToBuffer("%s is creating a backup of model : %s", programDisplayName, nativePath(path).c_str()));
    backupNumber = backupNumber == 1 ? 2 : 1;
    int major = 6, minor = 0;
    api_get_save_version(major, minor);
    const int status = saveSat(path, major, minor, false, true, false);
    // What collecting the model changed in the kernel (the named entries
    // made and deleted, scan names cut to their file names) stays pending
    // and goes with the user's next operation: a state of its own would be
    // an undo step that shows nothing.
    if (status != 8) runLog << "Back-up of the model to " << nativePath(path) << " failed" << std::endl;
    return status;
}

void threeDrawClass_c::suspendBackups(bool on)
{
    GlobalVariables* options = currentOptions();
    if (options == nullptr) return;
    if (on) {
        if (backupsSuspended) return;
        backupsSuspended = true;
        if (suspendedWindows++ == 0) keptBackupSize = options->defaultBackupSize;
        options->defaultBackupSize = 0;
        return;
    }
    if (!restoreSuspendedBackupSize() || options->defaultBackupSize <= 0) return;
    operationsSinceBackup = 0;
    // A model without a file of its own has nothing to copy: no back-up is
    // taken, so none is reported.
    if (nextBackupPath().empty()) return;
    if (backupModel() == 8)
        showStatusMessage("Back-up complete.");
    else
        showStatusMessage("Warning: back-up unsuccessful! Please check your back-up settings ('Global Options').");
}

bool threeDrawClass_c::restoreSuspendedBackupSize()
{
    if (!backupsSuspended) return false;
    backupsSuspended = false;
    if (--suspendedWindows == 0)
        if (GlobalVariables* options = currentOptions()) options->defaultBackupSize = keptBackupSize;
    return true;
}

void threeDrawClass_c::suspendBackupsForDrop(threeDrawClass_c* window)
{
    if (window == nullptr) return;
    window->suspendBackups(true);
    dropSuspended = window;
}

void threeDrawClass_c::resumeBackupsAfterDrop()
{
    threeDrawClass_c* window = dropSuspended;
    dropSuspended = nullptr;
    if (window != nullptr) window->suspendBackups(false);
}

void threeDrawClass_c::forgetDropSuspension(const threeDrawClass_c* window)
{
    if (dropSuspended == window) dropSuspended = nullptr;
}
