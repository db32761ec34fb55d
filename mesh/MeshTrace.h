#pragma once
// Where the mesh library's stage lines go: a sink that shows nothing until
// the program installs one (diagnostics proper go to standard output).

#include <functional>
#include <string>

using MeshTraceSink = std::function<void(const std::string&)>;

void setMeshTraceSink(MeshTraceSink sink);
// printf-style; formatted only when a sink is installed.
void meshTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
