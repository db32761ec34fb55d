#pragma once
// The SQL trace: one line per statement sent, in sqlPyx.log beside the run
// log (the temporary folder), readable by its owner only. A link or another
// user's file under that name is never written through.

#include <string>

// Appends the text and a line break; nothing when the file cannot be opened
// safely or no folder is known.
void sqlTrace(const std::string& text);
// The trace file's path ("" without a folder).
std::string sqlTraceFilePath();
