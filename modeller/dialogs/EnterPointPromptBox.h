#pragma once
// The "Enter Point" prompt: a label and two positions typed as "x, y, z".
// It runs through runPromptDialog, so an installed prompt answerer (tests,
// scripted runs) fills and answers it. Fields "label", "position" and
// "second".

#include "core/Vector.h"

#include <string>

// Shows the prompt with position preset (the second position too) until the
// user accepts a label and two well-formed positions ("A label must be
// supplied" or "Badly formed position" on the status line after a bad
// entry, and the prompt shows again) or cancels. True when accepted.
bool enterPointPromptBox(std::string& label, Vector& position, Vector& second);

// "x, y, z" (commas or blanks between three finite numbers, nothing else) to
// a position; false for anything else.
bool readPosition(const std::string& text, Vector& out);
