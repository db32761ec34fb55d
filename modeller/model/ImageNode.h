#pragma once
// A scan node (level 2) of the model tree: one scan under a viewpoint, named by
// its scan file reference (the last folder, a backslash and the file name).
// The scan is found through the search path and loaded on demand into an
// image of the scan library (a WZCImage for converted and raw scans, an
// XYZImage for point grids); the node shows it in a 2D window and in up to
// two bubble viewers, keeps the scan's targets in its target map and knows
// when they changed, so that they can be written back into the scan file.

#include "RotVkNode.h"

#include "scan/formats/LoadBox.h"

#include <map>
#include <string>
#include <vector>

class BubbleViewer;
class ImageInterface;
class QSqlDatabase;
class TargetPos;
class VxCursor;
class twoDrawClass_c;
struct ReportReferences;

// Column ranges of a scan to load: [firstColumn, endColumn) records.
using ColumnRanges = LoadBoxList;

// The loaders' module state, program-wide and used on the GUI thread only.
namespace scanLoading {
// Cleared while a full load runs: a load asked for meanwhile (from a dialog
// the load opened) does not start a second read.
inline unsigned char loadFree = 1;
// The missing-files switch as it stood after the last load made while a
// model was read, so that "ignore all" lasts for the rest of that reading.
inline unsigned char rememberedIgnoreAll = 0;
// Set once a mask of a node with registration data was switched on and
// cleared in this program run.
inline unsigned char registeredMaskCleared = 0;
}  // namespace scanLoading

// Set while every missing file is to be ignored without asking (the
// missing-file dialog's "ignore all", or forced by the silent checks).
extern unsigned char ignoreAllMissingFiles;
// Clears the switch and its remembered copies.
void resetIgnoreAllMissingFiles();

// The workspace's scroll position and its visible and whole extents.
struct WorkspaceArea {
    int x = 0;
    int y = 0;
    int visibleWidth = 0;
    int visibleHeight = 0;
    int contentsWidth = 0;
    int contentsHeight = 0;
};

// A frame of which less than 30 % lies in the visible part of the workspace
// moves to 20 pixels right of and below the scroll position: true and the
// new position; one shown enough stays (false).
bool placeInWorkspace(int& x, int& y, int width, int height, const WorkspaceArea& area);

class ImageNode : public RotVkNode {
public:
    ImageNode(threeDrawClass_c* window, RotVkNode* parent, const char* label);
    // A scan node named after a scan file reference; checks silently whether
    // the scan can be found.
    ImageNode(threeDrawClass_c* window, RotVkNode* parent, const std::string& name);
    // A scan node rebuilt from its kernel node; loads its scan unless the
    // window is reading a model file.
    ImageNode(threeDrawClass_c* window, RotVkNode* parent, AcisNode* entity);
    ~ImageNode() override;

    // ---- virtual operations ------------------------------------------------------
    using RotVkNode::moveToTarget;
    void moveToTarget(const TargetPos* target) override;
    void moveToPoint(const Vector& point) override;
    void moveToTarget() override;
    void setBitMap() override;
    // The base slot: a non-quiet load with the column ranges (a ColumnRanges*, or null).
    int loadImage(void* columnRanges) override;
    int loadImage2() override;
    int unloadImage() override;
    // Takes a copy of the active single-scan window's point grid as the node's scan.
    int takeActiveImage() override;
    void displayImage() override;
    void displayBubble(int scanMode) override;
    void transformChanged() override;
    void removeTarget(const char* name) override;
    void renameTarget(const char* oldName, const char* newName) override;
    void draw3D(int highlight) override;
    void drawOnPlan(int flag) override;
    void rotateAbout(const Vector& angles, const Vector& point) override;
    // The window's half of the three above, defined by the view library
    // (see RotVkNode::draw3DInWindow).
    void drawScan3DInWindow(int highlight);
    void drawScanOnPlanInWindow(int flag);
    void rotateScanAboutInWindow(const Vector& angles, const Vector& point);
    void showMask(int on) override;
    int getNodeKind() const override;
    bool setTargetFlag(const char* name, int flag) override;
    // The base slot: fills the node's targets (loading the scan for it when
    // they were never fetched); 1.
    int collectTargets() override;
    // Hands the node's transform to the viewers after a target status update.
    virtual int updateTargets(TargetMap& first, TargetMap& second);

