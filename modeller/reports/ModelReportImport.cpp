// The model report read back into a model window: a viewpoint for every
// viewpoint element, a scan node for every image with its transform and its
// targets kept pending, point objects for the survey points, the plans with
// their pictures hooked onto the model (their views fitted to the scan
// sites), the schema and the system translation. The whole text is parsed
// before the model is touched.

#include "ModelReport.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/model/DXFHookedData.h"
#include "modeller/model/DXFPictureData.h"
#include "modeller/model/PlanWindowHooks.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/registration/CloudIcp.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"

#include "modeller/annotations/AnnotationStore.h"
#include "core/ByteText.h"
#include "core/fit/ParallelBlocks.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PlaneLineGeometry.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

const char* const supportAddress = "support@pyxplastor.org";

bool isAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

QString qtText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// As Qt's QChar::isSpace for ASCII.
bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Attribute values come with their tabs and line ends turned into blanks;
// both writers put blanks of their own between numbers, so any run of
// white space separates and empty parts are dropped. The parts are those
// of Qt's reading: text beyond ASCII (other white space) goes through it.
template <typename Part>
void splitParts(std::string_view text, char separator, std::vector<Part>& parts)
{
    parts.clear();
    if (separator == 0) {
        size_t start = std::string_view::npos;
        for (size_t i = 0; i < text.size(); ++i) {
            if (asciiSpace(text[i])) {
                if (start != std::string_view::npos) parts.push_back(text.substr(start, i - start));
                start = std::string_view::npos;
            } else if (start == std::string_view::npos) {
                start = i;
            }
        }
        if (start != std::string_view::npos) parts.push_back(text.substr(start));
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == separator) {
                parts.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
    }
}

// The numbers as the writers put them (digits, an optional minus and
// decimals) are read straight from the text; any other form goes through
// Qt's reading. Both round correctly, so the values are the same.
bool plainDecimal(std::string_view text, double& value)
{
    constexpr size_t longest = 64;
    const size_t n = text.size();
    if (n == 0 || n > longest) return false;
    bool before = false, dot = false, after = false;
    for (size_t k = 0; k < n; ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9')
            (dot ? after : before) = true;
        else if (c == '.' && before && !dot)
            dot = true;
        else if (!(c == '-' && k == 0))
            return false;
    }
    if (!before || (dot && !after)) return false;
    const auto read = std::from_chars(text.data(), text.data() + n, value);
    return read.ec == std::errc() && read.ptr == text.data() + n;
}

double numberOf(std::string_view text)
{
    double value = 0;
    return plainDecimal(text, value) ? value : qtText(text).toDouble();
}

// As Qt reads a float: the double rounded to float; out of float's range
// (where Qt tells a failure) Qt's own reading decides.
float floatOf(std::string_view text)
{
    double value = 0;
    if (plainDecimal(text, value) && std::fabs(value) <= double(std::numeric_limits<float>::max()) &&
        (value == 0 || float(value) != 0))
        return float(value);
    return qtText(text).toFloat();
}

// As Qt reads an integer (0 when the text is not one).
long long integerOf(std::string_view text)
{
    long long value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!text.empty() && read.ec == std::errc() && read.ptr == text.data() + text.size()) return value;
    return qtText(text).toLongLong();
}
int intOf(std::string_view text)
{
    const long long value = integerOf(text);
    return value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max() ? 0 : int(value);
}

// The number at the start of the text as strtod reads it (the program
// keeps the C library's numbers classic); 0 when there is none.
double leadingNumber(std::string_view text)
{
    const std::string terminated(text);
    return std::strtod(terminated.c_str(), nullptr);
}

// The list of numbers in an attribute, split at white space (or at a
// separator), as the Qt-based reading split it: ASCII text here, other
// text through QString's own splitting and white space.
struct NumberList {
    std::vector<std::string_view> parts;
    std::vector<std::string> owned;

    void read(std::string_view text, char separator)
    {
        owned.clear();
        if (isAscii(text)) {
            splitParts(text, separator, parts);
            return;
        }
        const QString wide = qtText(text);
        if (separator != 0) {
            for (const QStringView p : QStringView(wide).split(QChar(separator))) owned.push_back(p.toUtf8().toStdString());
        } else {
            // Qt's white space, beyond ASCII too.
            qsizetype start = -1;
            for (qsizetype i = 0; i <= wide.size(); ++i) {
                if (i == wide.size() || wide[i].isSpace()) {
                    if (start >= 0) owned.push_back(QStringView(wide).mid(start, i - start).toUtf8().toStdString());
                    start = -1;
                } else if (start < 0) {
                    start = i;
                }
            }
        }
        parts.assign(owned.begin(), owned.end());
    }
};

// Exactly sixteen numbers, row by row; anything else leaves the matrix
// unread (the node keeps its identity transform).
bool readMatrix(std::string_view text, double m[16], NumberList& list)
{
    list.read(text, 0);
    if (list.parts.size() != 16) return false;
    for (int i = 0; i < 16; ++i) m[i] = numberOf(list.parts[size_t(i)]);
    return true;
}

