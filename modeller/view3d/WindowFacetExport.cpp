// The faceted exports of the 3D window (VRML 2.0, ASCII STL, IGRIP part):
// the visible objects' bodies, in world coordinates, faceted by the kernel
// into the mesh managers, which write the vertices and polygons. Every file
// is written whole through a temporary file that replaces the target only
// when complete; the model's own bodies are never touched.

#include "WindowFacetExport.h"

#include "ThreeDrawClass.h"

#include "modeller/entities/BranchExport.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/KernelStartup.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"
#include "kernel/Construction.h"
#include "kernel/Topology.h"

#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* exportSource = "src\\ThreeDraw\\3DrawSat";

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f != nullptr) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A C stream over the replacement's own file (a second descriptor of it),
// for the mesh managers, which write through stdio.
FilePtr streamOver(ReplaceFile& out)
{
    if (!out.isOpen()) return nullptr;
    const int fd = ::dup(out.descriptor());
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w");
    if (f == nullptr) ::close(fd);
    return FilePtr(f);
}

// The file that could not be opened or written, named as this system
// writes paths.
void tellCannotOpen(const std::string& why, const std::string& path)
{
    modelMessage(printfToBuffer("%s : %s - %s", why.c_str(), "Cannot open file!", nativePath(path).c_str()), 0);
}

// Flushes the stream and puts the file in place; false (told, nothing
// left behind) when anything failed.
bool finish(FilePtr& stream, ReplaceFile& out, const std::string& path)
{
    const bool written = std::fflush(stream.get()) == 0 && std::ferror(stream.get()) == 0;
    stream.reset();
    if (written && out.commit()) return true;
    out.discard();
    tellCannotOpen(out.errorText().empty() ? "Write failed" : out.errorText(), path);
    return false;
}

// The option's extension of the kind, without its dot.
std::string defaultExtension(const char* kind, const char* fallback)
{
    GlobalVariables* options = currentOptions();
    std::string directory;
    std::vector<std::string> extensions;
    if (options == nullptr || !options->getFileTypeSettings(kind, directory, extensions) || extensions.empty())
        return fallback;
    std::string extension = extensions.front();
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    return extension;
}

// The common start: 0 to go on, else the result to answer.
int checkTarget(const std::string& path, const char* kind, const char* fallback, int wrongExtension)
{
    const std::string extension = defaultExtension(kind, fallback);
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // The extension must be the option's exactly, case and length.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        path.compare(dot, std::string::npos, "." + extension) != 0) {
        modelMessage(printfToBuffer("File does not have default extension (.%s)!", fallback), 0);
        return wrongExtension;
    }
    struct stat info {};
    if (::stat(nativePath(path).c_str(), &info) == 0 &&
        modelMessage("File already exists!\nDo you want to overwrite this file?", 3) != 1)
        return 9;
    return 0;
}

// The visible bodies as copies in world coordinates; their owners' names
// are read from the node links before those are dropped.
void collectBodies(RotVkNode* world, ENTITY_LIST& copies)
{
    runSolidApi([&](outcome&) { world->collectWorldBodies(copies); });
}

// The faceter gives a body's points without its placement: the copy's
// placement (its viewpoint's) goes into its geometry, so that the points
// written are world points.
void placeInWorld(ENTITY* copy)
{
    BODY* body = dynamic_cast<BODY*>(copy);
    if (body == nullptr) return;
    const outcome reset = api_change_body_trans(body, nullptr);
    if (!reset.ok()) reportApiError(reset.error_number(), exportSource, __LINE__);
}

void deleteCopies(ENTITY_LIST& copies)
{
    runSolidApi([&](outcome&) {
        for (int i = 0; i < copies.count(); ++i) api_del_entity(copies[i]);
    });
    copies.clear();
}

}  // namespace

