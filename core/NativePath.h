#pragma once

#include <string>

// Paths inside the suite are Windows-style: stored files, path helpers and
// tests rely on backslash separators. This is the one place that turns such a
// path into one the operating system accepts; call it only where a file is
// opened, created, removed or listed.
std::string nativePath(const std::string& path);

// The reverse: a path the operating system gave us (a directory listing, an
// environment variable) in the suite's backslash form.
std::string suitePath(const std::string& nativeForm);