bool readThree(const NumberList& list, float& x, float& y, float& z)
{
    if (list.parts.size() != 3) return false;
    x = floatOf(list.parts[0]);
    y = floatOf(list.parts[1]);
    z = floatOf(list.parts[2]);
    return true;
}

FloatVector threeNumbersOrZero(std::string_view text, NumberList& list)
{
    list.read(text, 0);
    float x = 0, y = 0, z = 0;
    if (!readThree(list, x, y, z)) return FloatVector(0, 0, 0);
    return FloatVector(x, y, z);
}

// The report is read by libxml2's SAX parser with qualified names as
// written (SAX1: the report's prefixes SurveyPoint:, plan: and picture: go
// undeclared in older files), one pass, into the contents. Each element
// the report uses opens a frame; text elements gather their text and that
// of any child elements, other elements are skipped with all they hold.
enum class Frame : unsigned char {
    Root,
    Viewpoint,
    Image,
    Target,
    SurveyPoint,
    SurveyVector,
    Plan,
    Picture,
    Text,
    Skip,
};
enum class TextOf : unsigned char {
    Schema,
    SystemTranslation,
    ViewpointName,
    TargetName,
    SurveyPointName,
    SurveyX,
    SurveyY,
    SurveyZ,
    PlanFile,
    PictureFile,
};

struct ReportReader {
    ReportContents* out;
    xmlParserCtxtPtr parser = nullptr;
    // What stopped the reading from inside a callback (it must not unwind
    // through the parser), and an entity the text uses but never declares.
    std::exception_ptr failure;
    bool undeclaredEntity = false;
    std::string undeclaredMessage;
    long long undeclaredLine = 0, undeclaredColumn = 0;
    struct Open {
        Frame frame;
        TextOf text;
    };
    std::vector<Open> stack;
    // Where the survey point being read goes.
    std::vector<ReportSurveyPoint>* surveyPoints = nullptr;
    // The survey point being read.
    bool surveyNamed = false;
    int surveyCoordinates = 0;
    ReportSurveyPoint survey;
    // The image being read and how many targets it keeps.
    long long wantedTargets = 0;
    // The target being read, made in its scan's list.
    TargetPos* target = nullptr;
    std::string text;
    // Depth inside a text element's children or a skipped element.
    int inner = 0;
    NumberList list;

    // Read in pieces (see parseModelReportInPieces): each target is made
    // from a blank that takes no default name, and whether its name was read
    // is kept, so that the names come from the whole report's order later.
    // The contents from the first viewpoint met inside the root on go to
    // `fromFirstViewpoint` when it is given, and such viewpoints are counted.
    const TargetPos* blank = nullptr;
    std::vector<char> named;
    bool targetNamed = false;
    ReportContents* fromFirstViewpoint = nullptr;
    long long rootViewpoints = 0;

    explicit ReportReader(ReportContents& contents, const TargetPos* blankTarget = nullptr)
        : out(&contents), blank(blankTarget)
    {
        // The targets' default names have always begun one after the
        // number current when the reading starts.
        if (blank == nullptr) TargetPos::nextDefaultNumber();
    }

    static bool is(const xmlChar* name, const char* wanted)
    {
        return std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0;
    }
    template <typename Visit>
    static void attributes(const xmlChar** atts, Visit visit)
    {
        if (atts == nullptr) return;
        for (; atts[0] != nullptr; atts += 2) {
            const char* value = atts[1] != nullptr ? reinterpret_cast<const char*>(atts[1]) : "";
            visit(reinterpret_cast<const char*>(atts[0]), std::string_view(value));
        }
    }

    void openText(TextOf of)
    {
        text.clear();
        stack.push_back({Frame::Text, of});
    }
    void open(Frame frame) { stack.push_back({frame, TextOf::Schema}); }

    ReportViewpoint& viewpoint() { return out->viewpoints.back(); }
    ReportImage& image() { return viewpoint().images.back(); }

