#pragma once
// One restore of an enciphered kernel file (.sae) from arbitrary bytes.
// Shared by the fuzz target and the test that reads its kept inputs back.
//
// Byte 0 picks the form:
//   even: the rest is the file as it lies on disk (hexadecimal lines);
//   odd:  the rest is plain kernel text, enciphered line by line here as the
//         writer does, so that the token reading sees structured text.
// Every input must end in an outcome: no crash, hang or leak.

#include "core/StringCipher.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"
#include "kernel/Startup.h"
#include "modeller/model/support/EncryptedFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sae_reader_case {

// The fuzz runs' own key; the program's key comes from its configuration.
inline void setFuzzKey()
{
    CipherKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 29 + 1);
    selectCipherKeyTable(0);
    setCipherKey(key, 0);
}

// Plain text lines enciphered in one chain, as an EncryptedFile writes them.
inline std::string encipherLines(const std::string& plain)
{
    std::string file;
    if (!openStringCipher())
        return file;
    std::size_t start = 0;
    while (start < plain.size()) {
        std::size_t end = plain.find('\n', start);
        if (end == std::string::npos)
            end = plain.size();
        file += encryptToHexString(plain.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    closeStringCipher();
    return file;
}

inline std::string fileBytes(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    return data[0] % 2 ? encipherLines(rest) : rest;
}

// True when the kernel restored the file.
inline bool restore(const std::uint8_t* data, std::size_t size)
{
    std::string bytes = fileBytes(data, size);
    if (bytes.empty())
        bytes = "\n";  // a stream over memory needs one byte
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    if (!stream)
        return false;
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    bool ok = false;
    {
        EncryptedFile file(stream);
        ENTITY_LIST list;
        ok = api_restore_entity_list_file(&file, list).ok();
    }
    // Frees whatever a successful restore made.
    api_stop_modeller();
    return ok;
}

}  // namespace sae_reader_case
