#pragma once

// printf-style formatting of the scan library's log and status messages into
// the calling thread's buffer of coreMessageBufferSize bytes. The result
// stays valid until that thread's next call: copy it before formatting
// another message. Longer messages are cut to fit.

#include <cstdarg>
#include <cstddef>

inline constexpr std::size_t coreMessageBufferSize = 2560;

const char* formatCoreMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* formatCoreMessageV(const char* format, va_list arguments)
    __attribute__((format(printf, 1, 0)));

// The one bounded formatter behind every message buffer of the program: the
// text is formatted aside (an argument may be the buffer's previous text),
// cut to size - 1 characters and stored with its terminator. A null format
// gives the empty text. Returns buffer.
char* formatIntoBufferV(char* buffer, std::size_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
