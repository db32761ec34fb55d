#pragma once
// One case of the check a PTX file gets when it is added as a scan, compared
// with the conversion of the same bytes: the check refuses a file only when
// the conversion refuses it, in the words of the conversion's reason. Shared by
// the fuzz target and the test that reads its kept inputs back.

#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/PyxPtxRead.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ptx_header_check_case {

struct Verdict {
    std::string problem;      // the check's answer, empty when it lets the file in
    int converted = 0;        // the conversion's result: parts, -3 parts of one line, below that a refusal
    std::string reason;       // the conversion's reason for a refusal
    std::string lastLogLine;  // what the conversion logged last
};

enum class Difference {
    none,
    notNamed,      // a problem that does not begin with the check's words
    refusedAlone,  // the check refuses a file the conversion takes
    otherWords,    // both refuse, but the check says something else
};

namespace detail {
inline std::vector<std::string>& logged()
{
    static std::vector<std::string> lines;
    return lines;
}
inline void record(const std::string& text) { logged().push_back(text); }
}  // namespace detail

// Judges the bytes as the file scan.ptx in the folder `dir`, which is left
// empty again.
inline Verdict judge(const std::filesystem::path& dir, const uint8_t* data, size_t size)
{
    Verdict v;
    const std::string input = (dir / "scan.ptx").string();
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return v;
    }
    v.problem = ptxHeaderProblem(input);
    processing::Hooks hooks;
    hooks.logLine = detail::record;
    const processing::Hooks previous = processing::installHooks(hooks);
    detail::logged().clear();
    {
        PyxPtxRead reader(input, (dir / "scan.xyz").string(), false);
        v.converted = reader.convert();
        v.reason = reader.failureReason();
    }
    processing::installHooks(previous);
    if (!detail::logged().empty())
        v.lastLogLine = detail::logged().back();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    return v;
}

inline Difference compare(const Verdict& v)
{
    if (v.problem.empty())
        return Difference::none;
    if (v.problem.rfind("PTX file ", 0) != 0 || v.problem.find("scan.ptx") == std::string::npos)
        return Difference::notNamed;
    if (v.converted > 0 || v.converted == -3)
        return Difference::refusedAlone;
    if (v.reason != v.problem)
        return Difference::otherWords;
    return Difference::none;
}

}  // namespace ptx_header_check_case
