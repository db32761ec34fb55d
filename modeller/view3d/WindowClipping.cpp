// Slices through the loaded scans' points, tunnel profiles, the survey
// point reader and the model's object count.

#include "WindowClipping.h"

#include "core/Seam.h"
#include "DisplayLists.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "modeller/dialogs/ClashVolumePopUp.h"
#include "modeller/dialogs/CloudSlicerPopUp.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scan/volumes/VolumeSections.h"
#include "scan/volumes/VoxelGrid.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A whole field as a finite number (C locale, no trailing text).
bool parseNumber(const std::string& field, double& value)
{
    const std::string text = trimmed(field);
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (*begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// The options' folder for ASCII point files, else the current folder.
std::string exportFolder()
{
    GlobalVariables* options = currentOptions();
    std::string folder = options != nullptr ? options->getCurrentDirectory("ASCII") : std::string();
    return folder.empty() ? std::string(".") : folder;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// The unit axis of a code (0 x, 1 y, 2 z), else the given vector.
Vector axisOf(int code, const Vector& given)
{
    switch (code) {
    case 0: return Vector(1, 0, 0);
    case 1: return Vector(0, 1, 0);
    case 2: return Vector(0, 0, 1);
    default: return given;
    }
}

}  // namespace

bool makeSliceSlab(const Vector& position, const Vector& first, const Vector& second, double thickness, double width,
                   double height, SliceSlab& slab)
{
    if (!finite(position) || !finite(first) || !finite(second)) return false;
    for (double size : {thickness, width, height})
        if (!std::isfinite(size) || size <= 0) return false;
    const double firstLength = vectorLength(first);
    if (firstLength <= 0) return false;
    const Vector u = first * (1.0 / firstLength);
    Vector n = crossProduct(u, second);
    const double normalLength = vectorLength(n);
    // Directions (nearly) along one line span no plane.
    if (!(normalLength > 1e-9 * std::max(1.0, vectorLength(second)))) return false;
    n = n * (1.0 / normalLength);
    slab.origin = position;
    slab.uAxis = u;
    slab.normal = n;
    slab.vAxis = crossProduct(n, u);
    slab.halfThickness = 0.5 * thickness;
    slab.halfWidth = 0.5 * width;
    slab.halfHeight = 0.5 * height;
    return true;
}

std::int64_t collectSlabPoints(ImageInterface& image, const double m[16], const SliceSlab& slab,
                               std::vector<SlicePoint>& out, std::size_t limit)
{
    const int columns = image.getSizeX();
    const int rows = image.getSizeY();
    std::int64_t added = 0;
    float p[3];
    for (int row = 0; row < rows && out.size() < limit; ++row) {
        for (int column = 0; column < columns && out.size() < limit; ++column) {
            if (!image.isValid(row, column) || !image.getPoint(column, row, p)) continue;
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
            // Row-vector form: world = p M.
            const double x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
            const double y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
            const double z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
            const double dx = x - slab.origin.x;
            const double dy = y - slab.origin.y;
            const double dz = z - slab.origin.z;
            const double d = dx * slab.normal.x + dy * slab.normal.y + dz * slab.normal.z;
            if (std::fabs(d) > slab.halfThickness) continue;
            const double u = dx * slab.uAxis.x + dy * slab.uAxis.y + dz * slab.uAxis.z;
            if (std::fabs(u) > slab.halfWidth) continue;
            const double v = dx * slab.vAxis.x + dy * slab.vAxis.y + dz * slab.vAxis.z;
            if (std::fabs(v) > slab.halfHeight) continue;
            out.push_back(SlicePoint{x, y, z, u, v});
            ++added;
        }
    }
    return added;
}

bool writeSlicePoints(const std::string& path, const std::vector<SlicePoint>& points, bool inPlane,
                      std::string& error)
{
    ReplaceFile file(path, true);
    if (!file.isOpen()) {
        error = file.errorText().empty() ? "cannot open " + nativePath(path) : file.errorText();
        return false;
    }
    std::ostream& out = file.out();
    char line[128];
    for (const SlicePoint& point : points) {
        const int n = inPlane ? std::snprintf(line, sizeof line, "%.6f %.6f\n", point.u, point.v)
                              : std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", point.x, point.y, point.z);
        if (n > 0) out.write(line, std::min<std::streamsize>(n, static_cast<std::streamsize>(sizeof line) - 1));
    }
    if (!file.commit()) {
        error = file.errorText();
        return false;
    }
    error.clear();
    return true;
}

std::vector<std::string> splitTunnelProfileLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == '"' || c == '\t' || c == ',' || c == ';' || c == '(' || c == ')' || c == '\r' || c == '\n') {
            if (!trimmed(field).empty()) fields.push_back(trimmed(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (!trimmed(field).empty()) fields.push_back(trimmed(field));
    return fields;
}

bool parseTunnelProfileLine(const std::string& line, Vector& point, Vector& axis)
{
    const std::vector<std::string> fields = splitTunnelProfileLine(line);
    if (fields.size() < 6) return false;
    // Field 0 names the profile when the line has one more field than the six numbers.
    const std::size_t first = fields.size() >= 7 ? 1 : 0;
    double v[6];
    for (std::size_t i = 0; i < 6; ++i)
        if (!parseNumber(fields[first + i], v[i])) return false;
    point = Vector(v[0], v[1], v[2]);
    axis = Vector(v[3], v[4], v[5]);
    return vectorLength(axis) > 0;
}

int readSurveyPointText(const std::string& text, std::map<std::string, Vector>& target)
{
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = line.find(',', from);
            fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (fields.size() != 4) continue;
        const std::string name = trimmed(fields[0]);
        double x = 0, y = 0, z = 0;
        // A line whose position does not read is no point (not one at 0).
        if (name.empty() || !parseNumber(fields[1], x) || !parseNumber(fields[2], y) || !parseNumber(fields[3], z))
            continue;
        target[name] = Vector(x, y, z);
        ++count;
    }
    return count;
}

int readSurveyPointFile(const std::string& path, std::map<std::string, Vector>& target)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    return readSurveyPointText(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), target);
}

