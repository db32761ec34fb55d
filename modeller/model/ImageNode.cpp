#include "ImageNode.h"

ImageNode::ImageNode(threeDrawClass_c* w, RotVkNode* parent, const char* label) : RotVkNode(w, parent, label) {}

ImageNode::ImageNode(threeDrawClass_c* w, RotVkNode* parent, AcisNode* entity) : RotVkNode(w, parent, entity) {}

ImageNode::~ImageNode() = default;

int ImageNode::getNodeKind() const { return kindScanNode; }

void ImageNode::postLoad() {}
