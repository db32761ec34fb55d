// The model report read back into a model window: a viewpoint for every
// viewpoint element, a scan node for every image with its transform and its
// targets kept pending, point objects for the survey points, the plans with
// their pictures hooked onto the model (their views fitted to the scan
// sites), the schema and the system translation. The whole text is parsed
// before the model is touched.

#include "ModelReport.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/plans/DXFHooked.h"
#include "modeller/plans/DXFHookedData.h"
#include "modeller/plans/DXFPictureData.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/registration/CloudIcp.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "modeller/annotations/AnnotationStore.h"
#include "core/ByteText.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PlaneLineGeometry.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <memory>

namespace {

const char* const supportAddress = "support@pyxplastor.org";

// Attribute values come with their tabs and line ends turned into blanks;
// both writers put blanks of their own between numbers, so any run of
// white space separates and empty parts are dropped.
QList<QStringView> whiteSpaceParts(QStringView text)
{
    QList<QStringView> parts;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) {
            if (start >= 0) parts.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (start >= 0) parts.append(text.mid(start));
    return parts;
}

// The numbers as the writers put them (digits, an optional minus and
// decimals) are read straight from the text; any other form goes through
// Qt's reading. Both round correctly, so the values are the same.
bool plainDecimal(QStringView text, double& value)
{
    constexpr qsizetype longest = 64;
    const qsizetype n = text.size();
    if (n == 0 || n > longest) return false;
    char buffer[longest];
    bool before = false, dot = false, after = false;
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = text[k].unicode();
        if (c >= u'0' && c <= u'9')
            (dot ? after : before) = true;
        else if (c == u'.' && before && !dot)
            dot = true;
        else if (!(c == u'-' && k == 0))
            return false;
        buffer[k] = char(c);
    }
    if (!before || (dot && !after)) return false;
    const auto read = std::from_chars(buffer, buffer + n, value);
    return read.ec == std::errc() && read.ptr == buffer + n;
}

double numberOf(QStringView text)
{
    double value = 0;
    return plainDecimal(text, value) ? value : text.toDouble();
}

// As Qt reads a float: the double rounded to float; out of float's range
// (where Qt tells a failure) Qt's own reading decides.
float floatOf(QStringView text)
{
    double value = 0;
    if (plainDecimal(text, value) && std::fabs(value) <= double(std::numeric_limits<float>::max()) &&
        (value == 0 || float(value) != 0))
        return float(value);
    return text.toFloat();
}

// Exactly sixteen numbers, row by row; anything else leaves the matrix
// unread (the node keeps its identity transform).
bool readMatrix(QStringView text, double m[16])
{
    const auto parts = whiteSpaceParts(text);
    if (parts.size() != 16) return false;
    for (int i = 0; i < 16; ++i) m[i] = numberOf(parts[i]);
    return true;
}

bool readThree(const QList<QStringView>& parts, float& x, float& y, float& z)
{
    if (parts.size() != 3) return false;
    x = floatOf(parts[0]);
    y = floatOf(parts[1]);
    z = floatOf(parts[2]);
    return true;
}

bool readTarget(QXmlStreamReader& xml, TargetPos& target)
{
    // One pass over the attributes (a well-formed element names each once).
    const QXmlStreamAttributes a = xml.attributes();
    QStringView local, posX, posY, elev, azi, activeNormal, normal, type, orientation;
    bool hasLocal = false, hasNormal = false;
    for (const QXmlStreamAttribute& attribute : a) {
        const QStringView name = attribute.qualifiedName();
        const QStringView value = attribute.value();
        if (name == u"targetPositionLocal") {
            local = value;
            hasLocal = true;
        } else if (name == u"posX") {
            posX = value;
        } else if (name == u"posY") {
            posY = value;
        } else if (name == u"elev") {
            elev = value;
        } else if (name == u"azi") {
            azi = value;
        } else if (name == u"activeNormal") {
            activeNormal = value;
        } else if (name == u"targetNormal") {
            normal = value;
            hasNormal = true;
        } else if (name == u"targetType") {
            type = value;
        } else if (name == u"targetOrientation") {
            orientation = value;
        }
    }
    if (hasLocal) {
        float x = 0, y = 0, z = 0;
        if (readThree(whiteSpaceParts(local), x, y, z)) target.position = FloatVector(x, y, z);
    }
    target.x = floatOf(posX);
    target.y = floatOf(posY);
    target.elevation = floatOf(elev);
    target.azimuth = floatOf(azi);
    target.hasOrientation = activeNormal.toInt() == 1 ? 1 : 0;
    if (hasNormal) {
        const auto parts = normal.split(u',');
        float x = 0, y = 0, z = 0;
        if (readThree(parts, x, y, z)) target.orientation = FloatVector(x, y, z);
    }
    target.typeCode = static_cast<uint8_t>(type.toInt());
    target.kind = orientation.toInt();
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == u"Target:name") {
            target.name = byteTextFromQString(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else {
            xml.skipCurrentElement();
        }
    }
    return !xml.hasError();
}

