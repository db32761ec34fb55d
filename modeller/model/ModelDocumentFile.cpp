// The one writer of a model's kernel file: the model save, the export of the
// visible bodies, the save of the picked groups and the automatic back-up
// all go through saveSat, which writes the whole file through a temporary
// file that replaces the target only when complete.

#include "ModelDocument.h"

#include "ModelRebuild.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "RotVkNode.h"
#include "SatFileReader.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/StringCipher.h"
#include "core/SeamStatus.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* saveSource = "src\\ThreeDraw\\3DrawSat";

bool saveQuestionsAllowed = true;

// The program's executable name, for the file's product id.
std::string executableName()
{
    if (QCoreApplication::instance() != nullptr) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) return QFileInfo(path).fileName().toStdString();
    }
    char link[4096];
    const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
    if (n <= 0) return {};
    link[n] = '\0';
    const char* slash = std::strrchr(link, '/');
    return slash != nullptr ? slash + 1 : link;
}

void setSaveVersionAndInfo(int majorVersion, int minorVersion, const std::string& productId)
{
    const outcome version = api_save_version(majorVersion, minorVersion);
    if (!version.ok()) reportApiError(version.error_number(), saveSource, __LINE__);
    FileInfo info;
    info.set_product_id(productId.c_str());
    info.set_units(1000.0);
    const outcome set = api_set_file_info(FileInfo::FileId | FileInfo::FileUnits, info);
    if (!set.ok()) reportApiError(set.error_number(), saveSource, __LINE__);
}

bool targetExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(nativePath(path).c_str(), &info) == 0;
}

// Whether some other holder (another window, another program) keeps a lock
// on the existing file: opened for appending, so nothing in it changes,
// and a lock tried over its whole length; closing releases a lock taken.
bool isLockedByAnother(const std::string& path)
{
    const int fd = ::open(nativePath(path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;  // what cannot be opened is told when written
    FILE* probe = fdopen(fd, "a");
    if (probe == nullptr) {
        ::close(fd);
        return false;
    }
    const bool locked = !lockWholeFile(probe);
    std::fclose(probe);
    return locked;
}

}  // namespace

bool& ModelDocument::askUser() { return saveQuestionsAllowed; }

int ModelDocument::saveModelFile(const std::string& chosen, int majorVersion, int minorVersion, bool exportOnly,
                                 bool selectedGroupsOnly)
{
    const std::string path = kernelFilePath(chosen);
    int status = 3;
    try {
        status = saveSat(path, majorVersion, minorVersion, exportOnly, false, selectedGroupsOnly);
    } catch (const std::exception& failure) {
        runLog << "ACIS Error: " << failure.what() << " saving " << nativePath(path) << std::endl;
        lastSaveStatus = status;
    }
    return status;
}

bool ModelDocument::saveModelFile(const std::string& path)
{
    // A save the program makes on its own asks nothing about the file.
    const bool asked = askUser();
    askUser() = false;
    int major = 6, minor = 0;
    api_get_save_version(major, minor);
    const int status = saveModelFile(path, major, minor, false, false);
    askUser() = asked;
    // The caller chose the file: replacing it is the save it asked for.
    if (status == 9) lastSaveStatus = 8;
    return status == 8 || status == 9;
}

int ModelDocument::saveSat(const std::string& path, int majorVersion, int minorVersion, bool exportOnly,
                           bool backupCopy, bool selectedGroupsOnly)
{
    lastSaveStatus = 3;
    if (worldView == nullptr) return 3;
    if (!backupCopy && !structureCheckPassed()) return lastSaveStatus = 38;
    runLog << " === Checking structure before save === " << std::endl;
    const bool plainSave = !exportOnly && !backupCopy && !selectedGroupsOnly;

    // The file's own name decides the form; the folders it sits in do not.
    const std::string ownName = path.substr(path.find_last_of("/\\") + 1);
    const bool text = ownName.find(".sat") != std::string::npos || ownName.find(".sab") == std::string::npos;

    // Whether the file may be written, before anything is collected: a
    // refused save changes nothing, in the model or on disk.
    int status = 8;
    if (!backupCopy) {
        const bool ownFile = path == fileName && modelFile != nullptr;
        if (ownFile || targetExists(path)) status = 9;
        // Neither an asked nor an unasked save replaces a file another
        // holder keeps locked (the window's own lock is its own).
        if (status == 9 && !ownFile && isLockedByAnother(path)) {
            modelMessage("File is locked by another user", 1);
            return lastSaveStatus = 15;
        }
        if (status == 9 && askUser()) {
            if (modelMessage("Do you want to overwrite current file?", 5) != 1) return lastSaveStatus = 38;
            status = 8;
        }
    }

    // The version is this file's: later saves start again from the kernel's.
    struct KeptSaveVersion {
        int major = 6, minor = 0;
        KeptSaveVersion() { api_get_save_version(major, minor); }
        ~KeptSaveVersion() { api_save_version(major, minor); }
    } keptVersion;
    setSaveVersionAndInfo(majorVersion, minorVersion, std::string(programDisplayName) + " " + executableName());

    std::string bytes;
    bool collected = false;
    if (exportOnly) {
        collected = notify.collectExportBodies && notify.collectExportBodies(bytes, text, majorVersion);
    } else {
        modelTree::savedObjectCount = 0;
        collected = serialiseModel(bytes, text, selectedGroupsOnly ? 1 : 0);
        if (collected && selectedGroupsOnly && modelTree::savedObjectCount == 0) {
            // A file of viewpoints alone would hold nothing of what was asked for.
            modelMessage("No groups were selected at the top level within the world node, so no groups have been saved",
                         7);
            return lastSaveStatus = 38;
        }
    }
    if (!collected) {
        modelMessage("File Save Failed\n Acis Error", 0);
        return lastSaveStatus = 14;
    }

    // The lock on the old file must not stop the new one from replacing it;
    // until the new file is complete the old one stays as it was.
    ReplaceFile out(path, text);
    if (!out.isOpen()) {
        // A back-up's caller gives the one warning of a failed back-up.
        if (!backupCopy)
            modelMessage(printfToBuffer("%s : %s - %s", out.errorText().c_str(), "Cannot open file!",
                                        nativePath(path).c_str()),
                         0);
        return lastSaveStatus = 3;
    }
    out.out().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.commit()) {
        if (!backupCopy)
            modelMessage(printfToBuffer("%s : %s - %s", out.errorText().c_str(), "File Save Failed",
                                        nativePath(path).c_str()),
                         0);
        return lastSaveStatus = 14;
    }
    lastSaveStatus = status;
    if (!plainSave) {
        // Over the model's own file the model is no longer kept on disk: it
        // waits to be saved again.
        if (path == fileName && !backupCopy) modified = true;
        return status;
    }

    // The window holds the new file open and locked as its model file; the
    // old file's handle goes (its lock with it).
    const int fd = ::open(nativePath(path).c_str(), O_RDWR | O_CLOEXEC);
    FILE* reopened = fd >= 0 ? fdopen(fd, "r+b") : nullptr;
    if (reopened == nullptr && fd >= 0) ::close(fd);
    if (reopened != nullptr && !lockWholeFile(reopened)) {
        std::fclose(reopened);
        reopened = nullptr;
    }
    if (reopened != nullptr) {
        if (modelFile != nullptr) std::fclose(modelFile);
        modelFile = reopened;
    }
    fileName = path;
    modified = false;
    if (notify.titleChanged) notify.titleChanged();
    return status;
}

