// Restores arbitrary bytes as an enciphered kernel file, raw or enciphered
// from plain kernel text first (sae_reader_case.h). The program's own
// attribute and entity classes take part, as in a component library load.

#include "sae_reader_case.h"

#include "modeller/solids/SolidRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static library keeps the registrations only when they are referenced.
    static const int registered = [] {
        sae_reader_case::setFuzzKey();
        return registerSolidClasses();
    }();
    if (registered != 14)
        __builtin_trap();
    sae_reader_case::restore(data, size);
    return 0;
}
