// Reading and writing mesh files: VRML 2.0 (".wrl", one indexed face set) and
// SMF (".smf", "v" and "f" lines).
#include "MeshModel.h"

#include "MeshColour.h"

#include "core/KdTree.h"
#include "core/NativeFile.h"
#include "core/ReplaceFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool readWhole(const std::string& path, std::string& out)
{
    // Opened without text mode, so the \r of a CRLF line reaches the parsers, where isBlank treats
    // it as a blank.
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The blank-separated words of a piece of text (commas count as blanks).
std::vector<std::string_view> words(std::string_view text, bool commas)
{
    // The views point into the caller's text, which must outlive them. With commas false, "1,2"
    // stays one word, which toLong then refuses.
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (isBlank(text[at]) || (commas && text[at] == ',')))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !isBlank(text[at]) && !(commas && text[at] == ','))
            ++at;
        if (at > start)
            out.push_back(text.substr(start, at - start));
    }
    return out;
}

// Accepts a word only if strtod uses all of it: "1.5x" fails, as do an empty word, NaN and
// infinity. The 3.0e38 limit lies below the largest float, about 3.4e38, so the narrowing cannot
// overflow. out changes only on success.
bool toFloat(std::string_view word, float& out)
{
    const std::string s(word);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || s.empty() || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return false;
    out = static_cast<float>(v);
    return true;
}

// Decimal integers only: "2.0" and "1/2/3" fail because strtoll stops early, and a value outside
// long long fails through ERANGE, which is why errno is zeroed first.
bool toLong(std::string_view word, long long& out)
{
    const std::string s(word);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || s.empty() || errno == ERANGE)
        return false;
    out = v;
    return true;
}

// The text inside the brackets that follow the word (blanks between), from
// `from` on; npos in `end` when there is none.
bool bracketAfter(const std::string& text, std::string_view word, std::size_t from, std::string_view& inside, std::size_t& end)
{
    // On false, inside and end are left as they were.
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::size_t at = from;
    while ((at = text.find(word, at)) != std::string::npos) {
        const std::size_t after = at + word.size();
        // Whole words only, so "color" does not match inside "colorIndex" nor "point" inside
        // "viewpoint".
        const bool whole = (at == 0 || !wordChar(text[at - 1])) && (after >= text.size() || !wordChar(text[after]));
        at = after;
        if (!whole)
            continue;
        std::size_t open = after;
        while (open < text.size() && isBlank(text[open]))
            ++open;
        // A match without a bracket is passed over: in "color Color { color [" the first "color"
        // is followed by a word, and the search goes on to the last one.
        if (open >= text.size() || text[open] != '[')
            continue;
        const std::size_t close = text.find(']', open);
        if (close == std::string::npos)
            return false;
        inside = std::string_view(text).substr(open + 1, close - open - 1);
        end = close + 1;
        return true;
    }
    return false;
}

// The entries of a bracketed block: separated by commas or line ends.
std::vector<std::string_view> entries(std::string_view block)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Runs one past the end so that the last entry needs no separator. "1 2 3,\n4 5 6" yields an
    // empty entry between the two, which readTriples accepts as nothing to read.
    for (std::size_t at = 0; at <= block.size(); ++at)
        if (at == block.size() || block[at] == ',' || block[at] == '\n') {
            out.push_back(block.substr(start, at - start));
            start = at + 1;
        }
    return out;
}

// Numbers of an entry in threes (a fourth after a single three is the
// vertex's intensity).
bool readTriples(std::string_view entry, std::vector<float>& xyz, std::vector<int>* intensity)
{
    const auto list = words(entry, false);
    if (list.empty())
        return true;
    std::vector<float> values(list.size());
    for (std::size_t k = 0; k < list.size(); ++k)
        if (!toFloat(list[k], values[k]))
            return false;
    // Exactly four numbers are one point and its intensity, so "0 0 5 812.7" stores 812; without
    // an intensity list four numbers fail the test on threes below.
    if (intensity && values.size() == 4) {
        xyz.insert(xyz.end(), values.begin(), values.begin() + 3);
        intensity->push_back(static_cast<int>(std::clamp(values[3], 0.0f, 65535.0f)));
        return true;
    }
    if (values.size() % 3 != 0)
        return false;
    xyz.insert(xyz.end(), values.begin(), values.end());
    // Keeps one intensity per point, with -1 for the new points that brought none; parseVrml
    // indexes both lists alike.
    if (intensity)
        intensity->resize(xyz.size() / 3, -1);
    return true;
}

