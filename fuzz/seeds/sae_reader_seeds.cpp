// Writes the hand-made seeds of the enciphered kernel file corpus into the
// folder named on the command line (fuzz/write-seeds.sh names
// fuzz/corpus/sae_reader): a box enciphered and plain, cut in half, behind a
// long line, and the kernel corpus's every-solid-class file plain.

#include "fuzz/sae_reader_case.h"

#include "core/StringCipher.h"
#include "kernel/Construction.h"
#include "modeller/solids/SolidRegistry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <every_solid_class.sat>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    registerSolidClasses();
    sae_reader_case::setFuzzKey();
    if (!api_start_modeller(0).ok())
        return 1;
    BODY* body = nullptr;
    ENTITY_LIST list;
    std::string sat;
    bool saved = api_make_cuboid(1, 2, 3, body).ok();
    if (saved) {
        list.add(body);
        saved = save_entity_list_to_string(sat, TRUE, list).ok();
    }
    const std::string sae = saved ? sae_reader_case::encipherLines(sat) : std::string();
    api_stop_modeller();
    std::ifstream in(argv[2], std::ios::binary);
    const std::string solids((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    clearCipherKeys();
    if (!saved || solids.empty()) {
        std::fprintf(stderr, "the seeds could not be made\n");
        return 1;
    }
    bool written = true;
    auto write = [&](const char* name, char form, const std::string& bytes) {
        std::ofstream file(dir / name, std::ios::binary);
        file << form << bytes;
        written = written && file.good();
    };
    write("box_enciphered", '\0', sae);
    write("box_plain", '\1', sat);
    write("box_truncated", '\0', sae.substr(0, sae.size() / 2));
    write("box_long_line", '\0', std::string(20000, 'a') + "\n" + sae);
    write("every_solid_class_plain", '\1', solids);
    return written ? 0 : 1;
}
