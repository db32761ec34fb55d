// The model report in file mode: the world view's viewpoints, their scans
// with header attributes and targets checked against the survey, the
// survey points, the hooked plans; written through the crash-safe replace
// with the checksum comment as its last line.

#include "ModelReport.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/model/PlanWindowHooks.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/model/ModelServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/shell/StartupRoutines.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/database/ModelDatabase.h"
#include "core/Seam.h"
#include "core/ByteText.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PlaneLineGeometry.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ParallelLines.h"

#include "Version.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

const char* const namespaceBase = "http://www.pyxplastor.org/pxr";

// A number with eight decimals, as "%.8f" writes it, put straight into the
// stream: the report writes tens of numbers per target.
struct Fixed8 {
    double value;
};

std::ostream& operator<<(std::ostream& out, Fixed8 number)
{
    char buffer[400];  // the longest double with eight decimals fits
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number.value, std::chars_format::fixed, 8);
    return out.write(buffer, written.ptr - buffer);
}

Fixed8 fixed8(double v) { return Fixed8{v}; }

std::string general(float v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}

void matrixLines(std::ostream& out, const double m[16])
{
    for (int row = 0; row < 4; ++row) {
        out << "\n";
        for (int col = 0; col < 4; ++col) {
            if (col) out << "\t";
            out << fixed8(m[row * 4 + col]);
        }
    }
}

void nodeMatrix(const RotVkNode* node, double m[16]) { transformFromRotvec(node->getRotation(), node->getTranslation(), m); }

