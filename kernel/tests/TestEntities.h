#pragma once
// Attribute and entity classes written the way the program writes its own on
// top of the kernel, used to drive the protocol in tests.

#include "ATTRIB.h"
#include "ErrorTables.h"
#include "ApiBracket.h"
#include "DEBUG_LIST.h"
#include "History.h"
#include "KernelFile.h"
#include "KernelIO.h"
#include "METHOD_TABLE.h"
#include "Startup.h"
#include "Topology.h"
#include "restore_def.h"
#include "KernelInternal.h"

#include <string>
#include <vector>

extern int TST_ATTRIB_TYPE;     // "tst", depth 2, under ATTRIB
extern int TOKENS_ATTRIB_TYPE;  // "tokens", depth 3, under tst: one field of every token kind
extern int DEEP_ATTRIB_TYPE;    // "deep", declared depth 4, under tst
extern int REC_ATTRIB_TYPE;     // "rec", depth 3: records owner-change callbacks
extern int TST_ENTITY_TYPE;     // "tstEnt", depth 1, under ENTITY
extern int GROUPISH_TYPE;       // "groupish", depth 2: owns a free TRANSFORM reached by pointer

class TST_ATTRIB : public ATTRIB {
public:
    explicit TST_ATTRIB(ENTITY* owner = nullptr) : ATTRIB(owner) {}
    ENTITY* make_copy() const override;
    int identity(int level = 0) const override;
    const char* type_name() const override { return "tst"; }
    int size() const override { return sizeof(TST_ATTRIB); }
    void save(ENTITY_LIST& list) const override;
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical skip = FALSE,
                      SCAN_TYPE reason = SCAN_COPY) const override;
    int call_method(const METHOD_ID& id, const METHOD_ARGS& args) override;
    static ENTITY* restore();

protected:
    ~TST_ATTRIB() override = default;
    void save_data(ENTITY_LIST& list) const;
    void restore_data();
    void copy_step(ENTITY_LIST& list, const TST_ATTRIB* src, pointer_map* pm, int skip, SCAN_TYPE reason);
};

class TOKENS_ATTRIB : public TST_ATTRIB {
public:
    explicit TOKENS_ATTRIB(ENTITY* owner = nullptr) : TST_ATTRIB(owner) {}
    ENTITY* make_copy() const override;
    int identity(int level = 0) const override;
    const char* type_name() const override { return "tokens"; }
    int size() const override { return sizeof(TOKENS_ATTRIB); }
    void save(ENTITY_LIST& list) const override;
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical skip = FALSE,
                      SCAN_TYPE reason = SCAN_COPY) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;
    logical is_deepcopyable() const override { return FALSE; }
    // With drag set, link2 is copied along with the attribute.
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical skip = FALSE) const override
    {
        if (drag)
            list.add(link2);
        TST_ATTRIB::copy_scan(list, reason, skip);
    }
    static ENTITY* restore();
    bool drag = false;

    void set_value(int v)
    {
        backup();
        i = v;
    }
    // Sets without history, as some program setters do on purpose.
    void set_value_no_backup(int v) { i = v; }

    int i = 0;
    long l = 0;
    short s = 0;
    char c = 'x';
    float f = 0;
    double d = 0;
    char text[2048] = {};
    ENTITY* link = nullptr;
    ENTITY* link2 = nullptr;
    SPAvector vec;
    SPAposition pos;
    logical flag = FALSE;
    REVBIT sense = FORWARD;

protected:
    ~TOKENS_ATTRIB() override = default;
};

class DEEP_ATTRIB : public TST_ATTRIB {
public:
    explicit DEEP_ATTRIB(ENTITY* owner = nullptr, int v = 0) : TST_ATTRIB(owner), value(v) {}
    ENTITY* make_copy() const override;
    int identity(int level = 0) const override;
    const char* type_name() const override { return "deep"; }
    int size() const override { return sizeof(DEEP_ATTRIB); }
    void save(ENTITY_LIST& list) const override;
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical skip = FALSE,
                      SCAN_TYPE reason = SCAN_COPY) const override;
    static ENTITY* restore();
    int value = 0;

protected:
    ~DEEP_ATTRIB() override = default;
};

// Records every owner-change callback it gets into a process-wide log.
class REC_ATTRIB : public TST_ATTRIB {
public:
    explicit REC_ATTRIB(ENTITY* owner = nullptr, int tag = 0) : TST_ATTRIB(owner), tag(tag) {}
    ENTITY* make_copy() const override;
    int identity(int level = 0) const override;
    const char* type_name() const override { return "rec"; }
    int size() const override { return sizeof(REC_ATTRIB); }
    void split_owner(ENTITY* piece) override;
    void merge_owner(ENTITY* other, logical deleting) override;
    void copy_owner(ENTITY* copy) override;
    void trans_owner(const SPAtransf& t) override;
    void reverse_owner() override;
    int tag = 0;
    static std::vector<std::string>& log();
    // The entity each split/merge/copy callback was given, beside log().
    static std::vector<ENTITY*>& targets();

protected:
    ~REC_ATTRIB() override = default;
};

