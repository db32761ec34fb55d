#pragma once
// What the fuzz targets and the corpus tests do with arbitrary bytes: read
// them as the modelling program's options file and as a window layout file.
// Any crash, hang or sanitizer report is a fault; so is a layout whose text,
// read back, does not give the same text again.

#include "GlobalVariables.h"
#include "WindowLayout.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// A folder of the process's own, removed with what it holds when the process
// ends.
class ExerciseFolder {
public:
    ExerciseFolder()
    {
        char pattern[] = "/tmp/shell-exercise-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            path = made;
    }
    ~ExerciseFolder()
    {
        std::error_code ignored;
        if (path != "/tmp")
            std::filesystem::remove_all(path, ignored);
    }
    std::string path = "/tmp";
};

inline const std::string& exerciseFolder()
{
    static const ExerciseFolder folder;
    return folder.path;
}

inline void exerciseModellerOptionsBytes(const uint8_t* data, size_t size)
{
    const std::string file = exerciseFolder() + "/.pyxXmlOptions";
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    {
        GlobalVariables options(exerciseFolder());
        options.readOptionsFile();
        std::vector<std::string> paths;
        std::vector<bool> exists;
        options.getSearchPaths(paths, exists);
        options.writeOptionsFile();
        for (int kind = 0; kind < 12; ++kind)
            (void)options.isMaskKindShown(kind);
        // What was kept aside is not ours to keep.
        if (!options.keptAsideAs().empty())
            std::remove(options.keptAsideAs().c_str());
    }
    // The file just written reads back without being set aside.
    GlobalVariables again(exerciseFolder());
    if (!again.keptAsideAs().empty())
        std::abort();
    std::remove(file.c_str());
}

inline void exerciseLayoutBytes(const uint8_t* data, size_t size)
{
    WindowLayout layout;
    layout.parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::string text = layout.text();
    WindowLayout back;
    if (!back.parse(text) || back.text() != text)
        std::abort();
}
