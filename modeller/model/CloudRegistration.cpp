/*
 * Aligns one scan with another by iterative closest points and moves the viewpoint that holds the
 * moving scan. Registration data is read from disk into the nodes, samples of the moving scan are
 * laid into the reference scan's frame, and the Icp run reports each iteration to an observer that
 * shifts the viewpoint and redraws the dialog. A run changes members and matrices and leaves its
 * result pending; the kernel node follows when a later run or the end of the dialog's use commits
 * it. Run, undo, commit and node removal share one static state, so the start transforms must be
 * saved before the run touches the viewpoint.
 */
#include "CloudRegistration.h"
#include "ModelDocument.h"

#include "ImageNode.h"
#include "ModelServices.h"
#include "NodeTransforms.h"
#include "RegistrationData.h"
#include "RotVkNode.h"

#include "core/Matrix.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "core/Seam.h"
#include "modeller/dialogs/core/CloudRegistrationPanel.h"
#include "modeller/registration/CloudIcp.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPolygon>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

namespace {

// The Icp steps are summed in radians and shown in degrees: a sum of 0.01 appears as about 0.573.
constexpr double degreesPerRadian = 57.29577951308232;

// What the run, its undo and the end of a use of the dialog share.
struct CloudRegistrationState {
    // Not owned. It outlives the run because commit and undo both need it, and it is reset when
    // the dialog's use ends or the node goes.
    RotVkNode* movedViewpoint = nullptr;
    double startTransform[16] = {};  // the moved viewpoint's own [R|t] at the start of the last run
    // The viewpoint's children as they hung under it at the start, needed because a finished
    // registration links them under the reference viewpoint. Not owned: a node that ends has to be
    // taken out.
    std::vector<RotVkNode*> savedChildren;
    std::vector<std::array<double, 16>> savedTransforms;  // in step with savedChildren
    // Running totals, in radians, of the iterations' rotation steps about the three axes; set to
    // zero at the start of a run.
    double rotationSums[3] = {0, 0, 0};
};

CloudRegistrationState& state()
{
    static CloudRegistrationState s;
    return s;
}

// World views whose window has had the dialog's defaults.
std::set<const RotVkNode*>& windowsWithDefaults()
{
    // Bare addresses used as keys and never dereferenced. An ended node has to be erased, or a new
    // one at the same address would count as already having its defaults.
    static std::set<const RotVkNode*> worlds;
    return worlds;
}

// Set up during static initialisation. The box is a function-local static, so it exists whenever
// the lambda asks for it, whatever the order of initialisation between source files.
const SeamListing listedSeam("cloudRegistrationBox", [] { return cloudRegistrationBox().members(); });

// Null both when the window side has not filled the hook and when the hook itself gives null, so
// callers test the result before each use.
CloudRegistrationPanel* registrationPanel()
{
    auto panel = cloudRegistrationBox().panel;
    return panel ? panel() : nullptr;
}

void promptForRegistration(RotVkNode* moving, RotVkNode* reference, bool show)
{
    if (auto prompt = seamOrReport(cloudRegistrationBox().prompt, "cloudRegistrationBox.prompt"))
        prompt(moving, reference, show);
}

// Lets the dialog and windows redraw during long work. AllEvents includes user input, so handlers
// can run inside this call; without an application object it does nothing.
void processEvents(int milliseconds)
{
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
}

// The node's own transform as a row-major [R|t] (p' = R p + t).
void ownTransform(const RotVkNode* node, double out[16])
{
    transformFromRotvec(node->getRotation(), node->getTranslation(), out);
}

// The node's transform into the world, row-major [R|t].
void combinedTransform(const RotVkNode* node, double out[16])
{
    // The node delivers the transposed layout. After the transpose the translation stands at
    // indices 3, 7 and 11, as the products in this code expect.
    double rowForm[16];
    node->getCombinedTransform(rowForm, 0);
    transpose4(rowForm, out);
}

void invertRigid(const double m[16], double out[16])
{
    // The result is copied out while the local Matrix still owns its data.
    const Matrix inverse = Matrix::invHMatrix(Matrix(4, 4, m));
    std::memcpy(out, inverse.data, sizeof(double) * 16);
}

// Members and matrices only: the kernel node keeps its transform until the
// result is committed.
void setVectorsFromTransform(RotVkNode* node, const double m[16])
{
    Vector r, t;
    rotvecFromTransform(m, r, t);
    node->setTransformVectors(r, t);
    node->refreshMatrices();
}

// Used by undo, for the viewpoint and its scans alike; unlike setVectorsFromTransform it goes
// through the node's setFullTransform.
void setFullTransformFrom(RotVkNode* node, const double m[16])
{
    Vector r, t;
    rotvecFromTransform(m, r, t);
    node->setFullTransform(r, t);
}

// Registration works on the first child alone. The result is null for a null or empty viewpoint,
// and also when the first child is not an ImageNode, even if a later one is.
ImageNode* firstScanOf(RotVkNode* viewpoint)
{
    if (viewpoint == nullptr || viewpoint->getChildCount() == 0) return nullptr;
    return dynamic_cast<ImageNode*>(viewpoint->getChildNode(0));
}

// Never creates the data, unlike ensureRegistrationData, so a plain query leaves the node as it
// was.
RegistrationData* dataOf(const RotVkNode* node) { return node != nullptr ? node->getRegistrationData() : nullptr; }

// An empty result, also given for an image that is not a WZCImage, stands for no restriction to a
// region.
std::vector<IcpBox> partialBoxesOf(ImageInterface* image)
{
    std::vector<IcpBox> boxes;
    auto* scan = dynamic_cast<WZCImage*>(image);
    if (scan == nullptr) return boxes;
    List<PartialBox> copies;
    scan->appendUnprocessedBoxes(copies);
    for (Node<PartialBox>* n = copies.head; n != nullptr; n = n->next)
        boxes.push_back({n->element->column0, n->element->row0, n->element->column1, n->element->row1});
    // The corners have been copied into boxes by value, so the list can go.
    copies.freeNodes(1);
    return boxes;
}

bool hasPartialBox(ImageNode* scan)
{
    auto* image = scan != nullptr ? dynamic_cast<WZCImage*>(scan->getImage()) : nullptr;
    return image != nullptr && image->getPartialBoxCount() > 0;
}

// T: the moving scan's frame into the reference scan's.
void movingToReference(ImageNode* moving, ImageNode* reference, double T[16])
{
    // T = inverse(reference) * moving, both taken into the world. Without rotations, a reference
    // at x = 10 and a moving scan at x = 12 give a shift of 2: the moving scan's point at x = 1
    // lies at 13 in the world and at 3 in the reference frame.
    double fix[16], mov[16], inverse[16];
    combinedTransform(reference, fix);
    combinedTransform(moving, mov);
    invertRigid(fix, inverse);
    multiply4(inverse, mov, T);
}

// The spread's sampling: every other tree node or the tree nodes inside the
// partial boxes of a converted scan, every point of a point grid.
void rebuildSamples(ImageNode* moving, ImageNode* reference)
{
    RegistrationData& data = moving->ensureRegistrationData();
    // Cleared before any early return, so samples taken at an earlier position do not survive a
    // failed rebuild.
    data.samples.clear();
    ImageInterface* image = moving->getImage();
    if (image == nullptr) return;
    double T[16];
    movingToReference(moving, reference, T);
    // A scan image without a loaded tree adds nothing and leaves the samples empty.
    if (image->isScanImage() && data.treeLoaded) {
        appendTreeSamples(data.tree, T, partialBoxesOf(image), data.samples);
    } else if (image->isPointGrid() && image->hasPointData()) {
        const int width = image->getSizeX(), height = image->getSizeY();
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                float p[3];
                if (!image->isValid(row, column) || !image->getPoint(column, row, p)) continue;
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
                // A grid keeps the origin in cells without a measurement.
                if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) continue;
                // Samples are a flat run of x, y, z triples, already in the reference frame; each
                // measured cell appends exactly three doubles.
                for (int i = 0; i < 3; ++i)
                    data.samples.push_back(T[i * 4] * p[0] + T[i * 4 + 1] * p[1] + T[i * 4 + 2] * p[2] + T[i * 4 + 3]);
            }
    }
}

