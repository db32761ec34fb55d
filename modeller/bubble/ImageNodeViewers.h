#pragma once
// The scan nodes' 2D windows and bubble viewers, made and driven for the
// model tree through scanNodeViewHooks().

// Fills scanNodeViewHooks(); the program's start-up calls it before a model opens.
void installScanNodeViewHooks();
