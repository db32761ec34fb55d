#pragma once
// The bracket every kernel call runs in. A bracket opens a bulletin board; if
// the call fails, the board's changes are undone and the model is as it was.
//
//   outcome api_thing(...)
//   {
//       API_BEGIN
//           ... code that may throw acis_exception or assign result ...
//       API_END
//       return result;
//   }
//
// An acis_exception inside becomes the failed result. Any other exception
// rolls back the open board and propagates. When an interrupt is pending
// after the board is closed, acis_exception(1006) is thrown.

#include "outcome.h"

#include <exception>

void api_bb_begin(logical linear = TRUE);
void api_bb_end(outcome& result, logical linear = TRUE, logical stop_logging = FALSE);
// Number of open bulletin boards (brackets) at the moment.
int api_bb_depth();
// Kept for callers that refresh from the board; nothing to do here.
void update_from_bb();

logical logging_opt_on();
void set_logging(logical on);

// Makes the next call of the named api_* function fail with err before it does
// anything (a test hook). A null name clears it.
void kernel_fail_next(const char* api_name, int err);
// Called at the start of an api_* body: throws the injected error if armed for this name.
void kernel_check_fail(const char* api_name);

namespace kernel_detail {

// Closes the board on every path out of the bracket: normally with the result,
// by an exception other than acis_exception with a roll-back.
class BracketGuard {
public:
    BracketGuard(outcome& result, logical rollback_always)
        : result_(result), always_(rollback_always), exceptions_(std::uncaught_exceptions())
    {
        api_bb_begin(TRUE);
    }
    BracketGuard(const BracketGuard&) = delete;
    BracketGuard& operator=(const BracketGuard&) = delete;
    void end()
    {
        if (open_) {
            open_ = false;
            if (always_) {
                outcome undo(result_.ok() ? 1000 : result_.error_number());
                api_bb_end(undo, TRUE, FALSE);
            } else {
                api_bb_end(result_, TRUE, FALSE);
            }
        }
    }
    ~BracketGuard()
    {
        if (!open_)
            return;
        if (std::uncaught_exceptions() > exceptions_) {
            open_ = false;
            outcome failed(1000);
            api_bb_end(failed, TRUE, FALSE);
        } else {
            end();
        }
    }

private:
    outcome& result_;
    logical always_;
    int exceptions_;
    bool open_ = true;
};

// Raises a pending interrupt once the bracket is closed.
void check_interrupt_after_bracket();

}  // namespace kernel_detail

// The brackets open and close blocks across two macros, which the formatter
// cannot follow: they keep their hand layout.
// clang-format off
#define API_BEGIN                                                        \
    outcome result(0);                                                   \
    {                                                                    \
        kernel_detail::BracketGuard api_bracket_guard_(result, FALSE);   \
        try {

#define API_END                                                          \
        } catch (const acis_exception& api_bracket_error_) {             \
            result = outcome(api_bracket_error_.error_number(),          \
                             api_bracket_error_.get_error_info());       \
        }                                                                \
        api_bracket_guard_.end();                                        \
    }                                                                    \
    kernel_detail::check_interrupt_after_bracket();

// As API_BEGIN/API_END, but the changes are always rolled back.
#define API_NOP_BEGIN                                                    \
    outcome result(0);                                                   \
    {                                                                    \
        kernel_detail::BracketGuard api_bracket_guard_(result, TRUE);    \
        try {

#define API_NOP_END API_END
// clang-format on