void readSurveyPoint(QXmlStreamReader& xml, std::vector<ReportSurveyPoint>& points)
{
    bool named = false;
    std::string name;
    int coordinates = 0;
    Vector p;
    while (xml.readNextStartElement()) {
        const QStringView tag = xml.qualifiedName();
        if (tag == u"SurveyPoint:name") {
            named = true;
            name = byteTextFromQString(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (tag == u"SurveyPoint:vector") {
            while (xml.readNextStartElement()) {
                const QString coordinate = xml.qualifiedName().toString();
                if (coordinate == u"SurveyPoint:x" || coordinate == u"SurveyPoint:y" || coordinate == u"SurveyPoint:z") {
                    const double v = xml.readElementText(QXmlStreamReader::IncludeChildElements).toDouble();
                    ++coordinates;
                    (coordinate == u"SurveyPoint:x" ? p.x : coordinate == u"SurveyPoint:y" ? p.y : p.z) = v;
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (named && coordinates == 3) points.push_back({name, p});
}

void readImage(QXmlStreamReader& xml, ReportImage& image)
{
    const QXmlStreamAttributes a = xml.attributes();
    if (a.hasAttribute(QStringLiteral("Image:name"))) {
        image.hasName = true;
        image.name = byteTextFromQString(a.value(QStringLiteral("Image:name")).toString());
    }
    if (a.hasAttribute(QStringLiteral("imageMatrix")))
        image.hasMatrix = readMatrix(a.value(QStringLiteral("imageMatrix")), image.matrix);
    // The count bounds what is kept; room is made for what is read only,
    // so a count that overstates the list allocates nothing.
    const long long wanted = a.value(QStringLiteral("numTargets")).toLongLong();
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == u"target" && static_cast<long long>(image.targets.size()) < wanted) {
            TargetPos target;
            readTarget(xml, target);
            image.targets.push_back(std::move(target));
        } else if (xml.qualifiedName() == u"surveyPoint") {
            readSurveyPoint(xml, image.surveyPoints);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readViewpoint(QXmlStreamReader& xml, ReportViewpoint& viewpoint)
{
    const QXmlStreamAttributes a = xml.attributes();
    if (a.hasAttribute(QStringLiteral("viewpointMatrix")))
        viewpoint.hasMatrix = readMatrix(a.value(QStringLiteral("viewpointMatrix")), viewpoint.matrix);
    while (xml.readNextStartElement()) {
        const QStringView tag = xml.qualifiedName();
        if (tag == u"Viewpoint:name") {
            viewpoint.hasName = true;
            viewpoint.name = byteTextFromQString(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (tag == u"image") {
            viewpoint.images.emplace_back();
            readImage(xml, viewpoint.images.back());
        } else if (tag == u"surveyPoint") {
            readSurveyPoint(xml, viewpoint.surveyPoints);
        } else {
            xml.skipCurrentElement();
        }
    }
}

FloatVector threeNumbersOrZero(QStringView text)
{
    float x = 0, y = 0, z = 0;
    if (!readThree(whiteSpaceParts(text), x, y, z)) return FloatVector(0, 0, 0);
    return FloatVector(x, y, z);
}

void readPicture(QXmlStreamReader& xml, ReportPicture& picture)
{
    const QXmlStreamAttributes a = xml.attributes();
    picture.position = threeNumbersOrZero(a.value(QStringLiteral("picPos")));
    picture.direction = a.value(QStringLiteral("direction")).toFloat();
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == u"picture:filename")
            picture.fileName = byteTextFromQString(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        else
            xml.skipCurrentElement();
    }
}

void readPlan(QXmlStreamReader& xml, ReportPlan& plan)
{
    const QXmlStreamAttributes a = xml.attributes();
    plan.origin = threeNumbersOrZero(a.value(QStringLiteral("origin")));
    auto number = [&](const char* name) { return a.value(QLatin1String(name)).toFloat(); };
    plan.direction = number("direction");
    plan.lowerLimit = number("scanSitesLowerLimit");
    plan.upperLimit = number("scanSitesUpperLimit");
    plan.eyeHeight = number("eyeHeightDbleClick");
    plan.modelRefX = number("modelRefPntX");
    plan.modelRefY = number("modelRefPntY");
    plan.planRefX = number("planRefPntX");
    plan.planRefY = number("planRefPntY");
    plan.scale = number("scale");
    while (xml.readNextStartElement()) {
        const QStringView tag = xml.qualifiedName();
        if (tag == u"plan:filename") {
            plan.fileName = byteTextFromQString(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (tag == u"picture") {
            plan.pictures.emplace_back();
            readPicture(xml, plan.pictures.back());
        } else {
            xml.skipCurrentElement();
        }
    }
}

// A file the report names (as written, directories with either slash),
// looked for through the enabled search-path entries; empty when not found.
std::string reportFileInSearchPath(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    if (name.empty()) return std::string();
    return findFileInSearchPath(enabledSearchDirectories(), name, false);
}

void hookPlan(threeDrawMulti_c* model, const ReportPlan& plan)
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
    runLog << "filename " << file << "\n";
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
    ENTITY_FLOORPLAN* entity = nullptr;
    model->addHookedPlan(data.release(), entity, 0.0f, plan.scale, false, FloatVector(), FloatVector());
}

void addPoints(threeDrawClass_c* window, RotVkNode* node, const std::vector<ReportSurveyPoint>& points)
{
    for (const ReportSurveyPoint& s : points) {
        auto* point = new PointObject(s.position, node, s.name.c_str());
        if (window) {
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

bool parseModelReport(const QByteArray& bytes, ReportContents& out, std::string& error, long long& line,
                      long long& column)
{
    out = ReportContents();
    QXmlStreamReader xml(bytes);
    // The report's prefixes SurveyPoint:, plan: and picture: go undeclared
    // in older files: names are compared as written.
    xml.setNamespaceProcessing(false);
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            const QStringView tag = xml.qualifiedName();
            if (tag == u"viewpoint") {
                out.viewpoints.emplace_back();
                readViewpoint(xml, out.viewpoints.back());
            } else if (tag == u"plan") {
                out.plans.emplace_back();
                readPlan(xml, out.plans.back());
            } else if (tag == u"schema") {
                out.hasSchema = true;
                out.schema = byteTextFromQString(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (tag == u"SystemTranslation") {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                const auto parts = QStringView(text).split(u',');
                if (parts.size() == 3) {
                    double v[3];
                    for (int i = 0; i < 3; ++i) {
                        const QByteArray number = parts[i].toLatin1();
                        v[i] = std::strtod(number.constData(), nullptr);
                    }
                    out.hasSystemTranslation = true;
                    out.systemTranslation = Vector(v[0], v[1], v[2]);
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // The rest of the text must be well formed too.
    while (!xml.atEnd() && !xml.hasError()) xml.readNext();
    if (xml.hasError()) {
        error = xml.errorString().toStdString();
        line = xml.lineNumber();
        column = xml.columnNumber();
        out = ReportContents();
        return false;
    }
    return true;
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
    auto* model = dynamic_cast<threeDrawMulti_c*>(window);
    if (model) model->getAnnotationStore()->setDatabaseName(std::string());

    QFile file;
    if (!openNativeFile(file, fileName, QIODevice::ReadOnly)) {
        modelMessage(("Cannot open file:\n" + nativePath(fileName)).c_str(), 0);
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
        modelMessage(text, 0);
        return false;
    }

    for (const ReportViewpoint& v : report.viewpoints) {
        RotVkNode* viewpoint = addNode(false);
        if (viewpoint == nullptr) continue;
        viewpoint->setVisibility(true);
        if (v.hasMatrix) placeFromMatrix(viewpoint, v.matrix, true);
        if (v.hasName) {
            viewpoint->setName(v.name.c_str());
            viewpoint->idItem();
        }
        for (const ReportImage& i : v.images) {
            auto* scan = new ImageNode(window, viewpoint, "ImageNode");
            if (i.hasName) {
                scan->setName(i.name.c_str());
                scan->idItem();
            }
            // The new window marks at once the scans it cannot find (checked
            // quietly through the search path: nothing is asked).
            scan->setScanExists(scan->scanFileExists());
            if (i.hasMatrix) placeFromMatrix(scan, i.matrix, false);
            scan->adoptPendingTargets(i.targets);
            addPoints(window, scan, i.surveyPoints);
        }
        addPoints(window, viewpoint, v.surveyPoints);
    }
    // Plans live in the window's plan pane, a widget: a model read without a
    // widget application (batch work) has no pane to hook them on.
    const bool planPane = model != nullptr && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (planPane) {
        for (const ReportPlan& plan : report.plans) hookPlan(model, plan);
        if (model->getHookedPlans().empty()) model->initEmptyPlan();
    }
    if (report.hasSchema && model) model->getAnnotationStore()->setDatabaseName(report.schema);
    if (report.hasSystemTranslation && window) {
        Vector adopted;
        window->getSystemTranslation(adopted, report.systemTranslation);
        runLog << "sysT: " << report.systemTranslation.x << " " << report.systemTranslation.y << " "
               << report.systemTranslation.z << "\n";
    }
    if (planPane) fitPlanViewsToScanSites(model, runLog);
    return true;
}

int fitPlanViewsToScanSites(threeDrawMulti_c* model, std::ostream& log)
{
    if (model == nullptr) return 0;
    std::vector<threeDrawClass_c::ScanSite> sites;
    threeDrawClass_c::getScanSites(model, sites, -1e9, 1e9);
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const auto& site : sites) {
        const float at[3] = {float(site.position.x), float(site.position.y), float(site.position.z)};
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
    for (DXFHooked* plan : model->getHookedPlans())
        if (plan != nullptr) plan->setViewExtents(low[0], low[1], low[2], high[0], high[1], high[2]);
    return static_cast<int>(sites.size());
}