// Loading and saving report through the library's progress display, a step
// every hundredth of the entries (at least every entry).
class FileProgress {
public:
    FileProgress(const char* text, long long total) : total_(static_cast<int>(std::min<long long>(total, 0x7fffffff)))
    {
        // 250 entries report every second one, 40 entries every one; the floor of 1 also keeps
        // entry() from dividing by zero.
        every_ = std::max(1, total_ / 100);
        if (auto begin = kdProgressBegin())
            begin(text, total_, false);
    }
    // Runs on the early returns of a failed parse too, so a display that was begun is also ended.
    ~FileProgress()
    {
        if (auto step = kdProgressStep())
            step(total_, total_, true);
        if (auto end = kdProgressEnd())
            end();
    }
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    void entry()
    {
        ++done_;
        if (done_ % every_ == 0)
            if (auto step = kdProgressStep())
                step(done_, total_, true);
    }

private:
    int total_ = 0;
    int every_ = 1;
    int done_ = 0;
};

Vector carried(const FloatVector& f, const double m[16])
{
    const Vector v(f);
    if (!m)
        return v;
    // Row-vector form: the translation sits in m[12] to m[14], and the fourth column (m[3], m[7],
    // m[11], m[15]) is not read.
    return Vector(v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
                  v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]);
}

}  // namespace

std::string replaceFileExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: with ".smf", "a.b/mesh" becomes
    // "a.b/mesh.smf", while "a/mesh.obj" becomes "a/mesh.smf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

bool MeshModel::loadSmf(const std::string& base) { return loadFile(base + ".smf", false); }

bool MeshModel::loadVrml(const std::string& base) { return loadFile(base + ".wrl", true); }

bool MeshModel::loadFile(const std::string& path, bool vrml)
{
    std::string text;
    if (!readWhole(path, text)) {
        clear();
        colourMode_ = MeshShadedGrey;
        return false;
    }
    return readText(text, vrml);
}

bool MeshModel::readText(const std::string& text, bool vrml)
{
    clear();
    colourMode_ = MeshShadedGrey;
    // Slot 0 of both arrays is a placeholder, so real vertices and triangles are numbered from 1
    // and a size below 2 means no triangle was read.
    vertices_.emplace_back();
    triangles_.emplace_back();
    if (!(vrml ? parseVrml(text) : parseSmf(text)) || triangles_.size() < 2) {
        clear();
        colourMode_ = MeshShadedGrey;
        return false;
    }
    loaded_ = true;
    finishLoad();
    return true;
}

namespace {

// Corners are already indices into vertices_, counted from 1. Faces wait in this form until the
// vertices are complete, since an SMF face may come before its vertices.
struct PendingFace {
    std::int32_t c[3];
    std::uint16_t colour;
};

// A polygon's corners (already checked) become a fan of triangles.
bool fan(const std::vector<long long>& corners, long long first, long long vertexCount, const std::vector<DeciVertex>& vertices,
         std::vector<PendingFace>& faces, bool averageColour)
{
    // `first` is the file's lowest vertex number, 1 for SMF and 0 for VRML. The VRML quad 0 1 2 3
    // becomes (1, 2, 3) and (1, 3, 4). A false return makes the parsers refuse the whole text.
    if (corners.size() < 3)
        return false;
    // Checked as long long before the narrowing to 32 bits, so a huge number cannot wrap into a
    // valid index.
    for (long long c : corners)
        if (c < first || c >= first + vertexCount)
            return false;
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        PendingFace f{{static_cast<std::int32_t>(corners[0] - first + 1), static_cast<std::int32_t>(corners[k] - first + 1),
                       static_cast<std::int32_t>(corners[k + 1] - first + 1)},
                      0};
        if (f.c[0] == f.c[1] || f.c[1] == f.c[2] || f.c[0] == f.c[2])
            return false;
        if (averageColour) {
            // Summed in 32 bits, as three 16-bit colours can exceed 65535: 60000, 60000 and 30000
            // give 50000.
            std::uint32_t sum = 0;
            for (std::int32_t c : f.c)
                if (static_cast<std::size_t>(c) < vertices.size())
                    sum += vertices[static_cast<std::size_t>(c)].colour;
            f.colour = static_cast<std::uint16_t>(sum / 3);
        }
        faces.push_back(f);
    }
    return true;
}

}  // namespace

