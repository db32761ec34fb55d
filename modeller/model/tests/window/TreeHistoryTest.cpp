// Seeded runs of node edits, each noted as a history state: undo back to the
// start and redo to the end must give, at every step, the tree recorded
// after that edit (canonical dump of nodes and their kernel nodes).

#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace {
class TreeHistoryTest : public ModelTreeTest {};

// Turns a subtree into one text, so that two states can be compared as strings: name, level,
// rotation and translation of the node, a mark for its kernel node, then the children in the same
// form.
std::string dumpNode(const RotVkNode* node)
{
    std::ostringstream out;
    // The default of six digits would hide small differences left by an undo.
    out.precision(12);
    out << "[" << node->getName() << "|" << node->getLevel() << "|" << node->getRotation().x << ","
        << node->getRotation().y << "," << node->getRotation().z << "|" << node->getTranslation().x << ","
        << node->getTranslation().y << "," << node->getTranslation().z;
    // The values are compared exactly, without a tolerance. Of the rotation only z is looked at,
    // which is enough here because randomEdit turns nodes about z alone.
    if (const AcisNode* e = node->getAcisNode()) {
        // The kernel node mirrors the node.
        const bool same = std::string(e->getName()) == node->getName() && e->level == node->getLevel() &&
                          e->translation[0] == node->getTranslation().x &&
                          e->translation[1] == node->getTranslation().y &&
                          e->translation[2] == node->getTranslation().z && e->rotation[2] == node->getRotation().z &&
                          e->parent == (node->getParentNode() != nullptr ? node->getParentNode()->getAcisNode()
                                                                         : nullptr);
        out << (same ? "|k" : "|MISMATCH");
    } else if (node->getLevel() > 0) {
        // A node at level 0 may lack a kernel node without a mark; further down the lack shows in
        // the text.
        out << "|no kernel node";
    }
    std::vector<std::string> children;
    for (int i = 0; i < node->getChildCount(); ++i) children.push_back(dumpNode(node->getChildNode(i)));
    // Sorting takes the order of siblings out of the comparison, so a node that comes back at
    // another place among its siblings counts as the same tree.
    std::sort(children.begin(), children.end());
    for (const std::string& c : children) out << c;
    out << "]";
    return out.str();
}

// Gives the viewpoints for level 1 and their children for level 2. The first two children of the
// world node come with the window and are passed over, so no edit touches them. The pointers hold
// only until the next edit, which may delete a node.
std::vector<RotVkNode*> editableNodes(threeDrawClass_c& window, int level)
{
    std::vector<RotVkNode*> nodes;
    RotVkNode* world = window.getRootNode();
    for (int i = 2; i < world->getChildCount(); ++i) {
        RotVkNode* v = world->getChildNode(i);
        if (level == 1) nodes.push_back(v);
        for (int j = 0; j < v->getChildCount(); ++j)
            if (level == 2) nodes.push_back(v->getChildNode(j));
    }
    return nodes;
}

