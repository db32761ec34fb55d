#include "CoreMessage.h"

#include <cstdio>
#include <cstring>

namespace {
char messageBuffer[coreMessageBufferSize];
}

const char* formatCoreMessageV(const char* format, va_list arguments) {
    if (format == nullptr) {
        messageBuffer[0] = '\0';
        return messageBuffer;
    }
    // Format aside first: an argument may be the previous message itself.
    char text[coreMessageBufferSize];
    const int n = std::vsnprintf(text, sizeof text, format, arguments);
    if (n < 0) text[0] = '\0';
    std::memcpy(messageBuffer, text, sizeof messageBuffer);
    messageBuffer[coreMessageBufferSize - 1] = '\0';
    return messageBuffer;
}

const char* formatCoreMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const char* result = formatCoreMessageV(format, arguments);
    va_end(arguments);
    return result;
}
