// Differential target: the check a PTX file gets when it is added as a scan
// must refuse only what the conversion of the same bytes refuses, and in
// the conversion's words.

#include "ptx_header_check_case.h"

#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ptx_header_check_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    const ptx_header_check_case::Verdict v = ptx_header_check_case::judge(dir, data, size);
    if (ptx_header_check_case::compare(v) != ptx_header_check_case::Difference::none) {
        std::fprintf(stderr, "check: \"%s\"\nconversion: %d, \"%s\", last logged \"%s\"\n", v.problem.c_str(),
                     v.converted, v.reason.c_str(), v.lastLogLine.c_str());
        __builtin_trap();
    }
    return 0;
}
