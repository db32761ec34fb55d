#pragma once
// Token stream through which kernel files are written and read. The kernel's
// text and binary forms are implementations of it, and so are the program's
// own streams (the enciphered files). Slot order is fixed: odd slots write,
// even slots read.

#include "ACIS_OBJECT.h"
#include "Logical.h"
#include "SPAvector.h"

// Texts of an enumeration as it is saved.
class enum_table {
public:
    struct entry {
        int value;
        const char* text;
    };
    constexpr enum_table(const entry* entries, int count) : entries_(entries), count_(count) {}
    // Text of v; null when v has none.
    const char* string(int v) const;
    // Value of text; -1 when unknown.
    int value(const char* text) const;

private:
    const entry* entries_;
    int count_;
};

extern const enum_table sense_table;  // forward / reversed
extern const enum_table sides_table;  // single / double

class FileInterface : public ACIS_OBJECT {
public:
    virtual ~FileInterface();                                                                  // 0
    virtual void write_logical(logical v, const char* false_text, const char* true_text) = 0;  // 1
    virtual logical read_logical(const char* false_text, const char* true_text) = 0;           // 2
    virtual void write_enum(int v, const enum_table& table) = 0;                               // 3
    virtual int read_enum(const enum_table& table) = 0;                                        // 4
    virtual void write_char(char c) = 0;                                                       // 5
    virtual char read_char() = 0;                                                              // 6
    virtual void write_short(short v) = 0;                                                     // 7
    virtual short read_short() = 0;                                                            // 8
    virtual void write_long(long v) = 0;                                                       // 9
    virtual long read_long() = 0;                                                              // 10
    virtual void write_float(float v) = 0;                                                     // 11
    virtual float read_float() = 0;                                                            // 12
    virtual void write_double(double v) = 0;                                                   // 13
    virtual double read_double() = 0;                                                          // 14
    virtual void write_string(const char* text) = 0;                                           // 15
    // Reads into buf (size bytes, always terminated); returns the stored length.
    virtual int read_string(char* buf, int size) = 0;  // 16
    // Reads into a new block that the caller frees with ACIS_DELETE[]; null for empty.
    virtual char* read_string(int& length) = 0;                    // 17
    virtual void write_string(const char* text, long length) = 0;  // 18
    virtual void write_position(const SPAposition& p) = 0;         // 19
    virtual SPAposition read_position() = 0;                       // 20
    virtual void write_vector(const SPAvector& v) = 0;             // 21
    virtual SPAvector read_vector() = 0;                           // 22
    virtual void write_wstring(const wchar_t* text);               // 23
    // A new block the caller frees with ACIS_DELETE[]; null for empty.
    virtual wchar_t* read_wstring();                                                         // 24
    virtual void write_pointer(long index) = 0;                                              // 25
    virtual long read_pointer() = 0;                                                         // 26
    virtual void write_header(int version, int records, int entities, int flags) = 0;        // 27
    virtual logical read_header(int& version, int& records, int& entities, int& flags) = 0;  // 28
    virtual void write_id(const char* name, int level) = 0;                                  // 29
    // Reads one identifier token (a composite id, "#" or the end marker); returns its length.
    virtual int read_id(char* buf, int size) = 0;                  // 30
    virtual void write_sequence(long n) = 0;                       // 31
    virtual long read_sequence() = 0;                              // 32
    virtual void write_newline(int unused = 0) = 0;                // 33
    virtual void write_terminator() = 0;                           // 34
    virtual void write_subtype_start() = 0;                        // 35
    virtual logical read_subtype_start() = 0;                      // 36
    virtual void write_subtype_end() = 0;                          // 37
    virtual logical read_subtype_end() = 0;                        // 38
    virtual void write_unknown_entity(const char* text) = 0;       // 39
    virtual int read_unknown_entity() = 0;                         // 40
    virtual int reserved_write() { return 0; }                     // 41
    virtual int reserved_read() { return 0; }                      // 42
    virtual void* get_file_data() const { return nullptr; }        // 43
    virtual logical unknown_types_ok() const { return TRUE; }      // 44
    virtual const char* file_type_name() const { return "text"; }  // 45
    virtual logical binary_target() const { return FALSE; }        // 46
};