int exportVrml(threeDrawClass_c& window, const std::string& path)
{
    RotVkNode* worldView = window.getRootNode();
    if (worldView == nullptr) return 3;
    if (const int refused = checkTarget(path, "VRML", "wrl", 21)) return refused;
    ReplaceFile out(path, true);
    FilePtr file = streamOver(out);
    if (file == nullptr) {
        tellCannotOpen(out.errorText(), path);
        return 3;
    }
    VRML_MESH_MANAGER* manager = vrmlMeshManager();
    if (manager == nullptr || !useVrmlMeshManager()) {
        modelMessage("File Save Failed\n Acis Error", 0);
        return 14;
    }
    setVrmlOutputFile(file.get());
    std::fprintf(file.get(), "#VRML V2.0 utf8\n\n");
    ENTITY_LIST copies;
    collectBodies(worldView, copies);
    double colour[3] = {1, 1, 1};
    for (int i = 0; i < copies.count(); ++i) {
        ENTITY* body = copies[i];
        if (const ATTRIB_FT* features = findFeaturesAttrib(body); features != nullptr && features->hasColour())
            features->getColour(colour[0], colour[1], colour[2]);
        std::string name = " (no info about this shape)";
        if (const ATTRIB_NODE_PTR* link = findNodePtrAttrib(body)) name = link->getName();
        const BODY* asBody = dynamic_cast<const BODY*>(body);
        manager->setExportTransform(asBody != nullptr && asBody->transform() != nullptr
                                        ? &asBody->transform()->transform()
                                        : nullptr);
        const bool transformForm = vrmlTransformForm();
        std::string pending;
        pending += "\tchildren [\n\t\tShape {\n\t\t\t# entity name: " + name + "\n";
        pending += "\t\t\tappearance Appearance {\n\t\t\t\tmaterial Material {\n";
        char line[160];
        std::snprintf(line, sizeof line, "\t\t\t\t\tdiffuseColor %f %f %f\n", colour[0], colour[1], colour[2]);
        pending += line;
        pending += "\t\t\t\t}\n\t\t\t}\n\t\t\tgeometry IndexedFaceSet {\n\t\t\t\tcoord Coordinate {\n\t\t\t\t\tpoint [\n";
        if (transformForm) {
            std::fprintf(file.get(), "\tTransform {\n");
            manager->setLocalOrigin(true, [pending](FILE* f) { std::fputs(pending.c_str(), f); });
        } else {
            std::fprintf(file.get(), "Group {\n");
            std::fputs(pending.c_str(), file.get());
            manager->setLocalOrigin(false, nullptr);
        }
        facetEntity(body);
        std::fprintf(file.get(), "\t\t\t\t]\n\t\t\t}\n\t\t}\n\t]\n");
        std::fprintf(file.get(), transformForm ? "\t}\n" : "}\n\n");
    }
    manager->setLocalOrigin(false, nullptr);
    manager->setExportTransform(nullptr);
    setVrmlOutputFile(nullptr);
    useTrvMeshManager();
    deleteCopies(copies);
    return finish(file, out, path) ? 8 : 14;
}

int exportStl(threeDrawClass_c& window, const std::string& path)
{
    RotVkNode* worldView = window.getRootNode();
    if (worldView == nullptr) return 3;
    if (const int refused = checkTarget(path, "STL", "stl", 20)) return refused;
    ReplaceFile out(path, true);
    FilePtr file = streamOver(out);
    if (file == nullptr) {
        tellCannotOpen(out.errorText(), path);
        return 3;
    }
    if (stlMeshManager() == nullptr || !useStlMeshManager()) {
        modelMessage("File Save Failed\n Acis Error", 0);
        return 14;
    }
    setStlOutputFile(file.get());
    ENTITY_LIST copies;
    collectBodies(worldView, copies);
    for (int i = 0; i < copies.count(); ++i) {
        placeInWorld(copies[i]);
        facetEntity(copies[i]);
    }
    setStlOutputFile(nullptr);
    useTrvMeshManager();
    deleteCopies(copies);
    return finish(file, out, path) ? 8 : 14;
}

int exportIgripPart(threeDrawClass_c& window, const std::string& path)
{
    RotVkNode* worldView = window.getRootNode();
    if (worldView == nullptr) return 3;
    if (const int refused = checkTarget(path, "IGRIP", "igrip", 19)) return refused;
    // The polygon records are staged first: the header holds their count.
    QTemporaryFile staging;
    if (!staging.open()) {
        modelMessage(printfToBuffer("%s : %s", staging.errorString().toLocal8Bit().constData(), "Cannot open file!"),
                     0);
        return 3;
    }
    const int stagingFd = ::dup(staging.handle());
    FilePtr records(stagingFd >= 0 ? fdopen(stagingFd, "w+") : nullptr);
    if (records == nullptr) {
        if (stagingFd >= 0) ::close(stagingFd);
        modelMessage(printfToBuffer("%s : %s", std::strerror(errno), "Cannot open file!"), 0);
        return 3;
    }
    ReplaceFile out(path, true);
    FilePtr file = streamOver(out);
    if (file == nullptr) {
        tellCannotOpen(out.errorText(), path);
        return 3;
    }
    TRV_MESH_MANAGER* manager = programMeshManager();
    if (manager == nullptr || !useTrvMeshManager()) {
        modelMessage("File Save Failed\n Acis Error", 0);
        return 14;
    }
    manager->resetIgripRecordCount();
    manager->setIgripMode(true, records.get());
    ENTITY_LIST copies;
    collectBodies(worldView, copies);
    for (int i = 0; i < copies.count(); ++i) {
        placeInWorld(copies[i]);
        facetEntity(copies[i]);
    }
    manager->setIgripMode(false, nullptr);
    deleteCopies(copies);
    std::fprintf(file.get(), "12\n0\n0\n0\n%d\n", manager->igripRecordCount());
    std::fflush(records.get());
    std::rewind(records.get());
    char piece[79];
    while (std::fgets(piece, sizeof piece, records.get()) != nullptr) std::fputs(piece, file.get());
    const bool staged = std::ferror(records.get()) == 0;
    records.reset();
    if (!staged) {
        out.discard();
        modelMessage("File Save Failed\n Acis Error", 0);
        return 14;
    }
    // The staging file goes with its QTemporaryFile.
    return finish(file, out, path) ? 8 : 14;
}

