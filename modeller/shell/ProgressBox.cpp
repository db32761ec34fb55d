/*
 * Starts, relabels, shows and hides the progress display through function slots in shellToolkit(),
 * so nothing here depends on a widget type. A start call stores the new meter in the global
 * progressMeter or in the caller's handle; relabelling falls back to that global when given no
 * meter. With a slot empty, starts return 1 and the other calls change nothing.
 */
#include "ProgressBox.h"

#include "DebugFlags.h"
#include "RunLog.h"
#include "ShellToolkit.h"

namespace {

void traceStart(const ProgressMeter* box, int steps)
{
    if (progressBoxDebug)
        runLog << "startProgressPromptBox : progressMeter = " << static_cast<const void*>(box) << "; steps = " << steps
               << std::endl;
}

}  // namespace

ProgressMeter* makeProgressBox(const std::string& title, bool withCancel, int steps, bool modal)
{
    auto* const make = shellToolkit().makeProgressBox;
    return make ? make(title, withCancel, steps, modal) : nullptr;
}

bool progressBoxCancelled(ProgressMeter* meter)
{
    auto* const cancelled = shellToolkit().progressCancelled;
    return meter && cancelled && cancelled(meter);
}

int startProgressPromptBox(const std::string& title, int steps, bool withCancel)
{
    // Checked before a box is made: storing a second one in progressMeter would lose the pointer
    // to the first, which the end functions must delete.
    if (batchProgressMeter || progressMeter)
        return 1;
    // A library step run outside the program's application (before its
    // start-up or after it ended) has no window to show progress in.
    ProgressMeter* box = makeProgressBox(title, withCancel, steps, true);
    if (!box)
        return 1;
    progressMeter = box;
    traceStart(box, steps);
    return 0;
}

int startProgressPromptBox(const std::string& title, int steps, bool intoHandle, ProgressMeter** handle,
                           bool withCancel)
{
    if (!intoHandle && progressMeter)
        return 1;
    if (intoHandle && !handle)
        return 1;
    ProgressMeter* box = makeProgressBox(title, withCancel && !intoHandle, steps, true);
    if (!box) {
        // Cleared so that the caller keeps no old pointer; update and end calls take a null meter
        // as the current one.
        if (intoHandle)
            *handle = nullptr;
        return 1;
    }
    if (intoHandle)
        *handle = box;
    else
        progressMeter = box;
    traceStart(box, steps);
    return 0;
}

namespace {

void relabel(ProgressMeter* meter, const std::string& text)
{
    auto* const setLabel = shellToolkit().setProgressLabel;
    // The slot also returns false for a meter that is no box, so that case is logged too.
    if (!meter || !setLabel || !setLabel(meter, text))
        runLog << "updateProgressBox ==> there is no Progress box!" << std::endl;
}

void showBox(bool shown)
{
    if (auto* const show = shellToolkit().showProgressBox; show && progressMeter)
        show(progressMeter, shown);
}

}  // namespace

void updateProgressBox(const std::string& text) { relabel(progressMeter, text); }

void updateProgressBox(ProgressMeter* box, const std::string& text) { relabel(box ? box : progressMeter, text); }

void showCurrentProgressBox() { showBox(true); }

void hideCurrentProgressBox() { showBox(false); }
