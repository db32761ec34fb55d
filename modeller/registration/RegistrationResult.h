#pragma once
// The outcome of one registration, shared by the target registration, the
// model tree and the scan views, and the module's two program-wide items.

#include <string>
#include <vector>

// Receives the report lines of a target registration with its user data.
using RegistrationReportFunction = void (*)(void* userData, const char* text);

struct RegistrationResult {
    RegistrationResult();
    // A copy takes the status, the matrix and the report function; its
    // rotation and translation are zero. The engine's record is passed by
    // reference for that reason: read the motion from the record that ran.
    RegistrationResult(const RegistrationResult& other);
    RegistrationResult& operator=(const RegistrationResult& other);

    // 0 failed or not set; 1 registered (engine record) or not fully
    // constrained (second record of a target registration).
    int status = 0;
    // Row-major 4 x 4 rigid transform [R | t; 0 0 0 1].
    double matrix[16];
    // Axis times angle (radians) and translation: reference = R p + t.
    double rotation[3] = {0.0, 0.0, 0.0};
    double translation[3] = {0.0, 0.0, 0.0};
    RegistrationReportFunction report = nullptr;
    void* reportUserData = nullptr;

    // Status 0, identity, zero motion; the report function stays.
    void clearOutcome();
    // Sends one line to the report function, when there is one.
    void reportLine(const char* text) const;
};

// Registration settings made at start-up. Only the scan limit is read: the
// 3D window walks at most this many scans.
struct RegistrationParameters {
    int scanLimit = 1;
};
RegistrationParameters& registrationParameters();

// The scan search directories whose enabled flag is set, in the options'
// order; rebuilt at start-up and whenever the options change the search path.
const std::vector<std::string>& enabledSearchPaths();
void rebuildEnabledSearchPaths(const std::vector<std::string>& directories, const std::vector<bool>& enabled);
// From the current options; empty when there are none.
void rebuildEnabledSearchPaths();
