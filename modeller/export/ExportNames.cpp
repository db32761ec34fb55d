/*
 * Replaces line breaks, and the quote character unless it is 0, with underscores.
 */
#include "ExportNames.h"

std::string recordSafeName(const std::string& name, char quote)
{
    std::string out = name;
    for (char& c : out)
        if (c == '\r' || c == '\n' || (quote != 0 && c == quote))
            c = '_';
    return out;
}
