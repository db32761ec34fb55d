/*
 * Carries an error number and an optional counted error_info, either returned as an outcome or
 * thrown as an acis_exception, and turns numbers into texts. Both types add a use of the info when
 * they take it and remove that use when they are destroyed. check_outcome leads from the first
 * form to the second through sys_error, and what() reads the table at the end. The error mark,
 * global info, last check name and interrupt flag are plain variables shared by all callers, with
 * no locking.
 */
#include "ErrorTables.h"
#include "outcome.h"

#include <cstring>

outcome::outcome(int err, error_info* info) : err_(err), info_(info)
{
    if (info_)
        info_->add();
}

outcome::outcome(const outcome& o) : outcome(o.err_, o.info_) {}

outcome& outcome::operator=(const outcome& o)
{
    if (this != &o) {
        // The new info gains its use before the old one loses its own, so an info held by both
        // sides does not dip in between.
        if (o.info_)
            o.info_->add();
        if (info_)
            info_->remove();
        err_ = o.err_;
        info_ = o.info_;
    }
    return *this;
}

outcome::~outcome()
{
    if (info_)
        info_->remove();
}

acis_exception::acis_exception(int err, error_info* info) : err_(err), info_(info)
{
    if (info_)
        info_->add();
}

// Throwing and catching may copy the exception, so each copy holds a use of its own.
acis_exception::acis_exception(const acis_exception& o) : std::exception(o), err_(o.err_), info_(o.info_)
{
    if (info_)
        info_->add();
}

acis_exception::~acis_exception()
{
    if (info_)
        info_->remove();
}

const char* acis_exception::what() const noexcept
{
    // The text is a string literal, so the pointer stays valid after the exception is gone.
    return find_err_mess(err_);
}

void sys_error(int err, error_info* info)
{
    throw acis_exception(err, info);
}

void check_outcome(const outcome& o)
{
    // The exception takes its own use of the info, which therefore outlives the outcome.
    if (!o.ok())
        sys_error(o.error_number(), o.get_error_info());
}

namespace {
error_mark g_mark;
error_info* g_global_info = nullptr;
const char* g_last_check = "";
logical g_interrupted = FALSE;
}

error_mark& get_error_mark() { return g_mark; }
// Calls nest: after begin, begin, end the depth is 1 and buffer_init is still 1; the second end
// clears it.
void error_begin()
{
    ++g_mark.depth;
    g_mark.buffer_init = 1;
}
void error_end()
{
    // A surplus end leaves the depth at 0.
    if (g_mark.depth > 0)
        --g_mark.depth;
    if (g_mark.depth == 0)
        g_mark.buffer_init = 0;
}

void set_global_error_info(error_info* info)
{
    // Adding first matters when the info is already the global one: a count of 1 goes 1, 2, 1
    // instead of passing through 0. Null just drops the old info.
    if (info)
        info->add();
    if (g_global_info)
        g_global_info->remove();
    g_global_info = info;
}

error_info* get_global_error_info() { return g_global_info; }
// The pointer is kept, not the text, so the name must outlive its use here.
void ACISExceptionCheck(const char* name) { g_last_check = name ? name : ""; }
const char* last_exception_check() { return g_last_check; }
logical acis_interrupted() { return g_interrupted; }
void acis_interrupt(logical on) { g_interrupted = on; }

// --- tables ------------------------------------------------------------------

const message_module spaacis_api_errmod("api", 1000);
const message_module spaacis_geom_errmod("geom", 1100);
const message_module spaacis_boolean_errmod("boolean", 1200);
const message_module spaacis_sweep_errmod("sweep", 1300);
const message_module spaacis_file_errmod("file", 1400);
const message_module spaacis_facet_errmod("facet", 1500);
const message_module spaacis_history_errmod("history", 3400);

namespace {
struct ErrorText {
    int code;
    const char* ident;
    const char* text;
};

const ErrorText kErrors[] = {
    {1000, "API_FAILED", "API function failed"},
    {1001, "NULL_ENTITY", "null entity given"},
    {1002, "WRONG_TYPE", "entity of the wrong type"},
    {1003, "BAD_ARGUMENT", "invalid argument"},
    {1004, "NOT_STARTED", "modeller not started"},
    {1005, "NOT_SUPPORTED", "operation not supported for these operands"},
    {1006, "INTERRUPTED", "operation interrupted"},
    {1007, "BAD_OPTION", "unknown option"},
    {1100, "ZERO_VECTOR", "zero-length direction"},
    {1101, "NOT_PLANAR", "geometry is not planar"},
    {1102, "SELF_INTERSECTS", "wire intersects itself"},
    {1103, "NOT_CLOSED", "wire is not closed"},
    {1104, "NOT_CONNECTED", "edges are not connected"},
    {1105, "DEGENERATE", "degenerate geometry"},
    {1200, "BOOL_UNSUPPORTED", "boolean of these bodies not supported"},
    {1201, "SHEET_TOO_SMALL", "cutting sheet does not span the body"},
    {1202, "NOT_COAXIAL", "bodies are not coaxial"},
    {1300, "SWEEP_UNSUPPORTED", "sweep of this profile not supported"},
    {1301, "BAD_PATH", "invalid sweep path"},
    {1302, "BAD_PROFILE", "invalid sweep profile"},
    {1400, "FILE_READ", "error reading file"},
    {1401, "FILE_WRITE", "error writing file"},
    {1402, "BAD_FORMAT", "file format error"},
    {1403, "BAD_VERSION", "unsupported save version"},
    {1404, "BAD_RECORD", "invalid record in file"},
    {1500, "NO_MESH_MANAGER", "no mesh manager installed"},
    {1501, "FACET_FAILED", "faceting failed"},
    {3400, "NO_LASTING_CHANGE", "state holds no lasting change"},
    {3401, "NO_STREAM", "no history stream"},
    {3402, "HISTORY_CHECK_FAILED", "history check failed"},
    {3403, "STATE_NOT_IN_STREAM", "delta state not in stream"},
};

// A linear scan, so rows need no order; of two rows with one code the first would win.
const ErrorText* find(int err)
{
    for (const ErrorText& e : kErrors)
        if (e.code == err)
            return &e;
    return nullptr;
}
}

// The result is never null: 1101 gives "geometry is not planar", and a code with no row, such as
// 1999, gives "unknown error".
const char* find_err_mess(int err)
{
    if (err == 0)
        return "no error";
    const ErrorText* e = find(err);
    return e ? e->text : "unknown error";
}

const char* find_err_ident(int err)
{
    if (err == 0)
        return "NO_ERROR";
    const ErrorText* e = find(err);
    return e ? e->ident : "UNKNOWN_ERROR";
}
