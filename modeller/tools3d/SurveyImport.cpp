/*
 * Imports surveyed points and scanner positions from text files into the model. importSurvey reads
 * the whole file, parseSurveyText turns it into named points with their extents, surveyOffset
 * picks a shift, and checkSurveyPoints looks for name clashes. Only then are points, registration
 * targets and reference planes created, so a refused file adds nothing to the model. The public
 * readers differ in how they find the window and the model root, and in what they return.
 * placeScannersFromFile is a separate path that matches scan names to listed positions and moves
 * the scans there.
 */
#include "SurveyImport.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/TextFunctions.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/WindowClipping.h"
#include "scan/targets/TargetPos.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

namespace {

constexpr const char* fieldSeparators = "\" \t,;()";
constexpr const char* sourcePath = "src\\ThreeDraw\\readSurveyFile.cpp";

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

double number(const std::string& field) { return cLocaleStrtod(field.c_str()); }

// There is no bounds check: callers must have made sure that fields holds at least first + 3
// entries.
Vector fieldPosition(const std::vector<std::string>& fields, std::size_t first)
{
    return Vector(number(fields[first]), number(fields[first + 1]), number(fields[first + 2]));
}

void addPoint(SurveyReading& reading, const std::string& name, const Vector& at)
{
    // Repeated names are kept as separate entries, which checkSurveyPoints needs in order to
    // report them.
    reading.points.emplace(name, at);
    reading.minimum = Vector(std::min(reading.minimum.x, at.x), std::min(reading.minimum.y, at.y),
                             std::min(reading.minimum.z, at.z));
    reading.maximum = Vector(std::max(reading.maximum.x, at.x), std::max(reading.maximum.y, at.y),
                             std::max(reading.maximum.z, at.z));
}

// Calls line(text) for every line of the text: lines end at a newline (a
// carriage return before it belongs to the line end); the text after the
// last newline is a line when it is not empty.
template <class F>
void forEachLine(const std::string& text, F&& line)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        // A callback that returns false ends the walk; parseSurveyText uses this to stop at END
        // POINTS or at a bad line. The view points into text, so it must not outlive it.
        if (!line(std::string_view(text).substr(start, stop - start))) return;
        start = last ? text.size() : end + 1;
    }
}

void writeNames(const char* heading, const std::vector<std::string>& names)
{
    std::string text = std::string(heading) + "\n";
    for (const std::string& name : names) text += name + " ";
    text += "\n";
    appendMeasurementLog(text.c_str());
    runLog << text << std::flush;
}

bool isScanNode(RotVkNode* node) { return dynamic_cast<ImageNode*>(node) != nullptr; }