    void start(const xmlChar* name, const xmlChar** atts)
    {
        if (inner > 0 || (!stack.empty() && (stack.back().frame == Frame::Text || stack.back().frame == Frame::Skip))) {
            ++inner;
            return;
        }
        if (stack.empty()) {
            open(Frame::Root);
            return;
        }
        switch (stack.back().frame) {
        case Frame::Root:
            if (is(name, "viewpoint")) {
                if (++rootViewpoints == 1 && fromFirstViewpoint != nullptr) out = fromFirstViewpoint;
                out->viewpoints.emplace_back();
                attributes(atts, [&](const char* a, std::string_view v) {
                    if (std::strcmp(a, "viewpointMatrix") == 0)
                        viewpoint().hasMatrix = readMatrix(v, viewpoint().matrix, list);
                });
                open(Frame::Viewpoint);
            } else if (is(name, "plan")) {
                out->plans.emplace_back();
                startPlan(atts);
                open(Frame::Plan);
            } else if (is(name, "schema")) {
                out->hasSchema = true;
                openText(TextOf::Schema);
            } else if (is(name, "SystemTranslation")) {
                openText(TextOf::SystemTranslation);
            } else {
                open(Frame::Skip);
            }
            break;
        case Frame::Viewpoint:
            if (is(name, "Viewpoint:name")) {
                viewpoint().hasName = true;
                openText(TextOf::ViewpointName);
            } else if (is(name, "image")) {
                viewpoint().images.emplace_back();
                startImage(atts);
                open(Frame::Image);
            } else if (is(name, "surveyPoint")) {
                startSurveyPoint(viewpoint().surveyPoints);
            } else {
                open(Frame::Skip);
            }
            break;
        case Frame::Image:
            if (is(name, "target") && static_cast<long long>(image().targets.size()) < wantedTargets) {
                startTarget(atts);
                open(Frame::Target);
            } else if (is(name, "surveyPoint")) {
                startSurveyPoint(image().surveyPoints);
            } else {
                open(Frame::Skip);
            }
            break;
        case Frame::Target:
            if (is(name, "Target:name"))
                openText(TextOf::TargetName);
            else
                open(Frame::Skip);
            break;
        case Frame::SurveyPoint:
            if (is(name, "SurveyPoint:name")) {
                surveyNamed = true;
                openText(TextOf::SurveyPointName);
            } else if (is(name, "SurveyPoint:vector")) {
                open(Frame::SurveyVector);
            } else {
                open(Frame::Skip);
            }
            break;
        case Frame::SurveyVector:
            if (is(name, "SurveyPoint:x"))
                openText(TextOf::SurveyX);
            else if (is(name, "SurveyPoint:y"))
                openText(TextOf::SurveyY);
            else if (is(name, "SurveyPoint:z"))
                openText(TextOf::SurveyZ);
            else
                open(Frame::Skip);
            break;
        case Frame::Plan:
            if (is(name, "plan:filename")) {
                openText(TextOf::PlanFile);
            } else if (is(name, "picture")) {
                out->plans.back().pictures.emplace_back();
                ReportPicture& picture = out->plans.back().pictures.back();
                attributes(atts, [&](const char* a, std::string_view v) {
                    if (std::strcmp(a, "picPos") == 0)
                        picture.position = threeNumbersOrZero(v, list);
                    else if (std::strcmp(a, "direction") == 0)
                        picture.direction = qtText(v).toFloat();
                });
                open(Frame::Picture);
            } else {
                open(Frame::Skip);
            }
            break;
        case Frame::Picture:
            if (is(name, "picture:filename"))
                openText(TextOf::PictureFile);
            else
                open(Frame::Skip);
            break;
        case Frame::Text:
        case Frame::Skip:
            break;
        }
    }

    void startImage(const xmlChar** atts)
    {
        ReportImage& i = image();
        wantedTargets = 0;
        attributes(atts, [&](const char* a, std::string_view v) {
            if (std::strcmp(a, "Image:name") == 0) {
                i.hasName = true;
                i.name = byteTextFromUtf8(v);
            } else if (std::strcmp(a, "imageMatrix") == 0) {
                i.hasMatrix = readMatrix(v, i.matrix, list);
            } else if (std::strcmp(a, "numTargets") == 0) {
                // The count bounds what is kept; room is made for what is
                // read only, so a count that overstates the list allocates
                // nothing.
                wantedTargets = integerOf(v);
            }
        });
    }

    void startTarget(const xmlChar** atts)
    {
        // Room for the count the scan gives, within reason: its targets are
        // then made in place, not copied as the list grows.
        std::vector<TargetPos>& targets = image().targets;
        if (targets.empty()) targets.reserve(size_t(std::min<long long>(wantedTargets, 64)));
        target = blank != nullptr ? &targets.emplace_back(*blank) : &targets.emplace_back();
        targetNamed = false;
        std::string_view posX, posY, elev, azi, activeNormal, type, orientation;
        attributes(atts, [&](const char* a, std::string_view v) {
            if (std::strcmp(a, "targetPositionLocal") == 0) {
                list.read(v, 0);
                float x = 0, y = 0, z = 0;
                if (readThree(list, x, y, z)) target->position = FloatVector(x, y, z);
            } else if (std::strcmp(a, "posX") == 0) {
                posX = v;
            } else if (std::strcmp(a, "posY") == 0) {
                posY = v;
            } else if (std::strcmp(a, "elev") == 0) {
                elev = v;
            } else if (std::strcmp(a, "azi") == 0) {
                azi = v;
            } else if (std::strcmp(a, "activeNormal") == 0) {
                activeNormal = v;
            } else if (std::strcmp(a, "targetNormal") == 0) {
                list.read(v, ',');
                float x = 0, y = 0, z = 0;
                if (readThree(list, x, y, z)) target->orientation = FloatVector(x, y, z);
            } else if (std::strcmp(a, "targetType") == 0) {
                type = v;
            } else if (std::strcmp(a, "targetOrientation") == 0) {
                orientation = v;
            }
        });
        target->x = floatOf(posX);
        target->y = floatOf(posY);
        target->elevation = floatOf(elev);
        target->azimuth = floatOf(azi);
        target->hasOrientation = intOf(activeNormal) == 1 ? 1 : 0;
        target->typeCode = static_cast<uint8_t>(intOf(type));
        target->kind = intOf(orientation);
    }

    void startSurveyPoint(std::vector<ReportSurveyPoint>& into)
    {
        surveyPoints = &into;
        surveyNamed = false;
        surveyCoordinates = 0;
        survey = ReportSurveyPoint();
        open(Frame::SurveyPoint);
    }

