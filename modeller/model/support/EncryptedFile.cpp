#include "EncryptedFile.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/StringCipher.h"
#include "kernel/ErrorTables.h"
#include "kernel/KernelFile.h"
#include "kernel/outcome.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <new>

namespace {

const char endMarker[] = "End-of-ACIS-data";

// The object that holds the program's one string-cipher context.
const EncryptedFile* cipherOwner = nullptr;

[[noreturn]] void badFormat() { sys_error(kernel_errors::BAD_FORMAT); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

locale_t cLocale()
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c;
}

// Numbers are written in the C locale whatever the process locale is.
std::string formatReal(double v)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 19);
    return std::string(text, r.ptr);
}

std::string formatInteger(long v) { return std::to_string(v); }

}  // namespace

// --- life ---------------------------------------------------------------------------------

EncryptedFile::EncryptedFile(const std::string& path, int mode) : mode_(mode), path_(path)
{
    open(mode);
    if (usable_ && mode_ == Reading) {
        file_ = std::fopen(nativePath(path_).c_str(), "r");
        usable_ = file_ != nullptr;
    }
}

EncryptedFile::EncryptedFile(std::FILE* stream) : mode_(Reading), file_(stream)
{
    open(Reading);
    usable_ = usable_ && file_ != nullptr;
}

void EncryptedFile::open(int mode)
{
    mode_ = mode == Writing ? Writing : Reading;
    if (cipherOwner) {
        runLog << "EncryptedFile ==> another enciphered file is open: " << nativePath(path_) << std::endl;
        return;
    }
    if (!openStringCipher())
        return;
    ownsCipher_ = true;
    cipherOwner = this;

    lineBuffer_.reset(new (std::nothrow) char[lineBufferSize + 1]());
    tokenBuffer_.reset(new (std::nothrow) char[tokenBufferSize + 1]());
    if (!lineBuffer_ || !tokenBuffer_) {
        showStatusMessage("***SAE FILE ERROR*** Not enough memory for buffer.\n");
        return;
    }
    readPosition_ = 0;
    writePosition_ = 0;
    lastWasIdentifier_ = false;
    headerWritten_ = false;
    inSubtypeBlock_ = false;
    usable_ = true;
}

EncryptedFile::~EncryptedFile()
{
    if (mode_ == Reading && file_)
        std::fclose(file_);
    if (mode_ == Writing && !finished_)
        finish();
    if (ownsCipher_) {
        closeStringCipher();
        cipherOwner = nullptr;
    }
}

bool EncryptedFile::finish()
{
    if (finished_ || mode_ != Writing)
        return false;
    finished_ = true;
    if (!usable_ || failed_)
        return false;
    ReplaceFile out(path_, true);
    if (!out.isOpen())
        return false;
    for (const std::string& line : lines_) {
        const std::string hex = encryptToHexString(line);
        if (hex.empty()) {
            out.discard();
            return false;
        }
        out.out() << hex << '\n';
    }
    const std::string end = encryptToHexString(endMarker);
    if (end.empty()) {
        out.discard();
        return false;
    }
    out.out() << end << '\n';
    return out.commit();
}

void EncryptedFile::discard()
{
    finished_ = true;
    lines_.clear();
}

// --- reading ------------------------------------------------------------------------------

char EncryptedFile::at(int position) const
{
    return position >= 0 && position < lineBufferSize ? lineBuffer_[position] : '\0';
}

void EncryptedFile::readLine()
{
    std::memset(lineBuffer_.get(), 0, lineBufferSize + 1);
    readPosition_ = 0;
    std::string hex;
    for (int c = std::fgetc(file_); c != EOF && c != '\n'; c = std::fgetc(file_)) {
        if (hex.size() >= static_cast<std::size_t>(lineBufferSize)) {
            failed_ = true;
            badFormat();
        }
        hex.push_back(static_cast<char>(c));
    }
    // Whether every character is printable is left to the kernel's parsing.
    std::string text;
    decryptHexString(hex, text);
    lineLength_ = 0;
    if (text.size() < static_cast<std::size_t>(lineBufferSize)) {
        std::memcpy(lineBuffer_.get(), text.data(), text.size());
        lineLength_ = static_cast<int>(text.size());
    }
}

bool EncryptedFile::startRead()
{
    if (!usable_ || mode_ != Reading || failed_ || readPosition_ >= lineBufferSize)
        return false;
    if (at(readPosition_) == '\0')
        readLine();
    return true;
}

