#pragma once
// Registration work on the model tree as a whole: where the survey and the
// bundle live, gathering target maps from point objects, the module's
// registration flags and warning list, the bundle adjustment's convergence
// test, the distance-pattern residuals, the registration caches' names and
// the report checksum.

#include "core/SeamStatus.h"
#include "RotVkNode.h"

class threeDrawClass_c;

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One sighting of a bundle target for the bundle survey report: the scan
// node that saw it and the target's world position.
struct BundleObservation {
    std::string scanNode;
    Vector position;
};
using BundleObservations = std::multimap<std::string, BundleObservation>;

// Distance-pattern residual to target name, ascending.
using ResidualMap = std::multimap<double, std::string>;

// Set while every object of the bundle node is a target point: the scans'
// name matching then uses the looser tolerance.
bool& bundleHasOnlyTargetPoints();
// Set while "Register with Targets" runs: bundle targets seen in one scan
// only are rated too.
bool& registeringWithTargets();
// Set while the model tree creates a bundle: the bubble view's naming of a
// viewpoint's unnamed targets then uses the looser tolerance.
bool& creatingBundle();
// Warnings of silent registrations: (node name, message), emptied at the
// start of a whole-model registration and shown at its end.
std::vector<std::pair<std::string, std::string>>& suppressedRegistrationWarnings();
// The name matching's tolerance: 0.25 with a bundle of target points only,
// else 0.05.
double nameMatchingTolerance();

// The survey viewpoint of node's model: the world view's child 2 when its
// item kind is 124; null otherwise.
RotVkNode* findSurveyViewpoint(const RotVkNode* node);
// The scan-level nodes of node's model whose item kind is kind (140 survey
// nodes, 141 unlocked bundle, 142 locked bundle), in tree order.
std::vector<RotVkNode*> findNodesOfItemKind(const RotVkNode* node, int kind);
// The unlocked bundle node, else the locked one (locked tells which); null
// when there is neither.
RotVkNode* findBundleNode(const RotVkNode* node, bool* locked = nullptr);
// A new scan node "Bundle" (state 201) under the survey viewpoint; null
// without a survey viewpoint.
RotVkNode* createBundleNode(const RotVkNode* node);

// The targets of the point objects of node and its descendants, members
// included; a name met again keeps its first entry. Positions are those of
// the points in their host nodes' frames.
void gatherPointTargets(RotVkNode* node, TargetMap& out);
// The targets of all survey nodes of node's model.
void gatherSurveyTargets(const RotVkNode* node, TargetMap& out);
// The targets of the bundle node (unlocked first, else locked); false when
// there is no bundle node.
bool gatherBundleTargets(const RotVkNode* node, TargetMap& out, bool* locked = nullptr);

// The bundle adjustment's stop rule: d joins the history, which keeps its
// last five values; with five, the principal axis of the points (value, k,
// 0) decides: true when its x / y ratio is below 0.00004.
bool bundleConverged(std::deque<double>& history, double deviation);

// For each of the n parallel entries, the mean difference of its distances
// to the others in A and in B; (residual, name) pairs go into out. Nothing
// for n below 2. False when the work arrays cannot be had.
bool distancePatternResiduals(const std::vector<std::string>& names, const std::vector<Vector>& positionsA,
                              const std::vector<Vector>& positionsB, ResidualMap& out);

// The registration cache file of a model ("1" the tree, "2" the lists): the
// temporary folder (TEMP, else TMPDIR, else /tmp, with a separator), the
// model's base name and the digit.
std::string registrationCacheFileName(const std::string& modelName, int which);
// Deletes both cache files of the model.
void deleteRegistrationCaches(const std::string& modelName);

// Appends "<!--" + the 8-bit exclusive-or of the file's characters (3
// digits) + their count (10 digits) + "-->" to the file; the old file stays
// as it was when that cannot be done. False then.
bool appendReportChecksum(const std::string& fileName);
// That comment for a text about to be written (line ends counted as one
// character each, as this platform writes them).
std::string reportChecksumLine(const char* text, std::size_t size);
std::string reportChecksumLine(const std::string& text);
// The "Load Survey" dialog: the first file chosen, or an empty text (also
// while the program has not installed the dialog).
std::string chooseSurveyFile();
// Chooses the survey file for the deviation from a survey (tests set it);
// null restores the dialog.
using SurveyFileChooser = std::string (*)();
SurveyFileChooser& surveyFileChooser();
// The "Load Survey" dialog itself, which the views install; answers the
// one it replaces.
SurveyFileChooser setSurveyFileDialog(SurveyFileChooser dialog);
// Reads a survey file into the node as point objects (the 3D tools' reader
// fills it); unset, nothing is read. Answers the number of points read.
using SurveyFileReader = int (*)(RotVkNode* node, const std::string& path);
SurveyFileReader& surveyFileReader();

// Registers the viewpoints of a model without survey, growing the bundle
// from the best-connected viewpoint. Always false.
bool registerWithoutSurvey(TargetMap& survey, TargetMap& bundle, RotVkNode* worldView);

// What the whole-model registration needs of the 3D window and the scans.
// Unset: the scans count as writable and no header is written.
struct TreeRegistrationHooks {
    // The world view's scan-header update: with testOnly, whether every scan
    // file can be written; otherwise writes the transforms (progress text
    // given).
    bool (*updateScanHeaders)(RotVkNode* worldView, bool testOnly, const char* progressText) = nullptr;
    // The scan nodes' loading for target work: a quiet load without column
    // ranges (true when it gave the node its scan), the refill of the
    // node's targets from its scan, and the unload.
    bool (*loadScanQuietly)(RotVkNode* node) = nullptr;
    void (*refreshTargets)(RotVkNode* node) = nullptr;
    void (*unloadScan)(RotVkNode* node) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(updateScanHeaders), SEAM_MEMBER(loadScanQuietly), SEAM_MEMBER(refreshTargets),
                SEAM_MEMBER(unloadScan)};
    }
};
static_assert(sizeof(TreeRegistrationHooks) == 4 * sizeof(void (*)()), "a new slot is listed in members()");
TreeRegistrationHooks& treeRegistrationHooks();

// A scan node's scan held loaded for the time of one step: loaded quietly
// (when asked and not loaded yet), its targets refilled from the scan, and
// unloaded again at the end of the step when it was loaded here.
class ScanForTargets {
public:
    ScanForTargets(RotVkNode* node, bool load);
    ~ScanForTargets();
    ScanForTargets(const ScanForTargets&) = delete;
    ScanForTargets& operator=(const ScanForTargets&) = delete;
    bool loadedHere() const { return loaded; }

private:
    RotVkNode* node;
    bool loaded = false;
};

// The duplicate-name question of a scan's registration for the scan target
// names that the survey holds more than once.
std::string duplicateSurveyNamesQuestion(const std::vector<std::string>& names);
// Puts the registration code's calls into the scan nodes' slots and the
// scan loading hooks above (done at start-up; tests call it again after
// replacing them).
void installScanNodeRegistrationCalls();
