#pragma once

#include "core/Vector.h"
#include "FitRandom.h"
#include "FitStatus.h"

#include <cstdint>
#include <vector>

class Matrix;
class PlaneCore;
class RobustFitter;
struct MeshVertex;

// Signed residual of one point for a parameter row (1 x parameterCount);
// with a derivative array, also d residual / d parameter (at most ten).
using ResidualFunction = void (*)(const Vector& point, const Matrix& parameters,
                                  double* residual, double* derivatives);

// Fits the model to the flagged points and writes `parameters`; non-zero on success.
using FitCallback = int (*)(RobustFitter*);
// Signed residual of point pointIndex for the current `parameters`.
using ResidualCallback = double (*)(RobustFitter*, int pointIndex);
using FitReportCallback = void (*)(void* userData, int pointCount, int inlierCount,
                                   double inlierPercent, double rmsResidual);
using FitterMessageHook = int (*)(const char* text, int kind);

// The process-wide message hook of every engine, installed by the program at
// start-up and read atomically by engines on any thread. A caller that wants
// one run of fits silent sets quietMessages on its own engines; swapping the
// hook for one call would silence every other thread's fits too.
void setFitterMessageHook(FitterMessageHook hook);
FitterMessageHook getFitterMessageHook();
void resetFitterMessageHook();
// Writes the text and a newline to standard output; answers 0.
int printFitterMessage(const char* text, int kind);
// The fitting trace: the bend refinement prints its parameters and
// chi-square to standard output while it is on.
void setFitterTrace(bool on);
bool getFitterTrace();

// Passes text with kind 0 to the current hook (nothing when none is set).
int reportFitterMessage(const char* text);

// The robust fitting engine: one cloud, one model's parameters, a per-point
// inlier flag, the settings of the robust estimation and a status.
class RobustFitter {
public:
    static constexpr int maxFixedParameters = 10;

    int parameterCount = 0;
    int inlierCount = 0;
    int fixedCount = 0;
    double minInlierFraction = 0.3;
    double maxOutlierFraction = 0.5;
    int maxIterations = 10;
    double convergenceRatio = 0.99;
    double inlierThreshold = 0.005;
    FitCallback fitCallback = nullptr;
    FitCallback minimalFitCallback = nullptr;
    ResidualCallback residualCallback = nullptr;
    int passCounter = 0;
    double fixedValues[maxFixedParameters] = {};
    std::uint8_t freeFlags[maxFixedParameters] = {};
    std::uint8_t spareFlag = 1;
    int minimalSetSize = 0;
    FitReportCallback reportCallback = nullptr;
    void* reportUserData = nullptr;
    FloatVector* points = nullptr;
    int pointCount = 0;
    int pointCapacity = 0;
    std::uint8_t* inlierFlags = nullptr;
    double* parameters = nullptr;
    double rmsResidual = 1e10;
    double inlierFraction = 0.0;
    int status = FitOk;
    // This engine's reports go nowhere (its status still tells the outcome).
    // Kept through reset(): it belongs to the caller, not to one fit.
    bool quietMessages = false;

    // Passes text to the message hook unless this engine is quiet.
    int report(const char* text) const;

    // Shape-specific state the callbacks need (the bend frame, for example);
    // owned by the shape fit that sets it.
    void* shapeContext = nullptr;
    // Its own random source, so that engines never share state.
    FitRandom random;

    RobustFitter();
    RobustFitter(const Vector* source, int count, const RobustFitter* settings, int step);
    RobustFitter(const int& capacity, const RobustFitter* settings);
    ~RobustFitter();
    RobustFitter(const RobustFitter&) = delete;
    RobustFitter& operator=(const RobustFitter&) = delete;

    bool setPoints(const Vector* source, int count, const RobustFitter* settings, int step);
    int loadPoints(const MeshVertex* const* records, const int* count);

    void reset();
    void setSettings(const double& minInliers, const double& maxOutliers, const int& iterations,
                     const double& convergence, const double& threshold);
    void setMinInlierFraction(double value) { minInlierFraction = value; }
    void setInlierThreshold(double value) { inlierThreshold = value; }
    double getInlierThreshold() const { return inlierThreshold; }
    void setCallbacks(FitCallback fit, ResidualCallback residual, FitCallback minimalFit = nullptr);
    void setParameterCount(int n);
    void setMinimalSetSize(int s) { minimalSetSize = s; }
    void fixParameter(int index, double value);
    void clearFlag() { spareFlag = 0; }
    void setRandomSeed(std::uint32_t seed) { random.seed(seed); }
    // Threads used to label large clouds: 0 picks from the hardware, 1 keeps
    // everything on the calling thread. The result does not depend on it.
    void setLabellingThreads(int threads) { labellingThreads = threads; }
    int getLabellingThreads() const { return labellingThreads; }

    bool robustSearch();
    bool refine();
    double classify();
    bool classifyWithFunction(ResidualFunction f);
    void sampleMinimalSet(int s);
    int trialCount(double w) const;

    int extractInliers(Vector** out);
    int collectInliers(VectorArray& out);
    Vector centroid(bool all) const;
    Vector getCentroid(bool all) const { return centroid(all); }
    int copyParameters(double* destination) const;

    void translatePoints(const FloatVector& offset);
    void rotatePointsAboutZ(double angle);

    // Model fit driver: algebraic estimate, relabelling, random fallback and
    // Levenberg-Marquardt refinement of the geometric residual.
    bool fitModel(int kind, ResidualFunction f);
    bool fit(int kind, ResidualFunction f) { return fitModel(kind, f); }
    bool refineWithFunction(ResidualFunction f);

    // Levenberg-Marquardt over the inliers (while every step is accepted).
    bool refineModel(ResidualFunction f, bool& improved);
    bool levenbergMarquardtRun(ResidualFunction f, bool& improved) { return refineModel(f, improved); }
    // Levenberg-Marquardt until chi-square settles (the bend fit's refinement).
    int refineToConvergence(ResidualFunction f);
    int minimiseWithFunction(ResidualFunction f) { return refineToConvergence(f); }

    // Plane fits through the engine.
    PlaneCore* fitPlane(bool silent);
    void planeOutline(Vector corners[4]) const;

    // The points closer than radius to one random point.
    int sampleNeighbourhood(Vector** out, double radius);

    // Index in 0 .. pointCount-1 drawn from the engine's random source the
    // way the sampler draws it.
    int drawIndex();

    // Reports the memory failure: status 5 and its message through report().
    void reportOutOfMemory();

private:
    int labellingThreads = 0;
    // Relative fall of chi-square over the last refineModel run.
    double lastRunGain = 0.0;
    // The inliers a refinement run goes over, kept from run to run: a fit
    // makes several runs over much the same inliers, and fresh storage for
    // each cost more in page faults than the run's first pass over them.
    std::vector<FloatVector> runPoints;

    void setAllFlags();
    // refineModel over every stride-th inlier (1: all of them).
    bool refineModelOn(ResidualFunction f, bool& improved, int stride);
    void applyFixedValues(int kind, double estimatedRadius);
    bool quadricSearch(int kind, ResidualFunction f);
    bool fitModelPasses(int kind, ResidualFunction f);
    bool randomPass(int kind, ResidualFunction f);
    void writeFixedValues();
};