// One random edit; false when it found nothing to edit.
bool randomEdit(threeDrawClass_c& window, std::mt19937& random, std::string& what)
{
    const char* names[] = {"Scan", "Station", "A/B", "Survey"};
    std::uniform_int_distribution<int> pick(0, 5);
    // The list must not be empty: size() - 1 would wrap round to the largest value and the index
    // would run far outside. Each case checks this before it calls.
    auto any = [&](const std::vector<RotVkNode*>& nodes) {
        return nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)];
    };
    const std::vector<RotVkNode*> viewpoints = editableNodes(window, 1);
    const std::vector<RotVkNode*> scans = editableNodes(window, 2);
    switch (pick(random)) {
    case 0: {
        // The constructor links the node below the parent it is given, so the pointer can be
        // dropped; later edits find the node through the tree.
        auto* v = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        v->setName(names[random() % 4]);
        what = "add viewpoint";
        return true;
    }
    case 1: {
        if (viewpoints.empty()) return false;
        auto* s = new ImageNode(&window, any(viewpoints), "ImageNode");
        s->setName(("dir\\scan" + std::to_string(random() % 5) + ".wzc").c_str());
        what = "add scan node";
        return true;
    }
    case 2: {
        std::vector<RotVkNode*> all = viewpoints;
        all.insert(all.end(), scans.begin(), scans.end());
        if (all.empty()) return false;
        any(all)->setName(names[random() % 4]);
        what = "rename";
        return true;
    }
    case 3: {
        std::vector<RotVkNode*> all = viewpoints;
        all.insert(all.end(), scans.begin(), scans.end());
        if (all.empty()) return false;
        RotVkNode* n = any(all);
        std::uniform_real_distribution<double> value(-3, 3);
        // The turn is between -1 and 1 about z, the shift between -3 and 3 on each axis. The
        // compiler is free to choose the order of the draws, so one seed may give other moves in
        // another build; the dumps come from the same run and still fit.
        n->setTransform(Vector(0, 0, value(random) / 3), Vector(value(random), value(random), value(random)));
        n->refreshMatrices();
        what = "move";
        return true;
    }
    case 4: {
        if (scans.empty() || viewpoints.size() < 2) return false;
        RotVkNode* s = any(scans);
        RotVkNode* to = any(viewpoints);
        // A move to the parent it already has would change nothing, so it is not counted as an
        // edit.
        if (to == s->getParentNode()) return false;
        // Taken off the old parent first, so that the node never hangs below two parents.
        s->unlink(s->getParentNode());
        s->link(to);
        what = "reparent";
        return true;
    }
    default: {
        std::vector<RotVkNode*> all = viewpoints;
        all.insert(all.end(), scans.begin(), scans.end());
        if (all.empty()) return false;
        rvkDelete(any(all));
        what = "delete";
        return true;
    }
    }
}
}  // namespace

TEST_F(TreeHistoryTest, SeededEditsUndoAndRedoExactly)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        threeDrawMulti_c window;
        window.setHistoryLevel(1000);  // every step stays undoable
        // The untouched window is noted as a state of its own, so that the first edit has
        // something to go back to.
        window.noteHistoryState(1);
        std::mt19937 random(seed);
        std::vector<std::string> dumps{dumpNode(window.getRootNode())};
        std::vector<std::string> edits{"start"};
        while (dumps.size() < 40) {
            std::string what;
            // An attempt that changed nothing notes no state and records no dump. This keeps
            // dumps[i] in step with the i-th state after the start; the loop ends with 39 edits.
            if (!randomEdit(window, random, what)) continue;
            window.noteHistoryState(1);
            dumps.push_back(dumpNode(window.getRootNode()));
            edits.push_back(what);
        }
        // Undoing step i must give the tree as it was after step i - 1, so the loop ends at
        // dumps[0]. undo() returns -1 for a step taken back and 0 once none is left.
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            ASSERT_EQ(window.undo(), -1) << "seed " << seed << " undo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i - 1])
                << "seed " << seed << " after undoing step " << i << " (" << edits[i] << ")";
        }
        EXPECT_EQ(window.undo(), 0) << "seed " << seed;
        // The way forward starts from dumps[0] and checks each state again; redo() returns 1 for
        // each step and 0 at the end.
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            ASSERT_EQ(window.redo(), 1) << "seed " << seed << " redo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i])
                << "seed " << seed << " after redoing step " << i << " (" << edits[i] << ")";
        }
        EXPECT_EQ(window.redo(), 0) << "seed " << seed;
    }
}

TEST_F(TreeHistoryTest, ObjectSideRunsAfterTheNodesAreInLine)
{
    // The hook's lambda captures nothing, so it reports through statics, which are reset because
    // they outlive a run of the test.
    static int calls = 0;
    static bool nodeBack = false;
    calls = 0;
    threeDrawMulti_c window(false);
    window.noteHistoryState(1);
    RotVkNode* v = addViewpoint(window, "V");
    window.noteHistoryState(1);
    rvkDelete(v);
    window.noteHistoryState(1);
    // Set only after the edits, so that the one call counted is the one made by undo(). Three
    // children are the window's own two and V, which means the node is already back when the hook
    // runs.
    threeDrawClass_c::objectSyncHook() = [](threeDrawClass_c* w, DELTA_STATE* rolled) {
        ++calls;
        nodeBack = rolled != nullptr && w->getRootNode()->getChildCount() == 3;
    };
    EXPECT_EQ(window.undo(), -1);
    // The hook is shared by all windows and is cleared before the checks, so later tests do not
    // run into it.
    threeDrawClass_c::objectSyncHook() = nullptr;
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(nodeBack);
    EXPECT_STREQ(window.getRootNode()->getChildNode(2)->getName(), "V");
}
