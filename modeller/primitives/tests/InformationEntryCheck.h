#pragma once
// Checks an object's information text against its entry of the shared table
// infoTextFormats: the whole entry with every field filled (a "%s" by any
// text, a "%.4lf" by a number of four decimals), then nothing but the
// closing sentences the objects add.

#include "core/fit/SurfaceCore.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

inline std::string informationEntryPattern(int entry)
{
    const std::string format = infoTextFormats[entry];
    std::string pattern;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%s") == 0) {
            pattern += "(.*)";
            ++i;
        } else if (format.compare(i, 5, "%.4lf") == 0) {
            pattern += "(-?[0-9]+\\.[0-9]{4})";
            i += 4;
        } else if (std::string("\\^$.|?*+()[]{}").find(format[i]) != std::string::npos) {
            pattern += '\\';
            pattern += format[i];
        } else {
            pattern += format[i];
        }
    }
    return pattern + "(<br><b>Normal:</b> \\[-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\\]<br> )?" +
           "(<br><br>This object has a transform\\.)?(<br>Printout in (World|Local) Frame\\.)?";
}

// The text fills the entry; its first field (the name) is name.
inline void expectInformationEntry(const std::string& text, int entry, const std::string& name)
{
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(text, fields, std::regex(informationEntryPattern(entry))))
        << "entry " << entry << " does not give\n"
        << text;
    EXPECT_EQ(fields[1].str(), name);
}