// 200 bars standing on the bottom row of the graph's plot, the tallest as
// high as the plot: a baseline below the picture, or bars taller than it,
// would leave the histogram empty or cut. Only bins below the plot's width
// ever count, so every bar with a height lies inside it.
QPolygon histogramBars(IcpHistogram bins)
{
    // The bins came by value, so the scaling does not reach the caller's histogram.
    scaleIcpHistogram(bins);
    constexpr int baseline = graphPlotSize - 1;
    QPolygon points(2 * icpHistogramBins);
    for (int k = 0; k < icpHistogramBins; ++k) {
        const int height = int(double(bins[std::size_t(k)]) * baseline / icpHistogramHeight);
        // Two points per bin, foot and top, with y growing downwards. A bin equal to
        // icpHistogramHeight gets height baseline and its top at y = 0; an empty bin has both
        // points on the baseline.
        points[2 * k] = QPoint(k, baseline);
        points[2 * k + 1] = QPoint(k, baseline - height);
    }
    return points;
}

struct SpreadProgress : IcpObserver {
    void progress(int step) override { modelProgressStep(step, 0, true); }
};

// Moves the viewpoint and reports to the dialog after every iteration.
class RunReporter : public IcpObserver {
public:
    // The moving scan must have a parent, which registerClouds checks first. The frames are
    // captured once here, so every iteration is worked out from the start position and rounding
    // does not build up in the viewpoint's transform.
    RunReporter(ImageNode* moving, ImageNode* reference, CloudRegistrationPanel* dialog)
        : moving_(moving), viewpoint_(moving->getParentNode()), dialog_(dialog)
    {
        combinedTransform(reference, fix_);
        invertRigid(fix_, inverseFix_);
        combinedTransform(moving, mov_);
        // The viewpoint's frame: its parent's transform into the world, and
        // the scan's own transform within it.
        double parent[16];
        // A viewpoint at the root has no frame above it, so its own transform already leads into
        // the world.
        if (viewpoint_->getParentNode() != nullptr)
            combinedTransform(viewpoint_->getParentNode(), parent);
        else
            identityMatrix(parent);
        invertRigid(parent, inverseParent_);
        double scan[16];
        ownTransform(moving, scan);
        invertRigid(scan, inverseScan_);
    }

