// A scan node's registration into its viewpoint by targets, its pose
// written back into the scan file, and the horizontal angle between a scan
// target and its surveyed twin.

#include "ImageNode.h"
#include "ModelDocument.h"

#include "ModelServices.h"
#include "ModelTrace.h"
#include "NodeTransforms.h"
#include "ScanRegistration.h"
#include "TreeRegistration.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/registration/TargetFit.h"
#include "modeller/registration/TargetRegistration.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include "core/LUDecomposition.h"
#include "core/MatrixStack.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"

#include "kernel/SPAtransf.h"

#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImageCore.h"

#include <cstdlib>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Falls back to a default Vector when there is no document or no system translation, so callers
// add or subtract the result without a check. It is added to a position on the way into a scan
// file and subtracted from the scanner position read from a scan.
Vector systemTranslationOf(ModelDocument* document)
{
    Vector out;
    if (document != nullptr && document->hasSystemTranslation()) document->getSystemTranslation(out, Vector());
    return out;
}

// The point targets of every node of the model, in world coordinates; a
// name met again keeps its first entry and is noted in repeated.
void collectModelPointTargets(RotVkNode* node, RotVkNode* world, TargetMap& out, std::set<std::string>& repeated)
{
    if (node == nullptr) return;
    // The node's targets go into a map of their own first, because they are still in node
    // coordinates and must be carried to world before they join the entries already in out.
    TargetMap own;
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        sumOverBranch(object, [&own, &repeated](ThreeDEntity* e) { return e->getPoints(&own, &repeated); });
    // The world node needs no transform to itself, so it gets the identity.
    const SPAtransf toWorld = node == world ? SPAtransf() : getRelativeTransform(node, world, nullptr, nullptr);
    for (auto& [name, target] : own) {
        // A node is handled before its children, so for a name met at two levels the parent's
        // target stays and the child's is dropped unconverted.
        if (out.count(name) != 0) {
            repeated.insert(name);
            continue;
        }
        const SPAposition p = SPAposition(target.position.x, target.position.y, target.position.z) * toWorld;
        target.position = FloatVector(Vector(p.x(), p.y(), p.z()));
        if (target.hasOrientation) {
            // An SPAvector takes the rotation of the transform but not its translation, which is
            // what a direction needs; an SPAposition, as used for the point above, takes both.
            const SPAvector o = SPAvector(target.orientation.x, target.orientation.y, target.orientation.z) * toWorld;
            target.orientation = FloatVector(Vector(o.x(), o.y(), o.z()));
        }
        out.emplace(name, target);
    }
    for (int i = 0; i < node->getChildCount(); ++i) collectModelPointTargets(node->getChildNode(i), world, out, repeated);
}

// Builds the text in singular or plural. For T1 and T2 it begins "Targets T1 T2 appear multiple
// times", for T1 alone "Target T1 appears multiple times". The list must not be empty.
std::string duplicateQuestion(const std::vector<std::string>& names)
{
    const bool many = names.size() > 1;
    std::string text = many ? "Targets" : "Target";
    for (const std::string& name : names) text += " " + name;
    text += many ? " appear" : " appears";
    text += " multiple times in the survey.\nOnly the first instance";
    if (many) text += " of each";
    text += " will be used for registration.\nDo you wish to proceed?";
    return text;
}

// The option is text read through atoi, so a value that does not start with a number counts as 0
// and leaves naming off, as does the lack of an options object.
bool nameUnnamedTargets()
{
    GlobalVariables* options = currentOptions();
    if (options == nullptr) return false;
    return std::atoi(options->getOption("Miscellaneous", "NameUnnamedTargets").c_str()) != 0;
}

// An empty name stands for no document or a single-scan window; registration() reads it as a sign
// that unnamed targets must not be matched against registration data.
std::string modelNameOf(const ModelDocument* document)
{
    if (document == nullptr || document->isSingleScan()) return std::string();
    return document->getWindowModelName();
}

}  // namespace

// Makes the file-local wording callable from other source files.
std::string duplicateSurveyNamesQuestion(const std::vector<std::string>& names) { return duplicateQuestion(names); }