int EncryptedFile::tokenEnd(int from) const
{
    int end = from;
    while (end < lineBufferSize && lineBuffer_[end] != '\0' && !isBlank(lineBuffer_[end]))
        ++end;
    return end;
}

// The next token from readPosition (leading blanks skipped, as a scan does);
// readPosition moves past it. Longer than `limit` characters fails the restore.
std::string EncryptedFile::token(int limit)
{
    int start = readPosition_;
    while (start < lineBufferSize && isBlank(lineBuffer_[start]))
        ++start;
    const int end = tokenEnd(start);
    if (end - start > limit)
        badFormat();
    readPosition_ = end;
    return std::string(lineBuffer_.get() + std::min(start, lineBufferSize), static_cast<std::size_t>(end - start));
}

// A decimal integer at readPosition (leading blanks skipped); readPosition
// moves past its digits. found is clear, and nothing moves, when there is none.
long EncryptedFile::readLongAt(bool& found)
{
    found = false;
    const int saved = readPosition_;
    const std::string text = token(tokenBufferSize - 1);
    const int start = readPosition_ - static_cast<int>(text.size());
    std::memcpy(tokenBuffer_.get(), text.c_str(), text.size() + 1);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(tokenBuffer_.get(), &end, 10);
    if (end == tokenBuffer_.get()) {
        readPosition_ = saved;
        return 0;
    }
    if (errno == ERANGE)
        badFormat();
    found = true;
    readPosition_ = start + static_cast<int>(end - tokenBuffer_.get());
    return v;
}

// A real at readPosition; readPosition moves to the next blank or the end of the line.
double EncryptedFile::readDoubleAt()
{
    const std::string text = token(tokenBufferSize - 1);
    std::memcpy(tokenBuffer_.get(), text.c_str(), text.size() + 1);
    char* end = nullptr;
    const double v = strtod_l(tokenBuffer_.get(), &end, cLocale());
    return end == tokenBuffer_.get() ? 0.0 : v;
}

logical EncryptedFile::read_logical(const char*, const char* true_text)
{
    if (!startRead())
        return FALSE;
    skipOne();
    return token(tokenBufferSize - 1) == (true_text ? true_text : "") ? TRUE : FALSE;
}

int EncryptedFile::read_enum(const enum_table& table)
{
    if (!startRead())
        return 0;
    skipOne();
    const std::string text = token(tokenBufferSize - 1);
    if (at(readPosition_ + 1) == ' ')
        ++readPosition_;
    const int v = table.value(text.c_str());
    // A value the table does not know would reach the entity unchecked.
    if (v < 0)
        badFormat();
    return v;
}

char EncryptedFile::read_char()
{
    if (!startRead())
        return 0;
    // The blank the written token starts with, then the character itself
    // (which may be a blank too).
    if (at(readPosition_) == ' ')
        ++readPosition_;
    const char c = at(readPosition_);
    if (c == '\0')
        return 0;
    ++readPosition_;
    return c;
}

short EncryptedFile::read_short()
{
    if (!startRead())
        return 0;
    skipOne();
    bool found = false;
    const long v = readLongAt(found);
    if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max())
        badFormat();
    return static_cast<short>(v);
}

long EncryptedFile::read_long()
{
    if (!startRead())
        return 0;
    skipOne();
    bool found = false;
    return readLongAt(found);
}

float EncryptedFile::read_float()
{
    if (!startRead())
        return 0.0f;
    skipOne();
    const double v = readDoubleAt();
    // A finite value beyond float range has no float to become.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
        badFormat();
    return static_cast<float>(v);
}

double EncryptedFile::read_double()
{
    if (!startRead())
        return 0.0;
    skipOne();
    return readDoubleAt();
}

// The length of a string token and the blank after it; the characters follow.
long EncryptedFile::stringLength()
{
    skipOne();
    bool found = false;
    const long length = readLongAt(found);
    if (!found)
        return -1;
    ++readPosition_;  // the blank between the length and the text
    if (length < 0)
        badFormat();
    // The text lies within its line.
    const long left = static_cast<long>(lineLength_) - readPosition_;
    if (length > 0 && length > left)
        badFormat();
    return length;
}

int EncryptedFile::read_string(char* buf, int size)
{
    // An empty string leaves an empty text, not what the buffer held.
    if (buf && size > 0)
        buf[0] = '\0';
    if (!startRead())
        return 0;
    const long length = stringLength();
    if (length <= 0)
        return 0;
    if (!buf || size <= 0 || length > size - 1)
        badFormat();
    std::memset(buf, 0, static_cast<std::size_t>(size));
    std::memcpy(buf, lineBuffer_.get() + readPosition_, static_cast<std::size_t>(length));
    readPosition_ += static_cast<int>(length);
    return static_cast<int>(length);
}

