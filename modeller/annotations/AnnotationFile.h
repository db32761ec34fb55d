#pragma once
// The line form of the annotations file: keys and values separated by ",".
// A comma inside a text is written "\," (and a run of backslashes before a
// comma doubled), so labels and names keep their commas; lines of files
// written before read as they always did.

#include <string>
#include <vector>

// The tokens of a line: the runs between separating commas, escapes undone;
// empty runs give no token.
std::vector<std::string> splitAnnotationLine(const std::string& line);
// A text as it is written into a line; `beforeSeparator` when a separating
// comma follows it on the line.
std::string escapeAnnotationText(const std::string& text, bool beforeSeparator);
