#include "CoreMessage.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
thread_local char messageBuffer[coreMessageBufferSize];
}

char* formatIntoBufferV(char* buffer, std::size_t size, const char* format, va_list arguments)
{
    if (buffer == nullptr || size == 0) return buffer;
    if (format == nullptr) {
        buffer[0] = '\0';
        return buffer;
    }
    // Format aside first: an argument may be the previous message itself.
    // The program's buffers fit on the stack; a larger one is served from the heap.
    char local[4096];
    std::vector<char> heap;
    char* text = local;
    if (size > sizeof local) {
        heap.resize(size);
        text = heap.data();
    }
    const int n = std::vsnprintf(text, size, format, arguments);
    if (n < 0) text[0] = '\0';
    text[size - 1] = '\0';
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

const char* formatCoreMessageV(const char* format, va_list arguments)
{
    return formatIntoBufferV(messageBuffer, sizeof messageBuffer, format, arguments);
}

const char* formatCoreMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const char* result = formatCoreMessageV(format, arguments);
    va_end(arguments);
    return result;
}