// Returns whether the scan is to be added, not whether it was registered: true also comes back
// when matching failed and the user chose to go on. The scanner's own pose can fill both out
// parameters even when the result is false, so callers must test the result first.
bool ImageNode::registration(Vector& rotationOut, Vector& translationOut, RotVkNode* viewpoint)
{
    rvkTrace("ImageNode::registration ", static_cast<const void*>(this), " being put into Viewpoint ",
             static_cast<const void*>(viewpoint));
    rotationOut = Vector();
    translationOut = Vector();
    if (viewpoint == nullptr) viewpoint = getParentNode();
    TargetMap survey, others;
    std::set<std::string> repeated;
    // The survey and the placed scans are those of the model the scan joins:
    // the viewpoint's window, which need not be the node's own (a scan added
    // from a single-scan window, which has no survey, is still in that one).
    ModelDocument* model =
        viewpoint != nullptr && viewpoint->getDocument() != nullptr ? viewpoint->getDocument() : getDocument();
    RotVkNode* world = model != nullptr ? model->getRootNode() : nullptr;
    TargetTable* scanTargets = image != nullptr ? image->getTargetTable() : nullptr;
    if (image != nullptr && world != nullptr) {
        collectModelPointTargets(world, world, survey, repeated);
        for (int i = 3; i < world->getChildCount(); ++i) {
            RotVkNode* v = world->getChildNode(i);
            for (int j = 0; j < v->getChildCount(); ++j) {
                auto* scan = dynamic_cast<ImageNode*>(v->getChildNode(j));
                // The scan itself is left out, or its targets would be matched with themselves.
                // Scans without a loaded image have no targets to offer.
                if (scan == nullptr || scan == this || scan->image == nullptr) continue;
                // The relative transform comes out in row-vector form, with the translation in
                // elements 12 to 14. collectTransformedTargets is given the transpose, with the
                // translation in elements 3, 7 and 11.
                double rowForm[16], column[16];
                transfToMatrix(getRelativeTransform(scan, world, nullptr, nullptr), rowForm);
                transpose4(rowForm, column);
                scan->image->collectTransformedTargets(survey, others, column);
            }
        }
    }
    // Lets the reference below bind when the image has no target table. Otherwise own is the
    // image's table itself, not a copy, so a change made through it reaches the image.
    TargetTable empty;
    TargetTable& own = scanTargets != nullptr ? *scanTargets : empty;
    std::vector<std::string> duplicates;
    // A repeated survey name matters here only if this scan carries it too, so other repeats raise
    // no question.
    for (const std::string& name : repeated)
        if (own.count(name) != 0) duplicates.push_back(name);
    // An answer other than 1 leaves before any pose is touched: the node and viewpoint keep their
    // transforms and both out parameters stay at their defaults.
    if (!duplicates.empty() && modelMessage(duplicateQuestion(duplicates).c_str(), 2) != 1) return false;

    bool result = true;
    bool registered = false;
    RegistrationResult engine, second;
    const std::string modelName = modelNameOf(model);
    const bool mayName = !modelName.empty() && nameUnnamedTargets();
    // A further pass is made only after matchWithRegistrationData returned true, to register again
    // with the names it settled. The limit of 16 ends the loop even if it keeps returning true.
    for (int pass = 0; pass < 16; ++pass) {
        // Both results start afresh, so nothing from the previous pass can be taken for a result
        // of this one.
        engine = RegistrationResult();
        second = RegistrationResult();
        int n = 0;
        registerViewpointByTargets(engine, second, others, survey, &own, n, FloatVector(0, 0, 1), false);
        const bool success = engine.status == 1;
        bool again = false;
        // Three or more matches are reported as sufficient. With two, for example, the fit may
        // still succeed, but it is first retried by naming and otherwise announced as not fully
        // constrained.
        if (success && n > 2) {
            modelMessage(printfToBuffer("%d image targets match against survey.\nThese correspondences will be used "
                                        "to register %s .",
                                        n, getName()),
                         1);
        } else if (success) {
            // When naming finds something, the warning is held back, because the next pass may
            // raise the number of matches.
            if (mayName && matchWithRegistrationData(modelName, own, survey, nameMatchingTolerance()))
                again = true;
            else
                modelMessage(printfToBuffer("%d image targets match against survey.\nWARNING: Registration is not "
                                            "fully constrained!\nThese correspondences will be used to register %s .",
                                            n, getName()),
                             1);
        } else if (n > 0) {
            // Some targets matched but the fit failed. Naming is not tried in this case; the user
            // decides whether the scan is added unregistered.
            result = modelMessage(printfToBuffer("Registration Failed for %s!\nDo you wish to continue adding the "
                                                 "Viewpoint anyway?",
                                                 getName()),
                                  2) == 1;
        } else if (mayName && matchWithRegistrationData(modelName, own, survey, nameMatchingTolerance())) {
            again = true;
        } else {
            result = modelMessage(printfToBuffer("No targets match with the survey.\nThis cannot be used to register "
                                                 "%s!\nDo you wish to continue adding the Viewpoint anyway?",
                                                 getName()),
                                  2) == 1;
        }
        // Set in each pass, so the flag left on the node is that of the last one.
        setRegistered(success);
        registered = success;
        if (!again) break;
    }
    if (scanTargets != nullptr) refreshTargets();

    Vector r, t;
    // Both conditions are needed: result is also true when the user accepted an unregistered scan,
    // and engine then holds no usable pose.
    if (result && registered) {
        r = Vector(engine.rotation[0], engine.rotation[1], engine.rotation[2]);
        t = Vector(engine.translation[0], engine.translation[1], engine.translation[2]);
        // A viewpoint that already has a pose is not moved, since that would carry its other
        // children along. The node takes the difference instead: V * P = R, so P is the inverse of
        // V times R. Without rotation, a viewpoint at (10, 0, 0) and a fitted position of (12, 0,
        // 0) give the node (2, 0, 0).
        if (viewpoint != nullptr &&
            (vectorLength(viewpoint->getRotation()) > 0.00001 || vectorLength(viewpoint->getTranslation()) > 0.00001)) {
            double V[16], R[16], Vi[16], P[16], rowForm[16];
            transformFromRotvec(viewpoint->getRotation(), viewpoint->getTranslation(), V);
            transformFromRotvec(r, t, R);
            // If V cannot be inverted, the identity takes its place and the node receives the
            // fitted pose unchanged.
            if (minv(4, V, Vi) == nullptr) identityMatrix(Vi);
            multiply4(Vi, R, P);
            // The product is in column form, while matrixToRotationTranslation is handed the row
            // form.
            transpose4(P, rowForm);
            Vector nr, nt;
            matrixToRotationTranslation(rowForm, nr, nt);
            setTransform(nr, nt);
        } else {
            // A viewpoint still at the origin takes the whole pose, and the node sits in it
            // without an offset.
            if (viewpoint != nullptr) viewpoint->setFullTransform(r, t);
            setTransform(Vector(), Vector());
        }
        refreshMatrices();
        rotationOut = r;
        translationOut = t;
        rvkTrace("ImageNode::registration ==> storing Registration Data ...");
        // In a single-scan window the pose goes straight into the scan file. The system
        // translation is added back, so a position of (5, 0, 0) under a translation of (1000, 0,
        // 0) is stored as (1005, 0, 0).
        if (getDocument() != nullptr && getDocument()->isSingleScan() && image != nullptr)
            savePoseToScan(getDocument()->getHolderName(),
                           t + systemTranslationOf(viewpoint ? viewpoint->getDocument() : getDocument()), r);
    } else {
        // Reached when registration failed or the user declined. The old pose is cleared first, so
        // a scan without a scanner pose ends at the origin and not at a leftover position.
        setFullTransform(Vector(), Vector());
        if (image != nullptr && image->hasScannerPose()) {
            // Placed in the frame of the model it joins, not of the window
            // it is still shown in.
            t = image->getScannerPosition() - systemTranslationOf(model);
            r = image->getScannerOrientation();
            setFullTransform(r, t);
            rotationOut = r;
            translationOut = t;
        }
        rvkTrace("ImageNode::registration ==> storing Registration Data ...");
    }
    // Done on both paths and after the pose is set, so the status is worked out for the node's
    // final place.
    updateTargetStatus(survey, others, nullptr);
    transferTargetNormals(survey, viewpoint);
    return result;
}

