/*
 * Holds the logging switch, a one-shot injected failure that api_* bodies test for by name, and
 * the step that raises a pending interrupt after a bracket has closed its board.
 */
#include "ApiBracket.h"
#include "ErrorTables.h"

#include <cstring>
#include <string>

namespace {
logical g_logging = TRUE;
std::string g_fail_name;
int g_fail_err = 0;
}

logical logging_opt_on() { return g_logging; }
void set_logging(logical on) { g_logging = on; }
void update_from_bb() {}

void kernel_fail_next(const char* api_name, int err)
{
    g_fail_name = api_name ? api_name : "";
    g_fail_err = api_name ? err : 0;
}

void kernel_check_fail(const char* api_name)
{
    if (g_fail_err != 0 && api_name && g_fail_name == api_name) {
        // Disarmed before the throw, so repeating the same call runs normally.
        const int err = g_fail_err;
        g_fail_err = 0;
        g_fail_name.clear();
        sys_error(err);
    }
}

namespace kernel_detail {
void check_interrupt_after_bracket()
{
    if (!acis_interrupted())
        return;
    // The outermost bracket clears the request; inner ones pass it outwards.
    if (api_bb_depth() == 0)
        acis_interrupt(FALSE);
    sys_error(kernel_errors::INTERRUPTED);
}
}