SliceDialogEntry& sliceDialogEntry()
{
    static SliceDialogEntry entry = cloudSlicerPromptBox;
    return entry;
}

// ---------------------------------------------------------------- the window's operations

void threeDrawClass_c::SliceParametersDeleter::operator()(SliceParameters* parameters) const { delete parameters; }

SliceParameters* threeDrawClass_c::getSliceParameters()
{
    if (!sliceParameters) {
        sliceParameters.reset(new SliceParameters);
        sliceParameters->fileName = "slice.asc";
        sliceParameters->directory = exportFolder();
    }
    return sliceParameters.get();
}

int threeDrawClass_c::createSlice()
{
    SliceParameters* p = getSliceParameters();
    SliceDialogEntry dialog = sliceDialogEntry();
    if (dialog == nullptr || dialog(*p) != 0) return 0;
    const Vector normal = axisOf(p->normalCode, p->normal);
    Vector first = axisOf(p->planarCode, p->planarAxis);
    if (p->rotate90) first = crossProduct(normal, first);
    const Vector second = crossProduct(normal, first);
    const std::string path = joinPath(p->directory, p->fileName);
    const int written = exportSlice(*p, p->centre, first, second, path, p->exportIn2D, p->width, p->depth, p->thickness);
    resetVolumeClipping();
    return written >= 0 ? 1 : -1;
}

int threeDrawClass_c::exportSlice(const SliceParameters&, const Vector& position, const Vector& first,
                                  const Vector& second, const std::string& path, bool inPlane, double width,
                                  double height, double thickness)
{
    SliceSlab slab;
    if (!makeSliceSlab(position, first, second, thickness, width, height, slab)) {
        // The frame of the slice cannot be solved: told, and nothing is written.
        std::cout << "r3solved Error" << std::endl;
        showStatusMessage("The slice needs two directions across it and sizes above 0.");
        return -1;
    }
    std::vector<SlicePoint> points;
    points.reserve(4096);
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    listScanImages(images, windows, nodes);
    for (std::size_t i = 0; i < images.size() && i < nodes.size(); ++i) {
        if (images[i] == nullptr || nodes[i] == nullptr) continue;
        double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        nodes[i]->getCombinedTransform(m, 0);
        collectSlabPoints(*images[i], m, slab, points, kSlicePointLimit);
    }
    std::cout << "output2D " << (inPlane ? 1 : 0) << std::endl;
    std::string error;
    if (!writeSlicePoints(path, points, inPlane, error)) {
        showStatusMessage(("The slice could not be written to " + nativePath(path) + ": " + error).c_str());
        return -1;
    }
    return static_cast<int>(points.size());
}