char* EncryptedFile::read_string(int& length)
{
    length = 0;
    if (!startRead())
        return nullptr;
    const long n = stringLength();
    if (n <= 0)
        return nullptr;
    length = static_cast<int>(n);
    char* block = ACIS_NEW char[static_cast<std::size_t>(n) + 1];
    std::memcpy(block, lineBuffer_.get() + readPosition_, static_cast<std::size_t>(n));
    block[n] = '\0';
    readPosition_ += length;
    return block;
}

SPAposition EncryptedFile::read_position()
{
    const double x = read_double(), y = read_double(), z = read_double();
    return SPAposition(x, y, z);
}

SPAvector EncryptedFile::read_vector()
{
    const double x = read_double(), y = read_double(), z = read_double();
    return SPAvector(x, y, z);
}

long EncryptedFile::read_pointer()
{
    if (!startRead())
        return -1;
    char c = at(readPosition_);
    if (c == '\0')
        return -1;
    ++readPosition_;
    if (c == ' ') {
        c = at(readPosition_);
        if (c == '\0')
            return -1;
        ++readPosition_;
    }
    if (c != '$')
        badFormat();
    bool found = false;
    const long v = readLongAt(found);
    return found ? v : -1;
}

logical EncryptedFile::read_header(int& version, int& records, int& entities, int& flags)
{
    if (!startRead())
        return FALSE;
    int* fields[4] = {&version, &records, &entities, &flags};
    for (int* field : fields) {
        // Each value as a scan with "%i" reads it: decimal, octal or hexadecimal.
        const std::string text = token(tokenBufferSize - 1);
        const int start = readPosition_ - static_cast<int>(text.size());
        std::memcpy(tokenBuffer_.get(), text.c_str(), text.size() + 1);
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(tokenBuffer_.get(), &end, 0);
        if (end == tokenBuffer_.get())
            return FALSE;
        if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            badFormat();
        readPosition_ = start + static_cast<int>(end - tokenBuffer_.get());
        *field = static_cast<int>(v);
    }
    return TRUE;
}

