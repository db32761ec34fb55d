#pragma once
// The Global Options dialog, made on first use, filled from the options and
// shown. The dialog is not part of this program yet: nothing is shown and
// the options are left as they are.

class GlobalVariables;

void globalVariablesPromptBox(GlobalVariables& options);
