// The scans a scan node shares its viewpoint with, and the consistency of
// two position sets of the same targets.

#include "ImageNode.h"

#include "TreeRegistration.h"

std::vector<ImageNode*> ImageNode::collectViewpointScans() const
{
    std::vector<ImageNode*> scans;
    RotVkNode* viewpoint = getParentNode();
    if (viewpoint == nullptr) return scans;
    for (int i = 0; i < viewpoint->getChildCount(); ++i) {
        auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(i));
        if (scan != nullptr && scan->isImageLoaded()) scans.push_back(scan);
    }
    return scans;
}

bool checkTargetConsistency(const std::vector<std::string>& names, const std::vector<Vector>& first,
                            const std::vector<Vector>& second, std::map<std::string, double>& out)
{
    ResidualMap residuals;
    if (!distancePatternResiduals(names, first, second, residuals)) return false;
    for (const auto& [residual, name] : residuals) out[name] = residual;
    return true;
}
