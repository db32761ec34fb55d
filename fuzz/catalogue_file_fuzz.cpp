// Reads arbitrary bytes as a catalogue file through the component engine
// (catalogue_file_case.h).

#include "catalogue_file_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        catalogue_file_case::setUp();
        return true;
    }();
    (void)ready;
    catalogue_file_case::readCatalogue(data, size);
    return 0;
}