    void startPlan(const xmlChar** atts)
    {
        ReportPlan& plan = out->plans.back();
        attributes(atts, [&](const char* a, std::string_view v) {
            const auto number = [&] { return qtText(v).toFloat(); };
            if (std::strcmp(a, "origin") == 0)
                plan.origin = threeNumbersOrZero(v, list);
            else if (std::strcmp(a, "direction") == 0)
                plan.direction = number();
            else if (std::strcmp(a, "scanSitesLowerLimit") == 0)
                plan.lowerLimit = number();
            else if (std::strcmp(a, "scanSitesUpperLimit") == 0)
                plan.upperLimit = number();
            else if (std::strcmp(a, "eyeHeightDbleClick") == 0)
                plan.eyeHeight = number();
            else if (std::strcmp(a, "modelRefPntX") == 0)
                plan.modelRefX = number();
            else if (std::strcmp(a, "modelRefPntY") == 0)
                plan.modelRefY = number();
            else if (std::strcmp(a, "planRefPntX") == 0)
                plan.planRefX = number();
            else if (std::strcmp(a, "planRefPntY") == 0)
                plan.planRefY = number();
            else if (std::strcmp(a, "scale") == 0)
                plan.scale = number();
        });
    }

    void end()
    {
        if (inner > 0) {
            --inner;
            return;
        }
        if (stack.empty()) return;
        const Open closed = stack.back();
        stack.pop_back();
        switch (closed.frame) {
        case Frame::Text:
            endText(closed.text);
            break;
        case Frame::Target:
            if (blank != nullptr) named.push_back(targetNamed ? 1 : 0);
            break;
        case Frame::SurveyPoint:
            if (surveyNamed && surveyCoordinates == 3) surveyPoints->push_back(survey);
            break;
        default:
            break;
        }
    }

    void endText(TextOf of)
    {
        switch (of) {
        case TextOf::Schema:
            out->schema = byteTextFromUtf8(text);
            break;
        case TextOf::SystemTranslation: {
            list.read(text, ',');
            if (list.parts.size() == 3) {
                out->hasSystemTranslation = true;
                out->systemTranslation =
                    Vector(leadingNumber(list.parts[0]), leadingNumber(list.parts[1]), leadingNumber(list.parts[2]));
            }
            break;
        }
        case TextOf::ViewpointName:
            viewpoint().name = byteTextFromUtf8(text);
            break;
        case TextOf::TargetName:
            target->name = byteTextFromUtf8(text);
            targetNamed = true;
            break;
        case TextOf::SurveyPointName:
            survey.name = byteTextFromUtf8(text);
            break;
        case TextOf::SurveyX:
        case TextOf::SurveyY:
        case TextOf::SurveyZ: {
            const double v = qtText(text).toDouble();
            ++surveyCoordinates;
            (of == TextOf::SurveyX ? survey.position.x : of == TextOf::SurveyY ? survey.position.y
                                                                               : survey.position.z) = v;
            break;
        }
        case TextOf::PlanFile:
            out->plans.back().fileName = byteTextFromUtf8(text);
            break;
        case TextOf::PictureFile:
            out->plans.back().pictures.back().fileName = byteTextFromUtf8(text);
            break;
        }
    }

    void characters(const xmlChar* chars, int length)
    {
        if (!stack.empty() && stack.back().frame == Frame::Text)
            text.append(reinterpret_cast<const char*>(chars), size_t(length));
    }
};

ReportReader& readerOf(void* context) { return *static_cast<ReportReader*>(context); }

// Runs a callback's work; an exception stops the parser and is kept for
// the caller.
template <typename Work>
void guarded(void* context, Work work)
{
    ReportReader& reader = readerOf(context);
    if (reader.failure) return;
    try {
        work(reader);
    } catch (...) {
        reader.failure = std::current_exception();
        xmlStopParser(reader.parser);
    }
}

// A document with an external subset may use entities it never declares:
// the parser only tells it (the message is its last) and hands the
// reference on, and the text would read without it.
void unresolvedReference(void* context, const xmlChar*)
{
    ReportReader& reader = readerOf(context);
    if (reader.undeclaredEntity) return;
    const xmlError& message = reader.parser->lastError;
    reader.undeclaredEntity = true;
    reader.undeclaredMessage = message.message != nullptr ? message.message : "undeclared entity";
    reader.undeclaredLine = message.line;
    reader.undeclaredColumn = message.int2;
}

// Entities the text declares for itself are not read: a report has none, and
// expanding them would let a file load others or grow without bound. The
// parser then tells a reference to one as not defined.
xmlEntityPtr noEntity(void*, const xmlChar*) { return nullptr; }

}  // namespace