std::string afterLast(const std::string& text, char c)
{
    const auto at = text.rfind(c);
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::string backslashed(std::string text)
{
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::string versionText()
{
    if (QCoreApplication::instance()) {
        const std::string version = fileVersionString(QCoreApplication::applicationFilePath().toStdString());
        if (!version.empty()) return version;
    }
    return PROGRAM_VERSION_STRING;
}

}  // namespace

// The selected, enabled point objects of a node, members included.
std::vector<ThreeDEntity*> selectedPoints(RotVkNode* node)
{
    std::vector<ThreeDEntity*> points;
    for (ThreeDEntity* object : listElements(node->getObjectList())) {
        // Without an array the walk only counts.
        int none = 0;
        const int count = object->collectSelected(8, nullptr, none);
        if (count <= 0) continue;
        const std::size_t at = points.size();
        points.resize(at + std::size_t(count));
        int filled = 0;
        object->collectSelected(8, points.data() + at, filled);
        points.resize(at + std::size_t(std::min(filled, count)));
    }
    return points;
}

namespace {

void writeSurveyPoints(RotVkNode* node, std::ostream& out)
{
    out << "         >\n";
    int j = 0;
    for (ThreeDEntity* object : selectedPoints(node)) {
        auto* point = dynamic_cast<PointObject*>(object);
        if (point == nullptr) continue;
        Vector centre;
        point->getCentre(centre, nullptr);
        out << "      <surveyPoint index = \"" << j++ << "\">\n";
        out << "         <SurveyPoint:name>" << xmlEscape(object->getName() ? object->getName() : "")
            << "</SurveyPoint:name>\n";
        out << "         <SurveyPoint:vector>\n";
        out << "            <SurveyPoint:x>" << fixed8(centre.x) << "</SurveyPoint:x>\n";
        out << "            <SurveyPoint:y>" << fixed8(centre.y) << "</SurveyPoint:y>\n";
        out << "            <SurveyPoint:z>" << fixed8(centre.z) << "</SurveyPoint:z>\n";
        out << "         </SurveyPoint:vector>\n";
        out << "      </surveyPoint>\n";
    }
}

// The points a reference node gives the survey match: its enabled point
// objects, members included, at their centres.
void referencePoints(RotVkNode* node, TargetMap& out)
{
    if (node == nullptr) return;
    TargetMap all;
    gatherPointTargets(node, all);
    for (auto& [name, target] : all)
        if (target.isUsedForRegistration()) out.emplace(name, target);
}

bool displacementIn(const TargetMap& reference, const TargetPos& target, const Vector& registered,
                    Vector& displacement)
{
    const auto found = reference.find(target.name);
    if (found == reference.end()) return false;
    const Vector p(found->second.position);
    displacement = Vector(p.x - registered.x, p.y - registered.y, p.z - registered.z);
    return true;
}

void writeTargetCommon(std::ostream& out, const TargetPos& target)
{
    out << "         targetPositionLocal = \"\n"
        << fixed8(target.position.x) << "\t" << fixed8(target.position.y) << "\t" << fixed8(target.position.z)
        << "\t\"\n";
    out << "posX = \"" << fixed8(target.x) << "\"\n";
    out << "posY = \"" << fixed8(target.y) << "\"\n";
    out << "elev = \"" << fixed8(target.elevation) << "\"\n";
    out << "azi = \"" << fixed8(target.azimuth) << "\"\n";
    out << "activeNormal = \"" << (target.hasOrientation ? 1 : 0) << "\"\n";
    out << "targetNormal = \"" << fixed8(target.orientation.x) << "," << fixed8(target.orientation.y) << ","
        << fixed8(target.orientation.z) << "\"\n";
    out << "targetType = \"" << int(target.typeCode) << "\"\n";
}

}  // namespace

namespace {
class ScanReads;
}  // namespace

// The survey's and the bundle's points that the scans' targets are checked
// against, gathered once for a whole report rather than once per scan.
struct ReportReferences {
    RotVkNode* world = nullptr;
    bool gathered = false;
    TargetMap survey, bundle;
    // A file report's walk: the scans read from their files wait in reads
    // for their places in the walk's text (walkText, written through walk).
    ScanReads* reads = nullptr;
    const std::ostream* walk = nullptr;
    const std::string* walkText = nullptr;

    const ReportReferences& of(RotVkNode* worldView)
    {
        if (gathered && world == worldView) return *this;
        world = worldView;
        gathered = true;
        survey.clear();
        bundle.clear();
        if (world) {
            referencePoints(world->findNodeByItemKind(140), survey);
            RotVkNode* bundleNode = world->findNodeByItemKind(141);
            if (bundleNode == nullptr) bundleNode = world->findNodeByItemKind(142);
            referencePoints(bundleNode, bundle);
        }
        return *this;
    }
};

namespace {

// File mode writes the used targets, matched or not; database mode a row
// for each matched target, used or not. False when a row failed (told).
// The scan's targets are placed by its combined transform m. Touches no
// node: a scan read on a worker writes its targets there.
bool writeTargets(const TargetTable& targets, const TargetMap& survey, const TargetMap& bundle, const double m[16],
                  std::ostream& out, const QSqlDatabase* database, int dialect, long long imageId)
{
    int index = 0;
    for (const auto& [name, target] : targets) {
        const int at = index++;
        if (database == nullptr && !target.isUsedForRegistration()) continue;
        const Vector p(target.position);
        const Vector registered(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
        Vector d;
        const bool matched = displacementIn(survey, target, registered, d) || displacementIn(bundle, target, registered, d);
        if (database != nullptr) {
            if (!matched) continue;
            const int status = writeTarget(*database, dialect, name, imageId, ModelPoint{registered.x, registered.y, registered.z},
                                           ModelPoint{p.x, p.y, p.z}, ModelPoint{d.x, d.y, d.z});
            if (status != 0) return modelDatabaseFailed(" inserting target data", status);
            continue;
        }
        out << "         <target index = \"" << at << "\"\n";
        if (matched)
            out << "         targetPosition = \"\n"
                << fixed8(registered.x) << "\t" << fixed8(registered.y) << "\t" << fixed8(registered.z) << "\t\"\n";
        writeTargetCommon(out, target);
        if (!matched) {
            out << "targetOrientation = \"" << target.kind << "\"\n";
            out << "         warning=\"No correspondence with survey data exists!\">\n";
            out << "            <Target:name>" << xmlEscape(name) << "</Target:name>\n";
        } else {
            out << "targetOrientation = \"" << target.kind << "\">\n";
            out << "            <Target:name>" << xmlEscape(name) << "</Target:name>\n";
            out << "            <resultantDistance>" << fixed8(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z))
                << "</resultantDistance>\n";
            out << "            <displacementVector>\n";
            out << "               <Target:x>" << fixed8(d.x) << "</Target:x>\n";
            out << "               <Target:y>" << fixed8(d.y) << "</Target:y>\n";
            out << "               <Target:z>" << fixed8(d.z) << "</Target:z>\n";
            out << "            </displacementVector>\n";
        }
        out << "         </target>\n";
    }
    return true;
}

std::string noDetails(const std::string& name)
{
    return "<!-- No details available for Image node " + commentSafe(xmlEscape(backslashed(name))) + " -->";
}

}  // namespace

std::map<std::string, std::string>& reportedScanNames()
{
    static std::map<std::string, std::string> names;
    return names;
}

ReportViewerOpener& reportViewerOpener()
{
    static ReportViewerOpener opener = nullptr;
    return opener;
}

namespace {
const SeamListing listedSeam("reportViewerOpener", [] { return reportViewerOpener() != nullptr; });
}  // namespace

std::string commentSafe(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
        out += c;
    }
    if (!out.empty() && out.back() == '-') out += ' ';
    return out;
}

