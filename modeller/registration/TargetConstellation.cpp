/*
 * Names scan targets after survey targets by comparing the side lengths of target triangles. The
 * survey is cut into regions, and each region's triangles become points of three side lengths in a
 * k-d tree, with a parallel list whose entry m names the corners of node m. The matcher looks up
 * the scan's triangles in that tree and renames the scan targets after the corners found. Tree and
 * list must come from the same build; the list is saved as text that ends with a fingerprint of
 * the survey.
 */
#include "TargetConstellation.h"

#include "core/Vector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <istream>
#include <map>
#include <new>
#include <ostream>

namespace {

// May be null, which turns the log off, so users test the pointer first. The stream stays the
// caller's and must outlive its use here.
std::ostream* constellationLog = &std::cout;

constexpr std::size_t maxNamesLine = 4096;
// The work of the triangle search grows with the cube of a region's targets, so a larger survey is
// split by halving until the nominal share of a region is no more than this.
constexpr int maxRegionTargets = 400;

// Progress through the display the application installs for the k-d tree
// files; nothing when none is installed.
class Progress {
public:
    Progress(const char* title, int steps) : steps_(steps)
    {
        if (auto begin = kdProgressBegin()) begin(title, steps, false);
    }
    // Closes the display on every way out of the scope, early returns and exceptions included. The
    // stages of a build therefore each have their own block, so that one ends before the next
    // begins.
    ~Progress()
    {
        if (auto end = kdProgressEnd()) end();
    }
    void step(int at)
    {
        if (auto fn = kdProgressStep()) fn(at, steps_, true);
    }

private:
    int steps_;
};

double& coord(Vector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
double coord(const Vector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Both ends are open: a side equal to a limit fails. The tree build and the scan search share this
// test and should be given the same limits, or the scan asks for triangles that the tree never
// received.
bool strictlyInside(double length, double minSide, double maxSide) { return length > minSide && length < maxSide; }

// The three sides of (a, b, c): |a b|, |b c|, |c a|.
std::array<double, 3> sidesOf(const Vector& a, const Vector& b, const Vector& c)
{
    return {vectorLength(a - b), vectorLength(b - c), vectorLength(c - a)};
}

// Walks the top levels of the tree and cuts the run of boxes [first, end) in two at each node: the
// lower half takes the node's coordinate as its maximum, the upper half as its minimum. Levels
// alternate between x and y; z is never cut. With four boxes the root separates 0 and 1 from 2 and
// 3 along x, then its children separate 0 from 1 and 2 from 3 along y.
void splitRegionBoxes(const KdTree& tree, std::int32_t node, int level, int levels, std::size_t first,
                      std::size_t end, SurveyRegions& regions)
{
    // A child number outside the tree ends the walk; the boxes below it keep the wider bounds they
    // have so far.
    if (level >= levels || end - first < 2 || node < tree.firstIndex || node > tree.nodeCount) return;
    const KdNode& n = tree.nodes->at(node);
    const int axis = level % 2 == 0 ? 0 : 1;
    const double at = n.point[axis];
    const std::size_t middle = first + (end - first) / 2;
    for (std::size_t r = first; r < middle; ++r) coord(regions.maxs[r], axis) = at;
    for (std::size_t r = middle; r < end; ++r) coord(regions.mins[r], axis) = at;
    splitRegionBoxes(tree, n.lowChild, level + 1, levels, first, middle, regions);
    splitRegionBoxes(tree, n.highChild, level + 1, levels, middle, end, regions);
}

// Strictly inside, except along an axis where the box has no extent: a survey
// whose targets all share one height (a plan survey) would otherwise put every
// target on the border and never make a triangle.
bool insideBox(const Vector& p, const Vector& low, const Vector& high)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (coord(low, axis) == coord(high, axis)) {
            if (coord(p, axis) != coord(low, axis)) return false;
            continue;
        }
        if (!(coord(p, axis) > coord(low, axis) && coord(p, axis) < coord(high, axis))) return false;
    }
    return true;
}

void printVector(std::ostream& log, const char* label, const Vector& v)
{
    log << label << " " << v.x << " " << v.y << " " << v.z << "\n";
}

}  // namespace

