/*
 * Opens a kernel file by name, locks it when it is open for update, restores its entity list and
 * scans that list for viewpoint and scan nodes. read chooses the form from the file name, opens
 * the stream and passes it to restoreFrom, which can also be called alone on a stream opened
 * elsewhere. Both first reset the earlier results, so status, flags, scan name and entities belong
 * to the latest call. The stream stays in the object only after a successful read for update,
 * until takeFile hands it over or the next read or the destructor closes it.
 */
#include "SatFileReader.h"

#include "ModelTrace.h"

#include "core/NativePath.h"
#include "core/StringCipher.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char* satReadStatusText(int status)
{
    switch (status) {
    case SatCannotOpen: return "Cannot open file!";
    case SatWrongExtension: return "File does not have default extension (.sat)!";
    case SatRestoreFailed: return "Error reading from SAT file!";
    case SatLocked: return "File is locked by another user!";
    default: return "";
    }
}

std::string SatFileReader::statusMessage() const
{
    if (status == SatCannotOpen || status == SatRestoreFailed)
        return fileProblemMessage(satReadStatusText(status), path, failure);
    return satReadStatusText(status);
}

bool lockWholeFile(FILE* f)
{
    if (f == nullptr) return false;
    const int fd = fileno(f);
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    // A lock of the open file description: a second open of the same file,
    // even in this process, is refused as well as another program's.
    struct flock lock {};
    // A write lock needs a descriptor open for writing, which is why read locks only a stream it
    // opened for update.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // For an empty file the length is 0, which fcntl takes as "to the end, however far the file
    // grows".
    lock.l_len = info.st_size;
    // F_OFD_SETLK fails with EINVAL unless l_pid is 0.
    lock.l_pid = 0;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

SatFileReader::SatFileReader() : entities(new ENTITY_LIST) {}

SatFileReader::~SatFileReader()
{
    closeFile();
    delete entities;
}

void SatFileReader::closeFile()
{
    if (file != nullptr) std::fclose(file);
    file = nullptr;
}

FILE* SatFileReader::takeFile()
{
    FILE* f = file;
    // Clearing the member keeps the destructor and the next read from closing a stream that now
    // belongs to the caller.
    file = nullptr;
    return f;
}

namespace {
// Closes the string cipher however the restore ends.
struct CipherScope {
    CipherScope() { openStringCipher(); }
    ~CipherScope() { closeStringCipher(); }
};

// Null, with errno telling why, when the name is no file that opens.
FILE* openByName(const std::string& native, bool update)
{
    const int fd = ::open(native.c_str(), (update ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // A directory opens without error for reading, so it is turned away here with EISDIR. The
        // reason is saved first because close may change errno.
        const int why = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = why;
        return nullptr;
    }
    FILE* f = fdopen(fd, update ? "r+b" : "rb");
    if (f == nullptr) {
        const int why = errno;
        ::close(fd);
        errno = why;
    }
    return f;
}
}  // namespace

int SatFileReader::read(const char* name, bool readOnly)
{
    // Closing the earlier stream also gives up its lock; otherwise reading the same file again
    // would be refused by our own lock.
    closeFile();
    status = SatRead;
    hasViewpoints = singleScan = 0;
    scanName.clear();
    failure.clear();
    entities->clear();
    path = name != nullptr ? name : "";
    // The file's own name decides the form (backup.sat.1 is text); a folder
    // named site.saturn does not make a binary file text.
    const std::string fileName = path.substr(path.find_last_of("/\\") + 1);
    bool text = true;
    if (fileName.find(".sat") != std::string::npos)
        text = true;
    else if (fileName.find(".sab") != std::string::npos)
        text = false;
    else
        return status = SatWrongExtension;

    const std::string native = nativePath(path);
    bool forUpdate = false;
    if (!readOnly) {
        file = openByName(native, true);
        forUpdate = file != nullptr;
    }
    // A file that cannot be opened for update, such as a write-protected one, is still read:
    // forUpdate stays false, so it is neither locked nor kept open.
    if (file == nullptr) file = openByName(native, false);
    if (file == nullptr) {
        failure = std::strerror(errno);
        return status = SatCannotOpen;
    }
    if (forUpdate && !lockWholeFile(file)) {
        closeFile();
        return status = SatLocked;
    }

    if (restoreFrom(file, text) != SatRead) {
        closeFile();
        return status;
    }
    if (!forUpdate) closeFile();
    return status;
}

int SatFileReader::restoreFrom(FILE* stream, bool text)
{
    status = SatRead;
    hasViewpoints = singleScan = 0;
    scanName.clear();
    failure.clear();
    entities->clear();
    outcome result(0);
    {
        // The inner block closes the cipher as soon as the restore ends, before the result is
        // examined.
        CipherScope cipher;
        result = api_restore_entity_list(stream, text ? TRUE : FALSE, *entities);
    }
    if (!result.ok()) {
        reportApiError(result.error_number(), satIOSource, __LINE__);
        failure = restore_failure_text(result);
        entities->clear();
        return status = SatRestoreFailed;
    }
    int viewpoints = 0;
    int scans = 0;
    for (int i = 0; i < entities->count(); ++i) {
        ENTITY* e = (*entities)[i];
        if (!isAcisNode(e)) continue;
        auto* node = static_cast<AcisNode*>(e);
        if (node->level == 1) ++viewpoints;
        if (node->level == 2 && node->getName()[0] != '\0') {
            ++scans;
            scanName = node->getName();
        }
    }
    // One viewpoint with two named scans gives viewpoints 1 and scans 2: singleScan is 0,
    // hasViewpoints is 1, and scanName holds the later scan's name.
    singleScan = viewpoints == 1 && scans == 1 ? 1 : 0;
    hasViewpoints = viewpoints > 0 ? 1 : 0;
    return status;
}
