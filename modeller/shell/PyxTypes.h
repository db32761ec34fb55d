#pragma once
// The value and the command numbers that travel from the main window's slots
// to the command object.

#include <cstddef>
#include <cstdint>
#include <string>

// Eight bytes passed by value: a number, or a pointer to a text (a chosen file
// name) or to an option item. Slots with nothing to pass give 0.0.
union unionType {
    double d;
    std::int64_t i;
    void* p;

    unionType(double value = 0.0) : d(value) {}
    explicit unionType(void* pointer) : p(pointer) {}
    explicit unionType(std::nullptr_t) : p(nullptr) {}
    explicit unionType(const std::string* text) : p(const_cast<std::string*>(text)) {}
};
static_assert(sizeof(unionType) == 8, "the command value is eight bytes");

enum PyxFncCode : int {
#define PYX_COMMAND(number, enumerator, handler) enumerator = number,
#define PYX_SPECIAL_COMMAND(number, enumerator, handler) enumerator = number,
#include "PyxCommandTable.def"
#undef PYX_COMMAND
#undef PYX_SPECIAL_COMMAND
};
