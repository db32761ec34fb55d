// Reads arbitrary bytes as annotation databases (annotation_database_case.h).

#include "annotation_database_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    annotation_database_case::readDatabase(data, size);
    return 0;
}
