/*
 * Reads a header area of tagged slots into a map and writes changed numbers straight back into it.
 * attachHeaderArea must come first: it fills the map and notes how many slots are taken, which is
 * where store() puts a new key. The map holds pointers into the caller's area, so that memory must
 * stay in place until it is detached or another is attached.
 */
#include "TaggedHeader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

int32_t clampToInt32(double v)
{
    // NaN fails both comparisons below, and converting it or an out-of-range double to an integer
    // is undefined.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t clampToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

template <typename T>
T load(const uint8_t* p)
{
    // Values start at byte 4 of a slot, where an 8-byte type may be misaligned, so they are copied
    // rather than read through a cast pointer.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

int TaggedHeader::attachHeaderArea(uint8_t* newArea, uint32_t length, bool canWrite)
{
    values.clear();
    area = newArea;
    // A partial slot at the end is cut off: 8200 bytes count as 8192.
    areaLength = newArea ? length - length % 16 : 0;
    writable = canWrite;
    modified = false;
    usedSlots = 0;
    const int slots = slotCapacity();
    int i = 0;
    while (i < slots) {
        uint8_t* slot = area + std::size_t(i) * 16;
        const int16_t key = load<int16_t>(slot);
        if (key == -1)
            break;
        const uint8_t valueLength = slot[2];
        const bool text = slot[3] != 0;
        // Empty slots are stepped over without moving usedSlots, so empty ones after the last
        // value are free for new keys.
        if (valueLength == 0) {
            ++i;
            continue;
        }
        int taken = 1;
        Value value;
        value.length = valueLength;
        value.text = text;
        value.slot = slot;
        if (text) {
            // One slot for the head plus room for the characters: 20 characters take 20 / 16 + 2 =
            // 3 slots.
            taken = valueLength / 16 + 2;
            // A text running past the area ends the list: nothing beyond it
            // can be trusted.
            if (i + taken > slots)
                break;
            value.characters.assign(reinterpret_cast<const char*>(slot + 16), valueLength);
        } else if (valueLength == 4) {
            value.integer = load<int32_t>(slot + 4);
        } else if (valueLength == 8) {
            value.real = load<double>(slot + 4);
        } else if (valueLength == 9) {
            value.integer = load<int64_t>(slot + 4);
        }
        values.emplace(key, std::move(value));  // a repeated key keeps its first value
        i += taken;
        usedSlots = i;
    }
    return i;
}

// The modified flag is left alone, so isModified() still answers for the area just given up.
void TaggedHeader::detachHeaderArea()
{
    values.clear();
    area = nullptr;
    areaLength = 0;
    usedSlots = 0;
    writable = false;
}

int32_t TaggedHeader::getInt(int16_t key, int32_t defaultValue) const
{
    const auto it = values.find(key);
    // A text value counts as missing for the numeric getters.
    if (it == values.end() || it->second.text)
        return defaultValue;
    if (it->second.length == 8)
        return clampToInt32(it->second.real);
    if (it->second.length == 4 || it->second.length == 9)
        return clampToInt32(it->second.integer);
    return defaultValue;
}

double TaggedHeader::getDouble(int16_t key, double defaultValue) const
{
    const auto it = values.find(key);
    if (it == values.end() || it->second.text)
        return defaultValue;
    if (it->second.length == 8)
        return it->second.real;
    if (it->second.length == 4 || it->second.length == 9)
        return double(it->second.integer);
    return defaultValue;
}

bool TaggedHeader::store(int16_t key, uint8_t length, int64_t integer, double real)
{
    if (!area || !writable)
        return false;
    auto it = values.find(key);
    uint8_t* slot = nullptr;
    // An existing number keeps its slot even when its type changes, so setInt on a double turns it
    // into a 4-byte integer.
    if (it != values.end() && !it->second.text) {
        slot = it->second.slot;
    } else if (it == values.end()) {
        if (usedSlots >= slotCapacity())
            return false;
        slot = area + std::size_t(usedSlots) * 16;
        ++usedSlots;
        it = values.emplace(key, Value{}).first;
    } else {
        return false;  // a text slot is not turned into a number
    }
    // Clearing the slot first removes the upper half of an old 8-byte value when a 4-byte one
    // replaces it.
    std::memset(slot, 0, 16);
    std::memcpy(slot, &key, 2);
    slot[2] = length;
    slot[3] = 0;
    if (length == 4) {
        const int32_t v = int32_t(integer);
        std::memcpy(slot + 4, &v, 4);
    } else {
        std::memcpy(slot + 4, &real, 8);
    }
    // The map entry is updated along with the slot, so the getters see the new value without
    // reading the area again.
    Value& value = it->second;
    value.length = length;
    value.text = false;
    value.integer = integer;
    value.real = real;
    value.slot = slot;
    modified = true;
    return true;
}

bool TaggedHeader::setInt(int16_t key, int32_t value)
{
    return store(key, 4, value, 0);
}

bool TaggedHeader::setDouble(int16_t key, double value)
{
    return store(key, 8, 0, value);
}
