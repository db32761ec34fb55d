// The model document's kernel history: named states, undo and redo with the
// tree kept in line with the kernel, and keeping only as many states as the
// history level's undo steps need.

#include "ModelDocument.h"

#include "ImageNode.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "RotVkNode.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/CommandLineSwitches.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/History.h"

#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
void setHistoryOptions()
{
    api_set_int_option("history_checks", 1);
    api_set_int_option("delete_forward_states", 1);
}
}  // namespace

void ModelDocument::resetHistory()
{
    setHistoryOptions();
    api_set_int_option("show_warning_msg", 0);
    // A record of the lists made at the stream's current state still holds
    // when the stream starts again: what changes after it (pending changes
    // included) goes into the new stream's first states. A large model
    // opened is then not read whole again at its first edit.
    const bool recordHolds = history != nullptr && lastListOrderState != nullptr &&
                             lastListOrderState == history->get_current_ds();
    if (history == nullptr)
        history = new HISTORY_STREAM;
    else
        history->clear();
#ifdef __GLIBC__
    // A model's making and the stream just cleared leave the allocator's
    // fast free lists holding many small blocks; the first larger request
    // would merge them all, in the middle of the first edit.
    malloc_trim(0);
#endif
    api_set_int_option("compress_bb", 0);
    setHistoryOptions();
    history->set_max_states_to_keep(0);
    listOrders.clear();
    if (!recordHolds) lastListOrder.reset();
    lastListOrderState = nullptr;
    listOrderFromStreamStart = recordHolds;
    listOrdersAfterPrune = 0;
    keptSteps = KeptSteps();
    ++historyResets;
    // A fresh stream has nothing to undo or redo; a closing model's
    // entries are the next active window's to set.
    if (!closing) tellUndoRedo();
}

int ModelDocument::countUnnamedStates() const
{
    if (history == nullptr) return 0;
    int count = 0;
    for (DELTA_STATE* ds = history->get_newest_ds(); ds != nullptr; ds = ds->prev())
        if (ds->name() == nullptr) ++count;
    return count;
}

ModelDocument::KeptSteps ModelDocument::walkKeptSteps() const
{
    // The state about to be noted is the newest undo step. Below it the
    // stream keeps level - 2 more steps (each a named state with the
    // unnamed states of its operation beneath it) and one state more, the
    // stream's start, which undo does not roll past.
    KeptSteps k;
    k.top = history->get_current_ds();
    k.level = historyLevel;
    const DELTA_STATE* ds = k.top;
    const auto takeUnnamed = [&] {
        while (ds != nullptr && ds->name() == nullptr) {
            ++k.above;
            ds = ds->prev();
        }
    };
    takeUnnamed();  // pending intermediate states of this operation
    for (int step = 0; step < historyLevel - 2 && ds != nullptr; ++step) {
        ++k.above;
        ++k.named;
        ds = ds->prev();
        takeUnnamed();
    }
    k.floor = ds;
    return k;
}

int ModelDocument::keptStatesLimitByWalk() const
{
    if (history == nullptr || historyLevel < 2) return 0;
    const KeptSteps k = walkKeptSteps();
    return k.floor == nullptr ? 0 : k.above + 2;  // 0: the whole stream is needed
}