std::ostream* setConstellationLog(std::ostream* log)
{
    std::ostream* previous = constellationLog;
    constellationLog = log;
    return previous;
}

std::string surveyFingerprint(const TargetTable& survey)
{
    // FNV-1a over the targets' names, flags and positions (to 0.1 mm).
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& text) {
        for (unsigned char ch : text) {
            h ^= ch;
            h *= 1099511628211ull;
        }
        // The extra byte marks the end of each text. Without it "ab" followed by "c" would hash
        // like "a" followed by "bc".
        h ^= 0xff;
        h *= 1099511628211ull;
    };
    int count = 0;
    for (const auto& [name, target] : survey) {
        char line[160];
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f %d", double(target.position.x), double(target.position.y),
                      double(target.position.z), target.isUsedForRegistration() ? 1 : 0);
        mix(name);
        mix(line);
        ++count;
    }
    char text[40];
    // The result holds digits, a hyphen and hexadecimal digits but no colon, which
    // readTriangleNames relies on to tell it from an entry line.
    std::snprintf(text, sizeof text, "%d-%016llx", count, static_cast<unsigned long long>(h));
    return text;
}

SurveyRegions splitSurveyIntoRegions(const std::vector<Vector>& positions)
{
    SurveyRegions regions;
    const int n = static_cast<int>(positions.size());
    Vector low(1000000, 1000000, 1000000), high(-1000000, -1000000, -1000000);
    for (const Vector& p : positions)
        for (int axis = 0; axis < 3; ++axis) {
            coord(low, axis) = std::min(coord(low, axis), coord(p, axis));
            coord(high, axis) = std::max(coord(high, axis), coord(p, axis));
        }
    int halvings = 0;
    // For 1000 targets, 1000 and 500 exceed the limit of 400 and 250 does not, so two halvings
    // give four regions. Up to 400 targets stay in one region.
    for (int left = n; left > maxRegionTargets; left /= 2) ++halvings;
    const std::size_t count = std::size_t(1) << halvings;
    regions.mins.assign(count, low);
    regions.maxs.assign(count, high);
    regions.members.assign(count, {});
    // An empty survey gives one region without members, whose box is still reversed, low above
    // high.
    if (n == 0) return regions;

    if (halvings > 0) {
        std::vector<KdPoint> points(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
            points[i] = KdPoint(float(positions[i].x), float(positions[i].y), float(positions[i].z));
        KdTree tree;
        // A failed build leaves as bad_alloc, which findRegistrationTriangles turns into a null
        // result.
        if (!tree.buildFromPoints(points.data(), n, 3, nullptr, 1)) throw std::bad_alloc();
        splitRegionBoxes(tree, tree.rootIndex, 0, halvings, 0, count, regions);
    }
    // The first box that holds a target takes it, so no target is in two regions and no triangle
    // is built twice from overlapping boxes. The members are indices into positions.
    for (int i = 0; i < n; ++i)
        for (std::size_t r = 0; r < count; ++r)
            if (insideBox(positions[static_cast<std::size_t>(i)], regions.mins[r], regions.maxs[r])) {
                regions.members[r].push_back(i);
                break;
            }
    return regions;
}

// Returns null with a count of 0 when there are no triangles, too many of them, or too little
// memory; names.survey is set even then. On success count is the number of tree nodes, not of
// distinct triangles: three targets whose sides all fit the window appear in six corner orders and
// give six nodes.
std::unique_ptr<KdTree> findRegistrationTriangles(const TargetTable& survey, double minSide, double maxSide,
                                                  TriangleNames& names, int& count)
{
    names = TriangleNames();
    names.survey = surveyFingerprint(survey);
    count = 0;
    std::ostream* log = constellationLog;
    try {
        std::vector<Vector> positions;
        // These point at the keys of the survey table, so the table must not change during the
        // build.
        std::vector<const std::string*> targetNames;
        positions.reserve(survey.size());
        targetNames.reserve(survey.size());
        SurveyRegions regions;
        std::vector<KdPoint> sides;
        // Entry 0 stays empty because tree nodes are numbered from 1: the first triangle's names
        // land at index 1, matching node 1.
        names.names.emplace_back();
        {
            Progress progress("Creating Registration Data Stage 1", 100);
            for (const auto& [name, target] : survey) {
                positions.emplace_back(target.position);
                targetNames.push_back(&name);
            }
            regions = splitSurveyIntoRegions(positions);
            if (log && !positions.empty()) {
                Vector low(1000000, 1000000, 1000000), high(-1000000, -1000000, -1000000);
                for (const Vector& p : positions)
                    for (int axis = 0; axis < 3; ++axis) {
                        coord(low, axis) = std::min(coord(low, axis), coord(p, axis));
                        coord(high, axis) = std::max(coord(high, axis), coord(p, axis));
                    }
                printVector(*log, "sMin :", low);
                printVector(*log, "sMax :", high);
                *log << "volume : " << (high.x - low.x) * (high.y - low.y) * (high.z - low.z) << "\n";
                for (std::size_t r = 0; r < regions.members.size(); ++r) {
                    *log << "regionMins[" << r << "] :";
                    printVector(*log, "", regions.mins[r]);
                    *log << "regionMaxs[" << r << "] :";
                    printVector(*log, "", regions.maxs[r]);
                    *log << "regionCounts[" << r << "] : " << regions.members[r].size() << "\n";
                }
            }

            // Every ordered triple of distinct targets of a region, each side
            // strictly inside the window; pairs outside it are passed over
            // through each target's list of partners in range.
            const std::size_t n = positions.size();
            const double triples = double(n) * double(n) * double(n);
            // One step stands for a hundredth of n cubed. With 200 targets in one region the
            // stride is 80,000 and each first corner adds 40,000, half a step. Several regions add
            // up to less than n cubed, so the display can end short of 100.
            const double stride = std::max(1.0, triples / 100.0);
            double done = 0;
            std::vector<std::vector<int>> partners;
            for (const std::vector<int>& members : regions.members) {
                const std::size_t m = members.size();
                partners.assign(m, {});
                for (std::size_t a = 0; a < m; ++a)
                    for (std::size_t b = 0; b < m; ++b)
                        if (a != b && strictlyInside(vectorLength(positions[std::size_t(members[a])] - positions[std::size_t(members[b])]),
                                                     minSide, maxSide))
                            partners[a].push_back(static_cast<int>(b));
                // Marks the partners of the current first corner, so that the third side is
                // checked by a lookup instead of another distance. The marks must be cleared again
                // before the next first corner, and only those that were set are touched.
                std::vector<char> partnerOfA(m, 0);
                for (std::size_t a = 0; a < m; ++a) {
                    for (int b : partners[a]) partnerOfA[std::size_t(b)] = 1;
                    for (int b : partners[a])
                        for (int c : partners[std::size_t(b)]) {
                            if (std::size_t(c) == a || !partnerOfA[std::size_t(c)]) continue;
                            const std::size_t i = std::size_t(members[a]), j = std::size_t(members[std::size_t(b)]),
                                              k = std::size_t(members[std::size_t(c)]);
                            // The sides must follow the order of the names. With AB = 3, BC = 4
                            // and CA = 5, "A,B,C" is stored as (3, 4, 5) and "A,C,B" as (5, 4, 3).
                            const std::array<double, 3> s = sidesOf(positions[i], positions[j], positions[k]);
                            sides.emplace_back(float(s[0]), float(s[1]), float(s[2]));
                            names.names.push_back(*targetNames[i] + "," + *targetNames[j] + "," + *targetNames[k]);
                        }
                    for (int b : partners[a]) partnerOfA[std::size_t(b)] = 0;
                    done += double(m) * double(m);
                    progress.step(static_cast<int>(std::min(100.0, done / stride)));
                }
            }
        }
        if (log) *log << "numTriangles: " << sides.size() << "\n";
        // The tree takes its size as a 32-bit integer, so a longer list is refused before the cast
        // below could change its value.
        if (sides.empty() || sides.size() > std::size_t(INT32_MAX - 1)) {
            names.names.clear();
            return nullptr;
        }
        auto tree = std::make_unique<KdTree>();
        {
            // One node per triangle, node m holding triangle m's sides, sorted
            // along each axis and split into the k-d structure in one build.
            Progress stage2("Creating Registration Data Stage 2", 1);
            stage2.step(1);
        }
        {
            Progress stage3("Creating Registration Data Stage 3", 1);
            if (!tree->buildFromPoints(sides.data(), static_cast<std::int32_t>(sides.size()), 3, nullptr, 1))
                throw std::bad_alloc();
            if (log) *log << "ssorted all ways\nsplitKDNodes\n";
            stage3.step(1);
        }
        count = static_cast<int>(sides.size());
        return tree;
    } catch (const std::bad_alloc&) {
        // The names gathered so far are dropped, as there is no tree whose nodes they could
        // describe.
        names.names.clear();
        count = 0;
        return nullptr;
    }
}

bool writeTriangleNames(std::ostream& out, const TriangleNames& names)
{
    const int count = names.count();
    // The lower bound of 1 prevents a division by zero for short lists. With 250 names the stride
    // is 2 and i / stride climbs to 124, hence the cap at 100 below.
    const int stride = std::max(1, count / 100);
    Progress progress("Saving Registration Data Stage 2", 100);
    out << count << "\n";
    for (int i = 0; i < count; ++i) {
        out << i << ":" << names.names[std::size_t(i) + 1] << "\n";
        if (i % stride == 0) progress.step(std::min(100, i / stride));
    }
    out << names.survey << "\n";
    // A stream that has failed stays failed and ignores later writes, so one test at the end
    // covers every line.
    return static_cast<bool>(out);
}

// Expects the count, the entries numbered from 0 without a gap, then the survey fingerprint. The
// text is gathered in a local list and handed over after the last check, so names is empty after a
// failure, never half filled. The fingerprint is not compared with a survey here.
bool readTriangleNames(std::istream& in, TriangleNames& names)
{
    names = TriangleNames();
    std::string line;
    if (!std::getline(in, line) || line.size() > maxNamesLine) return false;
    char* end = nullptr;
    const unsigned long long count = std::strtoull(line.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value round, so the sign is refused separately.
    // The cap of 67,108,864 entries also catches a number too large for the type, which strtoull
    // returns as the type's maximum.
    if (end == line.c_str() || *end != '\0' || line[0] == '-' || count > (1u << 26)) return false;
    TriangleNames read;
    read.names.emplace_back();
    const unsigned long long stride = std::max(1ull, count / 100);
    Progress progress("Reading Registration Data Stage 2", 100);
    for (unsigned long long expected = 0; expected < count; ++expected) {
        if (expected % stride == 0) progress.step(static_cast<int>(std::min(100ull, expected / stride)));
        if (!std::getline(in, line) || line.size() > maxNamesLine) return false;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || line[0] == '-' || line[0] == '+') return false;
        char* stop = nullptr;
        const unsigned long long index = std::strtoull(line.c_str(), &stop, 10);
        // The number must end exactly at the colon and equal the running index, so a lost,
        // repeated or swapped line fails the read. The names after the first colon are kept whole,
        // further colons included.
        if (stop != line.c_str() + colon || index != expected) return false;
        read.names.push_back(line.substr(colon + 1));
    }
    // A colon here means another entry line where the fingerprint should be, so the stated count
    // was too small.
    if (!std::getline(in, line) || line.empty() || line.size() > maxNamesLine || line.find(':') != std::string::npos)
        return false;
    read.survey = line;
    names = std::move(read);
    return true;
}

// The limits come as maxSide, minSide, the reverse of findRegistrationTriangles; if they are
// swapped, no length fits the window and nothing matches. Returns true when at least one target
// was renamed, so a scan that already carries the matched names gives false. The table stays
// unchanged until the search and the clash check are done, which keeps the stored iterators valid.
bool matchTargetConstellation(const KdTree& tree, TargetTable& scanTargets, const TargetTable& survey, double maxSide,
                              double minSide, double toleranceLimit, const TriangleNames& names)
{
    if (scanTargets.size() < 3 || tree.nodeCount <= 0) return false;
    std::ostream* log = constellationLog;
    std::vector<TargetTable::iterator> targets;
    std::vector<Vector> positions;
    for (auto it = scanTargets.begin(); it != scanTargets.end(); ++it) {
        targets.push_back(it);
        positions.emplace_back(it->second.position);
    }
    const std::size_t n = targets.size();
    // The name each scan target is to take; the last matched triangle that
    // holds a target decides, as the search goes.
    std::vector<std::string> proposed(n);
    for (std::size_t i = 0; i < n; ++i) proposed[i] = targets[i]->first;

    // The distances between the scan targets, once for every pass.
    std::vector<double> distance(n * n);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) distance[a * n + b] = vectorLength(positions[a] - positions[b]);
    auto inWindow = [&](std::size_t a, std::size_t b) {
        return strictlyInside(distance[a * n + b], minSide, maxSide);
    };

    // The radius widens by 0.01 per pass and the search stops after the first complete pass with a
    // near match, so tight fits come before loose ones. Proposals of earlier passes stay unless a
    // later triangle replaces them. A toleranceLimit of 0.01 or less allows no pass at all.
    for (double r = 0.01; r < toleranceLimit; r += 0.01) {
        bool nearMatch = false;
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b) {
                if (!inWindow(a, b)) continue;
                const double e0 = distance[a * n + b];
                for (std::size_t c = b + 1; c < n; ++c) {
                    if (!inWindow(b, c) || !inWindow(c, a)) continue;
                    const double e1 = distance[b * n + c];
                    const double e2 = distance[c * n + a];
                    if (log)
                        *log << "Testing for " << targets[a]->first << " to " << targets[b]->first << " to "
                             << targets[c]->first << "\nLengths: " << e0 << " " << e1 << " " << e2 << "\n";
                    const float s[3] = {float(e0), float(e1), float(e2)};
                    // The corners of a scan triangle come in the scan table's order, which says
                    // nothing about the survey's, so the sides are looked up in all six orders.
                    // The radius is read back after a hit, so each lookup starts again from r.
                    static constexpr int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
                    std::int32_t match = -1;
                    double found = r;
                    for (const auto& o : orders) {
                        std::int32_t index = -1;
                        double radius = r;
                        if (tree.findNearest(KdPoint(s[o[0]], s[o[1]], s[o[2]]), index, radius) && index > 0) {
                            match = index;
                            found = radius;
                        }
                    }
                    // Node numbers index the names directly; this keeps a node beyond the end of a
                    // shorter list from being read.
                    if (match < 1 || std::size_t(match) >= names.names.size()) continue;
                    if (found < 0.5) nearMatch = true;
                    const std::string& text = names.names[std::size_t(match)];
                    if (log) *log << "result " << text << "\n";
                    std::vector<std::string> parts;
                    for (std::size_t from = 0;;) {
                        const std::size_t comma = text.find(',', from);
                        parts.push_back(text.substr(from, comma == std::string::npos ? comma : comma - from));
                        if (comma == std::string::npos) break;
                        from = comma + 1;
                    }
                    // A survey name that contains a comma yields more than three parts, and its
                    // triangles are passed over.
                    if (parts.size() != 3) continue;
                    const auto A = survey.find(parts[0]), B = survey.find(parts[1]), C = survey.find(parts[2]);
                    if (A == survey.end() || B == survey.end() || C == survey.end()) continue;
                    const Vector pa(A->second.position), pb(B->second.position), pc(C->second.position);
                    const double f[3] = {vectorLength(pa - pb), vectorLength(pb - pc), vectorLength(pc - pa)};
                    const double e[3] = {e0, e1, e2};
                    // The order that matched is not kept, so each survey side picks the scan side
                    // nearest to it in length. With scan sides (3, 4, 5) and survey sides AB = 5,
                    // BC = 3, CA = 4, pick becomes 2, 0, 1. AB and BC meet at B, and scan sides 2
                    // and 0 meet at a, so a is proposed as B; likewise b becomes C and c becomes
                    // A.
                    int pick[3];
                    for (int i = 0; i < 3; ++i) {
                        pick[i] = 0;
                        for (int j = 1; j < 3; ++j)
                            if (std::abs(f[i] - e[j]) < std::abs(f[i] - e[pick[i]])) pick[i] = j;
                    }
                    // Equal sides leave the corners undecided. If both triangles measure 4, 4, 5,
                    // the strict comparison keeps the first of equals, pick becomes 0, 0, 2 and
                    // the triangle is skipped.
                    if (pick[0] == pick[1] || pick[1] == pick[2] || pick[2] == pick[0]) continue;
                    // Sides e0 = a-b, e1 = b-c, e2 = c-a; two different sides
                    // share the corner that is not opposite the third.
                    const std::size_t corner[3] = {a, b, c};
                    auto shared = [&corner](int s1, int s2) {
                        // e0 & e1 share b, e1 & e2 share c, e2 & e0 share a.
                        const int third = 3 - s1 - s2;
                        return corner[(third + 2) % 3];
                    };
                    proposed[shared(pick[0], pick[1])] = parts[1];
                    proposed[shared(pick[1], pick[2])] = parts[2];
                    proposed[shared(pick[2], pick[0])] = parts[0];
                }
            }
        if (nearMatch) break;
    }

    // A name two targets would end up with goes to neither: such a target
    // keeps its own, which may in turn clash with another's new name.
    std::vector<std::string> final = proposed;
    // Repeats because a target that goes back to its own name can meet another's new one. If T1
    // and T2 both want P5 and T3 wants T1, the first pass returns T1 and T2, and the second
    // returns T3. Each repeat sends at least one target back for good, so the loop ends.
    for (bool clash = true; clash;) {
        clash = false;
        std::map<std::string, std::vector<std::size_t>> holders;
        for (std::size_t i = 0; i < n; ++i) holders[final[i]].push_back(i);
        for (const auto& [name, who] : holders) {
            if (who.size() < 2) continue;
            for (std::size_t i : who)
                if (final[i] != targets[i]->first) {
                    final[i] = targets[i]->first;
                    clash = true;
                }
        }
    }
    // All renamed entries are taken out before any goes back in. If two targets exchange names,
    // inserting the first at once would meet the key that the second still holds.
    std::vector<TargetTable::node_type> moved;
    for (std::size_t i = 0; i < n; ++i) {
        if (final[i] == targets[i]->first) continue;
        moved.push_back(scanTargets.extract(targets[i]));
        moved.back().key() = final[i];
        // The target carries its name as well as the table key, so both are changed together.
        moved.back().mapped().setNameForced(final[i]);
    }
    const bool renamed = !moved.empty();
    for (TargetTable::node_type& node : moved) scanTargets.insert(std::move(node));
    return renamed;
}
