/*
 * Decodes one header entry at a time into a record that can be reused and copied. parse reads the
 * key, the length byte and the text flag, then lets the last two choose the value field to fill.
 * It leaves the other value fields as they were, so a reused record needs clear first if old
 * values must not linger. The text in stringValue is malloc memory owned by the record, which is
 * why copying duplicates it.
 */
#include "ParameterRecord.h"

#include <cstdlib>
#include <cstring>

namespace {

int16_t readInt16(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

int32_t readInt32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

double readDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

}  // namespace

ParameterRecord::ParameterRecord()
{
    clear();
}

// The in-class initializers have already made stringValue null, so the assignment has a valid
// pointer to free.
ParameterRecord::ParameterRecord(const ParameterRecord& other)
{
    *this = other;
}

ParameterRecord& ParameterRecord::operator=(const ParameterRecord& other)
{
    if (this == &other)
        return *this;
    std::free(stringValue);
    stringValue = nullptr;
    key = other.key;
    type = other.type;
    intValue = other.intValue;
    doubleValue = other.doubleValue;
    pairFirst = other.pairFirst;
    pairSecond = other.pairSecond;
    if (other.type == 1 && other.stringValue) {
        const size_t n = std::strlen(other.stringValue);
        stringValue = static_cast<char*>(std::malloc(n + 1));
        if (stringValue)
            std::memcpy(stringValue, other.stringValue, n + 1);
    }
    spareA = other.spareA;
    spareB = other.spareB;
    entryOffset = other.entryOffset;
    name = other.name;
    unit = other.unit;
    valueText = other.valueText;
    description = other.description;
    return *this;
}

ParameterRecord::~ParameterRecord()
{
    std::free(stringValue);
}

void ParameterRecord::clear()
{
    key = 0;
    type = 0;
    intValue = 0;
    doubleValue = 0.0;
    pairFirst = pairSecond = 0;
    std::free(stringValue);
    stringValue = nullptr;
    spareA = spareB = 0;
    entryOffset = -1;
    name.clear();
    unit.clear();
    valueText.clear();
    description.clear();
}

int ParameterRecord::parse(const uint8_t* entry, size_t available, int offset)
{
    if (available < 4)
        return -1;
    key = readInt16(entry);
    const uint8_t length = entry[2];
    const uint8_t textFlag = entry[3];
    // The key bytes FF FF read as -1, the end marker.
    if (key == -1)
        return 0;
    if (length == 0) {
        type = 0;
        return 1;
    }
    if (textFlag) {
        // The text starts at byte 16, in the entry's second unit; bytes 4 to 15 are not read.
        if (available < size_t(16) + length)
            return -1;
        std::free(stringValue);
        stringValue = static_cast<char*>(std::malloc(size_t(length) + 1));
        if (!stringValue)
            return -1;
        std::memcpy(stringValue, entry + 16, length);
        stringValue[length] = '\0';
        type = 1;
        entryOffset = offset;
        // One unit for the head and length / 16 + 1 for the text: 20 characters take 3 units, and
        // so do 16.
        return length / 16 + 2;
    }
    // Lengths other than those below still count as one unit but set no value.
    type = length;
    switch (length) {
    case 4:
        if (available < 8)
            return -1;
        intValue = readInt32(entry + 4);
        break;
    case 8:
        if (available < 12)
            return -1;
        doubleValue = readDouble(entry + 4);
        break;
    case 9:
        if (available < 12)
            return -1;
        pairFirst = readInt32(entry + 4);
        pairSecond = readInt32(entry + 8);
        break;
    default:
        break;
    }
    entryOffset = offset;
    return 1;
}
