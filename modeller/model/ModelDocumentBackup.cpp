// Automatic back-up copies of a model.

#include "ModelDocument.h"

#include "ModelServices.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "kernel/KernelFile.h"

#include <cctype>

namespace {

// Back-ups go to .bak1 and .bak2 in turn, whichever model writes them.
int backupNumber = 1;

// The model whose back-ups a drop in progress suspended.
ModelDocument* dropSuspended = nullptr;

// The options' back-up size is one for every model: the first suspension
// of any model keeps it and the last one to end gives it back, so models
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

std::string ModelDocument::nextBackupPath() const
{
    const GlobalVariables* options = currentOptions();
    const std::string model = toBackslashes(fileName);
    const std::string name = pathFileName(model);
    if (options == nullptr || !endsWithSat(name)) return {};
    return backupFolderOf(model, options->backupDirectory) + name + ".bak" + std::to_string(backupNumber);
}

int ModelDocument::backupModel()
{
    const std::string path = nextBackupPath();
    if (path.empty()) return 8;
    tellStatus(printfToBuffer("%s is creating a backup of model : %s", programDisplayName, nativePath(path).c_str()));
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

void ModelDocument::suspendBackups(bool on)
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
        tellStatus("Back-up complete.");
    else
        tellStatus("Warning: back-up unsuccessful! Please check your back-up settings ('Global Options').");
}

bool ModelDocument::restoreSuspendedBackupSize()
{
    if (!backupsSuspended) return false;
    backupsSuspended = false;
    if (--suspendedWindows == 0)
        if (GlobalVariables* options = currentOptions()) options->defaultBackupSize = keptBackupSize;
    return true;
}

void ModelDocument::suspendBackupsForDrop(ModelDocument* document)
{
    if (document == nullptr) return;
    document->suspendBackups(true);
    dropSuspended = document;
}

void ModelDocument::resumeBackupsAfterDrop()
{
    ModelDocument* document = dropSuspended;
    dropSuspended = nullptr;
    if (document != nullptr) document->suspendBackups(false);
}

void ModelDocument::forgetDropSuspension(const ModelDocument* document)
{
    if (dropSuspended == document) dropSuspended = nullptr;
}
