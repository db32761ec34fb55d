/*
 * Pins down what a registration result holds at the start, after a copy and after clearOutcome(),
 * and how the list of enabled search paths is rebuilt. Reported lines pass through collect() into
 * a vector handed over as user data, which shows whether the function and its data travel
 * together.
 */
#include "modeller/registration/RegistrationResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cast is unchecked, so userData must be the address of a std::vector<std::string>.
void collect(void* userData, const char* text) { static_cast<std::vector<std::string>*>(userData)->push_back(text); }

TEST(RegistrationResult, StartsFailedWithIdentityAndNoReport)
{
    const RegistrationResult r;
    EXPECT_EQ(r.status, 0);
    // The diagonal of a 4 x 4 matrix lies at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.matrix[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.rotation[i], 0.0);
        EXPECT_EQ(r.translation[i], 0.0);
    }
    EXPECT_EQ(r.report, nullptr);
    // With no report function set, the line must be dropped and not sent through the null pointer.
    r.reportLine("nobody listens");
}

TEST(RegistrationResult, CopyKeepsStatusMatrixAndReportButNotTheMotion)
{
    std::vector<std::string> lines;
    RegistrationResult a;
    a.status = 1;
    a.matrix[3] = 2.5;
    a.rotation[2] = 0.5;
    a.translation[0] = 7.0;
    a.report = collect;
    a.reportUserData = &lines;

    RegistrationResult assigned;
    // On its own line so that operator= runs; an = in the declaration would call the copy
    // constructor, which is tested next.
    assigned = a;
    const RegistrationResult copied(a);
    // The braced list needs one element type, hence the cast of the non-const pointer.
    for (const RegistrationResult* r : {static_cast<const RegistrationResult*>(&assigned), &copied}) {
        EXPECT_EQ(r->status, 1);
        EXPECT_EQ(r->matrix[3], 2.5);
        EXPECT_EQ(r->rotation[2], 0.0);
        EXPECT_EQ(r->translation[0], 0.0);
        r->reportLine("line");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"line", "line"}));
}

TEST(RegistrationResult, ClearOutcomeKeepsTheReportFunction)
{
    std::vector<std::string> lines;
    RegistrationResult r;
    r.status = 1;
    r.matrix[0] = 3.0;
    r.rotation[1] = 1.0;
    r.translation[2] = 1.0;
    r.report = collect;
    r.reportUserData = &lines;
    r.clearOutcome();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.matrix[0], 1.0);
    EXPECT_EQ(r.rotation[1], 0.0);
    EXPECT_EQ(r.translation[2], 0.0);
    EXPECT_EQ(r.report, collect);
}

TEST(RegistrationModule, ParametersAndEnabledSearchPaths)
{
    EXPECT_EQ(registrationParameters().scanLimit, 1);

    rebuildEnabledSearchPaths({"C:\\a", "D:\\b", "E:\\c"}, {true, false, true});
    EXPECT_EQ(enabledSearchPaths(), (std::vector<std::string>{"C:\\a", "E:\\c"}));
    // Fewer flags than entries: the unflagged rest is left out.
    rebuildEnabledSearchPaths({"C:\\a", "D:\\b"}, {false});
    EXPECT_TRUE(enabledSearchPaths().empty());
    // No options object: nothing enabled.
    rebuildEnabledSearchPaths({"C:\\a"}, {true});
    // One path is enabled at this point, so the empty list below can only come from the call
    // without arguments.
    rebuildEnabledSearchPaths();
    EXPECT_TRUE(enabledSearchPaths().empty());
}

}  // namespace
