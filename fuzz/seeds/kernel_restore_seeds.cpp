// Writes the hand-made seeds of the kernel restore corpus into the folder
// named on the command line (fuzz/write-seeds.sh names fuzz/corpus/kernel_restore):
// every entity kind in text and binary, and each cut in half.

#include "kernel/tests/TestEntities.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (!api_start_modeller(0).ok())
        return 1;
    api_set_int_option("show_warning_msg", 0);
    EveryTokenList made;
    std::string text, binary;
    const bool saved = make_every_token_list(made).ok() && save_entity_list_to_string(text, TRUE, made.list).ok() &&
                       save_entity_list_to_string(binary, FALSE, made.list).ok();
    api_stop_modeller();
    if (!saved) {
        std::fprintf(stderr, "the seed list could not be saved\n");
        return 1;
    }
    bool written = true;
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream file(dir + "/" + name, std::ios::binary);
        file << bytes;
        written = written && file.good();
    };
    write("every_kind.sat", text);
    write("every_kind.sab", binary);
    write("truncated.sat", text.substr(0, text.size() / 2));
    write("truncated.sab", binary.substr(0, binary.size() / 2));
    return written ? 0 : 1;
}
