#pragma once
// What the model benchmarks share: a plain object for a body, a message
// callback that answers nothing, the plant of viewpoints with four scans
// each, block bodies hung on those scans, and the seconds since a start.

#include "kernel/Construction.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// A model object that is only its body.
class BenchObject : public ThreeDEntity {
public:
    BenchObject(const char* text, BODY* b, int type = 7) : body(b)
    {
        storeName(text);
        fitType = type;
        entityKind = EkOBJECT;
    }
    int transformGeometry(const Vector&, const Vector&) override { return 0; }
    ThreeDEntity* findByAcisEntity(const ENTITY* e) override { return e == body ? this : nullptr; }
    ENTITY* getAcisEntity() override { return body; }
    void reparent(RotVkNode*, ThreeDEntity*, ThreeDEntity*) override {}
    int createTreeItem(RotVkNode*) override { return 0; }
    void addToFrom3D() override {}
    int attachToNode(RotVkNode*, const SPAtransf*) override { return 0; }
    int checkBody(RotVkNode*) override { return 0; }
    void setName(const char* text) override { storeName(text); }
    const char* getName() const override { return name; }
    int getType() const override { return fitType; }
    BODY* getBody() override { return body; }
    ThreeDEntity* copy(RotVkNode*, ThreeDEntity*, int) override { return nullptr; }

private:
    BODY* body;
};

// The program's messages, answered without a word.
inline int quiet(const char*, int) { return 1; }

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Viewpoints "Station v" of the window's world view, each with four scan
// nodes "scanV_S.wzc"; the scans in order.
inline std::vector<RotVkNode*> plantScans(threeDrawClass_c& window, int viewpoints)
{
    std::vector<RotVkNode*> scans;
    for (int v = 0; v < viewpoints; ++v) {
        auto* viewpoint = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        viewpoint->setName(("Station " + std::to_string(v)).c_str());
        viewpoint->setTransform(Vector(0, 0, 0.01 * v), Vector(v, 0, 0));
        for (int s = 0; s < 4; ++s) {
            auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
            scan->setName(("scan" + std::to_string(v) + "_" + std::to_string(s) + ".wzc").c_str());
            scans.push_back(scan);
        }
    }
    return scans;
}

// A copy of shape hung on the b-th scan (round the scans) under the name.
inline BODY* hangBody(BODY* shape, const std::vector<RotVkNode*>& scans, int b, const char* name)
{
    BODY* body = nullptr;
    api_copy_body(shape, body);
    RotVkNode* host = scans[static_cast<std::size_t>(b) % scans.size()];
    runSolidApi([&](outcome&) { new ATTRIB_NODE_PTR(body, host->getAcisNode(), 7, name, nullptr); });
    return body;
}

}  // namespace bench
