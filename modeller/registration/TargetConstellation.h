#pragma once
// Naming a scan's targets by their constellation: every triangle of three
// survey targets whose sides all lie strictly inside a length window is one
// point of a k-d tree (its three side lengths), in each of its six vertex
// orders, with the names of its corners beside it. Triangles of scan targets
// are looked up in that tree with a growing tolerance, and the scan targets
// of a matched triangle take the names of the corresponding survey targets,
// after which the scan registers by target names.

#include "core/KdTree.h"
#include "scan/targets/TargetPos.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The names that belong to a triangle tree: entry m holds the names text of
// tree node m ("A,B,C", the corners in the order of the node's sides i-j,
// j-k, k-i); entry 0 holds nothing. survey identifies the survey the tree
// was built from (surveyFingerprint), so that a cache serves that survey only.
struct TriangleNames {
    std::vector<std::string> names;
    std::string survey;

    // Number of triangles (entries after entry 0).
    int count() const { return names.empty() ? 0 : static_cast<int>(names.size()) - 1; }
};

// A text that changes whenever a survey target's name, position or
// used-for-registration flag does.
std::string surveyFingerprint(const TargetTable& survey);

// Where the constellation routines print what they do (the survey's box and
// regions, the triangles tested and matched). Standard output unless set;
// null prints nothing. Returns the previous one.
std::ostream* setConstellationLog(std::ostream* log);

// The survey split into regions of at most 400 targets along the top levels
// of a k-d tree over its positions: each region's box, and the indices (into
// the survey in map order) of the targets strictly inside it. A target on a
// region's border (the survey's extremes, the splitting targets) lies in none.
struct SurveyRegions {
    std::vector<Vector> mins, maxs;
    std::vector<std::vector<int>> members;
};
SurveyRegions splitSurveyIntoRegions(const std::vector<Vector>& positions);

// The tree of every triangle of survey targets within one region whose sides
// lie strictly between minSide and maxSide, one node per vertex order, with
// names filled (entry m for node m) and count the number of nodes. Null (and
// names empty, count 0) when no triangle qualifies or memory runs out.
// Progress texts "Creating Registration Data Stage 1" to "Stage 3".
std::unique_ptr<KdTree> findRegistrationTriangles(const TargetTable& survey, double minSide, double maxSide,
                                                  TriangleNames& names, int& count);

// The names file: the triangle count on the first line, then one
// "index:names" line per triangle (index from 0 for tree node index + 1),
// then the survey's fingerprint on a line of its own. False when the
// stream fails.
bool writeTriangleNames(std::ostream& out, const TriangleNames& names);
// The form writeTriangleNames writes: false (names emptied) for a count that
// is not a number or too large, an index outside the count or out of turn,
// fewer lines than the count, an over-long line or a missing fingerprint.
// Names text is everything after the index's colon.
bool readTriangleNames(std::istream& in, TriangleNames& names);

// With three or more scan targets: every triple of scan targets (in map
// order) whose sides lie strictly inside the window is looked up in the
// triangle tree within a tolerance that starts at 0.01 and grows by 0.01
// while below toleranceLimit; a pass that matched at a distance below 0.5
// ends the search. A matched triangle gives its scan targets the names of
// the survey targets whose sides they fit. The names are put in place (and
// the scan map keyed by them) when the search ends; a name that two scan
// targets would take, or that a target keeps already, is given to none.
// True when a scan target took a new name.
bool matchTargetConstellation(const KdTree& tree, TargetTable& scanTargets, const TargetTable& survey, double maxSide,
                              double minSide, double toleranceLimit, const TriangleNames& names);
