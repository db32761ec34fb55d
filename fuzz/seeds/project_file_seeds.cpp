// Writes the hand-made seeds of the project file corpus into the folder
// named on the command line (fuzz/write-seeds.sh names fuzz/corpus/project_file).

#include "fuzz/project_file_seeds.h"

#include "modeller/solids/SolidRegistry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Saves the seed model in text form, in binary form and as text cut to half its length, each
// passed through withForm. The exit status is 2 for a wrong argument count, 1 when the text model
// comes back empty or a file fails, else 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    registerSolidClasses();
    project_file_case::setUp();
    using project_file_seeds::seedModel;
    using project_file_seeds::withForm;
    const std::string textModel = seedModel(true);
    if (textModel.empty()) {
        std::fprintf(stderr, "the seed model could not be saved\n");
        return 1;
    }
    bool written = true;
    auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream file(dir / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Once false, written stays false: later files are still tried, but the exit status is 1.
        written = written && file.good();
    };
    write("model_text", withForm(true, textModel));
    write("model_binary", withForm(false, seedModel(false)));
    // The cut comes before withForm; 1001 characters would leave the first 500.
    write("model_truncated", withForm(true, textModel.substr(0, textModel.size() / 2)));
    return written ? 0 : 1;
}