    void progressTotal(int steps) override
    {
        if (dialog_ != nullptr) dialog_->setProgressMaximum(steps);
    }
    void progress(int step) override
    {
        if (dialog_ != nullptr) dialog_->setProgressValue(step);
        processEvents(50);
    }

    // Turns the Icp's correction, given in the reference scan's frame, into a new transform for
    // the viewpoint. It is applied to the start transform mov_, so rotation and translation count
    // as totals since the start, while step is one iteration's share and is summed.
    void iterationDone(const IcpIteration& it) override
    {
        double G[16], a[16], C[16];
        identityMatrix(G);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) G[i * 4 + j] = it.rotation[i * 3 + j];
            G[i * 4 + 3] = it.translation[i];
        }
        // C = fix * G * inverse(fix) is the same correction in world coordinates. If the reference
        // is turned 90 degrees about z, a shift G of (1, 0, 0) becomes (0, 1, 0) in C, and that is
        // what the dialog shows.
        multiply4(fix_, G, a);
        multiply4(a, inverseFix_, C);
        multiply4(C, mov_, combined_);
        // The whole viewpoint moves by the correction, its scans keep their
        // own transforms: V' = inverse(parent) F inverse(scan).
        double b[16];
        // The scan's world transform is parent * V * scan, so both outer factors are divided out.
        // With an identity parent, a scan shifted by 1 within the viewpoint and a wanted world
        // position of 5, the viewpoint goes to 4.
        multiply4(inverseParent_, combined_, b);
        multiply4(b, inverseScan_, viewpointTransform_);
        setVectorsFromTransform(viewpoint_, viewpointTransform_);

        double* sums = state().rotationSums;
        for (int i = 0; i < 3; ++i) sums[i] += it.step[i];
        if (dialog_ != nullptr) {
            dialog_->drawHistogram(histogramBars(*it.bins));
            dialog_->showTranslation(C[3], C[7], C[11]);
            dialog_->showRotation(sums[0] * degreesPerRadian, sums[1] * degreesPerRadian, sums[2] * degreesPerRadian);
            // The mean distance of the pairs: a sum of 3.0 over 200 pairs shows 0.015. Without
            // pairs the bare sum is shown, which avoids a division by zero.
            dialog_->showError(it.pairs > 0 ? it.distanceSum / it.pairs : it.distanceSum);
            // The iteration index counts from zero, the read-out from one.
            dialog_->showIterations(it.iteration + 1);
        }
        processEvents(50);
        moving_->repaintWindow();
        moved_ = true;
    }

    // While this is false, viewpointTransform is still all zeros, which is no valid transform and
    // must not reach a node.
    bool moved() const { return moved_; }
    const double* viewpointTransform() const { return viewpointTransform_; }

