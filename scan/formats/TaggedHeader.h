#pragma once

#include <cstdint>
#include <map>
#include <string>

// A header area of 16-byte tagged slots (int16 key, uint8 value length,
// uint8 text flag, the value from byte 4: int32 for length 4, double for 8,
// an 8-byte integer for 9; a text of `length` characters from byte 16, over
// length / 16 + 2 slots). Key -1 ends the list, a slot of length 0 is empty.
// The map keeps each key's value and the address of its slot, so a changed
// value goes straight back into the area (a mapped file header).
class TaggedHeader {
public:
    struct Value {
        uint8_t length = 0;
        bool text = false;
        int64_t integer = 0;     // lengths 4 and 9
        double real = 0;         // length 8
        std::string characters;  // text slots
        uint8_t* slot = nullptr;
    };

    TaggedHeader() = default;
    virtual ~TaggedHeader() = default;

    // Points the map at an area of `length` bytes (no slot crosses its end)
    // and reads its slots; `writable` allows the setters to write into it.
    // Answers the number of slots read before the end of the list.
    int attachHeaderArea(uint8_t* area, uint32_t length, bool writable);
    void detachHeaderArea();

    bool hasKey(int16_t key) const { return values.count(key) != 0; }
    int32_t getInt(int16_t key, int32_t defaultValue) const;
    double getDouble(int16_t key, double defaultValue) const;
    // Store the value in the key's slot, or in the next free slot for a new
    // key; false when a new key finds no free slot (511 slots in the area
    // of a header of 8192 bytes) or the area is not writable.
    bool setInt(int16_t key, int32_t value);
    bool setDouble(int16_t key, double value);

    int slotsInUse() const { return usedSlots; }
    int slotCapacity() const { return int(areaLength / 16); }
    bool isModified() const { return modified; }
    const std::map<int16_t, Value>& headerValues() const { return values; }

private:
    bool store(int16_t key, uint8_t length, int64_t integer, double real);

    std::map<int16_t, Value> values;
    uint8_t* area = nullptr;
    uint32_t areaLength = 0;
    int usedSlots = 0;
    bool writable = false;
    bool modified = false;
};
