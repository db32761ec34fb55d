#pragma once
// Naming a scan's targets by their distance pattern: every compact triangle
// of surveyed targets is one point of a k-d tree (its three side lengths,
// shortest first), with the survey names of its corners in a list beside
// it. A triangle of scan targets whose side lengths lie near a survey
// triangle's votes for the corners' names; each scan target takes the
// survey name most of its triangles voted for.

#include "core/KdTree.h"
#include "scan/TargetPos.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The lists that belong to the tree: entry i (from 1) holds the survey names
// of point i's triangle corners, opposite the shortest, the middle and the
// longest side, separated by tabs. key identifies the survey the data were
// built from (surveyFingerprint).
struct Stage1Lists {
    std::string key;
    std::vector<std::string> entries;
};

// A text that changes whenever a used survey target's name or position does.
std::string surveyFingerprint(const TargetTable& survey);

// The tree of the survey's triangles whose sides are all at most longLength
// and whose shortest side is at most shortLength, over its used targets;
// fills lists (key included). Null when the survey gives no triangle or
// memory runs out. Progress text "Creating Registration Data Stage 1".
std::unique_ptr<KdTree> buildStage1Data(const TargetTable& survey, double shortLength, double longLength,
                                        Stage1Lists& lists);

// "count" on the first line, the key as entry 0, then one "index:text" line
// per entry. False when the stream fails.
bool saveStage1Lists(std::ostream& out, const Stage1Lists& lists);
// The form saveStage1Lists writes; false (lists emptied) for anything else,
// a count that disagrees with the entries read, or an over-long line.
bool readStage1Lists(std::istream& in, Stage1Lists& lists);

// With at least three used scan targets: renames scan targets after the
// survey targets their triangles match, the match radius growing from 0.01
// up to tolerance (doubling) until some triangle matches. A scan target is
// renamed only when its name is not yet taken in the scan and the survey
// name is not given to another scan target. True when a target was renamed.
bool matchTargetNames(const KdTree& data, TargetTable& scanTargets, const TargetTable& survey, double longLength,
                      double shortLength, double tolerance, const Stage1Lists& lists);
