#pragma once
// Saving and restoring entity lists: text (.sat), binary (.sab) and any
// FileInterface (the program's enciphered files).

#include "ENTITY_LIST.h"
#include "FileInterface.h"
#include "outcome.h"

#include <cstddef>
#include <cstdio>
#include <string>

class AcisOptions;

// Product id and units written in a file's info lines (save version 2.0 and later).
class FileInfo {
public:
    enum : unsigned long {
        FileId = 1,
        FileUnits = 2
    };
    void set_product_id(const char* id);
    void set_units(double units);
    const char* product_id() const { return product_id_; }
    double units() const { return units_; }
    const char* acis_version() const { return acis_version_; }
    const char* date() const { return date_; }
    void reset();

private:
    friend struct kernel_file_access;
    char product_id_[256] = {};
    char acis_version_[64] = {};
    char date_[64] = {};
    double units_ = 1.0;
};

// Where a restore stopped: the record it was reading (1 is the first after
// the header, 0 the header itself) and the byte offset in the file. A failed
// restore's outcome carries it when the header or a record could not be read.
class restore_error_info : public error_info {
public:
    static constexpr std::size_t unknown_byte = static_cast<std::size_t>(-1);
    restore_error_info(int err, int record, std::size_t byte) : error_info(err), record_(record), byte_(byte) {}
    int record() const { return record_; }
    std::size_t byte() const { return byte_; }
    void move_by(std::size_t bytes)
    {
        if (byte_ != unknown_byte)
            byte_ += bytes;
    }

private:
    int record_;
    std::size_t byte_;
};

// The reason of a failed restore for a person: the error's text and, when
// known, where it stopped ("file format error in record 4 at byte 215").
std::string restore_failure_text(const outcome& result);

// Writes at the current position and flushes; the file stays open.
outcome api_save_entity_list(FILE* fp, logical text, const ENTITY_LIST& list, AcisOptions* ao = nullptr);
// Reads from the current position and appends the top-level entities in saved order.
outcome api_restore_entity_list(FILE* fp, logical text, ENTITY_LIST& list, AcisOptions* ao = nullptr);
outcome api_save_entity_list_file(FileInterface* file, const ENTITY_LIST& list, AcisOptions* ao = nullptr);
outcome api_restore_entity_list_file(FileInterface* file, ENTITY_LIST& list, AcisOptions* ao = nullptr);

// 1.6 to 6.0; anything else gives 1403. The default is 6.0.
outcome api_save_version(int major, int minor);
void api_get_save_version(int& major, int& minor);
outcome api_set_file_info(unsigned long mask, const FileInfo& info);
// The info of the last file restored (or the values set for saving before any restore).
outcome api_get_file_info(FileInfo& info);

// In-memory forms, used by tests and tools: the exact bytes a FILE* save would write.
outcome save_entity_list_to_string(std::string& out, logical text, const ENTITY_LIST& list);
outcome restore_entity_list_from_string(const std::string& data, logical text, ENTITY_LIST& list);

// The kernel's own file streams over memory.
FileInterface* make_text_file_interface(std::string* out);                    // writing
FileInterface* make_text_file_interface(const char* data, std::size_t size);  // reading
FileInterface* make_binary_file_interface(std::string* out);
FileInterface* make_binary_file_interface(const char* data, std::size_t size);
// Bytes consumed so far by a reading interface made above (0 for others).
std::size_t file_interface_consumed(const FileInterface* f);
// The text the writing interface holds now: header, records and, when
// with_end is set, the end marker.
std::string file_interface_contents(const FileInterface* f, logical with_end);
