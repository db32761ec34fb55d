// Editing the tree: the node clipboard with copy, cut and paste, copies of
// subgraphs and new nodes.

#include "ImageNode.h"
#include "ModelDocument.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "RotVkNode.h"

#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/AcisNode.h"

#include <cstdio>
#include <string>

// Keeps a list of nodes to paste, with a flag that says whether pasting moves or copies them, and
// makes new viewpoints and scans. Copying or cutting appends to the list and sets the flag for the
// whole list; pasteNode then runs on the target and either relinks a node or hands it to
// copySubGraph. The tree has the world view at level 0, viewpoints at 1 and scans at 2, and a move
// or copy keeps a node at its level. The list holds plain pointers and owns no node.
std::vector<RotVkNode*>& nodeClipboard()
{
    static std::vector<RotVkNode*> clipboard;
    return clipboard;
}

bool& clipboardIsCut()
{
    static bool cut = false;
    return cut;
}

namespace {
// Where the clipboard's node goes, told as it is taken.
void tellClipboard(const RotVkNode* node, bool cut)
{
    const char* onto = node->getLevel() == 1 ? "the world view" : "a viewpoint";
    showStatusMessage(printfToBuffer("'%s' is on the clipboard: Paste on %s %s.", node->getName(), onto,
                                     cut ? "moves it there" : "puts a copy there"));
}
}  // namespace

void RotVkNode::copyToClipboard()
{
    nodeClipboard().push_back(this);
    clipboardIsCut() = false;
    tellClipboard(this, false);
}

void RotVkNode::cutToClipboard()
{
    // The node stays linked where it is until the paste. The flag covers the whole list, so nodes
    // copied earlier and still listed will be moved as well.
    nodeClipboard().push_back(this);
    clipboardIsCut() = true;
    tellClipboard(this, true);
}

int RotVkNode::pasteNode()
{
    ModelDocument* lastDocument = nullptr;
    // Pasting may delete nothing, but copy the list: nodes may go meanwhile.
    const std::vector<RotVkNode*> nodes = nodeClipboard();
    for (RotVkNode* node : nodes) {
        // A node cannot go onto itself or below itself: a move would close the tree into a loop.
        if (node == nullptr || node == this || isInSubtreeOf(node)) continue;
        if (clipboardIsCut()) {
            rvkTrace("RotVkNode::pasteNode ==> moving ", static_cast<const void*>(node), " onto ",
                     static_cast<const void*>(this));
            // A node that already hangs here is left as it is.
            if (node->getParentNode() != this) {
                // Only a viewpoint onto the world view or a scan onto a viewpoint may move. A scan
                // (2) pasted on the world view (0) is passed over and the loop goes on with the
                // next node.
                const bool allowed = (node->level == 1 && level == 0) || (node->level == 2 && level == 1);
                if (!allowed) {
                    rvkTrace("RotVkNode::moveSubGraph ==> invalid move!");
                    continue;
                }
                while (node->getParentCount() > 0) node->unlink(node->getParent(0));
                // The old parents are all unlinked first, so the target ends up as the only
                // parent.
                node->link(this);
                node->moveSubGraph(this, 1);
                if (ModelDocument* document = getDocument()) document->rollBackHistoryState(1);
            }
        } else {
            rvkTrace("RotVkNode::pasteNode ==> copying ", static_cast<const void*>(node), " onto ",
                     static_cast<const void*>(this));
            // A global switch that holds just for this copy; it must go back to 0 so that later
            // work does not run with it set.
            modelTree::copyNaming = 1;
            RotVkNode* copy = node->copySubGraph(this);
            modelTree::copyNaming = 0;
            if (copy != nullptr && getDocument() != nullptr) getDocument()->noteHistoryState(1);
        }
        lastDocument = node->getDocument();
    }
    repaintWindow();
    if (lastDocument != nullptr && lastDocument != getDocument()) lastDocument->repaintWindow();
    // A cut moves once. The list keeps its nodes, so a second paste makes copies of them.
    clipboardIsCut() = false;
    return 1;
}

RotVkNode* RotVkNode::copyNode(RotVkNode* worldView)
{
    if (worldView == nullptr || level != 1 || worldView->level != 0) {
        rvkTrace("RotVkNode::copyNode ==> invalid copy!");
        return nullptr;
    }
    auto* copy = new RotVkNode(worldView->window, worldView, "Viewpoint");
    *copy = *this;
    rvkTrace("RotVkNode::copyNode ==> copying viewpoint to worldview ==> neu RotVkNode = ",
             static_cast<const void*>(copy));
    return copy;
}