    // ---- queries -------------------------------------------------------------------
    bool isImageLoaded() const { return image != nullptr; }
    bool isScanLoaded() const { return image != nullptr; }
    bool hasLoadedScan() const override { return image != nullptr; }
    bool isXyzFile() const;
    ImageInterface* getImage() const { return image; }
    const std::string& getScanPath() const { return scanPath; }
    bool getTargetsFetched() const { return targetsFetched != 0; }
    bool scanExists() const { return scanFound != 0; }
    void setScanExists(bool on) { scanFound = on ? 1 : 0; }
    bool targetsHaveChanged() const { return targetsChanged != 0; }
    void setTargetsChanged(bool on) { targetsChanged = on ? 1 : 0; }
    bool isMaskShown() const { return maskShown != 0; }
    bool isImageWindow() const { return imageIsWindow != 0; }
    bool isNotFullyConstrained() const { return notFullyConstrained != 0; }
    void setNotFullyConstrained(bool on) { notFullyConstrained = on ? 1 : 0; }
    bool isRegisteredInView() const { return registeredInView != 0; }
    void setRegisteredInView(bool on) { registeredInView = on ? 1 : 0; }
    // Set when the scan was added to a model with one partial box selected:
    // the scan stands for that region.
    bool isPartialScan() const { return partialScan != 0; }
    void setPartialScan(bool on) { partialScan = on ? 1 : 0; }
    TargetPos** getPendingTargets() const { return pendingTargets; }
    int getPendingTargetCount() const { return pendingTargetCount; }
    void setPendingTargets(TargetPos** targets, int count)
    {
        pendingTargets = targets;
        pendingTargetCount = count;
    }
    // Pending targets the node holds itself (a model report's), in order;
    // they live as long as the node or until the next adoption.
    void adoptPendingTargets(std::vector<TargetPos> targets);
    const ColumnRanges& getPendingColumnRanges() const { return pendingColumnRanges; }
    // Images replaced while a view still showed them, freed once none does.
    std::size_t getRetiredImageCount() const { return retiredImages.size(); }
    int getLastReadStatus() const { return lastReadStatus; }

    // ---- loading and unloading -----------------------------------------------------
    // Loads the node's scan when none is loaded or when ranges are given;
    // with a scan loaded and no ranges only its display defaults are applied.
    int loadImage(bool quiet, const ColumnRanges* ranges);
    // The full loader: finds the file (following a moved one on the user's
    // word), makes the image of the file's kind and reads it, then updates
    // the targets, the browser row and the parent's load count.
    int loadScan(const std::string& scanName, bool skip, const ColumnRanges* ranges, bool quiet);
    // The plain loader of column ranges: no questions, no renaming.
    int loadScan(const std::string& scanName, bool skip, const ColumnRanges* ranges);
    bool fileExistsInPath(const std::string& scanName) const;
    bool scanFileExists() const;
    // The scan's size from its header without loading it (-1, -1 when unknown).
    void getScanSize(int& width, int& height);
    // Notes the columns a clipping volume needs, for loadImage2.
    void addPendingColumnRange(int first, int last, bool whole, bool wrapped, int width);
    // Applies the options' display clipping to the loaded scan.
    void applyDisplayDefaults();

    // ---- viewers and windows -------------------------------------------------------
    twoDrawClass_c* getTwoDWindow() const { return twoDWindow; }
    BubbleViewer* getBubbleViewer() const { return bubbleViewer; }
    BubbleViewer* getPanoramaViewer() const { return panoramaViewer; }
    void deleteTwoDWindow();
    void deleteViewer(BubbleViewer* viewer);
    BubbleViewer* otherViewer(const BubbleViewer* viewer) const;
    void refreshTwoDImage();
    // The ring the node's point grid covers, drawn on the plan.
    void drawCoverage();
    // The node's combined transform to the world, transposed (the viewers' form).
    void getViewerTransform(double out[16]) const;