void ModelDocument::limitKeptStates()
{
    if (history == nullptr || historyLevel < 2) return;
    DELTA_STATE* current = history->get_current_ds();
    const DELTA_STATE* root = history->get_root_ds();
    KeptSteps& k = keptSteps;
    bool counted = false;
    // Nothing at or below the last top changed but the oldest states the
    // limit dropped, and those lay below the floor: only the states noted
    // above the top since are new.
    if (k.valid && k.level == historyLevel && current != nullptr && root != nullptr &&
        history->changed_since_mark() > k.topSerial &&
        (k.floor != nullptr ? root->serial() <= k.floorSerial : root->serial() == k.rootSerial)) {
        const DELTA_STATE* ds = current;
        int states = 0, named = 0;
        while (ds != nullptr && ds != k.top && ds->serial() > k.topSerial) {
            ++states;
            if (ds->name() != nullptr) ++named;
            ds = ds->prev();
        }
        if (ds == k.top) {
            k.above += states;
            k.named += named;
            // The new steps push as many of the oldest out: the floor rises
            // to the named state with level - 2 named states above it.
            const DELTA_STATE* next = k.floor != nullptr ? k.floor->next() : root;
            while (k.named > historyLevel - 2) {
                const bool stepEnd = next->name() != nullptr;
                --k.above;
                k.floor = next;
                next = next->next();
                if (stepEnd) --k.named;
            }
            k.top = current;
            counted = true;
        }
    }
    if (!counted) {
        ++keptWalks;
        k = walkKeptSteps();
    }
    k.valid = current != nullptr && root != nullptr;
    if (k.valid) {
        k.topSerial = current->serial();
        k.floorSerial = k.floor != nullptr ? k.floor->serial() : 0;
        k.rootSerial = root->serial();
    }
    history->mark_changes();
    history->set_max_states_to_keep(k.floor == nullptr ? 0 : k.above + 2);
}

void ModelDocument::forgetOperationStates()
{
    if (history == nullptr || historyLevel < 2) return;
    rollBackHistoryState(0);
    for (DELTA_STATE* ds = history->get_current_ds(); ds != nullptr && ds->name() == nullptr &&
                                                      ds != history->get_root_ds();
         ds = history->get_current_ds()) {
        history->remove(ds);  // its predecessor becomes current
        api_delete_ds(ds);
    }
}

namespace {
// One counter for the whole run: state names never repeat.
int stateNameCounter = 1;
}  // namespace

void ModelDocument::noteHistoryState(int)
{
    if (history == nullptr || historyLevel < 2) return;
    // Redo states go with the next change noted; a note with nothing new
    // keeps them.
    if (pending_bulletin_board_count() > 0) history->prune_following();
    limitKeptStates();
    DELTA_STATE* state = nullptr;
    outcome result = api_note_state(state, history, TRUE);
    if (!result.ok()) {
        reportApiError(result.error_number(), "src\\ThreeDraw\\3DrawStubs", __LINE__);
        return;
    }
    // The model's operations end with either flag, so every noted state is
    // an undo step. Nothing new since a state kept by rollBackHistoryState:
    // that state ends the operation.
    DELTA_STATE* current = history->get_current_ds();
    if (state == nullptr && (current == nullptr || current == history->get_root_ds() || current->name() != nullptr)) {
        // Nothing new in the kernel; an order of the lists may be.
        if (current != nullptr && !rollingHistory) recordListOrder(current);
        tellUndoRedo();
        return;
    }
    if (state != nullptr) forgetListOrder(state);
    char name[32];
    std::snprintf(name, sizeof name, "Last %d", stateNameCounter++);
    api_name_state(name, history);
    ++namedStates;
    recordListOrder(history->get_current_ds());
    // Undo and Redo follow every step noted, the pruned redo states included.
    tellUndoRedo();
    modified = true;
    ++operationsSinceBackup;
    const GlobalVariables* options = currentOptions();
    const int backupSize = options != nullptr ? options->defaultBackupSize : 0;
    if (backupSize > 0 && operationsSinceBackup >= backupSize) {
        operationsSinceBackup = 0;
        // Nothing to tell for a model that has no file to copy yet.
        if (nextBackupPath().empty()) return;
        if (backupModel() == 8)
            tellStatus("Back-up complete.");
        else
            modelMessage("Back-up unsuccessful!\nPlease check your back-up settings ('Global Options - History Page').",
                         7);
    }
}

