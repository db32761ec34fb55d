#pragma once
// The line a call was written on, as a default argument
// (`CallerLine where = {}`), for error reports that name the caller's line.
// std::source_location would do, but clang 14 with libstdc++ 12 has none;
// both compilers give a built-in line in a default argument the caller's.

struct CallerLine {
    constexpr CallerLine(int line = __builtin_LINE()) : value(line) {}
    constexpr int line() const { return value; }
    int value;
};
