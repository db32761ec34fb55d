// Naming a scan's targets from the survey's distance patterns, with the
// survey-side data kept in memory and in two cache files in TEMP. Both
// serve only the survey they were built from: the data carry the survey's
// fingerprint, and data of another survey are built afresh.

#include "ScanRegistration.h"

#include "TreeRegistration.h"

#include "modeller/registration/NameMatching.h"

#include "core/KdTree.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <fstream>
#include <memory>

namespace {

struct Stage1Cache {
    std::unique_ptr<KdTree> data;
    Stage1Lists lists;
};

Stage1Cache& stage1Cache()
{
    static Stage1Cache cache;
    return cache;
}

// The cache files of the model, when both read and were built from this survey.
bool readCacheFiles(const std::string& modelName, const std::string& key, Stage1Cache& into)
{
    std::ifstream treeFile(nativePath(registrationCacheFileName(modelName, 1)), std::ios::binary);
    std::ifstream listFile(nativePath(registrationCacheFileName(modelName, 2)));
    if (!treeFile || !listFile) return false;
    Stage1Lists lists;
    if (!readStage1Lists(listFile, lists) || lists.key != key) return false;
    auto tree = std::make_unique<KdTree>();
    if (!readKdTree(treeFile, *tree, "Reading Registration Data Stage 1")) return false;
    if (tree->nodeCount != static_cast<std::int32_t>(lists.entries.size())) return false;
    into.data = std::move(tree);
    into.lists = std::move(lists);
    return true;
}

void writeCacheFiles(const std::string& modelName, const Stage1Cache& cache)
{
    // A cache that cannot be written costs only the next run's rebuild.
    ReplaceFile treeFile(registrationCacheFileName(modelName, 1));
    if (treeFile.isOpen() && writeKdTree(treeFile.out(), *cache.data, "Saving Registration Data Stage 1"))
        treeFile.commit();
    ReplaceFile listFile(registrationCacheFileName(modelName, 2), true);
    if (listFile.isOpen() && saveStage1Lists(listFile.out(), cache.lists)) listFile.commit();
}

}  // namespace

bool matchWithRegistrationData(const std::string& modelName, TargetMap& scanTargets, const TargetMap& survey,
                               double tolerance)
{
    if (survey.empty()) return false;
    Stage1Cache& cache = stage1Cache();
    const std::string key = surveyFingerprint(survey);
    if (cache.data == nullptr || cache.lists.key != key) {
        Stage1Cache fresh;
        if (!readCacheFiles(modelName, key, fresh)) {
            fresh.data = buildStage1Data(survey, 10.0, 18.0, fresh.lists);
            if (fresh.data == nullptr) return false;
            writeCacheFiles(modelName, fresh);
        }
        cache = std::move(fresh);
    }
    return matchTargetNames(*cache.data, scanTargets, survey, 18.0, 10.0, tolerance, cache.lists);
}

void forgetRegistrationData() { stage1Cache() = Stage1Cache(); }