std::string latin1ReportText(const std::string& utf8)
{
    // The file's bytes are the name's bytes where the declared encoding can
    // carry them: a byte that is not part of UTF-8 (a Latin-1 scan name) is
    // written as itself when it is a Latin-1 character (0xA0 and above), so
    // other readers see that character; the import takes such a byte back
    // as the byte. Every character of a UTF-8 sequence is a character
    // reference, read back as that character. A stray C1 control byte is a
    // reference to its private-use character (ByteText.h). A UTF-8 sequence
    // or a stray byte is all bytes of 0x80 and above, so the ASCII between
    // them is copied as it stands and only the runs of other bytes are
    // converted. Comments are not read back: there every character that
    // has a byte is written as that byte.
    const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (std::none_of(utf8.begin(), utf8.end(), high)) return utf8;
    std::string out;
    out.reserve(utf8.size());
    bool inComment = false;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t end = at;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
        const std::string_view ascii(utf8.data() + at, end - at);
        const std::size_t open = ascii.rfind("<!--"), close = ascii.rfind("-->");
        if (open != std::string_view::npos || close != std::string_view::npos)
            inComment = open != std::string_view::npos && (close == std::string_view::npos || open > close);
        out.append(ascii);
        at = end;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) >= 0x80) ++end;
        if (end == at) continue;
        const QString text = byteTextToQString(utf8.substr(at, end - at));
        at = end;
        for (auto it = text.begin(); it != text.end(); ++it) {
            char32_t code = it->unicode();
            if (it->isHighSurrogate() && it + 1 != text.end() && (it + 1)->isLowSurrogate()) {
                code = QChar::surrogateToUcs4(*it, *(it + 1));
                ++it;
            }
            const bool rawByte = code >= 0xEF80 && code <= 0xEFFF;
            const char32_t byte = rawByte ? code - 0xEF00 : code;
            if ((rawByte && byte >= 0xA0) || (inComment && byte >= 0xA0 && byte < 0x100))
                out += char(byte);
            else
                out += "&#" + std::to_string(unsigned(code)) + ";";
        }
    }
    return out;
}

