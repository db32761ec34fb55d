// Naming a scan's targets from the survey's constellation, with the survey's
// triangle tree kept in memory and in two cache files in TEMP (the tree, and
// the names of its triangles). Both serve only the survey they were built
// from: the names file carries the survey's fingerprint, and a tree of
// another survey is built afresh.

#include "ScanRegistration.h"

#include "TreeRegistration.h"

#include "modeller/registration/TargetConstellation.h"

#include "core/KdTree.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Stage1Cache {
    std::unique_ptr<KdTree> data;
    TriangleNames names;
};

Stage1Cache& stage1Cache()
{
    static Stage1Cache cache;
    return cache;
}

// The caches live in the temporary folder, where anybody may plant a file
// or a link under their names: only a plain file of our own is read (no
// link is followed), and a link there is never written through.
bool readOwnCacheFile(const std::string& name, std::string& contents)
{
    const int fd = ::open(nativePath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    char buffer[65536];
    ssize_t got = 0;
    while (ours && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ours = false;
        else contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ours;
}

// The cache files of the model, when both read and were built from this survey.
bool readCacheFiles(const std::string& modelName, const std::string& key, Stage1Cache& into)
{
    std::string treeBytes, listText;
    if (!readOwnCacheFile(registrationCacheFileName(modelName, 1), treeBytes) || !readOwnCacheFile(registrationCacheFileName(modelName, 2), listText))
        return false;
    std::istringstream treeFile(treeBytes, std::ios::binary);
    std::istringstream listFile(listText);
    auto tree = std::make_unique<KdTree>();
    if (!readKdTree(treeFile, *tree, "Reading Registration Data Stage 1")) return false;
    TriangleNames names;
    if (!readTriangleNames(listFile, names) || names.survey != key) return false;
    // Every node of the tree needs its names entry, and nothing else may
    // stand in the names file.
    if (tree->nodeCount != names.count()) return false;
    into.data = std::move(tree);
    into.names = std::move(names);
    return true;
}

// The caches are for this user alone: the replacement keeps the mode a new
// file gets, so it is narrowed to the owner once in place (through the file
// itself, never a link planted meanwhile).
void keepToOwner(const std::string& name)
{
    const int fd = ::open(nativePath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) ::fchmod(fd, 0600);
    ::close(fd);
}

void writeCacheFiles(const std::string& modelName, const Stage1Cache& cache)
{
    // A cache that cannot be written costs only the next run's rebuild.
    ReplaceFile treeFile(registrationCacheFileName(modelName, 1), false, ReplaceFile::RefuseLinks);
    if (treeFile.isOpen() && writeKdTree(treeFile.out(), *cache.data, "Saving Registration Data Stage 1") && treeFile.commit())
        keepToOwner(registrationCacheFileName(modelName, 1));
    ReplaceFile listFile(registrationCacheFileName(modelName, 2), true, ReplaceFile::RefuseLinks);
    if (listFile.isOpen() && writeTriangleNames(listFile.out(), cache.names) && listFile.commit())
        keepToOwner(registrationCacheFileName(modelName, 2));
}

}  // namespace

bool matchWithRegistrationData(const std::string& modelName, TargetMap& scanTargets, const TargetMap& survey,
                               double tolerance)
{
    if (survey.empty()) return false;
    Stage1Cache& cache = stage1Cache();
    const std::string key = surveyFingerprint(survey);
    if (cache.data == nullptr || cache.names.survey != key) {
        Stage1Cache fresh;
        if (!readCacheFiles(modelName, key, fresh)) {
            int count = 0;
            fresh.data = findRegistrationTriangles(survey, 10.0, 18.0, fresh.names, count);
            if (fresh.data == nullptr) return false;
            writeCacheFiles(modelName, fresh);
        }
        cache = std::move(fresh);
    }
    return matchTargetConstellation(*cache.data, scanTargets, survey, 18.0, 10.0, tolerance, cache.names);
}

void forgetRegistrationData() { stage1Cache() = Stage1Cache(); }
