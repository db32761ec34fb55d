// Restores arbitrary bytes as a text and as a binary kernel file: every input
// must end in an outcome, never in a crash, a hang or a leak.

#include "History.h"
#include "KernelFile.h"
#include "Startup.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (logical text : {TRUE, FALSE}) {
        api_start_modeller(0);
        api_set_int_option("show_warning_msg", 0);
        ENTITY_LIST list;
        restore_entity_list_from_string(bytes, text, list);
        // Frees whatever a successful restore made.
        api_stop_modeller();
    }
    return 0;
}