bool MeshModel::parseSmf(const std::string& text)
{
    // Pass 1: count, so the arrays are made once and faces can be checked
    // against the vertex count.
    long long vertexCount = 0, faceLines = 0, colourLines = 0;
    std::size_t at = 0;
    std::vector<std::string_view> lines;
    // Goes up to and including text.size(), so the last line needs no line end; at becomes size +
    // 1 after it and the loop stops.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // A "#" starts a comment, on a line of its own or after an entry.
        std::string_view line = std::string_view(text).substr(at, end - at);
        line = line.substr(0, std::min(line.size(), line.find('#')));
        lines.push_back(line);
        at = end + 1;
    }
    for (std::string_view line : lines) {
        const auto w = words(line, false);
        if (w.empty())
            continue;
        if (w[0] == "v")
            ++vertexCount;
        else if (w[0] == "f" || w[0] == "t")
            ++faceLines;
        else if (w[0] == "c")
            ++colourLines;
    }
    vertices_.reserve(static_cast<std::size_t>(vertexCount) + 1);
    std::vector<PendingFace> faces;
    faces.reserve(static_cast<std::size_t>(faceLines));
    long long colours = 0;
    bool coloured = false;
    FileProgress progress("Loading mesh...", vertexCount + faceLines + colourLines);
    for (std::string_view line : lines) {
        const auto w = words(line, false);
        if (w.empty())
            continue;
        if (w[0] == "v" || w[0] == "f" || w[0] == "t" || w[0] == "c")
            progress.entry();
        if (w[0] == "v") {
            float p[3];
            if (w.size() < 4 || !toFloat(w[1], p[0]) || !toFloat(w[2], p[1]) || !toFloat(w[3], p[2]))
                return false;
            const std::int32_t i = addVertex(FloatVector(p[0], p[1], p[2]));
            long long intensity = 0;
            if (w.size() >= 5 && toLong(w[4], intensity))
                vertices_[static_cast<std::size_t>(i)].colour = static_cast<std::uint16_t>(std::clamp(intensity, 0LL, 65535LL));
        } else if (w[0] == "f" || w[0] == "t") {
            std::vector<long long> corners;
            for (std::size_t k = 1; k < w.size(); ++k) {
                long long c = 0;
                if (!toLong(w[k], c))
                    return false;
                corners.push_back(c);
            }
            // vertexCount comes from the first pass, so a face may name a vertex that appears
            // further down.
            if (!fan(corners, 1, vertexCount, vertices_, faces, true))
                return false;
        } else if (w[0] == "c") {
            float rgb[3];
            // Unlike a bad vertex or face, an unusable "c" line does not fail the load.
            if (w.size() < 4 || !toFloat(w[1], rgb[0]) || !toFloat(w[2], rgb[1]) || !toFloat(w[3], rgb[2]))
                continue;  // not a colour line
            coloured = true;
            ++colours;
            // The n-th colour goes to the n-th vertex; with three vertices read, size is 4 and
            // colours 1 to 3 are stored. Only the first component is used, as a grey.
            if (colours < static_cast<long long>(vertices_.size()))
                vertices_[static_cast<std::size_t>(colours)].colour = greyValue(rgb[0]);
        }
    }
    // Intensities on "v" lines alone do not change the mode; at least one usable "c" line does.
    if (coloured)
        colourMode_ = MeshIntensity;
    triangles_.reserve(faces.size() + 1);
    for (const PendingFace& f : faces) {
        addTriangle(f.c[0], f.c[1], f.c[2]);
        triangles_.back().colour = f.colour;
    }
    return true;
}

