#pragma once
// The orthophoto generator: the scan points near a modelled plane painted
// square-on into a grey image of a fixed pixel size, with a z-buffer file
// that holds for every pixel the signed depth of the point drawn there.
//
// Plane frame: X the depth direction, Y the image's columns, Z its rows
// upwards. The z-buffer is indexed column + k x width with k the row counted
// from the bottom; 1000 means no sample. The image keeps (0, 0, 255) where no
// sample fell.
//
// Output: imageFileName (PNG, 8-bit RGB) and the same name with ".zBuffer"
// (width x height little-endian float32 values, bottom row first). Both are
// written to temporary files and put in place only once both are complete,
// so an image added to stays as it was until then.

#include "core/SeamStatus.h"
#include "ImagePartialInfo.h"
#include "OrthophotoZBuffer.h"

#include "core/Vector.h"
#include "scan/regions/BoundaryPoint.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ImageInterface;
class ImageNode;
class RotVkNode;
class ReplaceFile;
class twoDrawClass_c;
struct Frustum;

struct PlanViewParameters {
    double pixelSize = 0.01;
    double depthForward = 1.0;
    double depthBackward = 1.0;
    std::string imageFileName;
    FloatVector planeNormal;
    double planeDistance = 0.0;
    std::vector<BoundaryPoint> planeOutline;  // world coordinates, outline order
    bool shrinkPlane = false;
    bool useLoadedImages = false;
    bool useSelectedPartials = false;
    bool previewOnly = false;
    bool addToExisting = false;
    bool enlargePixels = false;
    bool normaliseIntensity = false;
    int missingPixelFill = 0;
    std::string existingFileName;
};

// The orthophoto of the program run and its z-buffer, kept across runs so
// that "Add to existing" can paint on.
extern QImage orthophotoImage;
extern std::vector<float> orthophotoZBuffer;
constexpr QRgb orthophotoMissingPixel = 0xFF0000FF;
constexpr float orthophotoNoDepth = 1000.0f;

// The services the generator calls; set once at start-up.
extern "C" {
using PlanViewProgressStart = int (*)(const char* title, int steps, int, void** handle, int);
using PlanViewProgressStep = void (*)(void* handle, int count, int, int);
using PlanViewProgressText = void (*)(void* handle, const char* text);
using PlanViewProgressEnd = void (*)(void* handle);
using PlanViewMessage = int (*)(const char* text, int kind);
PlanViewProgressStart setPlanViewProgressStartCallback(PlanViewProgressStart callback);
PlanViewProgressStep setPlanViewProgressStepCallback(PlanViewProgressStep callback);
PlanViewProgressText setPlanViewProgressTextCallback(PlanViewProgressText callback);
PlanViewProgressEnd setPlanViewProgressEndCallback(PlanViewProgressEnd callback);
PlanViewMessage setPlanViewMessageCallback(PlanViewMessage callback);
}
// The step callback as set (null: none).
PlanViewProgressStep planViewProgressStepCallback();
// Writes the text, the kind and a line end to standard output; answers 1.
int planViewDefaultMessage(const char* text, int kind);

// What the generator needs of the active 3D window; the defaults use the
// program's active window, tests put their own.
struct PlanViewWindowServices {
    std::function<bool()> hasActiveWindow;
    std::function<int(std::vector<ImageInterface*>&, std::vector<twoDrawClass_c*>&, std::vector<RotVkNode*>&)>
        listScanImages;
    // Shows the finished PNG; false when its window cannot be made.
    std::function<bool(const std::string& pngName)> showResult;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(hasActiveWindow), SEAM_MEMBER(listScanImages), SEAM_MEMBER(showResult)};
    }
};
static_assert(sizeof(PlanViewWindowServices) == 3 * sizeof(std::function<void()>), "a new slot is listed in members()");
PlanViewWindowServices& planViewWindowServices();

class PlanViewGenerator {
public:
    explicit PlanViewGenerator(const PlanViewParameters& parameters);
    ~PlanViewGenerator();
    PlanViewGenerator(const PlanViewGenerator&) = delete;
    PlanViewGenerator& operator=(const PlanViewGenerator&) = delete;

    int prepareOutput();
    int generate();

    // Scan windows.
    bool calculatePartials();
    bool collectSelectedPartials();
    bool shrinkOutline(const double* worldToScan, const double* scanToWorld, ImageNode* node,
                       std::vector<BoundaryPoint>& out);
    void buildCaptureVolume(const std::vector<BoundaryPoint>& outline, Frustum& volume);

    // Painting.
    void paintWindow(ImagePartialInfo& window);
    void paintBlock(double x, double k, int nx, int ny, double depth, int value);
    void paintBlock2x2(double x, double k, int nx, int ny, double depth, int value);
    void paintBlock3x3(double x, double k, int nx, int ny, double depth, int value);
    void fillMissingPixels(int limit);
    // A window's samples straight from an image (the window's node is not
    // looked at): what paintWindow does once it has the node's image.
    void paintWindowFrom(ImageInterface& image, ImagePartialInfo& window);

    void createBlankImage(int width, int height);
    void writeOrthophotoLog();
    // The plane frame and image size from the parameters (also the dialog's estimate).
    void computePlaneFrame();
    // The rotation into the plane frame of a unit normal.
    static void planeFrameRotation(const Vector& normal, double out16[16]);

    PlanViewParameters parameters;
    std::vector<std::unique_ptr<ImagePartialInfo>> windows;
    int scanCount = 0;
    int progressTotal = 0;
    int progressCount = 0;
    float minY = 1000000.0f, minZ = 1000000.0f;
    float maxY = -1000000.0f, maxZ = -1000000.0f;
    int intensityMin = 2147483647;
    int intensityMax = 0;
    double angularStep = 0.000628318;
    double grazingLimit = 0.35;
    int pixelsPerMetre = 0;
    int width = 0;
    int height = 0;
    double worldToPlane[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<double> nearRange, farRange;
    // Where the log goes (the working directory's orthophotoData.log).
    std::string logFileName = "orthophotoData.log";

private:
    void paintBlockAt(double x, double k, int nx, int ny, double depth, int value);
    bool windowImage(ImagePartialInfo& window, ImageInterface*& image);
    std::string zBufferName;
    std::unique_ptr<ReplaceFile> pngOut;
    std::unique_ptr<ReplaceFile> zBufferOut;
    void* progressHandle = nullptr;
};
