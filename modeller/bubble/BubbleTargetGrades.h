#pragma once
// What follows the identification of a target in a scan of a viewpoint: the
// viewpoint registered against the one open model, the model's other
// targets predicted into every scan of the viewpoint (reference targets),
// and the identified targets graded by their residuals against the model.

#include "scan/targets/TargetPos.h"

#include <string>
#include <vector>

class CompBrowserEntry;
class ImageNode;

// The registration threshold's grades for every target of scanTargets that
// the model also holds: the residual of its distances to the others
// (checkTargetConsistency over the model's and the scan's positions) below
// the threshold gives 0, below twice the threshold 1, else 2. Targets
// without a residual (fewer than two in common) keep their grade. The
// number graded.
int gradeScanTargets(TargetTable& scanTargets, const TargetTable& modelTargets, double threshold);

// The viewpoint of the listed scan nodes (the first one's parent) registered
// by its targets against the one open model's, and the model's survey
// targets predicted into the reference-target list of every listed scan:
// within 53 of the scanner, visible in the scan, not identified there
// already and facing the scanner. The name of the target just identified
// leaves every listed scan's predictions first; a registration of at least
// two targets rebuilds them from scratch. A registration that fails on
// fewer than three matches names the viewpoint's unnamed targets after the
// model's ones they match (option "NameUnnamedTargets") and is tried again
// while that names any. Each prediction gets its components-browser row,
// under the holder when one is given, else under its scan node. True when
// any list changed.
bool predictViewpointReferenceTargets(const std::vector<ImageNode*>& scans, const std::string& identified,
                                      CompBrowserEntry* holder = nullptr);

// The finder's prediction of the model's other targets into the scan of the
// node from the targets found so far (the viewpoint registered against the
// one open model, as after an identification in a bubble view): the node's
// target map is refreshed from the scan first. Whether any reference target
// was predicted.
bool predictFoundReferenceTargets(ImageNode* node);
