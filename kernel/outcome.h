#pragma once
// Results of kernel calls and the exceptions that carry errors inside a bracket.

#include "Logical.h"

#include <exception>

// Extra detail attached to an error; reference counted, freed when the last
// holder removes it.
class error_info {
public:
    explicit error_info(int err = 0) : err_(err) {}
    virtual ~error_info() = default;
    int error_number() const { return err_; }
    void add() { ++refs_; }
    void remove()
    {
        if (--refs_ <= 0)
            delete this;
    }

private:
    int err_;
    int refs_ = 0;
};

class outcome {
public:
    outcome(int err = 0, error_info* info = nullptr);
    outcome(const outcome& o);
    outcome& operator=(const outcome& o);
    ~outcome();

    logical ok() const { return err_ == 0; }
    int error_number() const { return err_; }
    error_info* get_error_info() const { return info_; }

private:
    int err_;
    error_info* info_;
};

class acis_exception : public std::exception {
public:
    acis_exception(int err, error_info* info = nullptr);
    acis_exception(const acis_exception& o);
    acis_exception& operator=(const acis_exception&) = delete;
    ~acis_exception() override;

    int error_number() const { return err_; }
    error_info* get_error_info() const { return info_; }
    const char* what() const noexcept override;

private:
    int err_;
    error_info* info_;
};

// Throws acis_exception(err, info).
[[noreturn]] void sys_error(int err, error_info* info = nullptr);
// Throws when o failed, carrying its error.
void check_outcome(const outcome& o);

// Process-wide error mark that brackets save and restore.
struct error_mark {
    int buffer_init = 0;
    int depth = 0;
};
error_mark& get_error_mark();
void error_begin();
void error_end();
void set_global_error_info(error_info* info = nullptr);
error_info* get_global_error_info();
// Records the name of the routine that checks for exceptions; nothing else.
void ACISExceptionCheck(const char* name);
const char* last_exception_check();

// Interrupts: long operations poll acis_interrupted() and throw 1006.
logical acis_interrupted();
void acis_interrupt(logical on);