int threeDrawClass_c::exportProfile(const Vector& origin, const Vector& axis, const Vector& up, const std::string& path,
                                    double thickness, double halfWidth, double halfHeight)
{
    // The profile plane is square to the tunnel axis: across it the
    // horizontal and the up direction made square to it.
    const Vector across = crossProduct(up, axis);
    SliceParameters unused;
    const int written = exportSlice(unused, origin, across, crossProduct(axis, across), path, true, 2 * halfWidth,
                                    2 * halfHeight, thickness);
    std::cout << " pointCount " << written << std::endl;
    return written >= 0 ? 1 : 0;
}

std::vector<int> chooseProfileScans(const std::vector<double>& distances)
{
    constexpr double kNear = 5.0, kFarthest = 10000.0;
    std::vector<int> choice(distances.size(), -1);
    bool anyNear = false;
    std::size_t nearest = distances.size();
    for (std::size_t i = 0; i < distances.size(); ++i) {
        const double d = distances[i];
        if (!(d >= 0.0)) continue;
        choice[i] = d < kNear ? 1 : 0;
        anyNear = anyNear || d < kNear;
        if (d < kFarthest && (nearest == distances.size() || d < distances[nearest])) nearest = i;
    }
    if (!anyNear && nearest < distances.size()) choice[nearest] = 1;
    return choice;
}

namespace {

// Loads the ".wzc" scans whose scanner stands near the profile plane
// through point with the normal axis (unit), and unloads the others.
void loadScansNearProfile(threeDrawClass_c& window, const Vector& point, const Vector& axis)
{
    threeDrawClass_c::LoadedScanLists lists;
    window.listLoadedScans(lists);
    std::vector<double> distances(lists.nodes.size(), -1.0);
    for (std::size_t i = 0; i < lists.nodes.size(); ++i) {
        RotVkNode* node = lists.nodes[i];
        if (node == nullptr || node->getNameString().find(".wzc") == std::string::npos) continue;
        // The scanner stands at the origin of its scan's frame.
        Vector scanner;
        node->localToWorld(scanner, 0.0, 0.0, 0.0, 0, 0);
        const double d = std::fabs(dotProduct(scanner - point, axis));
        distances[i] = std::isfinite(d) ? d : -1.0;
    }
    const std::vector<int> choice = chooseProfileScans(distances);
    bool anyNear = false;
    for (std::size_t i = 0; i < choice.size(); ++i) anyNear = anyNear || (choice[i] == 1 && distances[i] < 5.0);
    for (std::size_t i = 0; i < choice.size(); ++i) {
        RotVkNode* node = lists.nodes[i];
        if (choice[i] == 1) {
            std::cout << (anyNear ? "loading " : "Closest Image was ") << node->getNameString() << " " << distances[i]
                      << std::endl;
            auto* scanNode = dynamic_cast<ImageNode*>(node);
            if (scanNode != nullptr && !scanNode->hasLoadedScan()) scanNode->loadImage(true, nullptr);
        } else if (choice[i] == 0 && node->hasLoadedScan()) {
            node->unloadImage();
        }
    }
}

}  // namespace

