#pragma once
// The entries through which the rest of the program reaches the Global
// Options dialog: made on first use and shown, hidden, its caption
// refreshed; and the missing-file search, which asks the user over the
// dialog's Paths page and adds the folder of a located file to the search
// path.

#include <QPointer>

#include <string>

class GlobalOptionsPopUp;
class GlobalVariables;

// The one dialog; null until first made and again once its owner, the main
// window, has gone.
extern QPointer<GlobalOptionsPopUp> globalOptionsPopUp;

// Makes the dialog on first use (parent: the main window) from the options
// and shows it; later calls only show it, with the options it was made
// with. 0, or -2 when the first fill fails (the dialog is then deleted).
int globalVariablesPromptBox(GlobalVariables* options);
void hideGlobalOptionsPromptBox();
void refreshGlobalOptionsCaption();

// Asks about a missing file over the dialog: 4 at once while all missing
// files are ignored, -2 without a name, -1 without a dialog, else the
// answer (1 retry, 2 ignore, 3 ignore all, 5 located; -3 none).
int globalVariablesEditSearchPath(const char* fileName);
// The user located the file `requested` at `located`: the folder above the
// part of the located path that matches the requested name joins the search
// path and the Paths and Masks pages are refilled. 0, or -1 without a dialog.
int globalVariablesAddSearchPathFromFile(const std::string& requested, const std::string& located);

// What a located scan file tells the active 3D window (its scan's new place).
// Unset: nothing.
using RecordScanLocationHook = void (*)(const std::string& located);
void setRecordScanLocationHook(RecordScanLocationHook hook);

// Set by an "ignore all" answer; while set nothing is asked. Loading
// clears it before it begins.
void setIgnoreAllMissingFiles(bool ignore);
bool getIgnoreAllMissingFiles();