private:
    ImageNode* moving_;
    RotVkNode* viewpoint_;
    CloudRegistrationPanel* dialog_;
    double fix_[16], inverseFix_[16], mov_[16], inverseParent_[16], inverseScan_[16];
    double combined_[16] = {}, viewpointTransform_[16] = {};
    bool moved_ = false;
};

void clearSavedLists()
{
    // Both lists are emptied together, since undo uses one index for the two.
    state().savedChildren.clear();
    state().savedTransforms.clear();
}

// Leaves the dialog's busy state on every way out of the Register driver.
class BusyDialog {
public:
    explicit BusyDialog(CloudRegistrationPanel* dialog) : dialog_(dialog)
    {
        if (dialog_ != nullptr) dialog_->setRegistering(true);
    }
    ~BusyDialog()
    {
        if (dialog_ != nullptr) dialog_->setRegistering(false);
    }
    // A copy would switch the busy state off when it is destroyed, while the original is still in
    // scope.
    BusyDialog(const BusyDialog&) = delete;
    BusyDialog& operator=(const BusyDialog&) = delete;

private:
    CloudRegistrationPanel* dialog_;
};

// Reads the registration data when the node has none and reports a missing
// or corrupt file. False when the caller is to stop.
bool haveRegistrationData(ImageNode* scan, const char* progressText, bool missingStops)
{
    // Filled by the read even when the file is missing or corrupt, so that the message can name
    // it.
    std::string file;
    switch (readRegistrationData(scan, progressText, file)) {
    case RegistrationDataStatus::Missing:
        // With missingStops false a missing file is passed over silently. True therefore does not
        // promise a tree, and the caller has to check for one itself.
        if (!missingStops) return true;
        modelMessage(("Cannot locate: " + nativePath(file)).c_str(), 0);
        return false;
    case RegistrationDataStatus::Corrupt:
        modelMessage(("Registration Error: Corrupt Registration File " + nativePath(file)).c_str(), 0);
        return false;
    default:
        return true;
    }
}

}  // namespace

CloudRegistrationBox& cloudRegistrationBox()
{
    static CloudRegistrationBox box;
    return box;
}

// ---------------------------------------------------------------- registration data

RegistrationData& RotVkNode::ensureRegistrationData()
{
    // Made at first need and kept, so the tree and the samples stay together on the node between
    // the initial spread and the run.
    if (registrationData == nullptr) registrationData = new RegistrationData;
    return *registrationData;
}

Icp& cloudIcp()
{
    // One instance for the whole program: its pending flag has to last from one use of the
    // dialog's buttons to the next.
    static Icp icp;
    return icp;
}

const RegistrationData* loadedRegistrationData(const RotVkNode* node)
{
    const RegistrationData* data = dataOf(node);
    // Data can exist without a tree, for example the samples of a point grid, so the flag is
    // tested as well as the pointer.
    return data != nullptr && data->treeLoaded ? data : nullptr;
}

RegistrationDataStatus readRegistrationData(ImageNode* scan, const char* progressText, std::string& fileName)
{
    fileName.clear();
    if (scan == nullptr) return RegistrationDataStatus::NoScan;
    if (loadedRegistrationData(scan) != nullptr) return RegistrationDataStatus::Present;
    // The loaded image's path goes first; the node's own scan path serves when that is empty.
    std::string scanFile = ImageCore::getPath(scan->getImage());
    if (scanFile.empty()) scanFile = scan->getScanPath();
    if (scanFile.empty()) return RegistrationDataStatus::NoScan;
    fileName = replaceExtension(scanFile, ".wzr");
    std::ifstream in(nativePath(fileName), std::ios::binary);
    // Returns before ensureRegistrationData, so a missing file does not create data on the node.
    if (!in) return RegistrationDataStatus::Missing;
    RegistrationData& data = scan->ensureRegistrationData();
    // The flag drops before the read and rises again only after a complete tree with at least one
    // node, so loadedRegistrationData never gives out a half-read one.
    data.treeLoaded = false;
    data.samples.clear();
    // A refused file leaves no part of a tree behind.
    if (!readKdTree(in, data.tree, progressText) || data.tree.nodeCount < 1) {
        scan->freeRegistrationTree();
        return RegistrationDataStatus::Corrupt;
    }
    data.treeLoaded = true;
    return RegistrationDataStatus::Read;
}

