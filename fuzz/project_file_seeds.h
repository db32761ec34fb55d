#pragma once
// The hand-made seeds of the project file corpus: the test that reads the
// corpus back and the tool that writes the seeds (seeds/project_file_seeds)
// make them alike.

#include "project_file_case.h"

#include "kernel/Construction.h"
#include "modeller/model/ImageNode.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/solids/KernelCalls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace project_file_seeds {

// A small model in kernel text or binary: named entries, a viewpoint with a
// scan node, a group with a member and an object whose node is missing.
inline std::string seedModel(bool text)
{
    std::string out;
    api_start_modeller(0);
    {
        threeDrawMulti_c window;
        auto* viewpoint = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        viewpoint->setName("Station");
        viewpoint->setTransform(Vector(0, 0.5, 0), Vector(1, 2, 3));
        auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
        scan->setName("folder\\scan.wzc");
        ENTITY_LIST list;
        runSolidApi([&](outcome&) {
            list.add(new ATTRIB_LABEL(nullptr, "schema db", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "RegistrationThreshold 0.01_1", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "systemTranslation 1.00000000,2.00000000,3.00000000", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "Standard_Dished_End a\\b", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "relativePathToScans ..\\scans", nullptr));
        });
        window.getRootNode()->collectSaveEntities(list, 0);
        GroupNode* group = nullptr;
        api_make_group_node(scan->getAcisNode(), nullptr, "G", 0, 20, 1, group);
        list.add(group);
        BODY* member = nullptr;
        api_make_cuboid(1, 1, 1, member);
        runSolidApi([&](outcome&) { new ATTRIB_NODE_PTR(member, scan->getAcisNode(), 7, "pipe", group); });
        list.add(member);
        // A node of a level the tree has not: its body is adopted as lost.
        AcisNode* odd = nullptr;
        api_node_create(0, 0, 0, 0, 0, 0, 5, nullptr, "odd", odd);
        list.add(odd);
        BODY* orphan = nullptr;
        api_make_cuboid(1, 2, 3, orphan);
        runSolidApi([&](outcome&) { new ATTRIB_NODE_PTR(orphan, odd, 6, "orphan", nullptr); });
        list.add(orphan);
        save_entity_list_to_string(out, text ? TRUE : FALSE, list);
    }
    api_stop_modeller();
    return out;
}

inline std::vector<std::uint8_t> withForm(bool text, const std::string& bytes)
{
    std::string input(1, text ? '\0' : '\1');
    input += bytes;
    return std::vector<std::uint8_t>(input.begin(), input.end());
}

}  // namespace project_file_seeds
