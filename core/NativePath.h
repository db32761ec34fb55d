#pragma once

#include <string>
#include <vector>

// Paths inside the suite are Windows-style: stored files, path helpers and
// tests rely on backslash separators. This is the one place that turns such a
// path into one the operating system accepts; call it only where a file is
// opened, created, removed or listed.
std::string nativePath(const std::string& path);

// The reverse: a path the operating system gave us (a directory listing, an
// environment variable) in the suite's backslash form.
std::string suitePath(const std::string& nativeForm);

// True when a file of that name can be opened for reading.
bool fileExists(const std::string& path);

// True when anything exists under that name, readable or not.
bool pathExists(const std::string& path);

// True when that name is a folder.
bool isFolder(const std::string& path);

// The names in the folder (not "." and ".."), as the file system holds their
// bytes, in no particular order; nothing when it cannot be listed.
std::vector<std::string> folderEntries(const std::string& folder);

// Creates the folder and any missing folders above it, by the name's bytes.
// True when the folder exists afterwards.
bool makeFolders(const std::string& path);

class QString;

// A suite path as Qt shows it (labels, messages, file dialogs). Qt 6 decodes
// file names as UTF-8 on this platform, so bytes that are not UTF-8 come back
// as U+FFFD: never open a file through this string; use openNativeFile or
// ReplaceFile with the suite path itself.
QString nativeQPath(const std::string& path);

// The reverse, for a name Qt gave us (a file dialog's answer): its bytes in
// the suite's backslash form.
std::string pathFromQString(const QString& nativeForm);

// A message about a file that could not be opened or read: the program's
// words, the file as Qt shows it, and the reason when one is known, each on
// a line of its own.
std::string fileProblemMessage(const std::string& words, const std::string& path, const std::string& reason);
