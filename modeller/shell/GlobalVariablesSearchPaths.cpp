// The file kinds' settings and the search-path list of the options object,
// as the file searches of the model read them.

#include "GlobalVariables.h"

#include <core/NativePath.h>

#include <filesystem>
#include <system_error>

namespace {

std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

bool GlobalVariables::getFileTypeSettings(const std::string& kind, std::string& directory,
                                          std::vector<std::string>& extensions)
{
    const FileKindSettings* settings = fileKind(kind);
    // An unknown kind leaves both output arguments as the caller passed them; they are replaced
    // only when the result is true.
    if (!settings)
        return false;
    directory = settings->directory;
    extensions.clear();
    const std::string& text = settings->extensions;
    std::size_t start = 0;
    // For "ptx xyz" the blank is at 3, so "ptx" is taken and start becomes 4; no further blank is
    // found, so the rest, "xyz", ends the list. A trailing blank puts start at the text's end and
    // adds no empty entry.
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        const std::string part = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        // A leading or doubled blank gives an empty part, which ends the list: "a  b" yields only
        // "a".
        if (part.empty())
            break;
        extensions.push_back(part);
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return true;
}

// The two lists run in parallel: exists[i] tells whether directories[i] is a directory now.
// Missing directories stay listed, in document order.
void GlobalVariables::getSearchPaths(std::vector<std::string>& directories, std::vector<bool>& exists)
{
    directories.clear();
    exists.clear();
    std::error_code error;
    // Without an options file both lists stay empty, whatever the document in memory holds.
    if (!std::filesystem::exists(optionsFile_, error))
        return;
    QDomElement searchPath;
    const QDomElement root = document_.documentElement();
    for (QDomElement tab = root.firstChildElement("tab"); !tab.isNull(); tab = tab.nextSiblingElement("tab"))
        if (tab.attribute("name") == "SearchPath") {
            searchPath = tab;
            break;
        }
    if (searchPath.isNull())
        return;

    // Removal waits until the walk is over, because a removed element has no next sibling and
    // would end the loop early.
    std::vector<QDomElement> duplicates;
    for (QDomElement path = searchPath.firstChildElement("path"); !path.isNull();
         path = path.nextSiblingElement("path")) {
        const std::string directory = latin1(path.text());
        bool seen = false;
        // The comparison is exact, so spellings differing in case or a trailing separator count as
        // different entries.
        for (const std::string& taken : directories)
            seen = seen || taken == directory;
        if (seen) {
            duplicates.push_back(path);
            continue;
        }
        directories.push_back(directory);
        exists.push_back(std::filesystem::is_directory(nativePath(directory), error));
    }
    // An entry given twice is dropped from the file at its first query.
    for (QDomElement& duplicate : duplicates)
        searchPath.removeChild(duplicate);
    // A query that finds no duplicates writes nothing.
    if (!duplicates.empty())
        saveOptionsFile(0);
}
