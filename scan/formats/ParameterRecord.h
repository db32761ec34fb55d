#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One parsed entry of a scan's raw header block (16-byte units,
// little-endian): key, a value of type 4 (int), 8 (double), 9 (int pair)
// or 1 (string), and four texts filled only for printing.
class ParameterRecord {
public:
    ParameterRecord();
    ParameterRecord(const ParameterRecord& other);
    ParameterRecord& operator=(const ParameterRecord& other);
    ~ParameterRecord();

    void clear();
    // Decodes the entry at entry[0..available) and answers the number of
    // 16-byte units it occupies: 0 for the end marker, -1 when the entry
    // would reach past the block.
    int parse(const uint8_t* entry, size_t available, int entryOffset);

    int16_t key = 0;
    uint8_t type = 0;
    int32_t intValue = 0;
    double doubleValue = 0.0;
    int32_t pairFirst = 0;
    int32_t pairSecond = 0;
    char* stringValue = nullptr;
    int32_t spareA = 0;
    int32_t spareB = 0;
    // Byte offset of the entry in the header block; -1 when it has none.
    int32_t entryOffset = -1;

    std::string name;
    std::string unit;
    std::string valueText;
    std::string description;
};