// ---------------------------------------------------------------- the run

int showInitialSpread(ImageNode* moving, ImageNode* reference, double threshold)
{
    if (moving == nullptr || reference == nullptr) return 0;
    // Also makes sure the moving node has registration data, which is why the pointer is used
    // below without a test. The samples stay on the node for a following run.
    rebuildSamples(moving, reference);
    IcpHistogram bins{};
    modelProgressStart("Checking Initial Spread", 20, false);
    // Without the reference's tree the bins stay zero and the dialog gets a flat histogram.
    if (const RegistrationData* ref = loadedRegistrationData(reference)) {
        SpreadProgress progress;
        bins = initialSpreadHistogram(ref->tree, moving->getRegistrationData()->samples, threshold, &progress);
    }
    modelProgressEnd();
    if (CloudRegistrationPanel* dialog = registrationPanel()) {
        dialog->setDistanceAxis(GraphAxis(0.0, threshold / 3.0, threshold, "Dist (m)", 130, 2));
        dialog->drawHistogram(histogramBars(bins));
    }
    return 0;
}

void commitCloudRegistration()
{
    RotVkNode* viewpoint = state().movedViewpoint;
    // The vectors already hold the result of the run; passing them back through setTransform
    // carries them on to the kernel node. The pending flag is left to the caller.
    if (viewpoint != nullptr) viewpoint->setTransform(viewpoint->getRotation(), viewpoint->getTranslation());
}

int registerClouds(Icp& icp, ImageNode* moving, ImageNode* reference)
{
    CloudRegistrationPanel* dialog = registrationPanel();
    if (moving == nullptr || reference == nullptr || moving->getParentNode() == nullptr) return 0;
    const RegistrationData* ref = loadedRegistrationData(reference);
    if (ref == nullptr) return 0;
    if (dialog != nullptr) dialog->enableReject(true);
    // An earlier result is committed before movedViewpoint is set anew below, since the commit
    // finds its node there. The spread is then rebuilt, because the samples were laid out for the
    // earlier position.
    if (icp.pending) {
        commitCloudRegistration();
        icp.pending = false;
        if (dialog != nullptr) dialog->enableReject(false);
        showInitialSpread(moving, reference, icp.threshold);
    }

    CloudRegistrationState& s = state();
    RotVkNode* viewpoint = moving->getParentNode();
    s.movedViewpoint = viewpoint;
    // Must come before the run, whose first iteration already overwrites the viewpoint's vectors.
    ownTransform(viewpoint, s.startTransform);
    for (int i = 0; i < viewpoint->getChildCount(); ++i) {
        RotVkNode* child = viewpoint->getChildNode(i);
        std::array<double, 16> m{};
        ownTransform(child, m.data());
        s.savedChildren.push_back(child);
        s.savedTransforms.push_back(m);
    }
    std::fill(s.rotationSums, s.rotationSums + 3, 0.0);

    RegistrationData& data = moving->ensureRegistrationData();
    // Samples are usually there from the initial spread. If there are none, the whole tree is
    // used, without the partial boxes.
    if (data.samples.empty() && data.treeLoaded) {
        double T[16];
        movingToReference(moving, reference, T);
        appendAllTreeSamples(data.tree, T, data.samples);
    }

    RunReporter reporter(moving, reference, dialog);
    icp.run(ref->tree, data.samples, &reporter);
    if (dialog != nullptr) {
        dialog->setProgressValue(0);
        dialog->registrationDone = true;
    }
    // Sets the last iteration's transform once more; a run that ended without an iteration leaves
    // the viewpoint where it was.
    if (reporter.moved()) setVectorsFromTransform(viewpoint, reporter.viewpointTransform());
    icp.pending = true;
    return 0;
}

