#pragma once
// The plan view dialog of the registration tools, made once and shown; the
// flag tells it that there is no model window to take the plan from (no
// active 3D window, or a single-scan one). The dialog is not part of this
// program yet: nothing is shown. Answers 0; -2 when its values are invalid.

int planViewPromptBox(bool flag);
