/*
 * Keeps the outcome record of a registration and two program-wide items: the settings and the list
 * of enabled search directories. Both items live in function-local statics and are handed out by
 * reference, so callers see later changes. The list is rebuilt in place from parallel directory
 * and flag lists, given directly or read from the current options.
 */
#include "RegistrationResult.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <algorithm>

namespace {

void setIdentity(double* m)
{
    std::fill(m, m + 16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

std::vector<std::string>& enabledPathList()
{
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace

RegistrationResult::RegistrationResult() { setIdentity(matrix); }

RegistrationResult::RegistrationResult(const RegistrationResult& other) { *this = other; }

RegistrationResult& RegistrationResult::operator=(const RegistrationResult& other)
{
    // Without this test, assigning a record to itself would zero its own rotation and translation
    // below.
    if (this == &other)
        return *this;
    status = other.status;
    std::copy(other.matrix, other.matrix + 16, matrix);
    std::fill(rotation, rotation + 3, 0.0);
    std::fill(translation, translation + 3, 0.0);
    report = other.report;
    reportUserData = other.reportUserData;
    return *this;
}

void RegistrationResult::clearOutcome()
{
    status = 0;
    setIdentity(matrix);
    std::fill(rotation, rotation + 3, 0.0);
    std::fill(translation, translation + 3, 0.0);
}

void RegistrationResult::reportLine(const char* text) const
{
    if (report)
        report(reportUserData, text);
}

RegistrationParameters& registrationParameters()
{
    static RegistrationParameters parameters;
    return parameters;
}

const std::vector<std::string>& enabledSearchPaths() { return enabledPathList(); }

void rebuildEnabledSearchPaths(const std::vector<std::string>& directories, const std::vector<bool>& enabled)
{
    std::vector<std::string>& paths = enabledPathList();
    paths.clear();
    // A directory without a flag counts as disabled: three directories with flags {true, false}
    // leave just the first.
    for (size_t i = 0; i < directories.size(); ++i)
        if (i < enabled.size() && enabled[i])
            paths.push_back(directories[i]);
}

void rebuildEnabledSearchPaths()
{
    std::vector<std::string> directories;
    std::vector<bool> enabled;
    if (GlobalVariables* options = currentOptions())
        options->getSearchPaths(directories, enabled);
    // Without options both lists are empty, so this call clears the earlier paths.
    rebuildEnabledSearchPaths(directories, enabled);
}