namespace {

// A file the report names (as written, directories with either slash),
// looked for through the enabled search-path entries; empty when not found.
std::string reportFileInSearchPath(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    if (name.empty()) return std::string();
    return findFileInSearchPath(enabledSearchDirectories(), name, false);
}

void hookPlan(ModelDocument::Notifications& model, const ReportPlan& plan)
{
    const std::string file = reportFileInSearchPath(plan.fileName);
    // A plan whose file is not found is left out.
    if (file.empty()) return;
    auto data = std::make_unique<DXFHookedData>();
    data->setOrigin(plan.origin);
    data->setDirection(plan.direction);
    data->setScanSitesLimits(plan.lowerLimit, plan.upperLimit);
    data->setEyeHeightDbleClick(plan.eyeHeight);
    data->setModelRefPoint(plan.modelRefX, plan.modelRefY);
    data->setPlanRefPoint(plan.planRefX, plan.planRefY);
    data->setFilename(file);
    runLog << "filename " << nativePath(file) << "\n";
    for (const ReportPicture& p : plan.pictures) {
        std::string pictureFile = reportFileInSearchPath(p.fileName);
        if (pictureFile.empty()) {
            // Kept under the name it was written with: its window says when
            // it cannot be opened.
            pictureFile = p.fileName;
            std::replace(pictureFile.begin(), pictureFile.end(), '/', '\\');
        }
        auto* picture = new DXFPictureData;
        picture->setFilename(pictureFile.c_str());
        picture->setPosition(p.position);
        picture->setDirection(p.direction);
        // Read with the model, not attached by the user.
        picture->setStandalone(false);
        runLog << "Picture!\npicPos " << p.position.x << " " << p.position.y << " " << p.position.z << "\ndirection "
               << p.direction << "\nfilename " << pictureFile << "\n";
        ATTRIB_GIFIMAGE* attribute = nullptr;
        data->addPictureData(picture, nullptr, attribute);
    }
    model.hookPlan(data.release(), plan.scale);
}

void addPoints(ModelDocument::Notifications* window, RotVkNode* node, const std::vector<ReportSurveyPoint>& points)
{
    for (const ReportSurveyPoint& s : points) {
        auto* point = new PointObject(s.position, node, s.name.c_str());
        if (window && window->addObjectToNode) {
            window->addObjectToNode(point, node, nullptr);
        } else {
            node->addObject(point, nullptr, 1);
        }
    }
}

void placeFromMatrix(RotVkNode* node, const double m[16], bool orthonormalise)
{
    double t[16];
    std::copy(m, m + 16, t);
    if (orthonormalise) {
        double r[9];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) r[row * 3 + col] = t[row * 4 + col];
        orthonormaliseRows(r);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) t[row * 4 + col] = r[row * 3 + col];
    }
    Vector rotation, translation;
    rotvecFromTransform(t, rotation, translation);
    node->setFullTransform(rotation, translation);
}

}  // namespace

namespace {

// The encoding the XML declaration names, lower case; empty without one.
std::string declaredEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml")) return {};
    const qsizetype end = bytes.indexOf("?>");
    const QByteArray declaration = bytes.left(end < 0 ? 0 : end);
    const qsizetype key = declaration.indexOf("encoding");
    if (key < 0) return {};
    qsizetype at = key + 8;
    while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '=')) ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
    const qsizetype close = declaration.indexOf(declaration[at], at + 1);
    if (close < 0) return {};
    return declaration.mid(at + 1, close - at - 1).toLower().toStdString();
}

// In an ISO-8859-1 report each byte of 0x80 and above is a name's byte as
// it stands (a Latin-1 name, or the bytes of a writer that knows no
// encoding): it becomes a reference to its private-use character, which
// the names' reading turns back into the byte. Character references, as
// this program writes for UTF-8 names, stay the characters they name.
QByteArray bytesAsWritten(const QByteArray& bytes)
{
    const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (std::none_of(bytes.begin(), bytes.end(), high)) return bytes;
    const std::string encoding = declaredEncoding(bytes);
    if (encoding != "iso-8859-1" && encoding != "iso8859-1" && encoding != "latin1") return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 64);
    for (const char c : bytes) {
        if (high(c))
            out += "&#" + QByteArray::number(0xEF00 + static_cast<unsigned char>(c)) + ';';
        else
            out += c;
    }
    return out;
}

}  // namespace

namespace {

// One pass of libxml2's SAX parser over a text into the reader; the context
// stays for its messages.
using ParserContext = std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)>;

ParserContext parseInto(ReportReader& reader, const char* text, int size, int& status)
{
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    // The first interface: qualified names as written (the report's
    // prefixes SurveyPoint:, plan: and picture: go undeclared in older files).
    sax.initialized = 1;
    sax.getEntity = noEntity;
    sax.reference = unresolvedReference;
    sax.startElement = [](void* r, const xmlChar* name, const xmlChar** atts) {
        guarded(r, [&](ReportReader& reader) { reader.start(name, atts); });
    };
    sax.endElement = [](void* r, const xmlChar*) { guarded(r, [](ReportReader& reader) { reader.end(); }); };
    sax.characters = [](void* r, const xmlChar* chars, int length) {
        guarded(r, [&](ReportReader& reader) { reader.characters(chars, length); });
    };
    sax.ignorableWhitespace = sax.characters;
    sax.cdataBlock = sax.characters;

    status = -1;
    ParserContext parser(xmlCreateMemoryParserCtxt(text, size), xmlFreeParserCtxt);
    if (!parser) return parser;
    reader.parser = parser.get();
    // The context's own handler is put back before the context goes,
    // however the parse ends.
    struct OwnHandler {
        xmlParserCtxtPtr context;
        xmlSAXHandlerPtr own;
        ~OwnHandler()
        {
            context->sax = own;
            context->userData = context;
        }
    } restore{parser.get(), parser->sax};
    parser->sax = &sax;
    parser->userData = &reader;
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    status = xmlParseDocument(parser.get());
    return parser;
}

