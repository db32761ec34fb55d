#pragma once
// One project-file read and tree rebuild from arbitrary bytes. Shared by the
// fuzz target and the test that reads its kept inputs back.
//
// Objects are rebuilt through the program's own factory and classes.
// Byte 0 picks the form: even, the rest is a text kernel file; odd, a binary
// one. A restored list is rebuilt into a model window (named entries, nodes,
// bodies through the object factory, group nodes, lost objects), every
// object parses its key string, lists its connectors and computes its frames,
// every group reads its attributes and placement, the tree's
// entities are gathered and saved again, and the window is closed. Every
// input must end in a status: no crash, hang or leak.

#include "core/StringCipher.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/pipework/ObjectClassSlotsInstall.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/SphereObject.h"
#include "scan/regions/BoundaryPoint.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace project_file_case {

// How many objects of the primitive classes the last read rebuilt and
// exercised (a kept input is known to reach them).
struct RebuildCounts {
    int reached = 0;  // rebuilt objects found walking the tree
    int spheres = 0;
    int planes = 0;
};

inline RebuildCounts& rebuildCounts()
{
    static RebuildCounts counts;
    return counts;
}

inline int quietMessage(const char*, int) { return 1; }

// A rebuilt pipe or flange reads its key string, tells its body's shape,
// measures itself and gets its default connectors when it has none.
inline void exercisePipe(Global3DEntity* object)
{
    classifyBodyShape(object->getBody());
    auto* pipe = dynamic_cast<PipeObject*>(object);
    if (pipe == nullptr) return;
    double bore = 0;
    pipe->getRadius();
    pipe->getBoreRadius(bore);
    pipe->getInsulationThickness();
    pipe->getKeyword();
    pipe->addDefaultConnectors();
    pipe->updateConnectorSizes();
    Vector s, e, n;
    bool found = false;
    pipe->getStartPoint(s, nullptr);
    pipe->getEndPoint(e, nullptr);
    pipe->getNearestPoint(n, s + e, found);
    pipe->getStartEdgeNormal(nullptr);
    pipe->getEndEdgeNormal(nullptr);
    pipe->updateLength();
    if (auto* flange = dynamic_cast<FlangeObject*>(pipe)) flange->csvPrintout(false);
}

// A rebuilt sphere measures itself from its body and writes its printouts.
inline void exerciseSphere(SphereObject* sphere)
{
    ++rebuildCounts().spheres;
    Vector c;
    bool found = false;
    sphere->getRadius();
    sphere->getCentre(c, nullptr);
    sphere->getSnapPoint(c + Vector(1, 0, 0), found);
    sphere->informationText(false);
    sphere->csvPrintout(false);
}

// A rebuilt plane finds its reference face, frame and loops in its body,
// reads its plan reference and writes its printouts.
inline void exercisePlane(PlaneObject* plane)
{
    ++rebuildCounts().planes;
    Vector n, r;
    plane->getNormal(n, nullptr);
    plane->getRootPoint(r, nullptr);
    plane->getThickness();
    plane->getDistance(nullptr);
    int count = 0;
    float* radii = nullptr;
    delete[] plane->getVertices(count, radii, nullptr);
    delete[] radii;
    FACE* face = plane->getReferenceFace();
    for (LOOP* loop = face ? face->loop() : nullptr; loop; loop = loop->next()) {
        BoundaryPoint* points = nullptr;
        radii = nullptr;
        plane->loopOutline(loop, points, radii, true);
        delete[] points;
        delete[] radii;
    }
    plane->hasPlan();
    plane->informationText(false);
    plane->csvPrintout(false);
}

// What the rebuilt entities read from the file: key strings, connectors,
// frames, group attributes and placements.
inline int exerciseEntity(ThreeDEntity* e)
{
    ++rebuildCounts().reached;
    SPAtransf toWorld = ThreeDEntity::getTransfToWorld(e, e->getHostNode(), true);
    (void)toWorld;
    if (auto* object = dynamic_cast<Global3DEntity*>(e)) {
        object->parseKeyValues();
        object->getManipulatorSize();
        std::string text;
        bool prefixed = false;
        float size = 0;
        object->getKeyString("cn", text, prefixed);
        object->getKeyNominalSize("sz", size, prefixed);
        object->countFreeConnectors();
        object->isMostlyConnected();
        for (ATTRIB_CONNECT* c : object->connectorList()) {
            Vector p, d;
            object->getConnectorPositionWorld(p, c);
            object->getConnectorDirectionWorld(d, c);
            object->getOtherConnector(c, true);
        }
        object->refreshTransformCache();
        exercisePipe(object);
        if (auto* sphere = dynamic_cast<SphereObject*>(object))
            exerciseSphere(sphere);
        else if (auto* plane = dynamic_cast<PlaneObject*>(object))
            exercisePlane(plane);
    } else if (auto* group = dynamic_cast<GenericGroupObjectL*>(e)) {
        group->getAttributeMap();
        group->getGroupCategory();
        double m[16];
        group->getGroupMatrix(m, false);
    }
    return 1;
}

inline void setUp()
{
    CipherKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 13 + 7);
    selectCipherKeyTable(0);
    setCipherKey(key, 0);
    installObjectClassSlots();
    restoreDefaultFactories();
    componentTypeFromNameHook() = [](const char* typeName) { return typeName[0] == '\0' ? 0 : 1; };
    setMessageCallback(quietMessage);
}

// The reader's status (7 read, 11 restore failed).
inline int readAndRebuild(const std::uint8_t* data, std::size_t size)
{
    std::string bytes = size > 1 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    const bool text = size == 0 || data[0] % 2 == 0;
    if (bytes.empty()) bytes = "\n";  // a stream over memory needs one byte
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (stream == nullptr) return 0;
    rebuildCounts() = RebuildCounts();
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    int status = 0;
    {
        SatFileReader reader;
        status = reader.restoreFrom(stream, text);
        if (reader.succeeded()) {
            threeDrawMulti_c window(false);
            modelTree::loadNaming = 1;
            window.getRootNode()->buildFromAcisList(reader.getEntities(), nullptr);
            modelTree::loadNaming = 0;
            window.getRootNode()->collectLostObjects();
            std::vector<RotVkNode*> nodes{window.getRootNode()};
            for (std::size_t i = 0; i < nodes.size(); ++i)
                for (int c = 0; c < nodes[i]->getChildCount(); ++c) nodes.push_back(nodes[i]->getChildNode(c));
            for (RotVkNode* node : nodes)
                for (ThreeDEntity* top : listElements(node->getObjectList())) sumOverBranch(top, exerciseEntity);
            ENTITY_LIST save;
            window.getRootNode()->collectSaveEntities(save, 0);
            std::string out;
            save_entity_list_to_string(out, TRUE, save);
        }
    }
    std::fclose(stream);
    clearEntityObjectCache();
    api_stop_modeller();
    return status;
}

}  // namespace project_file_case
