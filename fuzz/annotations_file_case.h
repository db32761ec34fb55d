#pragma once
// One annotations file from arbitrary bytes, shared by the fuzz target and
// the test that reads its kept inputs back. The bytes are read by a store
// without a window; what it keeps is written out and read again, and the
// second writing must equal the first. Answers the number of annotations
// kept, -1 when the second writing differs; no crash, hang or leak.

#include "modeller/annotations/AnnotationStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace annotations_file_case {

inline int readAnnotationsFile(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    AnnotationStore first;
    first.loadFile(bytes);
    const std::string written = first.fileText();
    AnnotationStore second;
    second.loadFile(written);
    if (second.fileText() != written || second.count() != first.count())
        return -1;
    return static_cast<int>(first.count());
}

}  // namespace annotations_file_case