std::vector<std::string> ModelDocument::namedEntries() const
{
    std::vector<std::string> entries;
    entries.push_back("schema " + (singleScan ? std::string() : schemaName));
    std::ostringstream threshold;
    threshold << "RegistrationThreshold " << registrationThreshold << "_" << (registrationAngular ? "1" : "0");
    entries.push_back(threshold.str());
    if (systemTranslationSet) {
        char text[160];
        std::snprintf(text, sizeof text, "systemTranslation %.8f,%.8f,%.8f", systemTranslation.x, systemTranslation.y,
                      systemTranslation.z);
        entries.emplace_back(text);
    }
    if (componentTypeNameHook() == nullptr && !standards.empty())
        reportUnsetSeam("componentTypeNameHook");
    if (componentTypeNameHook() != nullptr) {
        for (const auto& [code, path] : standards) {
            const char* typeName = componentTypeNameHook()(code);
            if (typeName == nullptr) continue;
            std::string entry = std::string("Standard_") + typeName;
            for (std::size_t i = std::strlen("Standard_"); i < entry.size(); ++i)
                if (entry[i] == ' ') entry[i] = '_';
            std::string stored = path;
            for (char& c : stored)
                if (c == ' ') c = '\\';
            entries.push_back(entry + " " + stored);
        }
    }
    if (!singleScan) entries.push_back("relativePathToScans " + relativePathToScans);
    return entries;
}

bool ModelDocument::serialiseModel(std::string& bytes, bool text, int mode)
{
    if (worldView == nullptr) return false;
    ENTITY_LIST list;
    std::vector<ATTRIB_LABEL*> labels;
    for (const std::string& entry : namedEntries()) {
        ATTRIB_LABEL* label = nullptr;
        runSolidApi([&](outcome&) { label = new ATTRIB_LABEL(nullptr, entry.c_str(), nullptr); });
        if (label != nullptr) {
            labels.push_back(label);
            list.add(label);
        }
    }
    std::vector<std::pair<AcisNode*, std::string>> fullNames;
    worldView->collectSaveEntities(list, mode, &fullNames);
    outcome saved(0);
    {
        openStringCipher();
        saved = save_entity_list_to_string(bytes, text ? TRUE : FALSE, list);
        closeStringCipher();
    }
    for (const auto& [node, name] : fullNames) node->setName(name.c_str());
    // The named entries live only in the file.
    for (ATTRIB_LABEL* label : labels) api_del_entity(label);
    if (!saved.ok()) {
        reportApiError(saved.error_number(), "src\\ThreeDraw\\3DrawSat", __LINE__);
        return false;
    }
    return true;
}

std::string ModelDocument::kernelFilePath(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".sat";
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".sat" || extension == ".sab") return path;
    return path.substr(0, dot) + ".sat";
}

bool ModelDocument::structureCheckPassed()
{
    // Entities that disagree with their kernel entities are marked and left
    // out; the user decides whether the rest is saved.
    const int errors = worldView != nullptr ? worldView->countStructureErrors() : 0;
    if (errors != 0 &&
        modelMessage(printfToBuffer("%d entities have been found with errors. They will not be saved.\n Do you wish to "
                                    "continue with the save?",
                                    errors),
                     5) != 1) {
        lastSaveStatus = 38;
        return false;
    }
    return true;
}