bool MeshModel::parseVrml(const std::string& text)
{
    std::string_view pointBlock;
    std::size_t after = 0;
    // The colour and index blocks are searched for from the end of this one, so they must follow
    // it. save() writes them in that order.
    if (!bracketAfter(text, "point", 0, pointBlock, after))
        return false;
    std::vector<float> xyz;
    std::vector<int> intensity;
    for (std::string_view entry : entries(pointBlock))
        if (!readTriples(entry, xyz, &intensity))
            return false;
    const long long vertexCount = static_cast<long long>(xyz.size() / 3);
    vertices_.reserve(static_cast<std::size_t>(vertexCount) + 1);
    for (long long i = 0; i < vertexCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(3 * i);
        const std::int32_t v = addVertex(FloatVector(xyz[k], xyz[k + 1], xyz[k + 2]));
        if (intensity[static_cast<std::size_t>(i)] >= 0)
            vertices_[static_cast<std::size_t>(v)].colour = static_cast<std::uint16_t>(intensity[static_cast<std::size_t>(i)]);
    }

    std::string_view colourBlock;
    std::size_t afterColour = 0;
    long long colourCount = 0;
    if (bracketAfter(text, "color", after, colourBlock, afterColour)) {
        std::vector<float> rgb;
        for (std::string_view entry : entries(colourBlock))
            if (!readTriples(entry, rgb, nullptr))
                return false;
        colourCount = static_cast<long long>(rgb.size() / 3);
        colourMode_ = MeshIntensity;
        for (std::size_t k = 0; k + 2 < rgb.size(); k += 3)
            if (std::fabs(rgb[k] - rgb[k + 1]) > 0.0f && std::fabs(rgb[k + 1] - rgb[k + 2]) > 0.0f)
                colourMode_ = MeshRgb15;
        // Needs its own loop: the mode is settled only after every colour has been seen, and all
        // vertices must share one encoding. Colours beyond the last vertex are dropped.
        for (std::size_t k = 0; k + 2 < rgb.size() && k / 3 + 1 < vertices_.size(); k += 3)
            vertices_[k / 3 + 1].colour =
                colourMode_ == MeshRgb15 ? encodeRgb15(rgb[k], rgb[k + 1], rgb[k + 2]) : greyValue(rgb[k]);
    }

    std::string_view indexBlock;
    std::size_t afterIndex = 0;
    if (!bracketAfter(text, "coordIndex", after, indexBlock, afterIndex))
        return false;
    std::vector<PendingFace> faces;
    std::vector<long long> corners;
    const auto list = words(indexBlock, true);
    faces.reserve(list.size() / 4 + 1);
    long long faceCount = 0;
    for (std::string_view w : list)
        faceCount += w == "-1";
    FileProgress progress("Loading mesh...", vertexCount + colourCount + faceCount);
    // Vertices and colours are already read, but the total needed the face count, so their entries
    // are reported in one go here.
    for (long long i = 0; i < vertexCount + colourCount; ++i)
        progress.entry();
    // The extra round at list.size() keeps c at -1, which closes a last polygon that has no -1 of
    // its own. Repeated -1 words leave corners empty and are passed over.
    for (std::size_t k = 0; k <= list.size(); ++k) {
        long long c = -1;
        if (k < list.size() && !toLong(list[k], c))
            return false;
        if (c >= 0) {
            corners.push_back(c);
            continue;
        }
        if (c < -1)
            return false;
        // Packed RGB is not averaged, because a mean of the 16-bit values would mix bits of
        // neighbouring fields; such faces keep colour 0. The vertex colours must be in place by
        // now for the grey mean.
        if (!corners.empty() && !fan(corners, 0, vertexCount, vertices_, faces, colourMode_ != MeshRgb15))
            return false;
        if (k < list.size())
            progress.entry();
        corners.clear();
    }
    triangles_.reserve(faces.size() + 1);
    for (const PendingFace& f : faces) {
        addTriangle(f.c[0], f.c[1], f.c[2]);
        triangles_.back().colour = f.colour;
    }
    return true;
}

void MeshModel::vertexColour(const DeciVertex& v, float out[3]) const
{
    if (colourMode_ == MeshRgb15) {
        rgb15Components(v.colour, out);
        return;
    }
    out[0] = out[1] = out[2] = static_cast<float>(v.colour) / 65535.0f;
}