int EncryptedFile::read_id(char* buf, int size)
{
    if (buf && size > 0)
        buf[0] = '\0';
    if (!startRead())
        return 0;
    const int limit = buf && size > 0 ? size - 1 : 0;
    const std::string text = token(limit);
    if (text.empty())
        return 0;
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

long EncryptedFile::read_sequence()
{
    if (!startRead() || at(readPosition_) != '-')
        return -1;
    // The number stays in place: the next read starts at it again.
    const int saved = readPosition_;
    ++readPosition_;
    bool found = false;
    const long v = readLongAt(found);
    readPosition_ = saved;
    return found ? v : -1;
}

logical EncryptedFile::read_subtype_start()
{
    if (!startRead())
        return FALSE;
    skipOne();
    if (at(readPosition_) == '\0')
        return FALSE;
    ++readPosition_;
    return TRUE;
}

logical EncryptedFile::read_subtype_end()
{
    if (!startRead())
        return FALSE;
    skipOne();
    if (at(readPosition_) == '\0')
        return FALSE;
    ++readPosition_;
    return TRUE;
}

int EncryptedFile::read_unknown_entity()
{
    if (!startRead())
        return 0;
    skipOne();
    token(tokenBufferSize - 1);
    return 0;
}

// --- writing ------------------------------------------------------------------------------

void EncryptedFile::refuseWrite()
{
    failed_ = true;
    sys_error(kernel_errors::FILE_WRITE);
}

void EncryptedFile::put(const char* text, std::size_t length)
{
    if (!usable_ || mode_ != Writing || failed_)
        refuseWrite();
    // A line the reader could not take back is refused, not written.
    if (static_cast<std::size_t>(writePosition_) + length > static_cast<std::size_t>(longestWrittenLine) ||
        std::memchr(text, '\0', length))
        refuseWrite();
    std::memcpy(lineBuffer_.get() + writePosition_, text, length);
    writePosition_ += static_cast<int>(length);
    lineBuffer_[writePosition_] = '\0';
    lastWasIdentifier_ = false;
}

void EncryptedFile::finishLine()
{
    if (!usable_ || mode_ != Writing || failed_)
        refuseWrite();
    lines_.emplace_back(lineBuffer_.get(), static_cast<std::size_t>(writePosition_));
    std::memset(lineBuffer_.get(), 0, static_cast<std::size_t>(writePosition_) + 1);
    writePosition_ = 0;
    lastWasIdentifier_ = false;
}

void EncryptedFile::write_logical(logical v, const char* false_text, const char* true_text)
{
    const char* text = v ? true_text : false_text;
    put(" " + std::string(text ? text : ""));
}

void EncryptedFile::write_enum(int v, const enum_table& table)
{
    const char* text = table.string(v);
    if (!text)
        refuseWrite();
    put(" " + std::string(text));
}

void EncryptedFile::write_char(char c)
{
    const char text[2] = {' ', c};
    put(text, 2);
}

void EncryptedFile::write_short(short v) { put(" " + formatInteger(v)); }
void EncryptedFile::write_long(long v) { put(" " + formatInteger(v)); }
void EncryptedFile::write_float(float v) { put(" " + formatReal(static_cast<double>(v))); }
void EncryptedFile::write_double(double v) { put(" " + formatReal(v)); }

void EncryptedFile::write_string(const char* text)
{
    write_string(text, text ? static_cast<long>(std::strlen(text)) : 0);
}

void EncryptedFile::write_string(const char* text, long length)
{
    if (length < 0 || (length > 0 && !text))
        refuseWrite();
    // Exactly the counted characters: the reader takes that many back.
    put(" " + formatInteger(length) + " ");
    if (length > 0)
        put(text, static_cast<std::size_t>(length));
}

void EncryptedFile::write_position(const SPAposition& p)
{
    put(" " + formatReal(p.x()) + " " + formatReal(p.y()) + " " + formatReal(p.z()));
}

void EncryptedFile::write_vector(const SPAvector& v)
{
    put(" " + formatReal(v.x()) + " " + formatReal(v.y()) + " " + formatReal(v.z()));
}

void EncryptedFile::write_pointer(long index) { put(" $" + formatInteger(index)); }

void EncryptedFile::write_header(int version, int records, int entities, int flags)
{
    if (!usable_ || mode_ != Writing || failed_)
        refuseWrite();
    // The kernel writes its header again with the final counts: that one
    // replaces the first.
    const std::string header = std::to_string(version) + " " + std::to_string(records) + " " +
                               std::to_string(entities) + " " + std::to_string(flags);
    if (headerWritten_ && !lines_.empty())
        lines_.erase(lines_.begin());
    lines_.insert(lines_.begin(), header);
    headerWritten_ = true;
    lastWasIdentifier_ = false;
}

void EncryptedFile::write_id(const char* name, int)
{
    const bool joined = lastWasIdentifier_ && !inSubtypeBlock_;
    put((joined ? "-" : " ") + std::string(name ? name : ""));
    lastWasIdentifier_ = true;
}

void EncryptedFile::write_sequence(long n) { put("-" + formatInteger(n)); }

void EncryptedFile::write_newline(int) { finishLine(); }

void EncryptedFile::write_terminator()
{
    put(" #", 2);
    finishLine();
}

void EncryptedFile::write_subtype_start()
{
    put(" {", 2);
    inSubtypeBlock_ = true;
}

void EncryptedFile::write_subtype_end()
{
    put(" }", 2);
    inSubtypeBlock_ = false;
}

void EncryptedFile::write_unknown_entity(const char*) { put(" unknown"); }

// --- whole files ------------------------------------------------------------------------------

bool restoreKernelFile(const std::string& path, ENTITY_LIST& list)
{
    if (path.empty())
        return false;
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "sae") == 0) {
        EncryptedFile file(path, EncryptedFile::Reading);
        if (!file.usable())
            return false;
        if (rotVkNodeDebug)
            runLog << "Opened file: " << nativePath(path) << std::endl;
        return api_restore_entity_list_file(&file, list).ok();
    }
    std::FILE* file = std::fopen(nativePath(path).c_str(), "r");
    if (!file)
        return false;
    const outcome result = api_restore_entity_list(file, TRUE, list);
    if (rotVkNodeDebug)
        runLog << "Opened file: " << nativePath(path) << std::endl;
    std::fclose(file);
    return result.ok();
}

bool saveEncryptedKernelFile(const std::string& path, const ENTITY_LIST& list)
{
    EncryptedFile file(path, EncryptedFile::Writing);
    if (!file.usable()) {
        file.discard();
        return false;
    }
    if (!api_save_entity_list_file(&file, list).ok()) {
        file.discard();
        return false;
    }
    return file.finish();
}