bool parsedCleanly(const ReportReader& reader, const ParserContext& parser, int status)
{
    return parser && !reader.failure && status == 0 && parser->wellFormed && !reader.undeclaredEntity;
}

bool parseInOnePass(const QByteArray& bytes, ReportContents& out, std::string& error, long long& line,
                    long long& column)
{
    ReportReader reader(out);
    int status = 0;
    const ParserContext parser = parseInto(reader, bytes.constData(), int(bytes.size()), status);
    if (!parser) {
        error = "out of memory";
        line = column = 0;
        return false;
    }
    const auto refuse = [&](std::string message, long long atLine, long long atColumn) {
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        error = std::move(message);
        line = atLine;
        column = atColumn;
        out = ReportContents();
        return false;
    };
    if (reader.failure) {
        try {
            std::rethrow_exception(reader.failure);
        } catch (const std::bad_alloc&) {
            return refuse("not enough memory to read the report", parser->input ? parser->input->line : 0, 0);
        } catch (const std::exception& e) {
            return refuse(e.what(), parser->input ? parser->input->line : 0, 0);
        } catch (...) {
            return refuse("the report could not be read", parser->input ? parser->input->line : 0, 0);
        }
    }
    if (status != 0 || !parser->wellFormed) {
        const xmlError* last = &parser->lastError;
        return refuse(last->message != nullptr ? last->message : "not well formed", last->line, last->int2);
    }
    if (reader.undeclaredEntity) return refuse(reader.undeclaredMessage, reader.undeclaredLine, reader.undeclaredColumn);
    return true;
}

// ---------------------------------------------------------------- reading in pieces
//
// A large report is mostly viewpoints, one after another inside the root.
// Cut before viewpoint start tags, its pieces are read at once: the middle
// ones each as the content of a root of their own, the first and last
// together as the document with the middle left out. This gives what one
// pass gives when every cut is a viewpoint start tag directly inside the
// root (then each middle piece is content the root may hold, and the reader
// is at the root both before and after it). That is checked, not assumed:
// every "<viewpoint" tag text in a piece must have been read as such a
// start tag, and every part must be well formed. Anything else (a cut in a
// comment or CDATA section, a viewpoint nested deeper, a text not well
// formed, a failure) is read again in one pass, whose contents and messages
// are then the answer.

constexpr std::string_view viewpointTag = "<viewpoint";

