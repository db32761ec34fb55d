#pragma once
// Error numbers of the kernel, grouped in modules, with their texts and identifiers.

class message_module {
public:
    constexpr message_module(const char* name, int base) : name_(name), base_(base) {}
    constexpr int message_code(int i) const { return base_ + i; }
    constexpr const char* name() const { return name_; }
    constexpr int base() const { return base_; }

private:
    const char* name_;
    int base_;
};

extern const message_module spaacis_api_errmod;      // 1000-1007
extern const message_module spaacis_geom_errmod;     // 1100-1105
extern const message_module spaacis_boolean_errmod;  // 1200-1202
extern const message_module spaacis_sweep_errmod;    // 1300-1302
extern const message_module spaacis_file_errmod;     // 1400-1404
extern const message_module spaacis_facet_errmod;    // 1500-1501
extern const message_module spaacis_history_errmod;  // 3400-3403

// Text of an error number: "no error" for 0, "unknown error" for an unknown one.
const char* find_err_mess(int err);
// Identifier of an error number: "NO_ERROR" for 0, "UNKNOWN_ERROR" for an unknown one.
const char* find_err_ident(int err);

// Named error numbers for the kernel's own code.
namespace kernel_errors {
enum : int {
    API_FAILED = 1000,
    NULL_ENTITY,
    WRONG_TYPE,
    BAD_ARGUMENT,
    NOT_STARTED,
    NOT_SUPPORTED,
    INTERRUPTED,
    BAD_OPTION,
    ZERO_VECTOR = 1100,
    NOT_PLANAR,
    SELF_INTERSECTS,
    NOT_CLOSED,
    NOT_CONNECTED,
    DEGENERATE,
    BOOL_UNSUPPORTED = 1200,
    SHEET_TOO_SMALL,
    NOT_COAXIAL,
    SWEEP_UNSUPPORTED = 1300,
    BAD_PATH,
    BAD_PROFILE,
    FILE_READ = 1400,
    FILE_WRITE,
    BAD_FORMAT,
    BAD_VERSION,
    BAD_RECORD,
    NO_MESH_MANAGER = 1500,
    FACET_FAILED,
    NO_LASTING_CHANGE = 3400,
    NO_STREAM,
    HISTORY_CHECK_FAILED,
    STATE_NOT_IN_STREAM,
};
}
