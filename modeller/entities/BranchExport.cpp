#include "BranchExport.h"

#include "EntityTransforms.h"
#include "ExportFileNames.h"
#include "ThreeDEntity.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/RotationTranslation.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* sourcePath = "src\\Objects\\threeDEntity";

// The placed, cleaned and scaled export copy of an enabled entity's body.
void addExportCopy(ThreeDEntity* entity, ENTITY_LIST& list, int options, double scale)
{
    runSolidApi(
        [&](outcome&) {
            BODY* e = entity->getExportBody();
            if (e == nullptr)
                return;
            if (RotVkNode* host = entity->getHostNode()) {
                double M[16];
                host->getCombinedTransform(M, 0);
                Vector r, t;
                matrixToRotationTranslation(M, r, t);
                applyRotationTranslation(r, t, e);
            }
            if (ATTRIB_FT* ft = findFeaturesAttrib(e); ft != nullptr && ft->getFlags() == 0)
                ft->lose();
            if ((options & SbCLEAR_NODE_LINKS) != 0)
                if (ATTRIB_NODE_PTR* np = findNodePtrAttrib(e))
                    np->setNodeAndParent(nullptr, nullptr);
            if (scale != 1.0) {
                api_transform_entity(e, scale_transf(1.0 / scale));
                // Keep the scale in the geometry: the body's transform becomes the identity.
                api_change_body_trans(e, nullptr);
            }
            list.add(e);
        },
        ApiLocation{sourcePath, __LINE__});
}

// Reserves a new file exclusively: answers its descriptor or -1 (errno set).
int createExclusively(const std::string& path)
{
    return ::open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// The kernel's text form of the list.
bool saveListText(const ENTITY_LIST& list, std::string& text)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr)
        return false;
    const outcome r = runSolidApi([&](outcome& o) { o = api_save_entity_list(memory, TRUE, list); },
                                  ApiLocation{sourcePath, __LINE__});
    std::fclose(memory);
    text.assign(buffer ? buffer : "", size);
    std::free(buffer);
    return r.ok();
}

void deleteListed(ENTITY_LIST& list)
{
    std::vector<ENTITY*> entities;
    list.init();
    for (ENTITY* e = list.next(); e != nullptr; e = list.next())
        entities.push_back(e);
    list.clear();
    runSolidApi(
        [&](outcome&) {
            for (ENTITY* e : entities)
                api_del_entity(e);
        },
        ApiLocation{sourcePath, __LINE__});
}

// Appends one line to the layers list (read, extended, replaced whole).
void appendLayerLine(const std::string& layers, const std::string& line)
{
    std::string old;
    QFile in;
    if (openNativeFile(in, layers, QIODevice::ReadOnly))
        old = in.readAll().toStdString();
    ReplaceFile out(layers, true);
    out.out() << old << line << "\n";
    if (!out.isOpen() || !out.commit())
        runLog << "ThreeDEntity::saveBodiesSat ==> could not open file ||" << layers << "||" << std::endl;
}

bool writeListFile(ThreeDEntity* entity, ENTITY_LIST& list, int options, const char* directory)
{
    const std::string dir = directory ? directory : ".\\";
    std::string stem = branchFileStem(entity->getName());
    std::string placeholder;  // the unique temporary name reserved for a nameless entity
    if (stem.empty()) {
        std::string pattern = nativePath(dir + "/tmpXXXXXX");
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            ::close(fd);
            placeholder = name.data();
            stem = pathTail(suitePath(placeholder).c_str());
        } else {
            stem = "tmp";
        }
    }
    const std::string path = dir + "/" + stem;
    std::string number;
    std::string file = path + ".sat";
    int fd = createExclusively(file);
    for (int n = 1; fd < 0 && errno == EEXIST && n < 1000000; ++n) {
        number = std::to_string(n);
        file = path + number + ".sat";
        fd = createExclusively(file);
    }
    if (!placeholder.empty())
        ::unlink(placeholder.c_str());
    runLog << "ThreeDEntity::saveBodiesSat ==> writing to file ||" << file << "||; " << std::endl;
    if (fd < 0) {
        runLog << "ThreeDEntity::saveBodiesSat ==> Problems opening the file: check for permissions and disk space..."
               << std::endl;
        return false;
    }
    ::close(fd);
    std::string text;
    const bool saved = saveListText(list, text);
    ReplaceFile out(file, true);
    out.out() << text;
    const bool written = saved && out.isOpen() && out.commit();
    if (!written) {
        out.discard();
        ::unlink(nativePath(file).c_str());
        runLog << "ThreeDEntity::saveBodiesSat ==> Problems opening the file: check for permissions and disk space..."
               << std::endl;
        return false;
    }
    deleteListed(list);
    if ((options & SbLIST_IN_LAYERS) != 0)
        appendLayerLine(dir + "/layers.txt", stem + number);
    return true;
}

}  // namespace

