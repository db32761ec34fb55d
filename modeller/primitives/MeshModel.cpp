/*
 * Reads a triangle mesh from SMF or VRML text, thins it by merging the ends of short edges, and
 * writes it back in either format. Both readers append to the same vertex and triangle lists and
 * pass every triangle through addTriangle, which checks it against the vertices held at that
 * moment. Triangles refer to vertices by 0-based index, so whatever removes or reorders vertices
 * must renumber the triangles too, as the end of decimate does.
 */
#include "MeshModel.h"

#include "core/NativeFile.h"
#include "core/ReplaceFile.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>
#include <utility>

namespace {

// Gives the extension with its dot in lower case, so "A.WRL" counts as ".wrl". A dot before the
// last slash belongs to a folder: "a.b/mesh" gives an empty string.
std::string lowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The size is passed along with the data, so a zero byte in the file does not cut the text short.
bool readWhole(const std::string& path, std::string& out)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

// Numbers of the bracketed list that follows the word (commas as blanks).
bool bracketedList(const std::string& text, const char* word, std::vector<double>& out)
{
    std::size_t at = 0;
    const std::string w = word;
    while ((at = text.find(w, at)) != std::string::npos) {
        // Only a whole word counts: searching for "point" passes over the end of "viewpoint".
        const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const std::size_t after = at + w.size();
        const bool endsWord = after >= text.size() || !std::isalnum(static_cast<unsigned char>(text[after]));
        at = after;
        if (!startsWord || !endsWord)
            continue;
        std::size_t open = at;
        while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open])))
            ++open;
        // The word without a bracket after it is some other use, so the search goes on behind it.
        if (open >= text.size() || text[open] != '[')
            continue;
        const std::size_t close = text.find(']', open);
        if (close == std::string::npos)
            return false;
        std::string body = text.substr(open + 1, close - open - 1);
        std::replace(body.begin(), body.end(), ',', ' ');
        std::istringstream in(body);
        double v = 0.0;
        while (in >> v)
            out.push_back(v);
        // Reading stops at the first thing that is not a number; if that is before the end of the
        // list, the list is refused. An empty list succeeds with no numbers.
        return in.eof();
    }
    return false;
}

// Multiplies the row vector (x, y, z, 1) by the matrix, so the translation sits in m[12] to m[14].
// The fourth column is not used: there is no division by w.
Vector carried(const Vector& v, const double m[16])
{
    return Vector(v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
                  v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]);
}

}  // namespace

std::string replaceFileExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

// An unreadable file leaves the mesh empty and ok() false.
MeshModel::MeshModel(const std::string& path)
{
    std::string text;
    if (!readWhole(path, text))
        return;
    readText(text, lowerExtension(path) == ".wrl");
}

// The readers append as they go and may give up halfway, so a failure clears the lists again and
// no partial mesh remains.
bool MeshModel::readText(const std::string& text, bool vrml)
{
    vertices_.clear();
    triangles_.clear();
    ok_ = vrml ? readVrml(text) : readSmf(text);
    if (!ok_) {
        vertices_.clear();
        triangles_.clear();
    }
    return ok_;
}

// The bounds are the vertices added so far, so vertices must come before the triangles that use
// them.
bool MeshModel::addTriangle(int a, int b, int c)
{
    const int n = static_cast<int>(vertices_.size());
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n || a == b || b == c || a == c)
        return false;
    triangles_.push_back({a, b, c});
    return true;
}

