#pragma once
// Progress of long operations, reported without knowing about windows: start
// a display, advance it, change its text, end it. There is one current meter;
// a batch operation can hold its own meter (batchProgressMeter) so that the
// operations it runs cannot open, step or close displays of their own.

#include <string>

class ProgressMeter {
public:
    ProgressMeter(std::string title, unsigned numberSteps, bool shown);
    virtual ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // Called by the end functions just before the meter is deleted. The plain
    // form writes "\r100 %  -  Finished." and a line end to standard output.
    virtual void finish();
    // Shows the current step. The plain form writes "\r", a spinner character,
    // " ", the percentage and " %\t " to standard output.
    virtual void display();

    // Sets the step (and displays it) only for a step below the total.
    void setCurrentStep(unsigned step);
    void setNumberSteps(unsigned steps, bool absolute);
    std::string getTitle() const { return title; }

    bool shown;
    unsigned numberSteps;
    unsigned currentStep = 0;

protected:
    const std::string title;
};

// The current meter (owned: the end functions delete it), and the batch handle.
extern ProgressMeter* progressMeter;
extern ProgressMeter* batchProgressMeter;

// Ends the current meter; false without one or while a batch meter is held.
bool killProgressMeter();
// Ends the given meter (the current one when null); the current meter stays
// unless it was the one ended.
bool killProgressMeter(ProgressMeter* meter);
// Advances the current meter: steps sets (absolute) or adds to the total,
// then the step is set when the meter is shown. Nothing while a batch meter is held.
void updateProgressMeter(unsigned step, unsigned steps, bool absolute);
void updateProgressMeter(ProgressMeter* meter, unsigned step, unsigned steps, bool absolute);
unsigned currentProgressSteps();
unsigned currentProgressStep();
std::string currentProgressTitle();

// The progress services the command handlers call; start-up registers them.
using CommandProgressStart = int (*)(const std::string& title, int steps, bool withCancel);
using CommandProgressUpdate = void (*)(unsigned step, unsigned steps, bool absolute);
using CommandProgressEnd = bool (*)();
using CommandProgressStep = unsigned (*)();
CommandProgressStart setCommandProgressStartCallback(CommandProgressStart fn);
CommandProgressUpdate setCommandProgressUpdateCallback(CommandProgressUpdate fn);
CommandProgressEnd setCommandProgressEndCallback(CommandProgressEnd fn);
CommandProgressStep setCommandProgressStepCallback(CommandProgressStep fn);
struct CommandProgress {
    CommandProgressStart start = nullptr;
    CommandProgressUpdate update = nullptr;
    CommandProgressEnd end = nullptr;
    CommandProgressStep step = nullptr;
};
const CommandProgress& commandProgress();
