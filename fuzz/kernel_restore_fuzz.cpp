// Restores arbitrary bytes as a text and as a binary kernel file: every input
// must end in an outcome, never in a crash, a hang or a leak. The program's
// own attribute and entity classes take part, their enciphered texts read
// through the string cipher as a model load reads them.

#include "History.h"
#include "KernelFile.h"
#include "Startup.h"

#include "core/StringCipher.h"
#include "modeller/solids/SolidRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static library keeps the registrations only when they are referenced.
    static const int registered = [] {
        CipherKey key{};
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<std::uint8_t>(i * 29 + 1);
        setCipherKey(key, 0);
        return registerSolidClasses();
    }();
    if (registered != 14)
        __builtin_trap();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (logical text : {TRUE, FALSE}) {
        api_start_modeller(0);
        api_set_int_option("show_warning_msg", 0);
        ENTITY_LIST list;
        openStringCipher();
        restore_entity_list_from_string(bytes, text, list);
        closeStringCipher();
        // Frees whatever a successful restore made.
        api_stop_modeller();
    }
    return 0;
}