bool& vrmlTransformForm()
{
    static bool transformForm = true;
    return transformForm;
}

// ---------------------------------------------------------------- layers for AutoCAD

namespace {

constexpr const char* layerScript[] = {
    "(Progn\n(Defun ReadLayer(FILENAME PATHNAME / FULLNAME)",
    "(Setq FULLNAME (Strcat PATHNAME (Strcat FILENAME \".sat\")))",
    "(Command \"Layer\" \"Make\" FILENAME \"\")",
    "(Command \"Acisin\" (Princ FULLNAME))\n(Terpri)\n)",
    "(Defun CheckPath(PATHNAME / LENG ENDPATH)",
    "(Setq LENG (Strlen PATHNAME))",
    "(Setq ENDPATH (Substr PATHNAME LENG))",
    "(If (And (/= ENDPATH \"/\") (/= ENDPATH \"\\\\\"))",
    "(Princ (Strcat PATHNAME \"/\"))",
    "(Princ PATHNAME)\n)\n)",
    "(Setvar \"CMDECHO\" 0)",
    "(Setq PATHDIR (GetString 1 \"Please enter the path access: \"))",
    "(Terpri)\n(Setq PATHDIR (CheckPath PATHDIR))",
    "(Terpri)\n(Setq LAYNAME (Strcat PATHDIR \"layers.txt\"))",
    "(Setq FILE (Open LAYNAME \"r\"))",
    "(If (Not FILE)",
    "(Princ (Strcat \"File \" LAYNAME \" not found.\"))",
    "(Progn (While (Setq LAYER (read-line FILE))",
    "(Readlayer LAYER PATHDIR)\n)\n(Command \"Redraw\")",
    "(Command \"Zoom\" \"e\")\n)\n)\n(Setvar \"CMDECHO\" 1)\n)",
};

bool writeWhole(const std::string& path, const std::string& text)
{
    ReplaceFile out(path, true);
    if (!out.isOpen()) {
        tellCannotOpen(out.errorText(), path);
        return false;
    }
    out.out() << text;
    if (!out.commit()) {
        tellCannotOpen(out.errorText(), path);
        return false;
    }
    return true;
}

void exportNodeLayers(RotVkNode* node, threeDrawClass_c& window, const char* directory)
{
    if (node == nullptr || node == window.getCloudBasket() || node == window.getClipboard()) return;
    // Members go with their group.
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        if (object->getParentEntity() == nullptr) exportBranchBodies(object, directory, 1.0);
    for (int i = 0; i < node->getChildCount(); ++i) exportNodeLayers(node->getChildNode(i), window, directory);
}

}  // namespace

const char* const* layerScriptLines(int& count)
{
    count = static_cast<int>(std::size(layerScript));
    return layerScript;
}

int exportLayers(threeDrawClass_c& window, const std::string& directory, int majorVersion, int minorVersion)
{
    RotVkNode* worldView = window.getRootNode();
    if (worldView == nullptr) return 3;
    // Made empty first, so that a repeated export lists each layer once.
    if (!writeWhole(directory + "/layers.txt", std::string())) return 3;
    std::string script;
    for (const char* line : layerScript) script += std::string(line) + "\n";
    if (!writeWhole(directory + "/wztvLayers.scr", script)) return 3;
    if (majorVersion < 2) {
        modelMessage("For SAT files prior to version 2.0,\nunits scaling must be specified.", 1);
        if (lengthUnitsQuestionHook() != nullptr) lengthUnitsQuestionHook()(1.0);
    }
    int keptMajor = 6, keptMinor = 0;
    api_get_save_version(keptMajor, keptMinor);
    const outcome version = api_save_version(majorVersion, minorVersion);
    if (!version.ok()) reportApiError(version.error_number(), exportSource, __LINE__);
    FileInfo info;
    info.set_product_id((std::string(programDisplayName) + " 3.96 ").c_str());
    info.set_units(1000.0);
    const outcome set = api_set_file_info(FileInfo::FileId | FileInfo::FileUnits, info);
    if (!set.ok()) reportApiError(set.error_number(), exportSource, __LINE__);
    exportNodeLayers(worldView, window, directory.c_str());
    api_save_version(keptMajor, keptMinor);
    return 8;
}
