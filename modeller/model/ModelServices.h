#pragma once
// The model-tree module's ways out to the user: five function slots that the
// application fills at start-up with its message box and its progress
// display, the console message function every node falls back on, and the
// formatting buffer in which the program builds its message texts.

#include <cstddef>

using ProgressStartFunction = int (*)(const char* title, int totalSteps, bool withCancel);
using ProgressStepFunction = void (*)(int stepToShow, int stepsToAdd, bool absolute);
using ProgressEndFunction = void (*)();
using ProgressPositionFunction = int (*)();
using MessageFunction = int (*)(const char* text, int kind);

// Each stores the function in its slot (null empties it) and returns it.
ProgressStartFunction setProgressStartCallback(ProgressStartFunction f);
ProgressStepFunction setProgressStepCallback(ProgressStepFunction f);
ProgressEndFunction setProgressEndCallback(ProgressEndFunction f);
ProgressPositionFunction setProgressPositionCallback(ProgressPositionFunction f);
MessageFunction setMessageCallback(MessageFunction f);

ProgressStartFunction progressStartCallback();
ProgressStepFunction progressStepCallback();
ProgressEndFunction progressEndCallback();
ProgressPositionFunction progressPositionCallback();
MessageFunction messageCallback();

// Writes the text with the kind's number behind it and a line end to standard
// output; answers 1 (OK).
int printMessageToConsole(const char* text, int kind);

// Shows a message through the message slot, falling back on the console when
// the slot is empty; answers the slot's answer.
int modelMessage(const char* text, int kind);

// Runs the progress slots when they are set (the start answers non-zero when
// none is set: no display started).
int modelProgressStart(const char* title, int totalSteps, bool withCancel);
void modelProgressStep(int stepToShow, int stepsToAdd, bool absolute);
void modelProgressEnd();
int modelProgressPosition();

inline constexpr std::size_t printfToBufferSize = 2568;

// printf into the module's one buffer of printfToBufferSize bytes, which is
// returned; valid until the next call. A longer text is cut to fit.
const char* printfToBuffer(const char* format, ...) __attribute__((format(printf, 1, 2)));
