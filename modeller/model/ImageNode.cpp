#include "ImageNode.h"

ImageNode::ImageNode(threeDrawClass_c* w, RotVkNode* parent, const char* label) : RotVkNode(w, parent, label) {}

ImageNode::ImageNode(threeDrawClass_c* w, RotVkNode* parent, AcisNode* entity) : RotVkNode(w, parent, entity) {}

ImageNode::~ImageNode() = default;

int ImageNode::getNodeKind() const { return kindScanNode; }

void ImageNode::postLoad() {}

ImageNode* ImageNode::copyNode(RotVkNode* viewpoint)
{
    if (viewpoint == nullptr || viewpoint->getLevel() != 1) return nullptr;
    auto* copy = new ImageNode(viewpoint->getWindow(), viewpoint, "ImageNode");
    *static_cast<RotVkNode*>(copy) = *this;
    copy->scanFileExists = scanFileExists;
    return copy;
}