    // ---- cursors -----------------------------------------------------------------------
    VxCursor* getCursor() const { return cursor; }
    VxCursor* getCursorOwner() const { return cursorOwner; }
    void attachCursorTo(VxCursor* stack);
    void resetCursor();

    // ---- targets -------------------------------------------------------------------------
    void addTarget(const TargetPos& target);
    void setTargetEnabled(const char* name, bool flag);
    void markTarget(const TargetPos& target);
    // Clears the registration flag of the loaded scan's targets whose mean
    // residual exceeds twice the model's registration threshold.
    void dropOutlierTargets(const std::multimap<double, std::string>& residuals);
    void refreshTargets();
    void afterImageLoaded();
    TargetMap& collectTargets(TargetMap& out);

    // Writes the node's targets (replacing those of the file when asked) and
    // pose into its scan file; set by the registration code. 1 written.
    using ScanHeaderWriter = int (*)(ImageNode* node, bool replaceTargets);
    static ScanHeaderWriter& scanHeaderWriter();
    // While one lives, the node's writes into its scan file ask none of the
    // scan writer's questions (the user agreed to the write, or the program
    // writes for its own ends). It quiets this node's scans alone: a scan
    // read or saved elsewhere, on this thread or a worker, still asks.
    class QuietScanWrites {
    public:
        explicit QuietScanWrites(ImageNode* node) : quieted(node), was(node != nullptr && node->scanWritesQuiet)
        {
            if (quieted != nullptr) quieted->scanWritesQuiet = true;
        }
        ~QuietScanWrites()
        {
            if (quieted != nullptr) quieted->scanWritesQuiet = was;
        }
        QuietScanWrites(const QuietScanWrites&) = delete;
        QuietScanWrites& operator=(const QuietScanWrites&) = delete;

    private:
        ImageNode* quieted;
        bool was;
    };
    // Rates the node's targets against the two maps when set (the registration
    // status code sets it); unset, the node's own target status update runs.
    using TargetStatusUpdater = int (*)(ImageNode* node, TargetMap& first, TargetMap& second);
    static TargetStatusUpdater& targetStatusUpdater();

    // ---- the step after a model load rebuilt the node -------------------------------------
    void postLoad();

    // ---- moving and copying -------------------------------------------------------------------
    // A copy of this scan node under a viewpoint: only a loaded point grid is copied.
    ImageNode* copyNode(RotVkNode* viewpoint);
    void copyFrom(const ImageNode& source);
    // Takes over an image made elsewhere (owned from then on; null: none).
    void adoptImage(ImageInterface* newImage);

protected:
    void initialiseScanNode();
    // The browser row's loaded state (kinds 102 and 103 follow it).
    void markItemLoaded(bool loaded);
    void noteItemState(bool loaded);
    void deleteViewers();
    // Puts the image in place of the current one; one still shown is kept
    // until its views let go of it.
    void replaceImage(ImageInterface* newImage);
    void freeRetiredImages();
    // Deletes the image (and leaves the window's list of point grids).
    void discardImage();

