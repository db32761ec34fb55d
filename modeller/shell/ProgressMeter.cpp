/*
 * Keeps the current and the batch meter and takes them from step to step until their end:
 * advance() sets the total and then the step, setCurrentStep() calls the virtual display(), and
 * endMeter() finishes and deletes. The update and end calls without a meter argument do nothing
 * while a batch meter is held; those with one skip that check. A separate table holds the
 * callbacks for command handlers, each null until registered.
 */
#include "ProgressMeter.h"

#include "core/Seam.h"
#include "DebugFlags.h"
#include "RunLog.h"

#include <cstdio>

ProgressMeter* progressMeter = nullptr;
ProgressMeter* batchProgressMeter = nullptr;

namespace {

unsigned spinner = 0;
CommandProgress commands;

}  // namespace

ProgressMeter::ProgressMeter(std::string title_, unsigned steps, bool shown_)
    : shown(shown_), numberSteps(steps), title(std::move(title_))
{
    if (progressBoxDebug)
        runLog << "ProgressMeter::ProgressMeter" << std::endl;
    runLog << title << std::endl;
}

ProgressMeter::~ProgressMeter()
{
    if (progressBoxDebug)
        runLog << "ProgressMeter::~ProgressMeter" << std::endl;
}

void ProgressMeter::finish()
{
    std::fputs("\r", stdout);
    std::fputs("100 %  -  Finished.\n", stdout);
    std::fflush(stdout);
}

void ProgressMeter::display()
{
    static const char characters[4] = {'|', '/', '-', '\\'};
    const unsigned index = spinner % 4;
    spinner = index + 1;
    // The floating-point factor keeps large steps from overflowing unsigned arithmetic, and the
    // cast cuts off: step 2 of 3 shows 66. A total of 0 shows 0 instead of dividing.
    const int percent = numberSteps ? static_cast<int>(currentStep * 100.0 / numberSteps) : 0;
    std::printf("\r%c %d %%\t ", characters[index], percent);
    std::fflush(stdout);
}

void ProgressMeter::setCurrentStep(unsigned step)
{
    // Steps count from 0: with a total of 10 the last one accepted is 9, shown as 90 %, and
    // finish() writes the 100.
    if (step >= numberSteps)
        return;
    currentStep = step;
    if (progressBoxDebug)
        runLog << "ProgressMeter::setCurrentStep ==> currentStep = " << step << std::endl;
    display();
}

void ProgressMeter::setNumberSteps(unsigned steps, bool absolute)
{
    numberSteps = absolute ? steps : numberSteps + steps;
    if (progressBoxDebug)
        runLog << "ProgressMeter::setNumberSteps ==> numberSteps = " << numberSteps << std::endl;
}

namespace {

bool endMeter(ProgressMeter* meter)
{
    if (progressBoxDebug)
        runLog << "killProgressMeter : progressMeter = " << static_cast<const void*>(meter) << std::endl;
    // finish() needs the live object, so it runs before the delete. Both globals are compared,
    // since one meter may be held in both and neither may keep pointing at freed memory.
    meter->finish();
    if (meter == progressMeter)
        progressMeter = nullptr;
    if (meter == batchProgressMeter)
        batchProgressMeter = nullptr;
    delete meter;
    return true;
}

void advance(ProgressMeter* meter, unsigned step, unsigned steps, bool absolute)
{
    // The total goes first because setCurrentStep() checks against it: when 10 steps grow to 20,
    // step 15 would otherwise be dropped. A meter that is not shown gets the new total but keeps
    // its step.
    meter->setNumberSteps(steps, absolute);
    if (meter->shown)
        meter->setCurrentStep(step);
    if (progressBoxDebug)
        runLog << "updateProgressMeter : progressMeter = " << static_cast<const void*>(progressMeter)
               << "; step = " << meter->currentStep << " of total steps " << meter->numberSteps << std::endl;
}

}  // namespace

bool killProgressMeter()
{
    if (batchProgressMeter || !progressMeter)
        return false;
    return endMeter(progressMeter);
}

bool killProgressMeter(ProgressMeter* meter)
{
    // Unlike the overload without an argument, this ends the current meter even while a batch
    // meter is held.
    if (!meter)
        return progressMeter ? endMeter(progressMeter) : false;
    // The caller's handle dangles afterwards; a batch handle is cleared here.
    return endMeter(meter);
}

void updateProgressMeter(unsigned step, unsigned steps, bool absolute)
{
    if (batchProgressMeter || !progressMeter)
        return;
    advance(progressMeter, step, steps, absolute);
}

void updateProgressMeter(ProgressMeter* meter, unsigned step, unsigned steps, bool absolute)
{
    if (!meter)
        meter = progressMeter;
    if (meter)
        advance(meter, step, steps, absolute);
}

unsigned currentProgressSteps() { return progressMeter ? progressMeter->numberSteps : 0; }
unsigned currentProgressStep() { return progressMeter ? progressMeter->currentStep : 0; }
std::string currentProgressTitle() { return progressMeter ? progressMeter->getTitle() : std::string(); }

// Returns the function just registered, not the one it replaces; null empties the slot.
CommandProgressStart setCommandProgressStartCallback(CommandProgressStart fn)
{
    commands.start = fn;
    return fn;
}
CommandProgressUpdate setCommandProgressUpdateCallback(CommandProgressUpdate fn)
{
    commands.update = fn;
    return fn;
}
CommandProgressEnd setCommandProgressEndCallback(CommandProgressEnd fn)
{
    commands.end = fn;
    return fn;
}
CommandProgressStep setCommandProgressStepCallback(CommandProgressStep fn)
{
    commands.step = fn;
    return fn;
}
const CommandProgress& commandProgress() { return commands; }

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("setCommandProgressStartCallback", [] { return static_cast<bool>(commands.start); });
const SeamListing listedSeam2("setCommandProgressUpdateCallback", [] { return static_cast<bool>(commands.update); });
const SeamListing listedSeam3("setCommandProgressEndCallback", [] { return static_cast<bool>(commands.end); });
const SeamListing listedSeam4("setCommandProgressStepCallback", [] { return static_cast<bool>(commands.step); });
}  // namespace