// Writes the node's combined pose into its scan file. Returns 0 when the file is not found in the
// search path or the scan cannot be loaded, otherwise what savePoseToScan reports.
int ImageNode::registration()
{
    rvkTrace("ImageNode::registration ==> storing registration data in the scan file ...");
    const std::string path = findFileInSearchPath(enabledSearchDirectories(), backslashPath(getName()), true);
    if (path.empty()) {
        rvkTrace("ImageNode::saveHeader ==> could not build filename of Scan ! ");
        return 0;
    }
    double M[16];
    getCombinedTransform(M, 0, false, false);
    double block[9], transposed[9], v[3];
    // The upper left 3 x 3 block of the row-form matrix is the rotation; it is transposed before
    // mat2rotvec turns it into a rotation vector. The translation is read straight from elements
    // 12 to 14.
    mgetsub(4, 4, 0, 0, 3, 3, M, block);
    mtrans(3, 3, block, transposed);
    mat2rotvec(transposed, v);
    const Vector orientation(v[0], v[1], v[2]);
    const Vector position = Vector(M[12], M[13], M[14]) + systemTranslationOf(getDocument());
    // Remembers whether the scan was loaded just for this write, so that it is unloaded at the end
    // and a scan already in use stays loaded.
    const bool loadedHere = image == nullptr;
    if (loadedHere) loadScan(getNameString(), false, nullptr, true);
    int saved = 0;
    if (image != nullptr) saved = savePoseToScan(path, position, orientation);
    targetsChanged = 0;
    if (loadedHere && image != nullptr) unloadImage();
    return saved;
}

