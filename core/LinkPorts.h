#pragma once
// The two ports of the CAD link on 127.0.0.1: commands on 6121 and imported
// objects on 6122, unless the environment names others. Both sides read the
// same two settings, so a second pair of programs on one machine (or a test
// run beside an open vandrel) can keep to a pair of its own:
//   VANDREL_LINK_COMMAND_PORT, VANDREL_LINK_IMPORT_PORT   (1 to 65535)
// A value that is no such number is ignored and the default is used.

#include <cstdint>
#include <cstdlib>
#include <cstring>

constexpr std::uint16_t kLinkDefaultCommandPort = 6121;
constexpr std::uint16_t kLinkDefaultImportPort = 6122;
constexpr const char* kLinkCommandPortSetting = "VANDREL_LINK_COMMAND_PORT";
constexpr const char* kLinkImportPortSetting = "VANDREL_LINK_IMPORT_PORT";

inline std::uint16_t linkPortSetting(const char* name, std::uint16_t fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text || std::strlen(text) > 5)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value >= 1 && value <= 65535 ? static_cast<std::uint16_t>(value) : fallback;
}

// Read at each call: nothing holds a port number between uses.
inline std::uint16_t linkCommandPort() { return linkPortSetting(kLinkCommandPortSetting, kLinkDefaultCommandPort); }
inline std::uint16_t linkImportPort() { return linkPortSetting(kLinkImportPortSetting, kLinkDefaultImportPort); }