namespace {

// The part of an image's entry after its attributes: the target count, the
// scan's header, its file name and its targets (placed by m). Touches no
// node, so a scan read on a worker writes its entry there.
bool writeScanEntry(std::ostream& out, bool writeXml, const std::string& name, WZCImageCore* scan,
                    const ReportReferences& references, const double m[16], const QSqlDatabase* database, int dialect,
                    long long imageId)
{
    TargetTable* targets = scan ? &scan->getTargets() : nullptr;
    const std::size_t n = targets ? targets->size() : 0;
    if (writeXml) {
        out << "         numTargets = \"" << n << "\"\n";
        if (scan) {
            std::string header = scan->dumpHeader();
            if (header.empty() || header.back() != '\n') header += "\n";
            out << header;
        } else {
            out << ">";
        }
        out << "         <Image:filename>" << xmlEscape(name) << "</Image:filename>\n";
    }
    if (n == 0) return true;
    return writeTargets(*targets, references.survey, references.bundle, m, out, writeXml ? nullptr : database, dialect,
                        imageId);
}

void writeUnreadScan(std::ostream& out, const std::string& name, const std::string& found)
{
    out << ">\n"
        << noDetails(name) << "\n<!-- (Error reading WZC file: " << commentSafe(found) << ") -->\n";
}

// A scan not loaded in its node, read for the report alone: its header and
// targets only. A quiet read (on a worker) shows no progress and no message:
// a file that does not read is read again, aloud, on the calling thread.
std::unique_ptr<WZCImage> readScanHeader(const std::string& found, bool quiet)
{
    auto scan = std::make_unique<WZCImage>();
    scan->setQuietMessages(quiet);
    scan->setQuietProgress(quiet);
    if (scan->loadFile(found, 1, 24.0f) != ScanRead) return nullptr;
    return scan;
}

// A stream that writes into a string of its own, grown in large steps and
// handed over without a copy (a plant's report is tens of megabytes).
class TextBuffer : public std::streambuf {
public:
    std::string text;

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        text.append(s, std::size_t(n));
        return n;
    }
};

// The scans a file report reads from their files. The walk leaves a place
// in the text for each; they are read side by side, each on its own scan
// object, and their entries put in their places. A file that does not read
// is read again on the calling thread, so that its message comes as it
// would have, in the report's order: before any later message of the walk.
class ScanReads {
public:
    struct Read {
        std::size_t at = 0;  // where its entry goes in the walk's text
        std::string name, found;
        double m[16] = {};
        std::string entry;
        bool read = false;
    };

    void add(std::size_t at, const std::string& name, const std::string& found, const double m[16])
    {
        Read& r = reads.emplace_back();
        r.at = at;
        r.name = name;
        r.found = found;
        std::copy(m, m + 16, r.m);
    }

    // Reads the scans placed since the last call; their messages, if any,
    // in order.
    void finish(const ReportReferences& references)
    {
        const std::size_t first = finished;
        finished = reads.size();
        if (first == finished) return;
        parallelForLines(int(finished - first), [&](int i) {
            Read& r = reads[first + std::size_t(i)];
            const std::unique_ptr<WZCImage> scan = readScanHeader(r.found, true);
            if (!scan) return;
            TextBuffer buffer;
            std::ostream out(&buffer);
            writeScanEntry(out, true, r.name, scan.get(), references, r.m, nullptr, 0, -1);
            r.entry = std::move(buffer.text);
            r.read = true;
        });
        for (std::size_t i = first; i < finished; ++i) {
            Read& r = reads[i];
            if (r.read) continue;
            TextBuffer buffer;
            std::ostream out(&buffer);
            if (const std::unique_ptr<WZCImage> scan = readScanHeader(r.found, false))
                writeScanEntry(out, true, r.name, scan.get(), references, r.m, nullptr, 0, -1);
            else
                writeUnreadScan(out, r.name, r.found);
            r.entry = std::move(buffer.text);
        }
    }

    // The walk's text with every entry in its place.
    std::string spliced(const std::string& walked) const
    {
        std::size_t size = walked.size();
        for (const Read& r : reads) size += r.entry.size();
        std::string text;
        text.reserve(size);
        std::size_t from = 0;
        for (const Read& r : reads) {
            text.append(walked, from, r.at - from);
            text += r.entry;
            from = r.at;
        }
        text.append(walked, from, std::string::npos);
        return text;
    }

private:
    std::vector<Read> reads;
    std::size_t finished = 0;
};

}  // namespace

