#pragma once
// Automatic target finding over a whole converted scan: strips of the scan
// are classified into bright and dull pixels, the bright spots that form the
// dot triangle of a survey target become candidates, target location places
// each precisely and the code ring (or a predicted or default name) names
// it. When the model's targets allow the others to be predicted, the strip
// search stops early and small windows round the predictions are searched.

#include "AutoTargetKernels.h"

#include "core/Vector.h"

#include <string>
#include <vector>

namespace targets {

// What the finder needs of the scan and its node beyond the pixels; the
// scan node fills it in for a converted scan image.
class AutoTargetScan : public AutoTargetPixels {
public:
    // The scan's horizontal angular extent (radians).
    virtual double horizontalExtent() = 0;
    // A point of the scan's frame to its image position; false outside.
    virtual bool projectToPixel(const Vector& point, double& column, double& row) = 0;
    // Target location of the automatic type at an image position; the
    // located target joins the identified list under `name`, with its
    // position and plane normal. False when nothing was located.
    virtual bool locateTarget(double column, double row, std::string& name, Vector& position, Vector& normal) = 0;
    virtual bool isIdentified(const std::string& name) = 0;
    virtual int identifiedCount() = 0;
    virtual void removeIdentified(const std::string& name) = 0;
    // False when the list refuses the new name.
    virtual bool renameIdentified(const std::string& from, const std::string& to) = 0;
    virtual void setUsedForRegistration(const std::string& name, bool used) = 0;
    // What the code-ring reader is given for one confirmed candidate.
    struct CodeRingRead {
        double column = 0, row = 0;  // the candidate's centre pixel
        int box[4] = {0, 0, 0, 0};   // x0, x1, y0, y1 round the dots
        Vector dots[3];              // carried onto the target's plane
        Vector centre;               // the centroid of those three
        Vector position;             // the located target
        double h = 0.3, a = 0, b = 0, c = 0;
        int codeOffset = 0, checkOffset = 0;
    };
    // The code read from a target's ring (0 or below: none).
    virtual int readTargetCode(const CodeRingRead& read) = 0;
    virtual bool readsTargetCodes() { return false; }
    virtual bool namesUnnamedTargets() { return false; }
    // The next value of the counter that numbers default target names.
    virtual int nextDefaultTargetNumber() = 0;
    // The model's targets (true when there are any to predict from), its
    // check of the spread of the identified targets and the prediction of
    // the reference targets from them.
    virtual bool modelHasTargets() { return false; }
    virtual bool targetSpreadAllowsPrediction() { return false; }
    virtual bool predictReferenceTargets() { return false; }
    struct Reference {
        std::string name;
        double column = 0, row = 0;
        int symbol = 0;
    };
    virtual std::vector<Reference> referenceTargets() { return {}; }
    // The identified targets become reference targets (symbol 128) under
    // their names, the identified ones renamed with "_0".
    virtual void storeReferenceTargets() {}
    virtual void log(const std::string&) {}
    // The scan's name, for the run log.
    virtual std::string scanName() { return {}; }
    virtual bool startProgress(const char*, int) { return false; }
    virtual void progressStep(int) {}
    virtual void setProgressSteps(int) {}
    virtual void endProgress() {}
};

// The code read from the ring (or strip) of the target the request
// describes, over the pixels of its box clamped into the image; 0 when none
// was read or its check digit fails (error, when given, gets the reader's
// reason). A pixel without a point counts as unusable; intensities are the
// scanner's own, unscaled.
int readCodeRing(const AutoTargetPixels& pixels, const AutoTargetScan::CodeRingRead& read, bool stripLayout,
                 std::string* error = nullptr);

class AutoTargetFinder {
public:
    AutoTargetFinder(AutoTargetScan& scan, const char* groupName, double maxRange, double threshold,
                     int codeReaderInt1, int codeReaderInt2, double codeReaderA, double codeReaderB,
                     double codeReaderC);

    void findTargets();
    // The triangles among the spots become candidates, located and named;
    // true when every candidate was confirmed (and there was one).
    bool findTargetTriangles(std::vector<SpotCentre> spots, double column, double row, const std::string& name);
    bool identifyCandidates(const std::string& name);
    void refineAroundReferences(bool usePositions);

    // Strip starts of a scan narrower than 270 degrees: s and s + width / 2
    // for s = 0, 1900, ... below width / 2.
    static std::vector<int> narrowScanStripStarts(int width);

    struct Candidate {
        double row = 0, column = 0;
        int index = 0;
        double dotRow[3] = {0, 0, 0}, dotColumn[3] = {0, 0, 0};
    };
    const std::vector<std::string>& confirmedNames() const { return confirmed; }

    int minRow = 1000;
    double maxRange;
    double threshold;
    int codeReaderInt1, codeReaderInt2;
    double codeReaderA, codeReaderB, codeReaderC;

private:
    void stepProgress();
    // The strips from starts[first] on, up to count of them, each
    // classified over rows firstRow..lastRow; side by side when the scan's
    // pixels allow reads from several threads.
    std::vector<StripClassification> classifyStrips(const std::vector<int>& starts, size_t first, size_t count,
                                                    int firstRow, int lastRow);
    bool findStripTriangles(const StripClassification& strip, int x0);

    AutoTargetScan& scan;
    std::string groupName;
    bool progressShown = false;
    int step = 0;
    std::vector<Candidate> candidates;
    std::vector<std::string> confirmed;
    std::vector<Vector> confirmedAt;
    unsigned threads = 1;
    // Where the spots being searched came from, for the run log.
    std::string searchArea;
};

}  // namespace targets
