/*
 * Names scan targets by comparing triangles of targets through their side lengths, which do not
 * depend on where the scanner stood. buildStage1Data turns the survey's triangles into points of a
 * k-d tree and keeps the corner names in a parallel list, which saveStage1Lists and
 * readStage1Lists carry through a text stream. matchTargetNames forms triangles from a scan, looks
 * them up and lets the hits vote. Both sides sort through makeTriangle, so corner k of a scan
 * triangle answers name k of an entry.
 */
#include "NameMatching.h"

#include "core/Vector.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <map>
#include <new>
#include <ostream>
#include <set>
#include <sstream>

namespace {

struct Corner {
    std::string name;
    Vector position;
};

// Copies names and positions, so matchTargetNames can still find a corner's old name while it
// renames entries of the table.
std::vector<Corner> usedTargets(const TargetTable& table)
{
    std::vector<Corner> out;
    for (const auto& [name, target] : table)
        if (target.isUsedForRegistration()) out.push_back({name, Vector(target.position)});
    return out;
}

// The sides of triangle (a, b, c) shortest first, with the corner opposite
// each side in the same order.
struct Triangle {
    std::array<double, 3> sides;
    std::array<int, 3> corners;
};

// Sorting each length together with its opposite corner keeps the two in step: lengths 3, 5 and 4
// opposite a, b and d give sides 3, 4, 5 and corners a, d, b. Equal lengths are ordered by corner
// index.
Triangle makeTriangle(const std::vector<Corner>& c, int a, int b, int d)
{
    // Side opposite a is |b d|, and so on.
    std::array<std::pair<double, int>, 3> s = {{{vectorLength(c[b].position - c[d].position), a},
                                                {vectorLength(c[a].position - c[d].position), b},
                                                {vectorLength(c[a].position - c[b].position), d}}};
    std::sort(s.begin(), s.end());
    return {{s[0].first, s[1].first, s[2].first}, {s[0].second, s[1].second, s[2].second}};
}

// Reads sides[0] as the shortest and sides[2] as the longest, so the triangle must be sorted. The
// zero check drops triangles in which two targets share a position.
bool compact(const Triangle& t, double shortLength, double longLength)
{
    return t.sides[2] <= longLength && t.sides[0] <= shortLength && t.sides[0] > 0.0;
}

constexpr std::size_t maxListLine = 4096;

}  // namespace

std::string surveyFingerprint(const TargetTable& survey)
{
    // FNV-1a over the used targets' names and positions (to 0.1 mm).
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& text) {
        for (unsigned char ch : text) {
            h ^= ch;
            h *= 1099511628211ull;
        }
        h ^= 0xff;
        h *= 1099511628211ull;
    };
    int count = 0;
    for (const Corner& c : usedTargets(survey)) {
        char line[128];
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f", c.position.x, c.position.y, c.position.z);
        mix(c.name);
        mix(line);
        ++count;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%d-%016llx", count, static_cast<unsigned long long>(h));
    return text;
}

std::unique_ptr<KdTree> buildStage1Data(const TargetTable& survey, double shortLength, double longLength,
                                        Stage1Lists& lists)
{
    lists.entries.clear();
    lists.key = surveyFingerprint(survey);
    const std::vector<Corner> corners = usedTargets(survey);
    const int n = static_cast<int>(corners.size());
    std::vector<KdPoint> points;
    try {
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) {
                // No triangle with this side can pass compact, so the inner loop is skipped.
                if (vectorLength(corners[a].position - corners[b].position) > longLength) continue;
                for (int c = b + 1; c < n; ++c) {
                    const Triangle t = makeTriangle(corners, a, b, c);
                    if (!compact(t, shortLength, longLength)) continue;
                    points.emplace_back(static_cast<float>(t.sides[0]), static_cast<float>(t.sides[1]),
                                        static_cast<float>(t.sides[2]));
                    // The entry follows its point at once, which keeps entries[i - 1] paired with
                    // tree index i; matchTargetNames depends on this.
                    lists.entries.push_back(corners[t.corners[0]].name + "\t" + corners[t.corners[1]].name + "\t" +
                                            corners[t.corners[2]].name);
                }
            }
    } catch (const std::bad_alloc&) {
        // Memory may run out between the two insertions, so the entries are dropped rather than
        // left out of step with the points. The key stays set.
        lists.entries.clear();
        return nullptr;
    }
    if (points.empty()) return nullptr;
    auto tree = std::make_unique<KdTree>();
    if (!tree->buildFromPoints(points.data(), static_cast<std::int32_t>(points.size()), 3, nullptr, 1)) {
        lists.entries.clear();
        return nullptr;
    }
    return tree;
}

bool saveStage1Lists(std::ostream& out, const Stage1Lists& lists)
{
    out << lists.entries.size() << "\n";
    out << "0:" << lists.key << "\n";
    for (std::size_t i = 0; i < lists.entries.size(); ++i) out << (i + 1) << ":" << lists.entries[i] << "\n";
    return static_cast<bool>(out);
}

