/*
 * Fills fixed character fields without overrunning them and finds the file part of a path by
 * pointing into the caller's string, so that result lives only as long as the path does.
 */
#include "DXFCopyField.h"

#include "modeller/shell/RunLog.h"

#include <cstddef>
#include <cstring>

int dxfCopyField(char* field, int capacity, const char* source, const char* what)
{
    if (source == nullptr) source = "";
    std::size_t length = std::strlen(source);
    // Capacity must be at least 1, because 0 would wrap to a huge unsigned room; 256 leaves 255
    // characters.
    const std::size_t room = static_cast<std::size_t>(capacity - 1);
    if (length > room) {
        runLog << what << " of " << length << " characters cut to " << room << std::endl;
        length = room;
    }
    std::memcpy(field, source, length);
    field[length] = '\0';
    return static_cast<int>(length);
}

const char* baseNameOf(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}