bool ImageNode::exportReportImage(std::ostream& stream, bool writeXml, const QSqlDatabase* database, int dialect,
                                  long long imageId, ReportReferences* references)
{
    // Database mode writes rows only: the fragment's text goes nowhere.
    std::ostringstream unused;
    std::ostream& out = writeXml ? stream : unused;
    if (!writeXml && database == nullptr) return true;
    const std::string name = getNameString();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        out << ">\n"
            << noDetails(name) << "\n<!-- (Survey set for registration?) -->\n";
        return true;
    }
    const std::string extension = name.substr(dot + 1);
    const std::string found = findFileInSearchPath(enabledSearchDirectories(), name, false);
    if (found.empty()) {
        out << "         >\n";
        out << "         <Image:filename>" << xmlEscape(name) << "</Image:filename>\n";
        out << "         " << noDetails(name) << "\n";
        out << "         <!-- (Could not read file.) -->\n";
        return true;
    }
    if (extension == "asc" || extension == "XYZim") {
        out << "         >\n";
        out << "         " << noDetails(name) << "\n";
        out << "         <!-- (" << (extension == "asc" ? "ASCII" : "XYZim") << " file: " << commentSafe(found)
            << ") -->\n";
        return true;
    }
    ReportReferences ownReferences;
    const ReportReferences& gathered = (references ? *references : ownReferences).of(getWorldView());
    double m[16];
    getCombinedTransform(m, 1, false, false);
    // A scan not loaded in the node is read for the report alone, quietly,
    // and let go again whatever happens.
    std::unique_ptr<WZCImage> own;
    WZCImageCore* scan = dynamic_cast<WZCImageCore*>(getImage());
    if (extension == "wzc" && !isImageLoaded()) {
        if (writeXml && references && references->reads && &stream == references->walk) {
            references->reads->add(references->walkText->size(), name, found, m);
            return true;
        }
        own = readScanHeader(found, false);
        if (!own) {
            writeUnreadScan(out, name, found);
            return true;
        }
        scan = own.get();
    }
    return writeScanEntry(out, writeXml, name, scan, gathered, m, database, dialect, imageId);
}

std::string modelReportText(RotVkNode* worldView)
{
    TextBuffer buffer;
    buffer.text.reserve(std::size_t(1) << 20);
    std::ostream out(&buffer);
    ModelDocument* document = worldView->getDocument();
    const std::string modelFile = document ? document->getFileName() : std::string();
    bool flag = false;
    const float threshold = document ? float(document->getRegistrationThreshold(flag)) : 0.01f;
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    out << "<!-- This file created by " << programDisplayName << " Version " << commentSafe(versionText()) << "-->\n";
    out << "<model\n";
    out << "   xmlns = \"" << namespaceBase << "\"\n";
    out << "   xmlns:Model = \"" << namespaceBase << "/model\"\n";
    out << "   xmlns:Viewpoint = \"" << namespaceBase << "/modelviewpoint\"\n";
    out << "   xmlns:Image = \"" << namespaceBase << "/image\"\n";
    out << "   xmlns:Target = \"" << namespaceBase << "/target\"\n";
    // The survey points and the plans use three more prefixes; declared,
    // so that XML tools read the file too.
    out << "   xmlns:SurveyPoint = \"" << namespaceBase << "/surveypoint\"\n";
    out << "   xmlns:plan = \"" << namespaceBase << "/plan\"\n";
    out << "   xmlns:picture = \"" << namespaceBase << "/picture\"\n";
    const int children = worldView->getChildCount();
    out << "   numViewpoints=\"" << std::max(0, children - 2) << "\">\n";
    // Written as the suite holds paths (the scan processor's project file
    // writes the same key so); the report viewer shows it as this system
    // names files.
    out << "   <Model:filename>" << xmlEscape(modelFile) << "</Model:filename>\n";
    out << "   <tolerance units=\"metres\">" << general(threshold) << (flag ? "_1" : "_0") << "</tolerance>\n";
    std::string schema;
    // Only a model window holds annotations; the report does not make them.
    if (document && document->notifications().existingAnnotationStore)
        if (AnnotationStore* store = document->notifications().existingAnnotationStore())
            schema = store->getDatabaseName();
    out << "   <schema>" << xmlEscape(schema) << "</schema>\n";
    const Vector t = document ? document->getSystemTranslationValue() : Vector();
    out << "   <SystemTranslation>" << fixed8(t.x) << "," << fixed8(t.y) << "," << fixed8(t.z)
        << "</SystemTranslation>\n";

    ReportReferences references;
    ScanReads reads;
    references.reads = &reads;
    references.walk = &out;
    references.walkText = &buffer.text;
    for (int i = 2; i < children; ++i) {
        RotVkNode* viewpoint = worldView->getChildNode(i);
        if (viewpoint == nullptr) continue;
        const int scans = viewpoint->getChildCount();
        double m[16];
        nodeMatrix(viewpoint, m);
        out << "   <viewpoint\n";
        out << "      index = \"" << i << "\"\n";
        out << "      numImages = \"" << scans << "\"\n";
        out << "         viewpointMatrix = \"";
        matrixLines(out, m);
        out << "\">\n";
        const std::string viewpointName = viewpoint->getNameString();
        out << "      <Viewpoint:name>" << xmlEscape(viewpointName) << "</Viewpoint:name>\n";
        for (int k = 0; k < scans; ++k) {
            RotVkNode* child = viewpoint->getChildNode(k);
            if (child == nullptr) continue;
            out << "      <image\n";
            const std::string scanName = child->getNameString();
            const std::string key = afterLast(scanName, '\\');
            const auto [seen, added] = reportedScanNames().emplace(key, viewpointName);
            if (!added && viewpointName != "Survey") {
                // The scans read so far tell of theirs first.
                reads.finish(references);
                modelMessage(("The following Image exists more than once in the model \n" + key + " " + "  " +
                              seen->second + "   " + viewpointName)
                                 .c_str(),
                             1);
            }
            nodeMatrix(child, m);
            out << "         index = \"0\"\n";
            out << "         Image:name = \"" << xmlEscape(scanName) << "\"\n";
            out << "         imageMatrix = \"";
            matrixLines(out, m);
            out << "\"\n";
            const int kind = child->itemKind();
            if (kind == 140 || kind == 141 || kind == 142) {
                writeSurveyPoints(child, out);
            } else if (auto* scan = dynamic_cast<ImageNode*>(child)) {
                scan->exportReportImage(out, true, nullptr, 0, -1, &references);
            } else {
                out << "         >\n";
            }
            out << "      </image>\n";
        }
        out << "   </viewpoint>\n";
    }
    reads.finish(references);
    if (threeDrawClass_c* window = worldView->getWindow()) writeReportPlanBlocks(window, out);
    out << "</model>\n";
    return latin1ReportText(reads.spliced(buffer.text));
}