int undoCloudRegistration(RotVkNode* viewpoint)
{
    // Takes back the last run: the viewpoint first, then each saved scan is detached from all its
    // parents, linked here again and given its own start transform. For another viewpoint nothing
    // moves, yet the saved lists and the pending flag are cleared and the result is still 1.
    CloudRegistrationState& s = state();
    // Only the viewpoint of the last run has a start to go back to.
    if (viewpoint != nullptr && viewpoint == s.movedViewpoint) {
        setFullTransformFrom(viewpoint, s.startTransform);
        for (std::size_t i = 0; i < s.savedChildren.size(); ++i) {
            RotVkNode* child = s.savedChildren[i];
            while (child->getParentCount() > 0) child->unlink(child->getParent(0));
            child->link(viewpoint);
            child->moveSubGraph(viewpoint, 0);
            // Set after the link, because the saved transform is relative to this viewpoint and
            // not to the one the scan was moved to.
            setFullTransformFrom(child, s.savedTransforms[i].data());
        }
        viewpoint->repaintWindow();
        if (viewpoint->getDocument() != nullptr && !s.savedChildren.empty()) viewpoint->getDocument()->noteHistoryState(1);
    }
    clearSavedLists();
    cloudIcp().pending = false;
    return 1;
}

void endCloudRegistration()
{
    CloudRegistrationPanel* dialog = registrationPanel();
    RotVkNode* world = dialog != nullptr && dialog->movingViewpoint != nullptr ? dialog->movingViewpoint->getWorldView()
                                                                               : nullptr;
    // The trees are reached through the dialog's moving viewpoint; without a dialog or that
    // viewpoint this step is skipped, while the commit and the clearing still take place.
    if (world != nullptr)
        world->applyToNodes(
            [](RotVkNode* n) {
                n->freeRegistrationTree();
                return 1;
            },
            1);
    if (cloudIcp().pending) {
        commitCloudRegistration();
        cloudIcp().pending = false;
    }
    clearSavedLists();
    // Comes last, as the commit above still needs the viewpoint.
    state().movedViewpoint = nullptr;
}

void forgetCloudRegistrationNode(const RotVkNode* node)
{
    // Compares addresses and never looks into the node, so it can be called while the node is
    // being destroyed. Losing the moved viewpoint drops the pending result and the whole undo;
    // losing a scan drops just its entries.
    CloudRegistrationState& s = state();
    if (s.movedViewpoint == node) {
        s.movedViewpoint = nullptr;
        cloudIcp().pending = false;
        clearSavedLists();
    }
    // Runs backwards so that an erase does not shift entries still to be checked: with matches at
    // 1 and 3, entry 3 goes first and 1 keeps its place.
    for (std::size_t i = s.savedChildren.size(); i-- > 0;)
        if (s.savedChildren[i] == node) {
            s.savedChildren.erase(s.savedChildren.begin() + std::ptrdiff_t(i));
            s.savedTransforms.erase(s.savedTransforms.begin() + std::ptrdiff_t(i));
        }
    windowsWithDefaults().erase(node);
    if (CloudRegistrationPanel* dialog = registrationPanel()) {
        if (dialog->movingViewpoint == node) dialog->movingViewpoint = nullptr;
        if (dialog->referenceViewpoint == node) dialog->referenceViewpoint = nullptr;
    }
}

// ---------------------------------------------------------------- the drivers