// Where the next "<viewpoint" start tag text begins at or after `from`
// (the name followed by white space, '>' or '/'); npos without one.
size_t nextViewpointTag(std::string_view text, size_t from)
{
    while (from < text.size()) {
        const void* hit =
            memmem(text.data() + from, text.size() - from, viewpointTag.data(), viewpointTag.size());
        if (hit == nullptr) return std::string_view::npos;
        const size_t at = size_t(static_cast<const char*>(hit) - text.data());
        const size_t after = at + viewpointTag.size();
        if (after < text.size()) {
            const char c = text[after];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/') return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

long long viewpointTagsIn(std::string_view text)
{
    long long count = 0;
    for (size_t at = nextViewpointTag(text, 0); at != std::string_view::npos; at = nextViewpointTag(text, at + 1))
        ++count;
    return count;
}

bool asciiOnly(std::string_view text)
{
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// The head (up to the first cut) read as the document declares: a middle
// piece is read as UTF-8 without a declaration, which holds the same
// characters only for ASCII text under an encoding that reads ASCII as
// itself. A document type may give attributes defaults and entities: such
// a report is read in one pass.
bool headAllowsPieces(std::string_view head)
{
    if (!asciiOnly(head) || head.find('\0') != std::string_view::npos) return false;
    if (head.find("<!DOCTYPE") != std::string_view::npos) return false;
    if (head.rfind("<?xml", 0) != 0) return true;
    const size_t close = head.find("?>");
    if (close == std::string_view::npos) return false;
    const std::string_view declaration = head.substr(0, close);
    if (declaration.find("encoding") == std::string_view::npos) return true;
    const QByteArray declared(declaration.data(), qsizetype(declaration.size()) + 2);
    const std::string encoding = declaredEncoding(declared);
    static const char* const plain[] = {"utf-8", "utf8", "iso-8859-1", "iso8859-1", "latin1", "us-ascii", "ascii"};
    return std::any_of(std::begin(plain), std::end(plain), [&](const char* e) { return encoding == e; });
}

struct Piece {
    std::string_view text;  // the piece itself (for the first job, the last piece)
    ReportContents head;    // the first job: what comes before the first viewpoint
    ReportContents contents;
    std::vector<char> named;
    bool good = false;
};

// Runs job(i) for i in [0, count) on the shared workers, or on threads of
// its own while another call holds them.
template <typename Job>
void runJobs(int count, Job& job)
{
    auto body = [](void* context, int i) { (*static_cast<Job*>(context))(i); };
    parallelblocks::runBlocksOnAnyThreads(count, 0, body, &job);
}

// The report read in at most `pieces` pieces; false when one pass must read
// it (nothing is then kept in `out` nor taken from the targets' default names).
bool readInPieces(const QByteArray& bytes, int pieces, ReportContents& out)
{
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    const size_t first = nextViewpointTag(text, 0);
    if (first == std::string_view::npos || !headAllowsPieces(text.substr(0, first))) return false;
    // The cuts: the first viewpoint, then the viewpoint at or after each
    // equal share of the rest.
    std::vector<size_t> cuts{first};
    const size_t rest = text.size() - first;
    for (int k = 1; k < pieces; ++k) {
        const size_t at = nextViewpointTag(text, std::max(cuts.back() + 1, first + rest / size_t(pieces) * size_t(k)));
        if (at == std::string_view::npos) break;
        cuts.push_back(at);
    }
    if (cuts.size() < 2) return false;
    const int jobs = int(cuts.size());
    std::vector<Piece> parts(static_cast<size_t>(jobs));
    // Job 0 reads the head and the last piece; jobs 1.. the middle pieces.
    parts[0].text = text.substr(cuts.back());
    for (int j = 1; j < jobs; ++j)
        parts[size_t(j)].text = text.substr(cuts[size_t(j - 1)], cuts[size_t(j)] - cuts[size_t(j - 1)]);

    // Made here: the first target made builds the browser's menus, which
    // must not happen on several threads at once.
    TargetPos blank(std::string(), FloatVector(), FloatVector(), 0);
    blank.hasOrientation = 0;
    xmlInitParser();

    auto job = [&](int j) {
        Piece& piece = parts[size_t(j)];
        try {
            std::string whole;
            ReportReader reader(j == 0 ? piece.head : piece.contents, &blank);
            if (j == 0) {
                whole.reserve(first + piece.text.size());
                whole.append(text.substr(0, first)).append(piece.text);
                reader.fromFirstViewpoint = &piece.contents;
            } else {
                if (!asciiOnly(piece.text)) return;
                whole.reserve(piece.text.size() + 7);
                whole.append("<r>").append(piece.text).append("</r>");
            }
            if (whole.size() > size_t(std::numeric_limits<int>::max())) return;
            int status = 0;
            const ParserContext parser = parseInto(reader, whole.data(), int(whole.size()), status);
            if (!parsedCleanly(reader, parser, status)) return;
            if (reader.rootViewpoints != viewpointTagsIn(piece.text)) return;
            piece.named = std::move(reader.named);
            piece.good = true;
        } catch (...) {
            // Read again in one pass, which tells the failure.
        }
    };
    runJobs(jobs, job);
    if (!std::all_of(parts.begin(), parts.end(), [](const Piece& p) { return p.good; })) return false;

    // Joined in the document's order: the head, the middle pieces, the last.
    out = std::move(parts[0].head);
    std::vector<char> named;
    const auto join = [&](Piece& piece) {
        ReportContents& c = piece.contents;
        out.viewpoints.insert(out.viewpoints.end(), std::make_move_iterator(c.viewpoints.begin()),
                              std::make_move_iterator(c.viewpoints.end()));
        out.plans.insert(out.plans.end(), std::make_move_iterator(c.plans.begin()),
                         std::make_move_iterator(c.plans.end()));
        if (c.hasSchema) {
            out.hasSchema = true;
            out.schema = std::move(c.schema);
        }
        if (c.hasSystemTranslation) {
            out.hasSystemTranslation = true;
            out.systemTranslation = c.systemTranslation;
        }
        named.insert(named.end(), piece.named.begin(), piece.named.end());
    };
    for (int j = 1; j < jobs; ++j) join(parts[size_t(j)]);
    join(parts[0]);

    // The default names in the order one pass takes them: one passed over,
    // then one for every target read.
    TargetPos::nextDefaultNumber();
    size_t at = 0;
    for (ReportViewpoint& v : out.viewpoints)
        for (ReportImage& i : v.images)
            for (TargetPos& t : i.targets) {
                const int number = TargetPos::nextDefaultNumber();
                if (at < named.size() && named[at] == 0) t.name = "unnamed_" + std::to_string(number);
                ++at;
            }
    return true;
}

// Below this a report is read in one pass: a piece's own start costs more
// than reading it.
constexpr qsizetype pieceBytes = 256 * 1024;

}  // namespace

bool parseModelReportInPieces(const QByteArray& fileBytes, ReportContents& out, std::string& error, long long& line,
                              long long& column, int pieces)
{
    out = ReportContents();
    const QByteArray bytes = bytesAsWritten(fileBytes);
    if (bytes.size() > std::numeric_limits<int>::max()) {
        error = "the file is larger than 2 GB";
        line = column = 0;
        return false;
    }
    if (pieces == 0) pieces = int(std::min<qsizetype>(parallelblocks::threadsFor(0), bytes.size() / pieceBytes));
    // A browser trace writes a line for every target made: one pass keeps
    // them in order.
    if (pieces > 1 && !componentsBrowserDebug && readInPieces(bytes, pieces, out)) return true;
    out = ReportContents();
    return parseInOnePass(bytes, out, error, line, column);
}

bool parseModelReport(const QByteArray& bytes, ReportContents& out, std::string& error, long long& line,
                      long long& column)
{
    return parseModelReportInPieces(bytes, out, error, line, column, 0);
}

void ImageNode::adoptPendingTargets(std::vector<TargetPos> list)
{
    ownedPendingTargets = std::move(list);
    ownedPendingPointers.clear();
    ownedPendingPointers.reserve(ownedPendingTargets.size());
    for (TargetPos& target : ownedPendingTargets) ownedPendingPointers.push_back(&target);
    setPendingTargets(ownedPendingPointers.empty() ? nullptr : ownedPendingPointers.data(),
                      static_cast<int>(ownedPendingPointers.size()));
}

bool RotVkNode::readModelReport(const std::string& fileName)
{
    if (getLevel() != 0) return false;
    threeDrawClass_c* window = getWindow();
    ModelDocument* document = getDocument();
    ModelDocument::Notifications* shown = document ? &document->notifications() : nullptr;
    // A model window holds plans and annotations; a single-scan window neither.
    ModelDocument::Notifications* model = shown && shown->hookedPlans ? shown : nullptr;
    if (model) model->annotationStore()->setDatabaseName(std::string());

    QFile file;
    if (!openNativeFile(file, fileName, QIODevice::ReadOnly)) {
        modelMessage(("Cannot open file:\n" + nativeQPath(fileName).toStdString()).c_str(), 0);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    ReportContents report;
    std::string error;
    long long line = 0, column = 0;
    if (!parseModelReport(bytes, report, error, line, column)) {
        char text[1024];
        std::snprintf(text, sizeof text, "Error parsing PXR File \nPlease report to %s\n%s %lld,%lld", supportAddress,
                      error.c_str(), line, column);
        modelMessage((text + ("\n" + nativeQPath(fileName).toStdString())).c_str(), 0);
        return false;
    }

    for (ReportViewpoint& v : report.viewpoints) {
        RotVkNode* viewpoint = addNode(false);
        if (viewpoint == nullptr) continue;
        viewpoint->setVisibility(true);
        if (v.hasMatrix) placeFromMatrix(viewpoint, v.matrix, true);
        if (v.hasName) {
            viewpoint->setName(v.name.c_str());
            viewpoint->idItem();
        }
        for (ReportImage& i : v.images) {
            auto* scan = new ImageNode(window, viewpoint, "ImageNode");
            if (i.hasName) {
                scan->setName(i.name.c_str());
                scan->idItem();
            }
            // The new window marks at once the scans it cannot find (checked
            // quietly through the search path: nothing is asked).
            scan->setScanExists(scan->scanFileExists());
            if (i.hasMatrix) placeFromMatrix(scan, i.matrix, false);
            scan->adoptPendingTargets(std::move(i.targets));
            addPoints(shown, scan, i.surveyPoints);
        }
        addPoints(shown, viewpoint, v.surveyPoints);
    }
    // Plans live in the window's plan pane, a widget: a model read without a
    // widget application (batch work) has no pane to hook them on.
    const QCoreApplication* application = QCoreApplication::instance();
    const bool planPane = model != nullptr && application != nullptr && application->inherits("QApplication");
    if (planPane) {
        for (const ReportPlan& plan : report.plans) hookPlan(*model, plan);
        if (model->hookedPlans().empty()) model->initEmptyPlan();
    }
    if (report.hasSchema && model) model->annotationStore()->setDatabaseName(report.schema);
    if (report.hasSystemTranslation && document) {
        Vector adopted;
        document->getSystemTranslation(adopted, report.systemTranslation);
        runLog << "sysT: " << report.systemTranslation.x << " " << report.systemTranslation.y << " "
               << report.systemTranslation.z << "\n";
    }
    if (planPane) fitPlanViewsToScanSites(window, runLog);
    return true;
}

int fitPlanViewsToScanSites(threeDrawClass_c* window, std::ostream& log)
{
    ModelDocument::Notifications* model = ModelDocument::notificationsOf(window);
    if (model == nullptr || !model->hookedPlans) return 0;
    const std::vector<Vector> sites = model->scanSitePositions ? model->scanSitePositions() : std::vector<Vector>();
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const Vector& site : sites) {
        const float at[3] = {float(site.x), float(site.y), float(site.z)};
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], at[i]);
            high[i] = std::max(high[i], at[i]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        low[i] -= 5;
        high[i] += 5;
    }
    log << "Plan limits " << low[0] << " " << low[1] << " " << low[2] << " " << high[0] << " " << high[1] << " "
        << high[2] << "\n";
    // Without a scan site the box is turned inside out (its minimum above
    // its maximum): fitted to it a view would get a negative scale.
    if (sites.empty()) return 0;
    const PlanWindowHooks& plans = planWindowHooks();
    for (DXFHooked* plan : model->hookedPlans())
        if (plan != nullptr && plans.setViewExtents)
            plans.setViewExtents(plan, low[0], low[1], low[2], high[0], high[1], high[2]);
    return static_cast<int>(sites.size());
}