bool writeModelReportFile(RotVkNode* worldView, const std::string& fileName)
{
    if (worldView == nullptr || worldView->getLevel() != 0) return false;
    reportedScanNames().clear();
    const ModelDocument* document = worldView->getDocument();
    runLog << "Sending report of model '" << nativePath(document ? document->getFileName() : std::string())
           << "' to file: " << nativePath(fileName) << "\n\n";
    const std::string text = modelReportText(worldView);
    {
        QFile existing;
        if (openNativeFile(existing, fileName, QIODevice::ReadOnly)) {
            existing.close();
            if (modelMessage("A file with this name already exists.\nDo you wish to overwrite it?", 3) != 1)
                return false;
        }
    }
    ReplaceFile file(fileName, true);
    if (!file.isOpen()) {
        modelMessage("This file is protected", 0);
        return false;
    }
    file.out() << text << reportChecksumLine(text) << "\n";
    if (!file.commit()) {
        modelMessage("This file is protected", 0);
        return false;
    }
    if (reportViewerOpener()) reportViewerOpener()(fileName);
    return true;
}

void RotVkNode::exportModelReport(std::string& fileName, bool askForFile, bool writeXml)
{
    if (getLevel() != 0) return;
    if (!writeXml) {
        writeModelReportDatabase(this);
        return;
    }
    (void)askForFile;
    writeModelReportFile(this, fileName);
}

void writeReportPlanBlocks(threeDrawClass_c* window, std::ostream& out)
{
    const ModelDocument::Notifications* model = ModelDocument::notificationsOf(window);
    if (model == nullptr || !model->hookedPlans) return;
    // A text of its own: the plan writer keeps the stream's default number
    // format, not the report's eight decimals.
    std::ostringstream plans;
    const PlanWindowHooks& planWindows = planWindowHooks();
    for (DXFHooked* plan : model->hookedPlans())
        if (plan != nullptr && planWindows.writePlanBlock) planWindows.writePlanBlock(plan, plans, true, nullptr, 0);
    out << plans.str();
}
