// The window's kernel history bookkeeping: resetting the stream and keeping
// only as many states as the history level's undo steps need.

#include "ThreeDrawClass.h"

#include "kernel/History.h"

namespace {
void setHistoryOptions()
{
    api_set_int_option("history_checks", 1);
    api_set_int_option("delete_forward_states", 1);
}
}  // namespace

void threeDrawClass_c::resetHistory()
{
    setHistoryOptions();
    api_set_int_option("show_warning_msg", 0);
    if (history == nullptr)
        history = new HISTORY_STREAM;
    else
        history->clear();
    api_set_int_option("compress_bb", 0);
    setHistoryOptions();
    history->set_max_states_to_keep(0);
    listOrders.clear();
    lastListOrder.clear();
    lastListOrderState = nullptr;
    listOrdersAfterPrune = 0;
    ++historyResets;
    // A fresh stream has nothing to undo or redo; a closing window's
    // entries are the next active window's to set.
    if (!closing) updateUndoRedoSensitivity();
}

int threeDrawClass_c::countUnnamedStates() const
{
    if (history == nullptr) return 0;
    int count = 0;
    for (DELTA_STATE* ds = history->get_newest_ds(); ds != nullptr; ds = ds->prev())
        if (ds->name() == nullptr) ++count;
    return count;
}

void threeDrawClass_c::limitKeptStates()
{
    if (history == nullptr || historyLevel < 2) return;
    // The state about to be noted is the newest undo step. Below it the
    // stream keeps level - 2 more steps (each a named state with the
    // unnamed states of its operation beneath it) and one state more, the
    // stream's start, which undo does not roll past.
    DELTA_STATE* ds = history->get_current_ds();
    int keep = 1;
    const auto takeUnnamed = [&] {
        while (ds != nullptr && ds->name() == nullptr) {
            ++keep;
            ds = ds->prev();
        }
    };
    takeUnnamed();  // pending intermediate states of this operation
    for (int step = 0; step < historyLevel - 2 && ds != nullptr; ++step) {
        ++keep;
        ds = ds->prev();
        takeUnnamed();
    }
    if (ds == nullptr) {
        history->set_max_states_to_keep(0);  // the whole stream is needed
        return;
    }
    history->set_max_states_to_keep(keep + 1);
}

void threeDrawClass_c::forgetOperationStates()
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
