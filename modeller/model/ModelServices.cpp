/*
 * Keeps the five function slots through which the model tree reports messages and progress, and
 * lets the tree run with none of them filled. The setters fill the slots; modelMessage and the
 * modelProgress calls then pass through them, or fall back on a console line, a fixed answer or
 * doing nothing. The slots and the one text buffer are module-wide and have no lock.
 */
#include "ModelServices.h"

#include "core/Seam.h"
#include "core/CoreMessage.h"

#include <cstdarg>
#include <iostream>

namespace {
ProgressStartFunction startSlot = nullptr;
ProgressStepFunction stepSlot = nullptr;
ProgressEndFunction endSlot = nullptr;
ProgressPositionFunction positionSlot = nullptr;
MessageFunction messageSlot = nullptr;

char formatBuffer[printfToBufferSize];
}  // namespace

// Returns the function just stored, not the one it replaced, so a caller that wants to put the old
// one back must read the getter first.
ProgressStartFunction setProgressStartCallback(ProgressStartFunction f) { return startSlot = f; }
ProgressStepFunction setProgressStepCallback(ProgressStepFunction f) { return stepSlot = f; }
ProgressEndFunction setProgressEndCallback(ProgressEndFunction f) { return endSlot = f; }
ProgressPositionFunction setProgressPositionCallback(ProgressPositionFunction f) { return positionSlot = f; }
MessageFunction setMessageCallback(MessageFunction f) { return messageSlot = f; }

ProgressStartFunction progressStartCallback() { return startSlot; }
ProgressStepFunction progressStepCallback() { return stepSlot; }
ProgressEndFunction progressEndCallback() { return endSlot; }
ProgressPositionFunction progressPositionCallback() { return positionSlot; }
MessageFunction messageCallback() { return messageSlot; }

int printMessageToConsole(const char* text, int kind)
{
    std::cout << (text ? text : "") << kind << std::endl;
    return 1;
}

int modelMessage(const char* text, int kind)
{
    // The fallback is stored and not just called: after a first message, messageCallback and the
    // seam list see the slot as filled.
    if (!messageSlot) messageSlot = printMessageToConsole;
    return messageSlot(text, kind);
}

int modelProgressStart(const char* title, int totalSteps, bool withCancel)
{
    return startSlot ? startSlot(title, totalSteps, withCancel) : 1;
}

void modelProgressStep(int stepToShow, int stepsToAdd, bool absolute)
{
    if (stepSlot) stepSlot(stepToShow, stepsToAdd, absolute);
}

void modelProgressEnd()
{
    if (endSlot) endSlot();
}

int modelProgressPosition() { return positionSlot ? positionSlot() : 0; }

const char* printfToBuffer(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatIntoBufferV(formatBuffer, sizeof formatBuffer, format, arguments);
    va_end(arguments);
    return formatBuffer;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("setMessageCallback", [] { return static_cast<bool>(messageSlot); });
const SeamListing listedSeam2("setProgressStartCallback", [] { return static_cast<bool>(startSlot); });
const SeamListing listedSeam3("setProgressStepCallback", [] { return static_cast<bool>(stepSlot); });
const SeamListing listedSeam4("setProgressEndCallback", [] { return static_cast<bool>(endSlot); });
const SeamListing listedSeam5("setProgressPositionCallback", [] { return static_cast<bool>(positionSlot); });
}  // namespace
