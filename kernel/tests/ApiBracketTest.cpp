/*
 * Checks how the API bracket macros turn kernel exceptions into outcomes, and that the error
 * tables have text for their codes. Small helpers each run one situation inside a bracket, and the
 * tests read the returned outcome and the bracket depth afterwards. The interrupt flag and the
 * armed failure outlive a call, so the tests that set them also see them cleared.
 */
#include "ApiBracket.h"
#include "ErrorTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

outcome failingCall()
{
    API_BEGIN
    sys_error(1003);
    API_END
    return result;
}

outcome succeedingCall(int* depthInside)
{
    API_BEGIN
    *depthInside = api_bb_depth();
    API_END
    return result;
}

outcome nestedCall()
{
    API_BEGIN
    result = failingCall();
    // Raises the inner failure again inside the outer bracket, which turns it back into an outcome
    // with the same number.
    check_outcome(result);
    API_END
    return result;
}

outcome throwsOther()
{
    API_BEGIN
    throw std::runtime_error("boom");
    API_END
    return result;
}

outcome injectedCall()
{
    API_BEGIN
    kernel_check_fail("api_injected");
    API_END
    return result;
}

TEST(ApiBracket, ExceptionBecomesFailedOutcome)
{
    const outcome r = failingCall();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error_number(), 1003);
    EXPECT_EQ(api_bb_depth(), 0);
}

TEST(ApiBracket, BracketsNestAndCloseOnEveryPath)
{
    int depth = -1;
    EXPECT_TRUE(succeedingCall(&depth).ok());
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(nestedCall().error_number(), 1003);
    // An exception that is not a kernel one passes through the bracket unconverted, yet the depth
    // must still return to 0.
    EXPECT_THROW(throwsOther(), std::runtime_error);
    EXPECT_EQ(api_bb_depth(), 0);
}

TEST(ApiBracket, CheckOutcomeThrowsOnlyOnFailure)
{
    EXPECT_NO_THROW(check_outcome(outcome(0)));
    try {
        check_outcome(outcome(1401));
        FAIL();
    } catch (const acis_exception& e) {
        EXPECT_EQ(e.error_number(), 1401);
    }
}

TEST(ApiBracket, ErrorInfoTravelsWithTheOutcome)
{
    // Starts with no holders; the outcomes hold it and the last one frees it, so the test does not
    // delete it. When b goes out of scope, a must still keep it alive.
    error_info* info = new error_info(1100);
    outcome a(1100, info);
    {
        outcome b = a;
        EXPECT_EQ(b.get_error_info(), info);
    }
    EXPECT_EQ(a.get_error_info()->error_number(), 1100);
}

TEST(ApiBracket, InterruptIsRaisedAfterTheBracket)
{
    int depth = 0;
    acis_interrupt(TRUE);
    // The interrupt leaves the call as an exception, not as a failed outcome, and is used up by
    // it, so the next call succeeds.
    EXPECT_THROW(succeedingCall(&depth), acis_exception);
    EXPECT_FALSE(acis_interrupted());
    EXPECT_TRUE(succeedingCall(&depth).ok());
}

TEST(ApiBracket, FailNextArmsOneCallOfThatName)
{
    kernel_fail_next("api_injected", 1501);
    EXPECT_EQ(injectedCall().error_number(), 1501);
    EXPECT_TRUE(injectedCall().ok());
    kernel_fail_next("api_other", 1501);
    EXPECT_TRUE(injectedCall().ok());
    // injectedCall() does not use up a failure armed for another name, so it is disarmed here
    // before other tests run.
    kernel_fail_next(nullptr, 0);
}

TEST(ErrorTables, EveryCodeHasTextAndIdentifier)
{
    const message_module* modules[] = {&spaacis_api_errmod, &spaacis_geom_errmod, &spaacis_boolean_errmod,
                                       &spaacis_sweep_errmod, &spaacis_file_errmod, &spaacis_facet_errmod,
                                       &spaacis_history_errmod};
    // Runs parallel to modules: counts[m] is the number of codes checked in modules[m], and a
    // message added to a table needs its count raised here.
    const int counts[] = {8, 6, 3, 3, 5, 2, 4};
    for (int m = 0; m < 7; ++m)
        for (int i = 0; i < counts[m]; ++i) {
            const int code = modules[m]->message_code(i);
            EXPECT_STRNE(find_err_mess(code), "unknown error") << code;
            EXPECT_STRNE(find_err_ident(code), "UNKNOWN_ERROR") << code;
        }
    EXPECT_EQ(spaacis_api_errmod.message_code(0), 1000);
    EXPECT_STREQ(find_err_mess(1000), "API function failed");
    EXPECT_STREQ(find_err_ident(1000), "API_FAILED");
    EXPECT_STREQ(find_err_ident(3400), "NO_LASTING_CHANGE");
    EXPECT_STREQ(find_err_mess(0), "no error");
    EXPECT_STREQ(find_err_ident(0), "NO_ERROR");
    EXPECT_STREQ(find_err_mess(999), "unknown error");
    // With eight API codes counted from 1000, 1008 is the first past the end.
    EXPECT_STREQ(find_err_ident(1008), "UNKNOWN_ERROR");
}

}  // namespace
