#pragma once
// The run log: one text file in the temporary directory that every module
// writes its diagnostics to. Five files (PyxRunA.log to PyxRunE.log) rotate
// so that the logs of the last runs survive a new start.

#include <fstream>
#include <string>

extern std::ofstream runLog;

// TEMP (then TMPDIR, then /tmp) with a trailing separator; set by chooseLogFile.
extern std::string tempDirectory;

// The log file for this run: the first missing one of A to E, else the one
// modified longest ago (the earlier letter on equal times).
std::string chooseLogFile();
// Opens the run log for this run, emptied; a link or a file of another user
// under that name is refused (the stream then stays failed and lines are lost).
bool openRunLog(const std::string& path);
// The log header: program, path, version, time and the debug flags.
void writeRunLogHeader(std::ostream& out, const std::string& programPath, const std::string& versionString);
// a*1000000 + b*10000 + c*100 + d of "a.b.c.d"; missing parts count 0.
int versionNumber(const std::string& text);

inline constexpr const char* programDisplayName = "Pyx Plastor";
inline constexpr const char* versionLabel = "3.96 ";
