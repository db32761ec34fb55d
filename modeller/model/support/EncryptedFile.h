#pragma once
// Enciphered kernel files (.sae): the kernel's text format, line by line,
// enciphered with the program's string cipher and stored as lower-case
// hexadecimal, one line of text per line of the file. Each plain line with
// one zero byte is padded with blanks to whole 16-byte blocks; one cipher
// chain runs through the whole file, from the first line to the end marker.
//
// An EncryptedFile is the kernel file interface through which the kernel
// reads (mode 0) or writes (mode 1) such a file. The string cipher has one
// context in the program, so only one enciphered file may be open at a time
// and nothing else may use the cipher meanwhile: a second object made while
// one lives reads and writes nothing.
//
// Reads are bounded: a file line longer than lineBufferSize hexadecimal
// digits, a token longer than the caller's buffer (or tokenBufferSize for
// the object's own tokens), a string longer than the caller's buffer or than
// its line, a negative string length or a number out of its type's range
// fails the restore (the kernel's format error). A writing object keeps the
// whole file in memory and replaces the file, complete, when it is finished;
// a line that the reader could not read back fails the save.

#include "kernel/ENTITY_LIST.h"
#include "kernel/FileInterface.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class EncryptedFile : public FileInterface {
public:
    enum Mode {
        Reading = 0,
        Writing = 1
    };
    static constexpr int lineBufferSize = 16384;
    static constexpr int tokenBufferSize = 256;
    // The longest plain line a written file may hold: its hexadecimal form,
    // with the zero byte and the padding, must fit the reader's line.
    static constexpr int longestWrittenLine = lineBufferSize / 2 - 1;

    // `path` is a suite path. Reading opens the file at once; writing writes
    // it when the object is finished or destroyed.
    EncryptedFile(const std::string& path, int mode);
    // Reads from an open stream, which the object closes (the fuzz target
    // reads from memory).
    explicit EncryptedFile(std::FILE* stream);
    ~EncryptedFile() override;
    EncryptedFile(const EncryptedFile&) = delete;
    EncryptedFile& operator=(const EncryptedFile&) = delete;

    // Buffers allocated, the cipher open and, in mode 0, the file open.
    bool usable() const { return usable_; }
    int mode() const { return mode_; }
    const std::string& path() const { return path_; }

    // Mode 1: the plain lines so far, header first (the end marker is added
    // when the file is written).
    const std::vector<std::string>& lines() const { return lines_; }
    // Mode 1: enciphers the lines and the end marker and puts the file in
    // place through a temporary file; once only. False (the old file kept)
    // when anything failed, including a write the kernel was refused.
    bool finish();
    // Mode 1: drops what was written; the destructor then writes nothing.
    void discard();

    // --- the kernel's file interface ---
    void write_logical(logical v, const char* false_text, const char* true_text) override;
    logical read_logical(const char* false_text, const char* true_text) override;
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
    void write_newline(int unused = 0) override;
    void write_terminator() override;
    void write_subtype_start() override;
    logical read_subtype_start() override;
    void write_subtype_end() override;
    logical read_subtype_end() override;
    void write_unknown_entity(const char* text) override;
    int read_unknown_entity() override;

private:
    void open(int mode);
    // Reading.
    bool startRead();
    void readLine();
    char at(int position) const;
    void skipOne() { ++readPosition_; }
    int tokenEnd(int from) const;
    std::string token(int limit);
    long readLongAt(bool& found);
    double readDoubleAt();
    long stringLength();
    // Writing.
    void put(const char* text, std::size_t length);
    void put(const std::string& text) { put(text.data(), text.size()); }
    void finishLine();
    [[noreturn]] void refuseWrite();

    int mode_ = Reading;
    bool lastWasIdentifier_ = false;
    std::string path_;
    bool headerWritten_ = false;
    bool inSubtypeBlock_ = false;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> lineBuffer_;
    std::unique_ptr<char[]> tokenBuffer_;
    std::vector<std::string> lines_;

    int readPosition_ = 0;
    int lineLength_ = 0;  // of the plain line in lineBuffer
    int writePosition_ = 0;
    bool usable_ = false;
    bool ownsCipher_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

// Restores the entities of a kernel file into the list: enciphered when the
// path ends in "sae" (case included), else as kernel text. False for an
// empty path, a file that cannot be opened or a restore that fails (the
// list then as it was).
bool restoreKernelFile(const std::string& path, ENTITY_LIST& list);

// Saves the list as an enciphered kernel file through an EncryptedFile;
// false (and the old file kept) when the kernel or the file fails.
bool saveEncryptedKernelFile(const std::string& path, const ENTITY_LIST& list);