// The image must be loaded, as it is used without a test. For a WZCImageCore, questions are
// silenced during the save if scanWritesQuiet is set, and the former setting is put back
// afterwards so that a caller's own quiet state survives.
int ImageNode::savePoseToScan(const std::string& path, const Vector& position, const Vector& orientation)
{
    auto* scan = dynamic_cast<WZCImageCore*>(image);
    const bool wasQuiet = scan != nullptr && scan->questionsQuiet();
    if (scan != nullptr && scanWritesQuiet) scan->setQuietQuestions(true);
    const int saved = image->setPoseAndSave(path, position, orientation);
    if (scan != nullptr) scan->setQuietQuestions(wasQuiet);
    return saved;
}

// Writes the parent viewpoint's pose, and on request the pending targets, into the scan file.
// Returns 0 without writing for a name without an extension, a file not found, an extension other
// than "wzc" in lower case, or a scan that does not load.
int ImageNode::writeScanHeader(bool replaceTargets)
{
    const std::string text = getNameString();
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string ext = text.substr(dot + 1);
    if (findFileInSearchPath(enabledSearchDirectories(), backslashPath(text.c_str()), true).empty()) return 0;
    if (ext != "wzc") return 0;
    const bool loadedHere = image == nullptr;
    if (loadedHere) {
        loadScan(text, false, nullptr, true);
        if (image == nullptr) return 0;
    }
    int result = 0;
    // A request to replace targets with none pending writes nothing, which keeps the targets in
    // the file from being wiped.
    if (!replaceTargets || (pendingTargets != nullptr && pendingTargetCount > 0)) {
        if (replaceTargets) {
            image->clearTargets();
            for (int i = 0; i < pendingTargetCount; ++i)
                if (pendingTargets[i] != nullptr) image->addTarget(*pendingTargets[i]);
        }
        Vector r, t;
        // The parent's pose is used here, unlike in registration(), which stores the node's
        // combined one.
        if (RotVkNode* parent = getParentNode()) parent->getTransform(r, t);
        const std::string path =
            findFileInSearchPath(enabledSearchDirectories(), toBackslashes(image->getName()), true);
        if (!path.empty()) result = savePoseToScan(path, t + systemTranslationOf(getDocument()), r);
    }
    if (loadedHere) unloadImage();
    return result;
}