void RotVkNode::registerToReference()
{
    if (level != 1) return;
    RotVkNode* reference = getActiveViewpoint();
    // Against itself the scans would be moved into the viewpoint they are in.
    if (reference == nullptr || reference == this) return;
    // Binds the pair without showing anything, so that the dialog exists when it is asked for
    // next.
    promptForRegistration(this, reference, false);
    CloudRegistrationPanel* dialog = registrationPanel();
    if (dialog == nullptr) return;
    RotVkNode* world = getWorldView();
    // The insert succeeds once per world view, so values the user changes later are not
    // overwritten by the defaults.
    if (world != nullptr && windowsWithDefaults().insert(world).second) {
        dialog->setIterations(25);
        dialog->setThreshold(0.1);
        dialog->setConvergence(0.0001);
    }
    // Read after the defaults, so that the first use already draws its axis with 0.1.
    const double threshold = dialog->getThreshold();
    dialog->setDistanceAxis(GraphAxis(0.0, threshold / 3.0, threshold, "Dist (m)", 130, 2));

    ImageNode* scene = firstScanOf(this);
    ImageNode* ref = firstScanOf(reference);
    if (scene == nullptr || ref == nullptr) return;
    for (ImageNode* scan : {ref, scene})
        if (hasPartialBox(scan) &&
            modelMessage(("Scan " + scan->getNameString() +
                          " has a Partial Selected. \n Only this region will be used in the Registration. \n"
                          "    Do you wish to continue?")
                             .c_str(),
                         3) != 1)
            return;
    if (ref->isImageLoaded()) {
        if (!haveRegistrationData(ref, "Reading Reference Registration Data", true)) return;
        processEvents(0);
        // A missing file stops the command only if the scene's image is loaded; a corrupt one
        // stops it either way.
        if (!haveRegistrationData(scene, "Reading Scene Registration Data", scene->isImageLoaded())) return;
        showInitialSpread(scene, ref, threshold);
    }
    promptForRegistration(this, reference, true);
}

int runCloudRegistration(RotVkNode* sceneViewpoint, RotVkNode* referenceViewpoint, double threshold,
                         int iterations, double convergence)
{
    ImageNode* s = firstScanOf(sceneViewpoint);
    ImageNode* r = firstScanOf(referenceViewpoint);
    if (s == nullptr || r == nullptr || sceneViewpoint == referenceViewpoint) return 0;
    CloudRegistrationPanel* dialog = registrationPanel();
    // Covers every return below, so the dialog does not stay busy after a failed read.
    BusyDialog busy(dialog);
    processEvents(2000);
    if (r->isImageLoaded()) {
        if (!haveRegistrationData(r, "Reading Model Registration Data", true)) return 0;
        if (!haveRegistrationData(s, "Reading Reference Registration Data", s->isImageLoaded())) return 0;
    }
    // Without the reference's tree or any sample of the scene there is
    // nothing to register: the scans stay where they are.
    const RegistrationData* sceneData = dataOf(s);
    // The scene may do without a tree if samples were gathered earlier; the reference may not,
    // since closest points are searched in its tree.
    if (loadedRegistrationData(r) == nullptr ||
        (loadedRegistrationData(s) == nullptr && (sceneData == nullptr || sceneData->samples.empty())))
        return 0;

    Icp& icp = cloudIcp();
    icp.setMethod(Icp::pointToPlane);
    icp.setThreshold(threshold);
    icp.setConvergence(convergence);
    icp.setMaxIterations(iterations);
    registerClouds(icp, s, r);

    sceneViewpoint->propagate(false);
    ModelDocument* document = referenceViewpoint->getDocument();
    // Takes child 0 each time, because unlinking shortens the list; an index counting up would
    // skip every other scan.
    while (sceneViewpoint->getChildCount() > 0) {
        RotVkNode* child = sceneViewpoint->getChildNode(0);
        Vector rotation, translation;
        // Worked out before the unlink, while the scan still gets its place from the scene
        // viewpoint. Without rotations, a viewpoint at 5 and a scan at 1 within it put the scan at
        // 6; under a reference at 2 it needs 4 to stay there.
        relativeNodeTransform(referenceViewpoint, child, rotation, translation);
        while (child->getParentCount() > 0) child->unlink(child->getParent(0));
        child->link(referenceViewpoint);
        child->moveSubGraph(referenceViewpoint, 1);
        child->setFullTransform(rotation, translation);
        if (document != nullptr) document->noteHistoryState(0);
    }
    if (document != nullptr) document->noteHistoryState(1);
    return 1;
}

// The iteration count is not used. The result is 1 even when a scan is missing or both are the
// same and nothing is drawn.
int showCloudSpread(RotVkNode* moving, RotVkNode* reference, double threshold, int)
{
    ImageNode* s = firstScanOf(moving);
    ImageNode* r = firstScanOf(reference);
    if (s != nullptr && r != nullptr && s != r) showInitialSpread(s, r, threshold);
    return 1;
}