int threeDrawClass_c::exportTunnelProfiles(const std::string& inFolder)
{
    const std::string folder = inFolder.empty() ? exportFolder() : inFolder;
    const std::string base = pathBaseName(getModelName());
    const std::string listPath = joinPath(folder, base + "_profile.asc");
    QFile file;
    if (!openNativeFile(file, listPath, QIODevice::ReadOnly)) {
        showStatusMessage(("Cannot read the tunnel profile file " + nativePath(listPath)).c_str());
        return 0;
    }
    const QByteArray bytes = file.readAll();
    std::istringstream in(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    int profiles = 0;
    int lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        Vector a, d;
        if (!parseTunnelProfileLine(line, a, d)) continue;
        const int number = lineNumber++;
        d = unitVector(d);
        loadScansNearProfile(*this, a, d);
        Vector horizontal = crossProduct(Vector(0, 0, 1), d);
        if (vectorLength(horizontal) > 0) horizontal = unitVector(horizontal);
        const Vector origin = a + Vector(0, 0, 2.917) - horizontal * 2.5;
        char name[32];
        std::snprintf(name, sizeof name, "_%d.asc", number);
        profiles += exportProfile(origin, d, Vector(0, 0, 1), joinPath(folder, base + name), 0.01, 10, 10);
        resetVolumeClipping();
    }
    return profiles;
}

void threeDrawClass_c::resetVolumeClipping()
{
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    listScanImages(images, windows, nodes);
    for (ImageInterface* image : images)
        if (image != nullptr) image->clearVolumeClip();
}

int threeDrawClass_c::countModelObjects(int (*count)(ThreeDEntity* object, void* data), void* data)
{
    RotVkNode* root = getRootNode();
    return root != nullptr && count != nullptr ? root->sumOverNodeObjects(count, data, 1) : 0;
}

// ---- the clash-detection volume ------------------------------------------------

void orderBoxCorners(float first[3], float second[3])
{
    for (int i = 0; i < 3; ++i)
        if (first[i] < second[i]) std::swap(first[i], second[i]);
}

ClashDetectionVolume& clashVolumeValues()
{
    static ClashDetectionVolume values;
    return values;
}

namespace {

void showClashVolumeDialog(ClashDetectionVolume& record)
{
    clashDetectionVolumePromptBox(&record);
    clashDetectionVolumeWait();
}

ClashClipBox& clipBox()
{
    static ClashClipBox box;
    return box;
}

// The window the open dialog works on: its callbacks act on that window.
threeDrawClass_c*& clashWindow()
{
    static threeDrawClass_c* window = nullptr;
    return window;
}

void setClipBox(const float maximum[3], const float minimum[3], float grain)
{
    ClashClipBox& box = clipBox();
    box.upper = FloatVector(maximum[0], maximum[1], maximum[2]);
    box.lower = FloatVector(minimum[0], minimum[1], minimum[2]);
    box.grainSize = grain;
}

int applyClashVolume(void* data)
{
    auto* record = static_cast<ClashDetectionVolume*>(data);
    float maximum[3], minimum[3];
    std::copy(record->maxCorner, record->maxCorner + 3, maximum);
    std::copy(record->minCorner, record->minCorner + 3, minimum);
    orderBoxCorners(maximum, minimum);
    setClipBox(maximum, minimum, record->grainSize);
    if (clashWindow() != nullptr) clashWindow()->repaint();
    return 1;
}

void clearClashVolume(void*)
{
    const float maximum[3] = {0.1f, 0.1f, 0.1f}, minimum[3] = {-0.1f, -0.1f, -0.1f};
    setClipBox(maximum, minimum, clipBox().grainSize);
    if (clashWindow() != nullptr) {
        clashWindow()->resetVolumeClipping();
        clashWindow()->repaint();
    }
}

// A corner picked in the window the dialog works on: a point on an object
// or a scan point, in the model's frame.
bool pickClashPosition(void*, Vector& position)
{
    threeDrawClass_c* window = clashWindow();
    if (window == nullptr) return false;
    showStatusMessage("Click the required position in the 3D Modelling Window.");
    ThreeDEntity* object = nullptr;
    const std::unique_ptr<Vector> point(window->pickPointOrObject(window->getRootNode(), object));
    if (!point) {
        showStatusMessage("No position selected! Clash detection volume creation cancelled.");
        return false;
    }
    position = *point;
    showStatusMessage("");
    return true;
}

}  // namespace

ClashVolumeDialogEntry& clashVolumeDialogEntry()
{
    static ClashVolumeDialogEntry entry = showClashVolumeDialog;
    return entry;
}

const ClashClipBox& clashClipBox() { return clipBox(); }