bool readStage1Lists(std::istream& in, Stage1Lists& lists)
{
    lists = Stage1Lists();
    std::string line;
    if (!std::getline(in, line) || line.size() > maxListLine) return false;
    char* end = nullptr;
    const unsigned long long count = std::strtoull(line.c_str(), &end, 10);
    if (end == line.c_str() || count > (1u << 26)) return false;
    std::vector<std::string> entries;
    std::string key;
    // Indices must run 0, 1, 2 without gaps, and 0 is the key: a count of 2 needs three lines
    // after the first, ending with expected at 3.
    std::size_t expected = 0;
    while (std::getline(in, line)) {
        if (line.size() > maxListLine) return false;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) return false;
        char* stop = nullptr;
        const unsigned long long index = std::strtoull(line.c_str(), &stop, 10);
        if (stop != line.c_str() + colon || index != expected) return false;
        if (index == 0)
            key = line.substr(colon + 1);
        else
            entries.push_back(line.substr(colon + 1));
        ++expected;
    }
    if (expected == 0 || entries.size() != count) return false;
    lists.key = key;
    lists.entries = std::move(entries);
    return true;
}

// The long limit comes before the short one here, the reverse of buildStage1Data; both are
// doubles, so a swapped call still compiles.
bool matchTargetNames(const KdTree& data, TargetTable& scanTargets, const TargetTable& survey, double longLength,
                      double shortLength, double tolerance, const Stage1Lists& lists)
{
    const std::vector<Corner> corners = usedTargets(scanTargets);
    const int n = static_cast<int>(corners.size());
    if (n < 3 || survey.empty()) return false;
    std::vector<Triangle> triangles;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            if (vectorLength(corners[a].position - corners[b].position) > longLength + tolerance) continue;
            for (int c = b + 1; c < n; ++c) {
                const Triangle t = makeTriangle(corners, a, b, c);
                if (t.sides[2] <= longLength + tolerance && t.sides[0] <= shortLength + tolerance)
                    triangles.push_back(t);
            }
        }
    // votes[scan corner][survey name]
    std::map<int, std::map<std::string, double>> votes;
    std::vector<std::int32_t> hits;
    // Starts tight so that close matches decide before loose ones: with a tolerance of 0.05 the
    // radii are 0.01, 0.02 and 0.04. The small factor admits a radius that equals tolerance but
    // for rounding.
    for (double radius = std::min(0.01, tolerance); radius <= tolerance * (1 + 1e-9); radius *= 2) {
        for (const Triangle& t : triangles) {
            hits.clear();
            const KdPoint low(static_cast<float>(t.sides[0] - radius), static_cast<float>(t.sides[1] - radius),
                              static_cast<float>(t.sides[2] - radius));
            const KdPoint high(static_cast<float>(t.sides[0] + radius), static_cast<float>(t.sides[1] + radius),
                               static_cast<float>(t.sides[2] + radius));
            data.findInBox(low, high, data.rootIndex, hits);
            for (std::int32_t index : hits) {
                if (index < 1 || static_cast<std::size_t>(index) > lists.entries.size()) continue;
                std::istringstream names(lists.entries[static_cast<std::size_t>(index - 1)]);
                std::string name;
                // The hits of a triangle share one vote per corner: four hits are worth 0.25 each,
                // a single hit 1, so unambiguous triangles weigh more.
                for (int k = 0; k < 3 && std::getline(names, name, '\t'); ++k)
                    votes[t.corners[static_cast<std::size_t>(k)]][name] += 1.0 / static_cast<double>(hits.size());
            }
        }
        // Leaving at the first radius with votes keeps different radii from mixing. A radius of 0
        // must leave too, since doubling it would loop forever.
        if (!votes.empty() || radius <= 0.0) break;
    }
    // Each scan corner's best name; a name claimed by two corners goes to neither.
    std::map<std::string, std::vector<int>> claims;
    std::map<int, std::string> best;
    for (const auto& [corner, tally] : votes) {
        // On a tie the name that sorts first wins, as max_element returns the first maximum. If
        // the survey lacks the winning name, the corner gets none rather than its second best.
        const auto top = std::max_element(tally.begin(), tally.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
        if (survey.count(top->first) == 0) continue;
        best[corner] = top->first;
        claims[top->first].push_back(corner);
    }
    bool renamed = false;
    for (const auto& [corner, name] : best) {
        if (claims[name].size() != 1) continue;
        const std::string& old = corners[static_cast<std::size_t>(corner)].name;
        // count sees the table with earlier renames applied, so a name just given up can go to a
        // later corner. As the name is free, the insert below cannot collide.
        if (old == name || scanTargets.count(name) != 0) continue;
        auto node = scanTargets.extract(old);
        if (node.empty()) continue;
        node.key() = name;
        node.mapped().name = name;
        scanTargets.insert(std::move(node));
        renamed = true;
    }
    return renamed;
}