RotVkNode* RotVkNode::copySubGraph(RotVkNode* target)
{
    // Copies this node and then its children by recursion, parent first because each child needs
    // its new parent as target. Returns the top copy, or null when the levels do not fit.
    if (target == nullptr) return nullptr;
    RotVkNode* copy = nullptr;
    if (level == 1 && target->level == 0) {
        copy = copyNode(target);
    } else if (level == 2 && target->level == 1) {
        // A level 2 node that is not an ImageNode leaves copy null and ends in the null return
        // below.
        if (auto* scan = dynamic_cast<ImageNode*>(this)) copy = scan->copyNode(target);
    } else {
        rvkTrace("RotVkNode::copySubGraph ==> invalid copy!");
        return nullptr;
    }
    if (copy == nullptr) return nullptr;
    copy->viewStatic = 1;
    if (ModelDocument* document = copy->getDocument()) {
        document->setViewpointNode(document->getViewingNode());
        copy->showInModellingControl();
    }
    // For a viewpoint with three scans this runs three times, each a level 2 onto level 1 copy. A
    // child that fails is skipped without undoing the rest.
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->copySubGraph(copy);
    return copy;
}

RotVkNode* RotVkNode::addNode(bool activeScan)
{
    if (level == 0) {
        auto* viewpoint = new RotVkNode(window, this, "ViewNode");
        viewpoint->setName("Survey");
        viewpoint->idItemModCtrlSetup(0);
        return viewpoint;
    }
    if (level != 1) return nullptr;
    // The kind of the viewpoint's row is asked first, so on a row of kind 124 activeScan has no
    // effect.
    if (browserItem != nullptr && getItemKind(browserItem) == 124) return addSurveyNode();
    if (activeScan) return addActiveScanNode();
    auto* scan = new ImageNode(window, this, "ImageNode");
    char text[32];
    std::snprintf(text, sizeof text, "ImageNode %d",
                  getDocument() != nullptr ? getDocument()->nextScanNodeNumber() : 1);
    scan->setName(text);
    scan->idItemModCtrlSetup(0);
    return scan;
}

int RotVkNode::createEmptyViewpoints(const char* base, int quantity)
{
    if (level != 0 || base == nullptr || quantity <= 0) return 0;
    int made = 0;
    int n = 1;
    // Compares with the children as they are at the time of the call, for an exact match of the
    // name.
    auto nameInUse = [this](const std::string& candidate) {
        for (int i = 0; i < getChildCount(); ++i)
            if (candidate == getChildNode(i)->getName()) return true;
        return false;
    };
    for (int k = 0; k < quantity; ++k) {
        // The number runs on across the loop instead of starting again at 1. With base "VP", VP-1
        // and VP-3 taken and quantity 2, the first pass finds VP-2 and the second starts at 3 and
        // finds VP-4.
        std::string candidate = std::string(base) + "-" + std::to_string(n);
        while (nameInUse(candidate)) candidate = std::string(base) + "-" + std::to_string(++n);
        auto* viewpoint = new RotVkNode(window, this, candidate.c_str());
        viewpoint->setRegistrationState(3);
        viewpoint->setName(candidate.c_str());
        viewpoint->idItemModCtrlSetup(0);
        viewpoint->idItem();
        if (ModelDocument* document = getDocument()) document->noteHistoryState(1);
        ++made;
        ++n;
    }
    repaintWindow();
    return made;
}

void RotVkNode::findNodesByItemKind(std::vector<RotVkNode*>& out, int kind)
{
    // Starts from the world view whichever node is asked, and looks two levels down. Matches are
    // appended to what out already holds; the world view itself and nodes without a row are not
    // reported.
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    for (int i = 0; i < world->getChildCount(); ++i) {
        RotVkNode* child = world->getChildNode(i);
        if (child->browserItem != nullptr && getItemKind(child->browserItem) == kind) out.push_back(child);
        for (int j = 0; j < child->getChildCount(); ++j) {
            RotVkNode* grandchild = child->getChildNode(j);
            if (grandchild->browserItem != nullptr && getItemKind(grandchild->browserItem) == kind) out.push_back(grandchild);
        }
    }
}

void RotVkNode::getLoadedSiblingScans(std::vector<RotVkNode*>& out)
{
    // Goes through the parent's whole child list, so this node is included too when its own scan
    // is loaded.
    RotVkNode* parent = getParentNode();
    if (parent == nullptr) return;
    for (int i = 0; i < parent->getChildCount(); ++i)
        if (parent->getChildNode(i)->hasLoadedScan()) out.push_back(parent->getChildNode(i));
}
