/*
 * Flattens a name into a single file name: "../a:b" becomes "___a_b", and empty stays empty.
 */
#include "ExportFileNames.h"

std::string safeFileStem(const std::string& name)
{
    std::string stem = name;
    for (char& c : stem)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    for (char& c : stem) {
        if (c != '.')
            break;
        c = '_';
    }
    return stem;
}
