// The model report read back into a model window: a viewpoint for every
// viewpoint element, a scan node for every image with its transform and its
// targets kept pending, point objects for the survey points, the schema
// and the system translation. The whole text is parsed before the model is
// touched.

#include "ModelReport.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/registration/CloudIcp.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "modeller/annotations/AnnotationStore.h"
#include "core/NativeFile.h"
#include "core/PlaneLineGeometry.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>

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

// Exactly sixteen numbers, row by row; anything else leaves the matrix
// unread (the node keeps its identity transform).
bool readMatrix(QStringView text, double m[16])
{
    const auto parts = whiteSpaceParts(text);
    if (parts.size() != 16) return false;
    for (int i = 0; i < 16; ++i) m[i] = parts[i].toDouble();
    return true;
}

bool readThree(const QList<QStringView>& parts, float& x, float& y, float& z)
{
    if (parts.size() != 3) return false;
    x = parts[0].toFloat();
    y = parts[1].toFloat();
    z = parts[2].toFloat();
    return true;
}

bool readTarget(QXmlStreamReader& xml, TargetPos& target)
{
    const QXmlStreamAttributes a = xml.attributes();
    if (a.hasAttribute(QStringLiteral("targetPositionLocal"))) {
        float x = 0, y = 0, z = 0;
        if (readThree(whiteSpaceParts(a.value(QStringLiteral("targetPositionLocal"))), x, y, z))
            target.position = FloatVector(x, y, z);
    }
    target.x = a.value(QStringLiteral("posX")).toFloat();
    target.y = a.value(QStringLiteral("posY")).toFloat();
    target.elevation = a.value(QStringLiteral("elev")).toFloat();
    target.azimuth = a.value(QStringLiteral("azi")).toFloat();
    target.hasOrientation = a.value(QStringLiteral("activeNormal")).toInt() == 1 ? 1 : 0;
    if (a.hasAttribute(QStringLiteral("targetNormal"))) {
        const auto parts = a.value(QStringLiteral("targetNormal")).split(u',');
        float x = 0, y = 0, z = 0;
        if (readThree(parts, x, y, z)) target.orientation = FloatVector(x, y, z);
    }
    target.typeCode = static_cast<uint8_t>(a.value(QStringLiteral("targetType")).toInt());
    target.kind = a.value(QStringLiteral("targetOrientation")).toInt();
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == u"Target:name") {
            target.name = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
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
            name = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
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
        image.name = a.value(QStringLiteral("Image:name")).toString().toStdString();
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
            viewpoint.name = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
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
            } else if (tag == u"schema") {
                out.hasSchema = true;
                out.schema = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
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
        modelMessage(("Cannot open file:\n" + fileName).c_str(), 0);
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
            if (i.hasMatrix) placeFromMatrix(scan, i.matrix, false);
            scan->adoptPendingTargets(i.targets);
            addPoints(window, scan, i.surveyPoints);
        }
        addPoints(window, viewpoint, v.surveyPoints);
    }
    if (report.hasSchema && model) model->getAnnotationStore()->setDatabaseName(report.schema);
    if (report.hasSystemTranslation && window) {
        Vector adopted;
        window->getSystemTranslation(adopted, report.systemTranslation);
        runLog << "sysT: " << report.systemTranslation.x << " " << report.systemTranslation.y << " "
               << report.systemTranslation.z << "\n";
    }
    return true;
}
