#pragma once
// Process-wide switches that the main window sets and modules below it read.

// While set, a model is saved in the form program versions 3.91 and earlier read.
extern bool saveOlderModelFormat;
// While set, the search-path lookup does not repeat its "Multiple files found" warning.
extern bool searchPathWarningSilenced;
// Scans and their targets are shown in bubble views rather than 2D scan windows.
extern unsigned char useBubbleViewForScans;
// True while the main window's model actions are enabled.
extern bool modelActionsEnabled;
// Whether the bubble views' fits use constraints, one switch for the
// structure tools and one for the pipework tools; set by the fit-options
// pop-up, not saved.
extern bool structureFitConstraints;
extern bool pipeworkFitConstraints;
