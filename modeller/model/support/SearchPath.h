#pragma once
// Finding the file a model refers to by a short reference (normally the
// scan's folder and file name, Scans\s01.wzc): as given, under the last
// model's folder, then through caches of listings of the search directories,
// matching the folder and file name exactly, then without regard to case,
// then the file name alone. Paths are the suite's backslash paths.
//
// The caches are program-wide and only grow between two calls of
// clearSearchPathCache: a folder is listed once per cache generation, so
// opening a model with many scans in one folder lists it once.

#include <functional>
#include <string>
#include <vector>

// The services of the options dialogs and of the model that the search asks
// for. An empty member falls back to its default, given beside it.
struct SearchPathHooks {
    // Creates and shows the Global Options dialog; non-zero when it cannot be
    // filled. Default: no dialog, -1.
    std::function<int()> promptOptionsDialog;
    // Adds the folder that holds the file's folder to the dialog's search
    // path and applies it (last folder and file name, full path). Default: nothing.
    std::function<void(const std::string&, const std::string&)> addSearchPathForFile;
    // Hides the dialog again. Default: nothing.
    std::function<void()> hideOptionsDialog;
    // The missing-file dialog for the key: 1 or 5 when the user changed the
    // search path, 4 while all missing files are ignored. Default: -1 (no dialog).
    std::function<int(const std::string&)> editSearchPath;
    // Refreshes the search-path page of the Global Options dialog when it
    // exists. Default: nothing.
    std::function<void()> refreshSearchPathPage;
    // The warning that several files qualify: 1 for "Ok", 0 for "Don't warn
    // me again". Default: the shell's message box, kind 3 (Yes is "Ok").
    std::function<int(const std::string&)> warnMultipleFiles;
    // The current directory of the "Model" file type. Default: the options'.
    std::function<std::string()> modelDirectory;
    // The search path and its enabled flags. Default: the options'.
    std::function<void(std::vector<std::string>&, std::vector<bool>&)> searchPaths;
    // The "ASCII" file type's extensions. Default: the options', else "asc".
    std::function<std::vector<std::string>()> asciiExtensions;
    // Forgets the missing-file dialog's "ignore all" answer. Default: nothing.
    std::function<void()> forgetIgnoreAll;
};

// Installs the hooks; answers the previous ones.
SearchPathHooks setSearchPathHooks(SearchPathHooks hooks);

// The full path of the file for the name, or an empty text. `directories`
// (with or without a trailing backslash) are normally the enabled entries of
// the search path; `ask` allows the user to be asked.
std::string findFileInSearchPath(const std::vector<std::string>& directories, const std::string& name,
                                 bool ask);

// Appends to out, in order, every entry whose flag is set, then refreshes the
// Global Options dialog's search-path page.
void collectFlaggedEntries(const std::vector<std::string>& entries, const std::vector<bool>& flags,
                           std::vector<std::string>& out);

// The enabled entries of the search path (the hooks' or the options'), in order.
std::vector<std::string> enabledSearchDirectories();

// Before a load: the next missing file is asked about again, whatever the
// missing-file dialog was last told.
void forgetIgnoreAllMissingFiles();

// Opens the Global Options dialog, adds the folder that holds the found
// file's folder to its search path and hides the dialog again.
void addSearchPathForFoundFile(const std::string& found);

// Empties every cache, so that the next search lists its folders anew.
void clearSearchPathCache();

// The candidates for a key (folder, backslash, file name), in directory order
// and then in listing order.
std::vector<std::string> searchPathLookup(const std::vector<std::string>& directories, const std::string& key);

// Set when the user answered "Don't warn me again"; lasts for the program
// run unless cleared here.
bool multipleFilesWarningSilenced();
void setMultipleFilesWarningSilenced(bool silenced);
