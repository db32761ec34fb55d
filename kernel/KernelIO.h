#pragma once
// Record input and output used by save() and restore routines. Every call goes
// to the file that the running save or restore has made active; outside one
// they throw acis_exception (file error).

#include "ENTITY.h"
#include "FileInterface.h"
#include "SPAvector.h"

void write_id_level(const char* name, int level);
void write_int(int v);
void write_long(long v);
void write_short(short v);
void write_char(char c);
void write_float(float v);
void write_real(double v);
void write_double(double v);
void write_string(const char* text);
void write_string(const char* text, long length);
// Writes the record index of e, adding it to the save set when it is not there.
void write_ptr(const ENTITY* e, ENTITY_LIST& list);
void write_vector(const SPAvector& v);
void write_position(const SPAposition& p);
void write_logical(logical v, const char* false_text = "F", const char* true_text = "T");
void write_enum(int v, const enum_table& table);
void write_subtype_start();
void write_subtype_end();

int read_int();
long read_long();
short read_short();
char read_char();
float read_float();
double read_real();
double read_double();
// Reads a string into buf (size bytes, terminated, cut to fit); returns its length.
int read_string(char* buf, int size);
// Reads a string into a new block freed with ACIS_DELETE[]; null when empty.
char* read_string(int& length);
// The record index of a pointer token (-1 for null), for a class that keeps it
// in an integer until its fix_pointers resolves it with read_array.
intptr_t read_ptr();
// Reads a pointer token into field: null until fix_ptr resolves it (ENTITY.h).
template <class T>
void read_ptr(T*& field)
{
    field = nullptr;
    kernel_fixup::file_index(&field, read_ptr());
}
SPAvector read_vector();
SPAposition read_position();
logical read_logical(const char* false_text = "F", const char* true_text = "T");
int read_enum(const enum_table& table);
logical read_subtype_start();
logical read_subtype_end();

// Save version of the file being written or read (100 * major + minor).
int kernel_io_version();