bool MeshModel::save(const std::string& path, const double transform[16], std::string* written)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string ext = hasExtension ? path.substr(dot) : std::string();
    const bool vrml = ext == ".wrl";
    // Any extension but .wrl and .smf gives way to .smf, so "part.stl" is written as "part.smf";
    // `written` tells the caller, even when opening then fails.
    const std::string target = (vrml || ext == ".smf") ? path : replaceFileExtension(path, ".smf");
    if (written)
        *written = target;
    ReplaceFile file(target, true);
    if (!file.isOpen())
        return false;
    std::ostream& out = file.out();
    const bool coloured = colourMode_ != MeshShadedGrey;
    char line[256];
    // Used vertices get consecutive numbers from 0 in VRML and 1 in SMF, matching the `first` that
    // the parsers pass to fan. With vertices 1, 3 and 4 in use, SMF numbers them 1, 2, 3.
    int number = vrml ? 0 : 1;
    std::size_t lastUsed = 0;
    long long used = 0, usedTriangles = 0;
    for (std::size_t i = 1; i < vertices_.size(); ++i)
        if (vertices_[i].inUse) {
            lastUsed = i;
            ++used;
        }
    for (std::size_t i = 1; i < triangles_.size(); ++i)
        usedTriangles += triangles_[i].inUse != 0;
    FileProgress progress("Saving mesh...", used + usedTriangles + (coloured ? used : 0));
    // Must run before writeFaces, which reads the exportNumber set here.
    auto writeVertices = [&] {
        for (std::size_t i = 1; i < vertices_.size(); ++i) {
            DeciVertex& v = vertices_[i];
            if (!v.inUse)
                continue;
            v.exportNumber = number++;
            progress.entry();
            const Vector p = carried(v.position, transform);
            std::snprintf(line, sizeof line, "%s%.4lf %.4lf %.4lf\n", vrml ? "" : "v ", p.x, p.y, p.z);
            out << line;
        }
    };
    // Same order as writeVertices, since a colour belongs to a vertex by position alone. lastUsed,
    // not the array's end, decides where the comma is left out, as later vertices may be unused.
    auto writeColours = [&](const char* lead, bool commas) {
        for (std::size_t i = 1; i < vertices_.size(); ++i) {
            const DeciVertex& v = vertices_[i];
            if (!v.inUse)
                continue;
            float rgb[3];
            vertexColour(v, rgb);
            progress.entry();
            std::snprintf(line, sizeof line, "%s%.5g %.5g %.5g%s\n", lead, static_cast<double>(rgb[0]), static_cast<double>(rgb[1]),
                          static_cast<double>(rgb[2]), commas && i != lastUsed ? "," : "");
            out << line;
        }
    };
    auto writeFaces = [&] {
        for (std::size_t i = 1; i < triangles_.size(); ++i) {
            const MeshTriangle& t = triangles_[i];
            if (!t.inUse)
                continue;
            progress.entry();
            std::snprintf(line, sizeof line, "%s%d %d %d%s\n", vrml ? "" : "f ",
                          vertices_[static_cast<std::size_t>(t.corners[0])].exportNumber,
                          vertices_[static_cast<std::size_t>(t.corners[1])].exportNumber,
                          vertices_[static_cast<std::size_t>(t.corners[2])].exportNumber, vrml ? " -1" : "");
            out << line;
        }
    };
    if (vrml) {
        // The vertices are written already transformed, so the centre goes through the same
        // matrix; translating by its negative brings the mesh to the origin.
        const Vector c = carried(centre_, transform);
        out << "#VRML V2.0 utf8\nTransform {\n";
        std::snprintf(line, sizeof line, "\ttranslation %f %f %f\n\tcenter %f %f %f\n", -c.x, -c.y, -c.z, c.x, c.y, c.z);
        out << line;
        out << "\tchildren [\n\t\tGroup {\n\t\tchildren [\n\t\t\tNavigationInfo { type \"EXAMINE\" }\n\t\t\tShape {\n"
               "\t\t\t\tappearance Appearance { material Material {} }\n\t\t\t\tgeometry IndexedFaceSet {\n"
               "\t\t\t\t\tsolid FALSE\n\t\t\t\t\tcoord Coordinate { point [\n";
        writeVertices();
        if (coloured) {
            out << "] }\n\t\t\tcolor Color { color [\n";
            writeColours("", true);
        }
        out << "] }\n\t\t\t\tcoordIndex [\n";
        writeFaces();
        out << "\t\t\t\t\t\t]\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t\tBackground { skyColor 0 0.4 0.6 }\n\t\t\t]\n\t\t}\n\t\t]\n}";
    } else {
        writeVertices();
        writeFaces();
        // parseSmf has no case for "bind" and skips that line; the "c" lines come after the
        // vertices, so each finds its vertex on reading.
        if (coloured) {
            out << "bind c vertex\n";
            writeColours("c ", false);
        }
    }
    return file.commit();
}
