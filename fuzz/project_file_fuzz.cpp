// Reads arbitrary bytes as a project file and rebuilds the model tree from
// what the kernel restores (project_file_case.h): rebuilt pipes and flanges
// parse their key strings, classify their bodies and add default connectors;
// spheres and planes measure themselves and write their printouts.

#include "project_file_case.h"

#include "modeller/solids/SolidRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int registered = [] {
        project_file_case::setUp();
        return registerSolidClasses();
    }();
    if (registered != 14) __builtin_trap();
    project_file_case::readAndRebuild(data, size);
    return 0;
}