void ModelDocument::rollBackHistoryState(int flag)
{
    if (historyLevel < 2 || history == nullptr) return;
    DELTA_STATE* state = nullptr;
    outcome result = api_note_state(state, history, TRUE);
    if (!result.ok()) {
        reportApiError(result.error_number(), "src\\ThreeDraw\\3DrawStubs", __LINE__);
        return;
    }
    if (state != nullptr) forgetListOrder(state);  // an unnamed state keeps no order
    if (flag) {
        DELTA_STATE_LIST states;
        history->list_delta_states(states);
        for (int i = 0; i < states.count(); ++i) {
            DELTA_STATE* ds = states[i];
            if (ds->name() != nullptr) break;
            if (ds == history->get_current_ds()) continue;
            history->remove(ds);
            api_delete_ds(ds);
        }
    }
    tellUndoRedo();
}

// ---------------------------------------------------------------- settings

// ---------------------------------------------------------------- undo and redo

int ModelDocument::undo()
{
    if (history == nullptr || !history->can_roll_back()) return 0;
    DELTA_STATE* current = history->get_current_ds();
    if (current == nullptr) {
        modelMessage("Undo operation failed! (Current state is invalid.)", 4);
        return 0;
    }
    if (current == history->get_root_ds()) {
        modelMessage("Undo operation failed! (Cannot roll back.)", 4);
        return 0;
    }
    // One undo ends on a named state: the intermediate states of an
    // operation go with it (the stream's start counts as named).
    int rolled = 0;
    for (;;) {
        const int step = rollStates(-1);
        if (step == 0) break;
        rolled += step;
        current = history->get_current_ds();
        if (current == nullptr) {
            modelMessage("Undo operation failed! (Destination state invalid.)", 4);
            break;
        }
        if (current->name() != nullptr || current == history->get_root_ds()) break;
    }
    // Members the roll moved back into groups show under them again.
    if (notify.rollEnded) notify.rollEnded();
    if (rolled) {
        redraw();
        reportActiveBranchConnectivity();
    }
    tellUndoRedo();
    return rolled;
}

int ModelDocument::redo()
{
    if (history == nullptr) return 0;
    int rolled = 0;
    for (;;) {
        if (!history->can_roll_forward()) {
            modelMessage("Redo operation failed! (Cannot roll forward.)", 4);
            break;
        }
        if (history->get_current_ds() == nullptr) {
            modelMessage("Redo operation failed! (Current state invalid.)", 4);
            break;
        }
        const int step = rollStates(1);
        if (step == 0) break;
        rolled += step;
        DELTA_STATE* reached = history->get_current_ds();
        if (reached == nullptr) {
            modelMessage("Redo operation failed! (Destination state invalid.)", 4);
            break;
        }
        if (reached->name() != nullptr) break;
    }
    // Members the roll put back into groups show under them again.
    if (notify.rollEnded) notify.rollEnded();
    if (rolled) {
        redraw();
        reportActiveBranchConnectivity();
    }
    tellUndoRedo();
    return rolled;
}

void ModelDocument::reportActiveBranchConnectivity()
{
    if (!connectivityReportSwitch) return;
    ThreeDEntity* branch = getActiveGroup(1);
    if (branch == nullptr) return;
    std::unique_ptr<char[]> text(branch->checkBranchConnectivity());
    if (text != nullptr) modelMessage(text.get(), 1);
}

bool ModelDocument::isUndoEnabled() const
{
    return history != nullptr && history->can_roll_back() && history->get_current_ds() != history->get_root_ds();
}

bool ModelDocument::isRedoEnabled() const { return history != nullptr && history->can_roll_forward(); }

int ModelDocument::rollStates(int n)
{
    if (history == nullptr) return 0;
    DELTA_STATE* before = history->get_current_ds();
    if (n < 0 && (before == nullptr || before == history->get_root_ds())) return 0;
    int rolled = 0;
    outcome result = api_roll_n_states(history, n, rolled);
    if (!result.ok()) reportApiError(result.error_number(), "src\\ThreeDraw\\3DrawStubs", __LINE__);
    if (rolled == 0) return 0;
    const int resets = historyResets;
    rollingHistory = true;
    lastListOrderState = nullptr;  // the roll moves entities between the lists
    listOrderFromStreamStart = false;
    syncTreeWithKernel(n < 0 ? before : history->get_current_ds());
    rollingHistory = false;
    // A failed sync started the history again: nothing more to roll.
    if (historyResets != resets) return 0;
    restoreListOrder(history->get_current_ds());
    return rolled;
}

