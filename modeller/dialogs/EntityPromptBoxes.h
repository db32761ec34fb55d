#pragma once
// The small prompts of the entity menus: the colour palette, the text and
// length prompt and the number prompt. Each builds its dialog, fills it and
// runs it; while an answerer is installed (tests, scripted runs) the filled
// dialog goes to it instead of running modally, and its result is the answer.

#include <string>

class QDialog;

// Answers a filled prompt: sets its fields and answers QDialog::Accepted or
// QDialog::Rejected (or calls accept()/reject() and answers dialog.result()).
using PromptAnswerer = int (*)(QDialog& dialog);
// Installs an answerer (null: run the dialogs modally); answers the previous one.
PromptAnswerer setPromptAnswerer(PromptAnswerer answerer);
// Runs a filled prompt: through the answerer when one is installed, else modally.
int runPromptDialog(QDialog& dialog);

// The colour palette with the entity's name as its title: 0 accepted (the
// chosen colour written), -1 cancelled, -2 a start colour outside [0, 1].
// Fields "red", "green", "blue" (0 to 1) and the name label "name".
int colourPalettePromptBox(const char* name, float& red, float& green, float& blue);

// The text prompt: field "value" with the label "label" above it; the window
// title is the caption, the heading the title. 0 accepted (text written),
// -1 cancelled, -2 when the size is not positive.
int genericStringPromptBox(std::string& text, const char* caption, const char* title, const char* tooltip,
                           const char* label, int width, int height);

// The same prompt for a length in metres, shown and read in the current IO
// units; an accepted text that does not read as a length leaves the value.
// The bounds are not applied.
int genericLengthPromptBox(double& metres, const char* caption, const char* title, double minimum, double maximum,
                           const char* tooltip, const char* label, int width, int height);

// The number prompt: field "value" within [minimum, maximum], the unit text
// beside it. 0 accepted (value written), -1 cancelled, -2 when the start
// value is outside the bounds (written to standard output as refused).
// An accepted value outside the bounds asks again.
int genericDblePromptBox(double& value, const char* caption, const char* label, const char* unit, double minimum,
                         double maximum, const char* tooltip, const char* extra, int width, int height);
