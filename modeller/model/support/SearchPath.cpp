#include "SearchPath.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Cache = std::multimap<std::string, std::string>;

// Program-wide, used by one search at a time on the GUI thread.
struct SearchPathCaches {
    Cache exactNames;       // folder\file as listed -> full path
    Cache exactNamesLower;  // the same with lower-case keys
    Cache fileNames;        // file name -> full path, from the search directories themselves
    Cache fileNamesLower;
    // First key components whose folders were listed, each with the filter
    // it was listed with: a folder listed for one extension is listed again
    // for another, or files of that extension would never be found.
    std::vector<std::pair<std::string, std::string>> scannedFolderKeys;
    std::vector<std::string> fileNameFilters;  // filters the file-name cache was filled with
    std::set<std::string> exactPaths;          // full paths already in exactNames
    std::set<std::string> namePaths;           // full paths already in fileNames
};

SearchPathCaches caches;
bool dontWarnMultipleFiles = false;
SearchPathHooks hooks;

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string withoutTrailingBackslash(const std::string& path)
{
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

// A plain file that opens for reading (a directory opens too on this platform).
bool readableFile(const std::string& path)
{
    if (path.empty())
        return false;
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return plain;
}

// --- defaults of the hooks ------------------------------------------------------------

int defaultWarnMultipleFiles(const std::string& text) { return showMessageString(text, 3); }

std::string defaultModelDirectory()
{
    GlobalVariables* options = currentOptions();
    if (!options)
        return {};
    const FileKindSettings* model = options->fileKind("Model");
    return model ? model->currentDirectory : std::string();
}

void defaultSearchPaths(std::vector<std::string>& entries, std::vector<bool>& flags)
{
    entries.clear();
    flags.clear();
    if (GlobalVariables* options = currentOptions())
        options->getSearchPaths(entries, flags);
}

std::vector<std::string> defaultAsciiExtensions()
{
    std::string directory;
    std::vector<std::string> extensions;
    GlobalVariables* options = currentOptions();
    if (!options || !options->getFileTypeSettings("ASCII", directory, extensions))
        return {"asc"};
    return extensions;
}

int promptOptionsDialog() { return hooks.promptOptionsDialog ? hooks.promptOptionsDialog() : -1; }

// --- listings ---------------------------------------------------------------------------

// "*." and the wanted file's extension, then ";*." and the first ASCII
// extension; matched without regard to case, as the file system of the
// stored paths does. An empty extension matches names without one.
struct Filter {
    std::vector<std::string> extensions;  // lower case
    std::string text;

    bool matches(const std::string& fileName) const
    {
        const std::size_t dot = fileName.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : lower(fileName.substr(dot + 1));
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    }
};

Filter filterFor(const std::string& key)
{
    Filter filter;
    const std::string extension = pathExtension(pathFileName(key));
    filter.extensions.push_back(lower(extension));
    filter.text = "*." + extension;
    const std::vector<std::string> ascii = hooks.asciiExtensions ? hooks.asciiExtensions() : defaultAsciiExtensions();
    if (!ascii.empty()) {
        filter.extensions.push_back(lower(ascii.front()));
        filter.text += ";*." + ascii.front();
    }
    return filter;
}

// Plain files of the folder that pass the filter, sorted by name without
// regard to case. A folder that does not exist lists nothing.
std::vector<std::string> listFolder(const std::string& folder, const Filter& filter)
{
    std::vector<std::pair<std::string, std::string>> listed;  // lower case, as on disk
    const std::string native = nativePath(folder);
    for (const std::string& name : folderEntries(folder)) {
        if (!filter.matches(name))
            continue;
        struct stat st;
        if (::stat(((native.empty() ? "." : native) + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            listed.emplace_back(lower(name), name);
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> names;
    names.reserve(listed.size());
    for (auto& entry : listed)
        names.push_back(std::move(entry.second));
    return names;
}

// The folder of that name under the directory, found without regard to case
// when the exact name does not exist, as the stored paths' file system does;
// its name as on disk, so that the keys hold the names as listed.
std::string folderOnDisk(const std::string& directory, const std::string& name)
{
    const std::string exact = directory + "\\" + name;
    struct stat st;
    if (name.empty() || ::stat(nativePath(exact).c_str(), &st) == 0)
        return exact;
    std::vector<std::string> matches;
    const std::string wanted = lower(name);
    for (const std::string& candidate : folderEntries(directory))
        if (lower(candidate) == wanted && isFolder(directory + "\\" + candidate))
            matches.push_back(candidate);
    if (matches.empty())
        return exact;
    std::sort(matches.begin(), matches.end());
    return directory + "\\" + matches.front();
}

std::vector<std::string> entriesOf(const Cache& cache, const std::string& key)
{
    std::vector<std::string> found;
    const auto range = cache.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        found.push_back(it->second);
    return found;
}

void rebuildLower(const Cache& from, Cache& to)
{
    if (from.size() == to.size())
        return;
    to.clear();
    for (const auto& [key, path] : from)
        to.emplace(lower(key), path);
}

// Step 1 of the search: the name as given. A file found there teaches the
// search path the folder above its own folder, through the options dialog.
bool checkFileAndLearnFolder(const std::vector<std::string>& directories, const std::string& name)
{
    if (!readableFile(name))
        return false;
    const std::string folder = withoutTrailingBackslash(parentDirectory(name));
    if (folder.empty())
        return true;
    for (const std::string& directory : directories)
        if (withoutTrailingBackslash(directory) == folder)
            return true;
    if (promptOptionsDialog() == 0) {
        if (hooks.addSearchPathForFile)
            hooks.addSearchPathForFile(lastTwoPathComponents(name), name);
        if (hooks.hideOptionsDialog)
            hooks.hideOptionsDialog();
    }
    return true;
}

std::string findInModelDirectory(std::string name)
{
    name.erase(0, name.find_first_not_of('\\'));
    const std::string directory = hooks.modelDirectory ? hooks.modelDirectory() : defaultModelDirectory();
    if (directory.empty())
        return {};
    const std::string path = directory + (directory.back() == '\\' ? "" : "\\") + name;
    return readableFile(path) ? path : std::string();
}

std::string warningText(const std::vector<std::string>& candidates)
{
    std::string text = "<h3>Found the following files in the search path:</h3>\n";
    for (const std::string& candidate : candidates)
        text += "<li>" + candidate + "\n";
    return text + "<li>Using the first.";
}

// One pass of the search without asking.
std::string findOnce(const std::vector<std::string>& directories, const std::string& name, const std::string& key)
{
    if (checkFileAndLearnFolder(directories, name))
        return name;
    const std::string inModel = findInModelDirectory(name);
    if (!inModel.empty())
        return inModel;
    const std::vector<std::string> candidates = searchPathLookup(directories, key);
    if (candidates.size() > 1 && !dontWarnMultipleFiles) {
        const int answer =
            hooks.warnMultipleFiles ? hooks.warnMultipleFiles(warningText(candidates)) : defaultWarnMultipleFiles(warningText(candidates));
        if (answer == 0)
            dontWarnMultipleFiles = true;
        std::cout << "pressed " << answer << std::endl;
    }
    return candidates.empty() ? std::string() : candidates.front();
}

}  // namespace

SearchPathHooks setSearchPathHooks(SearchPathHooks replacement)
{
    std::swap(hooks, replacement);
    return replacement;
}

bool multipleFilesWarningSilenced() { return dontWarnMultipleFiles; }
void setMultipleFilesWarningSilenced(bool silenced) { dontWarnMultipleFiles = silenced; }

void clearSearchPathCache() { caches = SearchPathCaches(); }

void collectFlaggedEntries(const std::vector<std::string>& entries, const std::vector<bool>& flags,
                           std::vector<std::string>& out)
{
    for (std::size_t i = 0; i < entries.size() && i < flags.size(); ++i)
        if (flags[i])
            out.push_back(entries[i]);
    if (hooks.refreshSearchPathPage)
        hooks.refreshSearchPathPage();
}

std::vector<std::string> searchPathLookup(const std::vector<std::string>& directories, const std::string& key)
{
    // The options forget these caches whenever the search path changes.
    // Caches are empty until the first lookup, so telling them here is soon enough.
    static const bool resetRegistered = [] {
        setSearchCacheReset(clearSearchPathCache);
        return true;
    }();
    (void)resetRegistered;
    const std::string wanted = key.size() > 0 && key[0] == '\\' ? key.substr(1) : key;
    std::vector<std::string> found = entriesOf(caches.exactNames, key);
    if (!found.empty())
        return found;

    const Filter filter = filterFor(key);
    // The folder listed for the key: a key without one lists each search
    // directory itself, once, whatever its file name.
    const std::size_t slash = wanted.rfind('\\');
    const std::string first = slash == std::string::npos ? std::string() : wanted.substr(0, wanted.find('\\'));
    const std::pair<std::string, std::string> scanned(first, filter.text);
    const bool listed = std::find(caches.scannedFolderKeys.begin(), caches.scannedFolderKeys.end(), scanned) !=
                        caches.scannedFolderKeys.end();
    if (!listed || caches.exactNames.empty()) {
        if (!listed)
            caches.scannedFolderKeys.push_back(scanned);
        for (const std::string& directory : directories) {
            if (directory.empty())
                continue;
            // The folder of the wanted file under this directory.
            const std::string base = withoutTrailingBackslash(directory);
            const std::string folder = slash == std::string::npos
                                           ? base
                                           : folderOnDisk(base, wanted.substr(0, slash));
            for (const std::string& fileName : listFolder(folder, filter)) {
                const std::string path = folder + "\\" + fileName;
                if (!caches.exactPaths.insert(path).second)
                    continue;
                caches.exactNames.emplace(lastTwoPathComponents(path), path);
            }
        }
        found = entriesOf(caches.exactNames, key);
        if (!found.empty())
            return found;
    }

    rebuildLower(caches.exactNames, caches.exactNamesLower);
    found = entriesOf(caches.exactNamesLower, lower(key));
    if (!found.empty())
        return found;

    if (caches.fileNames.empty() || std::find(caches.fileNameFilters.begin(), caches.fileNameFilters.end(),
                                              filter.text) == caches.fileNameFilters.end()) {
        caches.fileNameFilters.push_back(filter.text);
        for (const std::string& directory : directories) {
            if (directory.empty())
                continue;
            const std::string folder = withoutTrailingBackslash(directory);
            for (const std::string& fileName : listFolder(folder, filter)) {
                const std::string path = folder + "\\" + fileName;
                if (caches.namePaths.insert(path).second)
                    caches.fileNames.emplace(fileName, path);
            }
        }
    }
    const std::string fileName = pathFileName(key);
    found = entriesOf(caches.fileNames, fileName);
    if (!found.empty())
        return found;

    rebuildLower(caches.fileNames, caches.fileNamesLower);
    return entriesOf(caches.fileNamesLower, lower(fileName));
}

void addSearchPathForFoundFile(const std::string& found)
{
    if (promptOptionsDialog() != 0)
        return;
    if (hooks.addSearchPathForFile)
        hooks.addSearchPathForFile(lastTwoPathComponents(found), found);
    if (hooks.hideOptionsDialog)
        hooks.hideOptionsDialog();
}

std::vector<std::string> enabledSearchDirectories()
{
    std::vector<std::string> entries;
    std::vector<bool> flags;
    if (hooks.searchPaths)
        hooks.searchPaths(entries, flags);
    else
        defaultSearchPaths(entries, flags);
    std::vector<std::string> out;
    collectFlaggedEntries(entries, flags, out);
    return out;
}

std::string findFileInSearchPath(const std::vector<std::string>& directories, const std::string& name, bool ask)
{
    // A reference without a folder is its own key.
    std::string key = lastTwoPathComponents(name);
    if (key.empty())
        key = toBackslashes(name);
    std::vector<std::string> searched = directories;
    std::string wanted = name;
    for (;;) {
        const std::string found = findOnce(searched, wanted, key);
        if (!found.empty() || !ask)
            return found;
        if (promptOptionsDialog() != 0)
            return {};
        const int answer = hooks.editSearchPath ? hooks.editSearchPath(key) : -1;
        if (answer != 1 && answer != 5)
            return {};
        // The user changed the search path: search again with the same key,
        // over freshly listed folders.
        clearSearchPathCache();
        std::vector<std::string> entries;
        std::vector<bool> flags;
        if (hooks.searchPaths)
            hooks.searchPaths(entries, flags);
        else
            defaultSearchPaths(entries, flags);
        searched.clear();
        collectFlaggedEntries(entries, flags, searched);
        wanted = key;
    }
}

void forgetIgnoreAllMissingFiles()
{
    if (hooks.forgetIgnoreAll)
        hooks.forgetIgnoreAll();
}