namespace {
void collectNodesWithoutEntity(RotVkNode* node, std::vector<RotVkNode*>& out)
{
    for (int i = 0; i < node->getChildCount(); ++i) {
        RotVkNode* child = node->getChildNode(i);
        if (child->getAcisNode() == nullptr)
            out.push_back(child);  // its subtree goes with it
        else
            collectNodesWithoutEntity(child, out);
    }
}
}  // namespace

void ModelDocument::syncTreeWithKernel(DELTA_STATE* rolled)
{
    if (rolled == nullptr || worldView == nullptr) return;
    std::vector<AcisNode*> created;
    std::vector<std::pair<AcisNode*, const AcisNode*>> changed;
    std::vector<AcisNode*> deleted;
    for (BULLETIN_BOARD* board = rolled->bb(); board != nullptr; board = board->next()) {
        for (BULLETIN* b = board->start_b(); b != nullptr; b = b->next()) {
            switch (b->type()) {
            case CREATE_BULLETIN:
                if (isAcisNode(b->new_entity_ptr())) created.push_back(static_cast<AcisNode*>(b->new_entity_ptr()));
                break;
            case CHANGE_BULLETIN:
                if (isAcisNode(b->new_entity_ptr()))
                    changed.emplace_back(static_cast<AcisNode*>(b->new_entity_ptr()),
                                         static_cast<const AcisNode*>(b->old_entity_ptr()));
                break;
            case DELETE_BULLETIN:
                if (isAcisNode(b->old_entity_ptr())) deleted.push_back(static_cast<AcisNode*>(b->old_entity_ptr()));
                break;
            default: break;
            }
        }
    }
    modelTree::syncingWithKernel = 1;
    bool failed = false;
    // Nodes whose entities came back, parents before children.
    bool progress = true;
    while (progress) {
        progress = false;
        for (AcisNode*& entity : created) {
            if (entity == nullptr) continue;
            if (findNode(entity) != nullptr) {
                entity = nullptr;
                continue;
            }
            RotVkNode* parent = entity->parent == nullptr ? worldView : findNode(entity->parent);
            if (parent == nullptr || (entity->level != 1 && entity->level != 2) ||
                entity->level != parent->getLevel() + 1)
                continue;
            RotVkNode* node = entity->level == 2 ? new ImageNode(owner, parent, entity) : new RotVkNode(owner, parent, entity);
            node->idItem();
            entity = nullptr;
            progress = true;
        }
    }
    // A node entity with no place in the tree (its parent gone, or at a
    // level the tree does not hold): the tree cannot follow this state.
    for (AcisNode* entity : created)
        if (entity != nullptr) failed = true;
    for (auto& [entity, previous] : changed) {
        if (RotVkNode* node = findNode(entity)) node->updateFromAcisNode(previous);
    }
    for (AcisNode* entity : deleted) {
        if (RotVkNode* node = findNode(entity)) node->forgetAcisNode();
    }
    std::vector<RotVkNode*> orphans;
    collectNodesWithoutEntity(worldView, orphans);
    for (RotVkNode* node : orphans) {
        // Their entities went with the roll; the nodes' children go with them.
        if (notify.nodeGoing) notify.nodeGoing(node);
        rvkDelete(node);
    }
    modelTree::syncingWithKernel = 0;
    if (notify.objectsSynced) notify.objectsSynced(rolled);
    // Connection statuses describe the state before the roll; they are
    // worked out again when next asked for.
    if (worldView != nullptr) worldView->clearConnectionStatuses();
    if (failed) {
        modelMessage("History mechanism failed.", 4);
        resetHistory();
        noteHistoryState(1);
        redraw();
    }
}