class TST_ENTITY : public ENTITY {
public:
    TST_ENTITY() = default;
    ENTITY* make_copy() const override;
    int identity(int level = 0) const override;
    const char* type_name() const override { return "tstEnt"; }
    int size() const override { return sizeof(TST_ENTITY); }
    void save(ENTITY_LIST& list) const override;
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical skip = FALSE,
                      SCAN_TYPE reason = SCAN_COPY) const override;
    int lookup(int create) const override;
    static ENTITY* restore();

protected:
    ~TST_ENTITY() override = default;
    void save_data(ENTITY_LIST& list) const;
    void restore_data();
};

class GROUPISH : public TST_ENTITY {
public:
    GROUPISH() = default;
    ENTITY* make_copy() const override;
    int identity(int level = 0) const override;
    const char* type_name() const override { return "groupish"; }
    int size() const override { return sizeof(GROUPISH); }
    void save(ENTITY_LIST& list) const override;
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical skip = FALSE,
                      SCAN_TYPE reason = SCAN_COPY) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;
    int lookup(int create) const override;
    static ENTITY* restore();

    void set_transform(const SPAtransf& t);
    TRANSFORM* transform_ptr = nullptr;
    char name[256] = {};

protected:
    ~GROUPISH() override = default;
};

// Counts save() calls in order, for the single-pass rule.
extern std::vector<const ENTITY*> g_save_order;
// Every pointer field of a TOKENS_ATTRIB or GROUPISH as it stands once its
// restore or copy_data has read it, before fix_pointers.
extern std::vector<const void*> g_unfixed_pointers;

// A FileInterface written like the program's enciphered stream (without the
// cipher): lines of the text form kept in memory, header replaced when written
// again, no end marker.
class MemoryLineFile : public FileInterface {
public:
    explicit MemoryLineFile(std::vector<std::string>* lines_out);       // writing
    explicit MemoryLineFile(const std::vector<std::string>& lines_in);  // reading
    ~MemoryLineFile() override;

    void write_logical(logical v, const char* f, const char* t) override;
    logical read_logical(const char* f, const char* t) override;
    void write_enum(int v, const enum_table& table) override;
    int read_enum(const enum_table& table) override;
    void write_char(char c) override;
    char read_char() override;
    void write_short(short v) override;
    short read_short() override;
    void write_long(long v) override;
    long read_long() override;
    void write_float(float v) override;
    float read_float() override;
    void write_double(double v) override;
    double read_double() override;
    void write_string(const char* text) override;
    int read_string(char* buf, int size) override;
    char* read_string(int& length) override;
    void write_string(const char* text, long length) override;
    void write_position(const SPAposition& p) override;
    SPAposition read_position() override;
    void write_vector(const SPAvector& v) override;
    SPAvector read_vector() override;
    void write_pointer(long index) override;
    long read_pointer() override;
    void write_header(int version, int records, int entities, int flags) override;
    logical read_header(int& version, int& records, int& entities, int& flags) override;
    void write_id(const char* name, int level) override;
    int read_id(char* buf, int size) override;
    void write_sequence(long n) override;
    long read_sequence() override;
    void write_newline(int) override;
    void write_terminator() override;
    void write_subtype_start() override;
    logical read_subtype_start() override;
    void write_subtype_end() override;
    logical read_subtype_end() override;
    void write_unknown_entity(const char* text) override;
    int read_unknown_entity() override;

    int header_writes = 0;

private:
    void put(const std::string& s);
    bool next_char_line();
    std::string token();

    std::vector<std::string>* out_ = nullptr;
    std::string line_;
    bool last_was_id_ = false;
    bool header_written_ = false;
    std::vector<std::string> in_;
    std::size_t line_no_ = 0;
    std::size_t pos_ = 0;
};

// Runs f inside an API bracket and returns the bracket's outcome.
template <class F>
outcome in_bracket(F f)
{
    API_BEGIN
    f();
    API_END
    return result;
}

// Starts the modeller fresh for each test and frees everything afterwards.
#include <gtest/gtest.h>
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        api_set_int_option("show_warning_msg", 0);
        REC_ATTRIB::log().clear();
        REC_ATTRIB::targets().clear();
        g_save_order.clear();
        g_unfixed_pointers.clear();
    }
    void TearDown() override { api_stop_modeller(); }
};

// A unit cube x, y, z in [0, 1] built face by face: 6 planar faces with outer
// loops anticlockwise about the outward normal, every edge with two partners.
BODY* make_unit_cube();
// Every kernel entity type reachable from one list: a cube, a wire body with
// a circle, a body with cone, sphere, torus and spline faces and a transform.
ENTITY_LIST make_every_kind();

// Every kernel kind plus program-style attributes of every token kind: a
// cube's attribute of every token, a group reached only through its pointer
// and a free-standing attribute in the list. Made inside a bracket.
struct EveryTokenList {
    ENTITY_LIST list;
    TOKENS_ATTRIB* tokens = nullptr;
    GROUPISH* group = nullptr;
    DEEP_ATTRIB* free_attrib = nullptr;
};
outcome make_every_token_list(EveryTokenList& made);