// A clipping takes a fresh display-list id of the window, in its GL view's
// context (nothing without a view that has one). The id.
static int takeClippingListId(threeDrawClass_c& window)
{
    OglClass* view = window.getOglClass();
    if (view == nullptr || view->context() == nullptr) return 0;
    view->makeCurrent();
    const int id = window.newFacetListId();
    view->doneCurrent();
    return id;
}

int defineClippingVolume(threeDrawClass_c& window)
{
    ClashDetectionVolume& values = clashVolumeValues();
    orderBoxCorners(values.maxCorner, values.minCorner);
    setClipBox(values.maxCorner, values.minCorner, values.grainSize);
    clashWindow() = &window;
    // The dialog keeps the record it was given: the process-wide one, which
    // outlives every opening.
    ClashDetectionVolume& record = values;
    record.callbackData = &record;
    record.updateDisplay = applyClashVolume;
    record.clearVolume = clearClashVolume;
    record.pickPosition = pickClashPosition;
    record.result = 0;
    clashVolumeDialogEntry()(record);
    clashWindow() = nullptr;

    // What the dialog left is kept, ordered, for its next opening.
    orderBoxCorners(record.maxCorner, record.minCorner);
    std::cout << "maxCorner " << record.maxCorner[0] << " " << record.maxCorner[1] << " " << record.maxCorner[2]
              << "\nminCorner " << record.minCorner[0] << " " << record.minCorner[1] << " " << record.minCorner[2]
              << "\nclashDetectionVolume.grainSize " << record.grainSize << std::endl;
    setClipBox(values.maxCorner, values.minCorner, values.grainSize);
    std::cout << "box " << clipBox().lower << " - " << clipBox().upper << "\nResuming" << std::endl;

    if (record.result != 1) {
        std::cout << "returned " << record.result << std::endl;
        return record.result;
    }
    if (!(values.grainSize > 0.0f) || !std::isfinite(values.grainSize)) {
        showStatusMessage("The grain size of the clash detection volume must be above 0");
        return record.result;
    }
    // The volume's cells are counted in integers: a box too large for its
    // grain is refused before any scan is touched.
    const ClashClipBox& box = clipBox();
    const double spans[3] = {double(box.upper.x) - box.lower.x, double(box.upper.y) - box.lower.y,
                             double(box.upper.z) - box.lower.z};
    for (double span : spans)
        if (!(span / values.grainSize + 4.0 < 1e9)) {
            showStatusMessage("The clash detection volume is too large for its grain size");
            return record.result;
        }
    VoxelGrid volume;
    volume.init(FloatVector(0, 0, 0), clipBox().lower, clipBox().upper, values.grainSize);
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    takeClippingListId(window);
    window.listScanImages(images, windows, nodes);
    const GlobalVariables* options = currentOptions();
    for (std::size_t i = 0; i < images.size() && i < nodes.size(); ++i) {
        // Scans with a volume-clip mask only: a point grid would have its
        // clipped points deleted for good.
        auto* image = dynamic_cast<WZCImage*>(images[i]);
        if (image == nullptr || nodes[i] == nullptr) continue;
        // A box that changed lets every point be judged again.
        image->clearVolumeClip();
        ImageMask* mask = image->getImageMask(VolumeClipMask, false);
        if (mask == nullptr) continue;
        const bool shown = options == nullptr || options->isMaskOnViewWhenCreated(VolumeClipMask);
        if (mask->isActive() != shown) mask->toggleActive();
        // The scan's points into the model: the node's combined transform, row-major.
        double combined[16], matrix[16];
        nodes[i]->getCombinedTransform(combined, 0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix[r * 4 + c] = combined[c * 4 + r];
        clipImageToVolume(volume, image, matrix, 1);
        // The combined mask follows the clip before the scan is drawn again.
        image->syncMasks();
        window.repaint();
    }
    // The scans' 2D windows and bubble viewers show the clipped points too.
    window.refreshScanViews();
    return record.result;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("sliceDialogEntry", [] { return static_cast<bool>(sliceDialogEntry()); });
const SeamListing listedSeam2("clashVolumeDialogEntry", [] { return static_cast<bool>(clashVolumeDialogEntry()); });
}  // namespace
