#pragma once
// The node menus' ways to work that other parts of the program do: the
// viewpoint-creation dialog, the survey matching, the node export, adding
// the active scan. Each is filled by its owner when it starts; an entry
// whose function is not set does nothing (a question left unanswered counts
// as cancelled).

#include "core/SeamStatus.h"
#include <set>
#include <string>
#include <vector>

class RotVkNode;
class ThreeDEntity;

struct NodeMenuHooks {
    void (*writeReportTargetsToScans)(RotVkNode* worldView) = nullptr;
    void (*exportNodesAndTargets)(RotVkNode* node) = nullptr;
    // "Create Viewpoints": base name and quantity in and out; true when accepted.
    bool (*createViewpointsPrompt)(std::string& base, int& quantity) = nullptr;
    // Asks for a survey file; true with path set when one was chosen
    // (unset: the "Load Survey" dialog).
    bool (*chooseSurveyFile)(RotVkNode* node, std::string& path) = nullptr;
    // Moves or copies the active single-scan window's scan node into the
    // viewpoint (registering it there); the node, or null.
    RotVkNode* (*addActiveScan)(RotVkNode* viewpoint) = nullptr;
    // Matches a surveyed target of the reference viewpoint by name against
    // the survey nodes' objects.
    void (*matchSurveyTarget)(RotVkNode* worldView, std::set<ThreeDEntity*>& surveyObjects,
                              const std::string& targetName) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(writeReportTargetsToScans), SEAM_MEMBER(exportNodesAndTargets),
                SEAM_MEMBER(createViewpointsPrompt), SEAM_MEMBER(chooseSurveyFile), SEAM_MEMBER(addActiveScan),
                SEAM_MEMBER(matchSurveyTarget)};
    }
};
static_assert(sizeof(NodeMenuHooks) == 6 * sizeof(void (*)()), "a new slot is listed in members()");

NodeMenuHooks& nodeMenuHooks();

// Scan file names sorted by name and then, stably, by the number at the end
// of their base names (a name without one first).
void sortScanFileNames(std::vector<std::string>& names);

// A dropped scan node name: the first scan node of that name in the active
// window's viewpoints loads its scan. True when one was found.
bool loadDroppedScanNode(const char* text);