// Compares the scan target, carried into world coordinates, with the survey target of the same
// name as seen from the scanner. When none is found it returns 0.0 and leaves heightMismatch
// untouched, so the caller must test found and set a starting value itself.
double ImageNode::getRegistrationDeltaAngle(const TargetPos& target, bool& found, double tolerance,
                                            bool& heightMismatch)
{
    rvkTrace("ImageNode::getRegistrationDeltaAngle");
    TargetMap survey;
    std::set<std::string> repeated;
    if (RotVkNode* world = getWorldView()) collectModelPointTargets(world, world, survey, repeated);
    double rowForm[16];
    getCombinedTransform(rowForm, 1, false, false);
    const Vector p(target.position);
    // Row-vector product: the coordinates weight the matrix rows and elements 12 to 14 add the
    // translation. With no rotation and a translation of (10, 0, 0), the point (1, 2, 3) becomes
    // (11, 2, 3).
    const Vector carried(p.x * rowForm[0] + p.y * rowForm[4] + p.z * rowForm[8] + rowForm[12],
                         p.x * rowForm[1] + p.y * rowForm[5] + p.z * rowForm[9] + rowForm[13],
                         p.x * rowForm[2] + p.y * rowForm[6] + p.z * rowForm[10] + rowForm[14]);
    Vector scanner;
    getWorldPosition(scanner);
    double angle = 0.0;
    bool mismatch = false;
    found = findSurveyTargetBearing(survey, target.name, carried, angle, scanner, tolerance, mismatch);
    if (!found) return 0.0;
    heightMismatch = mismatch;
    return angle;
}

namespace {
// The scan nodes' calls into the registration code.
int writeHeaderOf(ImageNode* node, bool replaceTargets) { return node->writeScanHeader(replaceTargets); }
// True only if this call loaded the scan; one that was loaded before gives false. A caller can
// therefore unload just the scans it brought in.
bool loadQuietly(RotVkNode* node)
{
    auto* scan = dynamic_cast<ImageNode*>(node);
    if (scan == nullptr || scan->isImageLoaded()) return false;
    scan->loadScan(scan->getNameString(), false, nullptr, true);
    return scan->isImageLoaded();
}
void refreshFromScan(RotVkNode* node)
{
    if (auto* scan = dynamic_cast<ImageNode*>(node)) scan->refreshTargets();
}
void unloadScanOf(RotVkNode* node)
{
    if (auto* scan = dynamic_cast<ImageNode*>(node)) scan->unloadImage();
}

// The world view's scan-header update: with testOnly, whether every scan
// file found can be written; otherwise each scan node of the viewpoints from
// child index 3 writes its viewpoint's pose into its file
// (RotVkNode::updateScanHeaders).
bool updateScanHeadersOf(RotVkNode* world, bool testOnly, const char* progressText)
{
    if (world == nullptr) return true;
    std::vector<ImageNode*> scans;
    for (int i = 3; i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j)
            if (auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j))) scans.push_back(scan);
    }
    if (testOnly) {
        for (ImageNode* scan : scans) {
            const std::string path =
                findFileInSearchPath(enabledSearchDirectories(), backslashPath(scan->getName()), false);
            // A scan file that is not found does not fail the test; only one that exists in the
            // search path and refuses write access does.
            if (!path.empty() && ::access(nativePath(path).c_str(), W_OK) != 0) return false;
        }
        return true;
    }
    (void)progressText;
    return world->updateScanHeaders(false);
}

// Constructing one of these stores the function pointers through which other code reaches the scan
// nodes, so the work is all in the constructor.
struct InstallRegistrationCalls {
    InstallRegistrationCalls()
    {
        ImageNode::scanHeaderWriter() = writeHeaderOf;
        TreeRegistrationHooks& hooks = treeRegistrationHooks();
        hooks.loadScanQuietly = loadQuietly;
        hooks.refreshTargets = refreshFromScan;
        hooks.unloadScan = unloadScanOf;
        hooks.updateScanHeaders = updateScanHeadersOf;
    }
};
// Being a namespace-scope object, it installs the calls during static initialisation.
const InstallRegistrationCalls installRegistrationCalls;
}  // namespace

// Makes the same assignments again on request. Repeating it stores the same pointers, so it may be
// called more than once.
void installScanNodeRegistrationCalls()
{
    InstallRegistrationCalls again;
    (void)again;
}
