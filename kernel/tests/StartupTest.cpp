/*
 * Checks the modeller's start and stop rules, its silence on the debug stream and the error mark's
 * handling. The first two tests begin by stopping the modeller, so they don't depend on what ran
 * before, and stop it again at their end. Options, stream and initialisers are checked only after
 * a successful start.
 */
#include "TestEntities.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(Startup, InitialisersNeedAStartedModeller)
{
    api_stop_modeller();
    EXPECT_FALSE(modeller_started());
    EXPECT_EQ(api_initialize_kernel().error_number(), 1004);
    EXPECT_EQ(api_initialize_faceter().error_number(), 1004);
    EXPECT_TRUE(initialize_base(nullptr));

    ASSERT_TRUE(api_start_modeller(0).ok());
    EXPECT_TRUE(api_start_modeller(0).ok());  // a second start does nothing
    EXPECT_TRUE(logging_opt_on());
    int major = 0, minor = 0;
    api_get_save_version(major, minor);
    // Major and minor are folded into one number, so 600 means version 6.0.
    EXPECT_EQ(major * 100 + minor, 600);
    EXPECT_EQ(api_module_header.debug_level, 0);
    EXPECT_STREQ(api_module_header.name(), "api");
    EXPECT_EQ(get_int_option("history_checks"), 0);
    EXPECT_EQ(get_int_option("delete_forward_states"), 1);
    EXPECT_EQ(get_int_option("show_warning_msg"), 1);
    EXPECT_EQ(get_int_option("compress_bb"), 0);
    EXPECT_NE(get_default_stream(), nullptr);
    for (outcome (*init)() : {api_initialize_kernel, api_initialize_faceter, api_initialize_skinning,
                              api_initialize_local_ops, api_initialize_blending})
        EXPECT_TRUE(init().ok());

    // The forced error serves one call: the next initialise returns 1501 and the one after it
    // succeeds.
    kernel_fail_next("api_initialize_faceter", 1501);
    EXPECT_EQ(api_initialize_faceter().error_number(), 1501);
    EXPECT_TRUE(api_initialize_faceter().ok());
    api_stop_modeller();
}

TEST(Startup, KernelWritesNoTraceAtAnyDebugLevel)
{
    api_stop_modeller();
    api_start_modeller(0);
    char buf[256] = {};
    // The last byte is kept out of the stream's reach, so buf stays terminated whatever is
    // written.
    FILE* f = fmemopen(buf, sizeof buf - 1, "w");
    FILE* saved = debug_file_ptr;
    debug_file_ptr = f;
    api_module_header.debug_level = 30;
    BODY* body = nullptr;
    ASSERT_TRUE(in_bracket([&] { body = make_unit_cube(); }).ok());
    DELTA_STATE* ds = nullptr;
    api_note_state(ds);
    std::string s;
    ENTITY_LIST l;
    l.add(body);
    save_entity_list_to_string(s, TRUE, l);
    int n = 0;
    api_roll_n_states(nullptr, -1, n);
    api_del_entity(nullptr);
    // Closing flushes the stream into buf, so it must come before the comparison.
    std::fclose(f);
    debug_file_ptr = saved;
    EXPECT_STREQ(buf, "");
    api_stop_modeller();
}

TEST(Startup, ErrorMarkIsCopyableAndRestorable)
{
    error_begin();
    // This is a copy by value, while the next line writes through the reference into the live
    // mark; assigning the copy back undoes that.
    error_mark saved = get_error_mark();
    get_error_mark().buffer_init = 1;
    EXPECT_EQ(get_error_mark().depth, saved.depth);
    get_error_mark() = saved;
    error_end();
    ACISExceptionCheck("API");
    EXPECT_STREQ(last_exception_check(), "API");
    error_info* info = new error_info(1100);
    set_global_error_info(info);
    EXPECT_EQ(get_global_error_info(), info);
    set_global_error_info(nullptr);
    EXPECT_EQ(get_global_error_info(), nullptr);
}

}  // namespace