// Makes the key by which a scan is looked up among the locations: the file name without folder and
// last extension, so C:\jobs\site.01.ext gives site.01. The node's name stands in when there is no
// scan path.
std::string scanKey(RotVkNode* scan)
{
    std::string path;
    if (auto* image = dynamic_cast<ImageNode*>(scan)) path = image->getScanPath();
    if (path.empty() && scan->getName() != nullptr) path = scan->getName();
    std::string name = pathFileName(toBackslashes(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

SurveyFileKind surveyFileKind(const std::string& path)
{
    // The whole path is searched, not just its end, and the first match wins: a.k.crd is a station
    // file. Only this test takes both cases, so a path ending in .CRD falls through to sectioned.
    if (contains(path, ".K") || contains(path, ".k")) return SurveyFileKind::station;
    if (contains(path, ".WZsurvey")) return SurveyFileKind::survey;
    if (contains(path, ".crd")) return SurveyFileKind::coordinate;
    return SurveyFileKind::sectioned;
}

// A run of separators counts as one, so empty fields vanish and later ones move up: P1,,3 yields
// the two fields P1 and 3.
std::vector<std::string> surveyLineFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t at = line.find_first_not_of(fieldSeparators);
    while (at != std::string::npos) {
        const std::size_t end = line.find_first_of(fieldSeparators, at);
        fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(fieldSeparators, end);
    }
    return fields;
}

SurveyReading parseSurveyText(const std::string& text, SurveyFileKind kind)
{
    SurveyReading reading;
    int lineNumber = 0;
    bool inData = false;  // survey: after the "Units" line; sectioned: inside POINTS
    double scale = 0.0254;
    forEachLine(text, [&](std::string_view view) {
        ++lineNumber;
        const std::vector<std::string> fields = surveyLineFields(std::string(view));
        switch (kind) {
        case SurveyFileKind::station:
            // The first four lines are skipped, and so are shorter lines, without an error. The
            // second field is not used.
            if (lineNumber >= 5 && fields.size() >= 5) addPoint(reading, fields[0], fieldPosition(fields, 2));
            return true;
        case SurveyFileKind::survey:
            if (!fields.empty() && fields[0] == "Units") {
                const std::string unit = fields.size() > 1 ? fields[1] : std::string();
                // The scale holds for the points that follow, until another Units line changes it.
                // A value of 100 stays 100 with Metres, becomes 30.48 with Feet and 2.54 with any
                // other unit or none.
                scale = contains(unit, "Metres") ? 1.0 : contains(unit, "Feet") ? 0.3048
                                                                                : 0.0254;
                inData = true;
            } else if (inData && fields.size() >= 5) {
                addPoint(reading, fields[0], fieldPosition(fields, 2) * scale);
            }
            return true;
        case SurveyFileKind::coordinate:
            if (fields.size() != 4) {
                // Each earlier line gave exactly one point, so the count plus one is this line's
                // number. A blank line is bad too: one good line followed by an empty one gives 2.
                reading.badLine = static_cast<int>(reading.points.size()) + 1;
                return false;
            }
            addPoint(reading, fields[0], fieldPosition(fields, 1));
            return true;
        case SurveyFileKind::sectioned:
            if (!inData) {
                inData = !fields.empty() && fields[0] == "POINTS";
                return true;
            }
            // Sections after END POINTS are not read. In this format the name is the second field,
            // not the first.
            if (fields.size() >= 2 && fields[0] == "END" && fields[1] == "POINTS") return false;
            if (fields.size() >= 5) addPoint(reading, fields[1], fieldPosition(fields, 2));
            return true;
        }
        return true;
    });
    return reading;
}

Vector surveyOffset(const SurveyReading& reading, SurveyFileKind kind)
{
    if (kind != SurveyFileKind::station && kind != SurveyFileKind::coordinate) return Vector();
    if (reading.points.empty()) return Vector();
    const Vector centre = (reading.minimum + reading.maximum) * 0.5;
    // One axis beyond 1600 is enough for all three to be shifted.
    if (std::fabs(centre.x) <= 1600 && std::fabs(centre.y) <= 1600 && std::fabs(centre.z) <= 1600) return Vector();
    // fmod keeps the sign, so each part is cut toward zero to a multiple of 10: the centre
    // (123456.7, -2003, 4) gives the offset (123450, -2000, 0).
    return Vector(centre.x - std::fmod(centre.x, 10.0), centre.y - std::fmod(centre.y, 10.0),
                  centre.z - std::fmod(centre.z, 10.0));
}

// Returns true when names clash, after writing them to both logs; importSurvey then refuses the
// file. Repeats within the file are looked for first, and when there are some the model is not
// searched.
bool checkSurveyPoints(RotVkNode* modelRoot, const std::multimap<std::string, Vector>& points)
{
    std::vector<std::string> repeated;
    // upper_bound jumps to the next different name, so a name that occurs three times is listed
    // once.
    for (auto it = points.begin(); it != points.end(); it = points.upper_bound(it->first))
        if (points.count(it->first) > 1) repeated.push_back(it->first);
    if (!repeated.empty()) {
        writeNames("Duplicate points in survey:", repeated);
        return true;
    }
    if (modelRoot == nullptr) return false;
    std::set<std::string> used;
    // Only objects held by nodes of item kind 140 count; the same name elsewhere in the tree is
    // not a clash.
    for (RotVkNode* survey : findNodesOfItemKind(modelRoot, 140))
        for (ThreeDEntity* object : listElements(survey->getObjectList()))
            if (object->getName() != nullptr) used.insert(object->getName());
    std::vector<std::string> taken;
    for (const auto& [name, at] : points)
        if (used.count(name) != 0) taken.push_back(name);
    if (!taken.empty()) {
        writeNames("Points in this survey are already in the model:", taken);
        return true;
    }
    return false;
}

bool checkSurveyPoints(threeDrawClass_c* window, const std::multimap<std::string, Vector>& points)
{
    return checkSurveyPoints(window != nullptr ? window->getRootNode() : nullptr, points);
}

namespace {

// Finds the root of the tree from a node alone, so the clash check can run without a window. A
// null node gives null.
RotVkNode* treeRoot(RotVkNode* node)
{
    while (node != nullptr && node->getParentNode() != nullptr) node = node->getParentNode();
    return node;
}

void addToNode(threeDrawClass_c* window, RotVkNode* node, ThreeDEntity* object)
{
    if (window != nullptr)
        window->addObjectToNode(object, node, nullptr);
    else
        node->addObject(object, nullptr, 1);
}

// The corners must follow the outline in order. A sheet that cannot be made is left out, and the
// import goes on without it.
void addPlane(threeDrawClass_c* window, RotVkNode* node, const char* name, const Vector (&corners)[4])
{
    SPAposition at[4];
    for (int i = 0; i < 4; ++i) at[i] = SPAposition(corners[i].x, corners[i].y, corners[i].z);
    BODY* sheet = nullptr;
    const outcome made =
        runSolidApi([&](outcome& result) { result = api_make_plane(at, 4, sheet); }, ApiLocation{sourcePath, __LINE__});
    if (!made.ok() || sheet == nullptr) return;
    auto* plane = new PlaneObject(sheet, node, ArPLANE);
    plane->setName(name);
    addToNode(window, node, plane);
}

// Returns -1 when the arguments or the file cannot be used, 0 when the contents are refused with a
// message, and 1 when the import went through. The imported count covers points only, not the
// planes.
int importSurvey(const char* path, RotVkNode* survey, threeDrawClass_c* window, RotVkNode* modelRoot,
                 int* imported)
{
    if (imported != nullptr) *imported = 0;
    if (path == nullptr || survey == nullptr) return -1;
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    file.close();
    const SurveyFileKind kind = surveyFileKind(path);
    const SurveyReading reading =
        parseSurveyText(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), kind);
    if (reading.badLine != 0) {
        showMessageString(printfToBuffer(surveyBadDataFormat, reading.badLine), 0);
        return 0;
    }
    const Vector offset = surveyOffset(reading, kind);
    if (checkSurveyPoints(modelRoot, reading.points)) {
        showMessage(surveyDuplicatesText, 0);
        return 0;
    }
    // A survey without extent in one direction (all points at one height,
    // or none at all) has no reference planes: it is refused before any
    // object is made, so the model stays as it was.
    const Vector low = reading.minimum - offset;
    const Vector high = reading.maximum - offset;
    // Written as a negated >= so that an extent that is not a number is refused as well.
    if (!(high.x - low.x >= 0.001 && high.y - low.y >= 0.001 && high.z - low.z >= 0.001)) {
        showMessageString(printfToBuffer(surveyBadDataFormat, 1), 0);
        return 0;
    }
    TargetMap& targets = survey->getTargets();
    for (const auto& [name, at] : reading.points) {
        auto* point = new PointObject(at - offset, survey, name.c_str());
        addToNode(window, survey, point);
        Vector centre;
        point->getCentre(centre, nullptr);
        TargetPos entry(name, FloatVector(centre), FloatVector(0, 0, 0), 1);
        entry.setSymbol(150);
        entry.usedForRegistration = point->isEnabled() ? 1 : 0;
        targets.emplace(name, entry);
        // The map holds its own copy of entry, so the list, the parent and idItem() have to be
        // applied to the stored element and not to the local one.
        auto found = targets.find(name);
        if (found != targets.end()) {
            found->second.ownerList = &targets;
            found->second.setParentNode(survey);
            found->second.idItem();
        }
        if (imported != nullptr) ++*imported;
    }
    // The planes meet at the low corner of the shifted extents. With low (0, 0, 2) and high (30,
    // 20, 8), the ground plane lies at z = 2, Xplane at x = 0 over y 0 to 20, and Yplane at y = 0
    // over x 0 to 30. The two upright planes run from z = 2 to 7, whatever the highest point is.
    const double z = low.z;
    addPlane(window, survey, "GroundPlane_Z",
             {Vector(low.x, high.y, z), Vector(high.x, high.y, z), Vector(high.x, low.y, z), Vector(low.x, low.y, z)});
    addPlane(window, survey, "Xplane",
             {Vector(low.x, low.y, z), Vector(low.x, low.y, z + 5), Vector(low.x, high.y, z + 5),
              Vector(low.x, high.y, z)});
    addPlane(window, survey, "Yplane",
             {Vector(low.x, low.y, z), Vector(low.x, low.y, z + 5), Vector(high.x, low.y, z + 5),
              Vector(high.x, low.y, z)});
    // Only these two kinds can have a nonzero offset. Adding it to a point gives back the file's
    // coordinates, so it is passed to the window or, without one, written to the run log.
    if (kind == SurveyFileKind::station || kind == SurveyFileKind::coordinate) {
        if (window != nullptr) {
            Vector adopted;
            window->getSystemTranslation(adopted, offset);
        } else if (offset.x != 0 || offset.y != 0 || offset.z != 0) {
            runLog << "Survey offset of " << nativePath(path) << ": " << offset.x << " " << offset.y << " " << offset.z
                   << std::endl;
        }
    }
    return 1;
}

}  // namespace

int readSurveyFile(const char* path, RotVkNode* survey, threeDrawClass_c* window)
{
    return importSurvey(path, survey, window, window != nullptr ? window->getRootNode() : nullptr, nullptr);
}

int readSurveyFile(const char* path, RotVkNode* survey)
{
    threeDrawClass_c* window = survey != nullptr ? survey->getWindow() : nullptr;
    return importSurvey(path, survey, window, treeRoot(survey), nullptr);
}

// Turns the status into a count of points: an unreadable file and a refused one both give 0.
int readSurveyFileIntoNode(RotVkNode* node, const std::string& path)
{
    int imported = 0;
    const threeDrawClass_c* window = node != nullptr ? node->getWindow() : nullptr;
    const int result = importSurvey(path.c_str(), node, node != nullptr ? node->getWindow() : nullptr,
                                    window != nullptr ? node->getWindow()->getRootNode() : treeRoot(node), &imported);
    return result == 1 ? imported : 0;
}

// Code that calls through surveyFileReader() reaches this importer once this has run.
void installSurveyFileReader() { surveyFileReader() = readSurveyFileIntoNode; }

// ---------------------------------------------------------------- scanner locations

bool placeScannersFromFile(threeDrawClass_c* window, const std::string& path)
{
    if (window == nullptr) return false;
    std::map<std::string, Vector> locations;
    QFile probe;
    // Opened only to tell an unreadable file from one without locations. Once it opens, the answer
    // is true even if no scan matches.
    if (!openNativeFile(probe, path, QIODevice::ReadOnly)) return false;
    probe.close();
    readSurveyPointFile(path, locations);
    RotVkNode* root = window->getRootNode();
    if (root == nullptr) return true;
    // Scans are looked for exactly two levels below the root, and the child named Survey is passed
    // over.
    for (int v = 0; v < root->getChildCount(); ++v) {
        RotVkNode* viewpoint = root->getChildNode(v);
        if (viewpoint == nullptr || (viewpoint->getName() != nullptr && std::string(viewpoint->getName()) == "Survey"))
            continue;
        for (int s = 0; s < viewpoint->getChildCount(); ++s) {
            RotVkNode* scan = viewpoint->getChildNode(s);
            if (scan == nullptr || !isScanNode(scan)) continue;
            const auto found = locations.find(scanKey(scan));
            if (found == locations.end()) continue;
            // The position is set with zero angles first, so a scan that is not loaded, has no
            // targets or finds no angle stays unturned at its listed position.
            scan->setTransform(Vector(0, 0, 0), found->second);
            scan->refreshMatrices();
            auto* image = static_cast<ImageNode*>(scan);
            if (!image->isScanLoaded() || image->getTargets().empty()) continue;
            bool met = false, heightMismatch = false;
            // The angle comes from the first target alone and is asked for after the scan has its
            // new position and fresh matrices. It is then set together with that same position.
            const double angle =
                image->getRegistrationDeltaAngle(image->getTargets().begin()->second, met, 0.01, heightMismatch);
            if (!met) continue;
            scan->setTransform(Vector(0, 0, angle), found->second);
            scan->refreshMatrices();
        }
    }
    window->refreshHookedPlans();
    window->repaint();
    return true;
}

void importScannerLocations()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return;
    std::string path;
    // A cancelled dialog and an empty path both end the command without a message.
    if (!popupFileDialog(path, QString(), "*.crd", nullptr, "Scanner locations file", true) || path.empty()) return;
    placeScannersFromFile(window, path);
}
