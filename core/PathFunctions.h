#pragma once

// Functions over stored (Windows-style) path text. Only the backslash
// separates components unless a function says it converts forward slashes
// first. None of them touches the file system: translate with nativePath()
// where a file is actually opened.

#include <string>

// The two shared one-character separators.
extern const std::string pathSeparator;  // "\\"
extern const std::string forwardSlash;   // "/"

std::string pathDirectory(const std::string& path);
std::string pathFileName(const std::string& path);
std::string pathBaseName(const std::string& path);
std::string pathExtension(const std::string& path);
std::string replaceExtension(const std::string& path, const std::string& extension);
std::string toBackslashes(const std::string& path);
std::string backslashPath(const char* path);
std::string lastPathComponent(const std::string& path);
std::string lastTwoPathComponents(const std::string& path);
std::string parentDirectory(const std::string& path);
// The directory of `to` relative to the directory of `from`, ending in a
// backslash; empty when both are in one directory or no relative path exists.
std::string relativeDirectory(const std::string& from, const std::string& to);

// The scan library's naming helpers.
std::string fileNameOfPath(const std::string& path);
std::string toBackslashPath(const std::string& path);
std::string folderAndFileName(const std::string& path);
