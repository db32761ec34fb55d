#pragma once

#include <atomic>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class ScanProcesser;
class WZCImage;
class ImageMask;

// The task type codes; getName gives each its exact name, by which the
// batch and the task list find tasks.
enum ScanTaskType : int32_t {
    MaskMixedPixelTask = 0,
    LimitPointsDensityTask = 1,
    LimitRangeTask = 2,
    LimitIntensityTask = 3,
    GenerateBubbleImageTask = 4,
    GenerateOverheadTask = 5,
    GeneratePngImageTask = 6,
    GeneratePtxImageTask = 7,
    UpdateUsingIniFileTask = 8,
    ApplyExternalTransformTask = 9,
    GenerateTargetFileTask = 10,
    MakeSeedFileTask = 11,
    ReadScanOptionsTask = 12,
    GenerateRegistrationFileTask = 13,
    ResetScanHeadersTask = 14,
    GenerateXyzFileTask = 15,
    GenerateImagesTask = 16,
    ExtractColourTask = 17,
    AdditionalOptionsTask = 18,
};

struct StringParameter {
    std::string text;
    int32_t tag = 0;
};

// Flags shared by the batch run and the task runner; the batch resets them
// per scan (conversionErrors per run). Each thread has its own: a scan is
// converted on one thread, beside others.
extern thread_local bool scanModified;
extern thread_local bool transformApplied;
extern thread_local bool conversionErrors;
extern thread_local std::string thirdPartySourcePath;
// The window's task options: set on the GUI thread, read by the batch's
// workers as they convert, so atomic.
extern std::atomic<bool> extractColourWanted;           // initially true
extern std::atomic<bool> colourBubbleCorrectionWanted;  // initially false

// The image writers that live in other modules of the processor: the
// converted scan and images from a simple-scan grid, and the grey and colour
// bubble files of a loaded scan. Each is empty until the program installs
// it; a task that needs a missing writer logs that it is not available and
// writes nothing.
struct ImageGenerationHooks {
    struct XyzRequest {
        std::string gridPath;
        std::string outputPath;
        std::string sourceScan;  // the scan added by the user
        int bubbleKinds = 0;     // bits: 1 kind 0, 2 kind 1, 4 enhanced
        bool createPictures = false;
        float rejectionAngle = 5.0f;
        int maxNeighbours = 2;
        int minRange = 0, maxRange = 0, minIntensity = 0, maxIntensity = 0;
    };
    // true when the grid was converted.
    std::function<bool(const XyzRequest&)> imagesFromXyz;
    // false when the bubble could not be made (out of memory).
    std::function<bool(WZCImage& scan, const std::string& path, void (*step)(), bool correction)> bubbleFromScan;
    // false on failure; photoFound is set to 1 when a colour photograph was found.
    std::function<bool(WZCImage& scan, const std::string& path, int mode, uint8_t& photoFound, bool correction)>
        enhancedBubble;
};
ImageGenerationHooks& imageGenerationHooks();

// One processing task of the batch: a type, its owner, a base folder and
// parameters in four maps by key.
class ScanProcesserAction {
public:
    explicit ScanProcesserAction(ScanProcesser* owner);
    virtual ~ScanProcesserAction();

    void setType(int32_t type) { type_ = type; }
    int32_t getType() const { return type_; }
    std::string getName() const;
    static std::string nameOfType(int32_t type);

    void setBaseFolder(const std::string& folder) { baseFolder_ = folder; }
    const std::string& baseFolder() const { return baseFolder_; }

    void addBoolParameter(const std::string& key, bool value) { boolParameters.emplace(key, value); }
    void addIntParameter(const std::string& key, int32_t value) { intParameters.emplace(key, value); }
    void addDoubleParameter(const std::string& key, double value) { doubleParameters.emplace(key, value); }
    void addStringParameter(const std::string& key, const StringParameter& value)
    {
        stringParameters.emplace(key, value);
    }

    bool getBoolParameter(const std::string& key) const;
    // Leaves `value` as it was when the key is absent; true either way.
    bool getDoubleParameter(const std::string& key, double& value) const;

    bool setBoolParameter(const std::string& key, bool value);
    bool setIntParameter(const std::string& key, int32_t value);
    bool setDoubleParameter(const std::string& key, double value);
    bool setStringParameter(const std::string& key, const StringParameter& value);

    std::map<std::string, bool> getBoolParameters() const { return boolParameters; }
    std::map<std::string, int32_t> getIntParameters() const { return intParameters; }
    std::map<std::string, double> getDoubleParameters() const { return doubleParameters; }
    std::map<std::string, StringParameter> getStringParameters() const { return stringParameters; }

    void findLimitParameters(int32_t* minRange, int32_t* maxRange, int32_t* minIntensity,
                             int32_t* maxIntensity) const;

    // Runs the task on the scan; answers scanModified.
    bool run(WZCImage& scan, std::string outputBasePath);
    // The same with the scan's base folder in place of the task's own; the
    // task itself is not changed, so scans may run it side by side.
    bool run(WZCImage& scan, std::string outputBasePath, const std::string& scanBaseFolder) const;
    // Whether run does anything for a scan of another maker's format
    // (`foreignScan`) or of the program's own: a task that does not only
    // clears the status line and answers scanModified.
    bool actsOn(bool foreignScan) const;

    bool generateImagesFromXyz(const std::string& gridPath, const std::string& outputPath, int bubbleKinds,
                               bool createPictures, float rejectionAngle, int maxNeighbours, int minRange,
                               int maxRange, int minIntensity, int maxIntensity) const;

private:
    void runForeign(std::string outputBasePath) const;
    void runNative(WZCImage& scan, const std::string& outputBasePath, const std::string& scanBaseFolder) const;
    void applyExternalTransform(WZCImage& scan, const std::string& scanBaseFolder) const;
    void generateNativeImages(WZCImage& scan, const std::string& outputBasePath) const;
    void generateForeignImages(const std::string& outputBasePath) const;

    int32_t type_ = -1;
    ScanProcesser* owner_;
    std::map<std::string, bool> boolParameters;
    std::map<std::string, int32_t> intParameters;
    std::map<std::string, double> doubleParameters;
    std::map<std::string, StringParameter> stringParameters;
    std::string baseFolder_;
};

// True for the six foreign extensions (lower case, without the dot).
bool isForeignExtension(const std::string& lowerExtension);

// The pose matrix handed to the PTX writer: R(o) upper left, p in the last
// column, 0 0 0 1 below; rows first.
std::array<double, 16> scannerPoseMatrix(const double orientation[3], const double position[3]);

// The target list text of a scan: "name x y z" lines (CR LF), numbers in a
// standard stream's default format.
std::string targetListText(WZCImage& scan);
// Writes the target list file whole or not at all; a failure is logged and
// counted in conversionErrors.
bool writeTargetListFile(WZCImage& scan, const std::string& path);

// The clip mask of the native bubble, rebuilt from the mixed-pixel mask:
// set wherever a set pixel of `mixed` lies within two columns and then two
// rows, inside the borders the two passes reach.
void rebuildClipMask(const ImageMask& mixed, ImageMask& clip);