bool MeshModel::readSmf(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        // Blank lines and comments are skipped here; lines starting with an unknown word fall
        // through both branches below and are ignored.
        if (!(fields >> word) || word[0] == '#')
            continue;
        if (word == "v") {
            double x = 0, y = 0, z = 0;
            if (!(fields >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                return false;
            vertices_.emplace_back(x, y, z);
        } else if (word == "f" || word == "t") {
            std::vector<long> corners;
            long i = 0;
            while (fields >> i)
                corners.push_back(i);
            // The fan starts from the first corner: "f 1 2 3 4" gives triangles (0, 1, 2) and (0,
            // 2, 3) after the step from 1-based to 0-based. A corner of 0 becomes -1, which
            // addTriangle refuses.
            if (corners.size() < 3)
                return false;
            // A polygon becomes a fan of triangles.
            for (std::size_t k = 1; k + 1 < corners.size(); ++k)
                if (!addTriangle(static_cast<int>(corners[0] - 1), static_cast<int>(corners[k] - 1),
                                 static_cast<int>(corners[k + 1] - 1)))
                    return false;
        }
    }
    // Vertices alone do not make a mesh.
    return !triangles_.empty();
}

// Takes the first "point" list and the first "coordIndex" list in the text; later shapes in the
// same file are not read.
bool MeshModel::readVrml(const std::string& text)
{
    std::vector<double> points;
    std::vector<double> indices;
    if (!bracketedList(text, "point", points) || points.size() % 3 != 0 || !bracketedList(text, "coordIndex", indices))
        return false;
    for (std::size_t i = 0; i < points.size(); i += 3) {
        if (!std::isfinite(points[i]) || !std::isfinite(points[i + 1]) || !std::isfinite(points[i + 2]))
            return false;
        vertices_.emplace_back(points[i], points[i + 1], points[i + 2]);
    }
    std::vector<int> face;
    // Closes the last face when the list does not end with -1. If it does, the extra one meets an
    // empty face and has no effect.
    indices.push_back(-1);
    for (double d : indices) {
        // The indices were read as doubles, so each must be a whole number that fits an int before
        // the cast; -1 is the only negative value let through.
        if (d != std::floor(d) || d < -1.0 || d > 2147483647.0)
            return false;
        if (d >= 0.0) {
            face.push_back(static_cast<int>(d));
            continue;
        }
        if (!face.empty()) {
            if (face.size() < 3)
                return false;
            for (std::size_t k = 1; k + 1 < face.size(); ++k)
                if (!addTriangle(face[0], face[k], face[k + 1]))
                    return false;
        }
        face.clear();
    }
    return !triangles_.empty();
}

// Each side is stored with the smaller index first, so a side shared by two triangles compares
// equal and is counted once: (0, 1, 2) and (0, 2, 3) have 6 sides but 5 edges.
int MeshModel::edgeCount() const
{
    std::vector<std::pair<int, int>> edges;
    edges.reserve(triangles_.size() * 3);
    for (const auto& t : triangles_)
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(std::min(t[k], t[(k + 1) % 3]), std::max(t[k], t[(k + 1) % 3]));
    std::sort(edges.begin(), edges.end());
    return static_cast<int>(std::unique(edges.begin(), edges.end()) - edges.begin());
}

void MeshModel::decimate(int percent)
{
    // The target counts collapses, not lost edges: 50 percent of 5 edges gives 2.5, so 2
    // collapses. One collapse can take more than one edge away, as the other two sides of a
    // triangle on it fall together.
    const long target = static_cast<long>(static_cast<double>(percent) * edgeCount() * 0.01);
    if (target < 1)
        return;
    long collapsed = 0;
    while (collapsed < target) {
        // Shortest edges first; a vertex takes part in one collapse per round.
        std::vector<std::pair<int, int>> edges;
        for (const auto& t : triangles_)
            for (int k = 0; k < 3; ++k)
                edges.emplace_back(std::min(t[k], t[(k + 1) % 3]), std::max(t[k], t[(k + 1) % 3]));
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        // No triangles are left, so the work ends short of the target.
        if (edges.empty())
            break;
        // The squared length sorts in the same order and saves the square root.
        auto length = [this](const std::pair<int, int>& e) {
            const Vector d = vertices_[static_cast<std::size_t>(e.first)] - vertices_[static_cast<std::size_t>(e.second)];
            return d.x * d.x + d.y * d.y + d.z * d.z;
        };
        // Edges of equal length keep their index order, so the same mesh gives the same result
        // each time.
        std::stable_sort(edges.begin(), edges.end(),
                         [&](const auto& a, const auto& b) { return length(a) < length(b); });
        std::vector<int> into(vertices_.size());
        std::iota(into.begin(), into.end(), 0);
        std::vector<char> touched(vertices_.size(), 0);
        long round = 0;
        for (const auto& [a, b] : edges) {
            if (collapsed + round >= target)
                break;
            // Sitting out the rest of the round keeps the merge map one step deep, so a single
            // lookup finds the final vertex. It also keeps moved vertices out of collapses that
            // were ordered by their old lengths.
            if (touched[static_cast<std::size_t>(a)] || touched[static_cast<std::size_t>(b)])
                continue;
            touched[static_cast<std::size_t>(a)] = touched[static_cast<std::size_t>(b)] = 1;
            Vector& keep = vertices_[static_cast<std::size_t>(a)];
            // The kept vertex moves to the middle of the edge; the other stays in the list,
            // unused, until the final clean-up.
            keep = (keep + vertices_[static_cast<std::size_t>(b)]) * 0.5;
            into[static_cast<std::size_t>(b)] = a;
            ++round;
        }
        if (round == 0)
            break;
        collapsed += round;
        std::vector<std::array<int, 3>> kept;
        kept.reserve(triangles_.size());
        for (auto t : triangles_) {
            for (int& c : t)
                c = into[static_cast<std::size_t>(c)];
            // A triangle that had the collapsed edge as a side now names one vertex twice and is
            // dropped.
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
                kept.push_back(t);
        }
        triangles_.swap(kept);
    }
    // Drop the vertices no triangle uses any more.
    std::vector<int> renumber(vertices_.size(), -1);
    std::vector<Vector> used;
    for (auto& t : triangles_)
        for (int& c : t) {
            int& r = renumber[static_cast<std::size_t>(c)];
            // The first use of a vertex gives it the next free number; later uses find that number
            // already set.
            if (r < 0) {
                r = static_cast<int>(used.size());
                used.push_back(vertices_[static_cast<std::size_t>(c)]);
            }
            c = r;
        }
    vertices_.swap(used);
}

bool MeshModel::saveToFile(const std::string& path, const double transform[16], std::string* written) const
{
    const std::string ext = lowerExtension(path);
    const bool vrml = ext == ".wrl";
    const std::string target = (vrml || ext == ".smf") ? path : replaceFileExtension(path, ".smf");
    // Set before the file is opened, so the caller gets the path even when saving fails.
    if (written)
        *written = target;
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double* m = transform ? transform : identity;
    ReplaceFile file(target, true);
    if (!file.isOpen())
        return false;
    std::ostream& out = file.out();
    char line[128];
    if (vrml) {
        out << "#VRML V2.0 utf8\nShape {\n  geometry IndexedFaceSet {\n    coord Coordinate {\n      point [\n";
        for (const Vector& v : vertices_) {
            const Vector p = carried(v, m);
            std::snprintf(line, sizeof line, "        %.6f %.6f %.6f,\n", p.x, p.y, p.z);
            out << line;
        }
        out << "      ]\n    }\n    coordIndex [\n";
        // The -1 closes each face, and readVrml takes the commas as blanks, so the list can be
        // read back.
        for (const auto& t : triangles_)
            out << "      " << t[0] << ", " << t[1] << ", " << t[2] << ", -1,\n";
        out << "    ]\n  }\n}\n";
    } else {
        for (const Vector& v : vertices_) {
            const Vector p = carried(v, m);
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
            out << line;
        }
        // SMF counts vertices from 1, the reverse of the step taken in readSmf.
        for (const auto& t : triangles_)
            out << "f " << t[0] + 1 << ' ' << t[1] + 1 << ' ' << t[2] + 1 << '\n';
    }
    return file.commit();
}
