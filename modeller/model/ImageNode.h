#pragma once
// A scan node (level 2) of the model tree: one scan, named by its scan file
// reference (the last folder, a backslash and the file name).

#include "RotVkNode.h"

class ImageNode : public RotVkNode {
public:
    ImageNode(threeDrawClass_c* window, RotVkNode* parent, const char* label);
    // A scan node rebuilt from its kernel node.
    ImageNode(threeDrawClass_c* window, RotVkNode* parent, AcisNode* entity);
    ~ImageNode() override;

    int getNodeKind() const override;

    bool isScanLoaded() const { return loaded != 0; }
    bool hasLoadedScan() const override { return loaded != 0; }
    void setScanLoaded(bool on) { loaded = on ? 1 : 0; }
    bool getTargetsFetched() const { return targetsFetched != 0; }
    void setTargetsFetched(bool on) { targetsFetched = on ? 1 : 0; }
    bool scanExists() const { return scanFileExists != 0; }
    void setScanExists(bool on) { scanFileExists = on ? 1 : 0; }
    // The step after a model load rebuilt the node.
    void postLoad();
    // A copy of this scan node (name, state, transform, objects) under a viewpoint.
    ImageNode* copyNode(RotVkNode* viewpoint);

protected:
    unsigned char loaded = 0;
    unsigned char targetsFetched = 0;
    unsigned char scanFileExists = 1;
};