std::string branchFileStem(const char* name)
{
    if (name == nullptr)
        return std::string();
    std::string stem = name;
    for (char& c : stem)
        if (c == ' ')
            c = '_';
    // Made safe before the cut, so a leading dot becomes "_" rather than
    // leaving nothing of the name.
    stem = safeFileStem(stem);
    const std::size_t cut = stem.find_first_of(" ,.*;!?");
    if (cut != std::string::npos)
        stem.resize(cut);
    if (stem.size() > 256)
        stem.resize(256);
    return stem;
}

const char* pathTail(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] == '\\')
        --n;  // a single trailing backslash stays with the last component
    for (std::size_t i = n; i > 0; --i)
        if (path[i - 1] == '\\')
            return path + i;
    return path;
}

bool saveBodiesSat(ThreeDEntity* entity, ENTITY_LIST& list, int mode, int options, const char* directory,
                   double scale)
{
    if (entity == nullptr)
        return false;
    int bits = 0;
    int memberMode = mode;
    if ((mode & SbWHOLE_BRANCH) != 0) {
        bits = SbWHOLE_BRANCH;
        memberMode = 0;
    }
    for (ThreeDEntity* child : listElements(entity->getChildren())) {
        ENTITY_LIST local;
        saveBodiesSat(child, local, memberMode, options, directory, scale);
        const bool delivered = local.count() > 0;
        list.add(local);
        if (delivered && child->getEntityKind() == EkOBJECT)
            bits |= mode & (SbGROUP_OF_OBJECTS | SbGROUP_OF_OBJECTS_TOO);
    }
    const bool isGroup = entity->getEntityKind() == EkGROUP;
    if (entity->getBody() != nullptr) {
        if (entity->isEnabled()) {
            const int before = list.count();
            addExportCopy(entity, list, options, scale);
            if (list.count() > before)
                bits |= mode & SbOBJECT;
        } else if (isGroup) {
            bits |= mode & SbGROUP_WITHOUT_BODY;
        }
    } else if (isGroup) {
        bits |= mode & SbGROUP_WITHOUT_BODY;
    }
    if (bits == 0)
        return true;
    if (list.count() == 0) {
        if ((bits & SbWHOLE_BRANCH) != 0) {
            runLog << "ThreeDEntity::saveBodiesSat ==> Empty list !!" << std::endl;
            return false;
        }
        return true;
    }
    return writeListFile(entity, list, options, directory);
}

int exportBranchBodies(ThreeDEntity* entity, const char* directory, double scale)
{
    if (entity == nullptr)
        return 1;
    bool holdsObject = entity->getEntityKind() == EkOBJECT;
    for (ThreeDEntity* child : listElements(entity->getChildren()))
        holdsObject = holdsObject || child->getEntityKind() == EkOBJECT;
    if (holdsObject) {
        ENTITY_LIST list;
        saveBodiesSat(entity, list, SbWHOLE_BRANCH, SbCLEAR_NODE_LINKS | SbLIST_IN_LAYERS, directory, scale);
    } else {
        for (ThreeDEntity* child : listElements(entity->getChildren()))
            exportBranchBodies(child, directory, scale);
    }
    return 1;
}