    ImageInterface* image = nullptr;
    unsigned char targetsFetched = 0;
    unsigned char maskShown = 0;
    int imageIsWindow = 0;
    std::string scanPath;
    twoDrawClass_c* twoDWindow = nullptr;
    BubbleViewer* bubbleViewer = nullptr;
    BubbleViewer* panoramaViewer = nullptr;
    VxCursor* cursorOwner = nullptr;
    VxCursor* cursor = nullptr;
    unsigned char scanFound = 1;
    TargetPos** pendingTargets = nullptr;
    int pendingTargetCount = 0;
    std::vector<TargetPos> ownedPendingTargets;
    std::vector<TargetPos*> ownedPendingPointers;
    unsigned char notFullyConstrained = 0;
    unsigned char registeredInView = 0;
    ColumnRanges pendingColumnRanges;
    unsigned char targetsChanged = 0;
    // Set by QuietScanWrites: the pose saves ask no questions.
    bool scanWritesQuiet = false;
    // The loaded scan's pose saved into its file, quietly while the node's
    // writes are quiet.
    int savePoseToScan(const std::string& path, const Vector& position, const Vector& orientation);
    // The read status of the last full or plain load (0 before any).
    int lastReadStatus = 0;
    // Images replaced while a view still showed them.
    std::vector<ImageInterface*> retiredImages;
    unsigned char partialScan = 0;

public:
    // ---- registration of the scan and its pose in the scan file -------------------------
    // Registers this scan node, which holds a loaded scan, into the viewpoint
    // by its targets against the survey and the other scans' registered
    // targets; whether adding the scan should go on. The outputs receive the
    // registration's rotation and translation (zero when not registered).
    bool registration(Vector& rotationOut, Vector& translationOut, RotVkNode* viewpoint);
    // Writes the node's pose (its combined transform to the world) into its
    // scan file; the save's result, 0 when nothing was written.
    int registration() override;
    // Writes the parent viewpoint's pose, and with replaceTargets the pending
    // targets, into the scan file (.wzc only); the save's result or 0.
    int writeScanHeader(bool replaceTargets);
    // The horizontal angle (radians, [0, 2 pi)) at the scanner between the
    // target, carried to world coordinates, and its survey twin; 0 and found
    // false when the survey has no target of its name.
    double getRegistrationDeltaAngle(const TargetPos& target, bool& found, double tolerance, bool& heightMismatch);

    // Automatic target finding over the node's converted scan: every target
    // found joins the scan's target list, named. 1 when the scan was
    // searched, 0 without a converted scan.
    int findAutoTargets() override;
    // ---- the target report ------------------------------------------------------------
    // One scan section of the target report from its date line on: the
    // used targets' coordinates (coordinateListing) or their differences
    // from the survey or the bundle (bundleReference), whose distances are
    // added to errorSum and counted. Every used target adds a record (its
    // name, this node's name, its model position).
    void exportTargetListing(std::multimap<std::string, BundleObservation>& records, std::ostream& out,
                             bool coordinateListing, double& errorSum, int& errorCount, bool bundleReference);

    // ---- the model report ------------------------------------------------------------
    // This scan's part of the model report. File mode (writeXml): its fragment
    // into stream (target count, header attributes, file name and targets,
    // or comments telling why there are none). Database mode: its matched
    // targets as rows of its image row imageId; false when a row failed
    // (told). references keeps the survey and bundle points from one scan of
    // a report to the next; without it they are gathered for this scan.
    bool exportReportImage(std::ostream& stream, bool writeXml, const QSqlDatabase* database, int dialect,
                           long long imageId, ReportReferences* references = nullptr);

    // ---- the scans of the viewpoint ---------------------------------------------------
    // The scan nodes under this node's viewpoint whose scan is loaded, in
    // the viewpoint's order (this node among them when its scan is loaded);
    // empty without a viewpoint.
    std::vector<ImageNode*> collectViewpointScans() const;
};

// ---- module functions ------------------------------------------------------------
bool scanNodeHasImage(const ImageNode* node);
int renameImageTarget(ImageNode* node, TargetPos* target, const char* newName);
void setScanNodeTargetEnabled(ImageNode* node, const char* name, bool flag);
void refreshScanNodeDisplay(RotVkNode* node);
void refreshNodeTrafficLights(RotVkNode* node);
// The stride at which a point grid of width x height is drawn.
int xyzDrawStride(long long width, long long height);
// World view: the scan nodes (of .wzc files) of viewpoints 3 on whose names
// hold the old path's first folder take the new path's first folder.
void renameScanStubs(RotVkNode* worldView, const std::string& oldPath, const std::string& newPath);

// The consistency of two position sets of the same n named targets: for
// n > 1 the residual of target i is the sum over j of |d2(i, j) - d1(i, j)|
// divided by n - 1, d1 and d2 the distances between targets i and j in the
// first and the second set; (name, residual) goes into out (nothing for one
// target). Sets of unequal sizes are taken to the shortest. False when the
// work arrays cannot be had.
bool checkTargetConsistency(const std::vector<std::string>& names, const std::vector<Vector>& first,
                            const std::vector<Vector>& second, std::map<std::string, double>& out);
