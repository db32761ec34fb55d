/*
 * Each exercise function writes the given bytes to a scratch file, runs the matching reader on it,
 * deletes the file and condenses the outcome into an int. A scratch file that cannot be written
 * gives -1 in all three.
 */
#pragma once

// Writes arbitrary bytes as the processor's options file, a
// "transforms.txt" report and a photograph's ".data" file and reads them:
// every read must end cleanly.

#include "scanprocessor/ColourGenerationHelper.h"
#include "scanprocessor/GlobalOptionsFileParser.h"
#include "scanprocessor/ScanWorldTransforms.h"

#include "core/NativePath.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The process id keeps runs side by side from sharing a file. An unset or empty TMPDIR falls back
// to /tmp.
inline std::string processorExerciseFile(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/" + name + std::to_string(::getpid());
}

inline bool writeProcessorExerciseFile(const std::string& file, const uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    // Empty input may come with a null pointer, so only the empty file is created.
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

// Answers the number of options read back after storing one.
inline int exerciseOptionsBytes(const uint8_t* data, std::size_t size)
{
    static const std::string file = processorExerciseFile("options_exercise_");
    if (!writeProcessorExerciseFile(file, data, size))
        return -1;
    int found = 0;
    {
        // The inner block ends the parser's life before the file is removed.
        ferrowin::GlobalOptionsFileParser parser(suitePath(file));
        std::string text;
        double number = 0;
        int integer = 0;
        found += parser.getString("ConverterOptions", "RangeLimitMax", text);
        found += parser.getDouble("ConverterOptions", "RangeLimitMin", number);
        found += parser.getInt("Control", "Checksum", integer);
        parser.tabChecksum("ConverterOptions");
        // Stores a value, saves, and reads it through a second parser, so it must come from the
        // file. With the three reads above, the answer is at most 4.
        if (parser.setInt("ConverterOptions", "OptionsEditable", 1) && parser.save()) {
            ferrowin::GlobalOptionsFileParser again(suitePath(file));
            found += again.getInt("ConverterOptions", "OptionsEditable", integer) && integer == 1;
        }
    }
    std::remove(file.c_str());
    return found;
}

// Answers the number of records read.
inline int exerciseTransformsBytes(const uint8_t* data, std::size_t size)
{
    static const std::string file = processorExerciseFile("transforms_exercise_");
    if (!writeProcessorExerciseFile(file, data, size))
        return -1;
    ScanWorldTransformMap map;
    const bool read = readScanWorldTransforms(suitePath(file), map);
    std::remove(file.c_str());
    return read ? int(map.size()) : -1;
}

// Answers 1 when the file was read, after mapping a few pixels with it.
inline int exerciseDataFileBytes(const uint8_t* data, std::size_t size)
{
    static const std::string file = processorExerciseFile("data_exercise_");
    if (!writeProcessorExerciseFile(file, data, size))
        return -1;
    ColourGenerationHelper helper;
    const bool read = helper.readDataFile(suitePath(file));
    std::remove(file.c_str());
    // Assigns only the image part of the helper, leaving the placement values just read in place.
    helper.QImage::operator=(QImage(7, 5, QImage::Format_RGB32));
    helper.fill(0u);
    helper.generatingInColour = true;
    helper.scanColumns = 20;
    helper.rowOffset = helper.xOrigin;
    unsigned sum = 0;
    // The columns and rows reach far outside the 7 by 5 image on both sides, so the lookups must
    // cope with positions that have no pixel.
    for (int c : {-1000000, -1, 0, 3, 19, 1000000})
        for (int r : {-5, 0, 4, 99})
            sum += helper.getColourAtPixel(c, r, 1, true) + helper.getColourIndexAtPixel(c, r, 1, false);
    // Using the sum in the answer keeps the lookups from being optimised away.
    return read && sum != 0xFFFFFFFFu ? 1 : 0;
}
