/*
 * Saves graphs of linked entities as streams of records and rebuilds them, in a text form and a
 * tagged binary form behind one FileInterface. A save walks a growing entity list: writing a
 * pointer adds its target to the list and puts the target's index in the file, so the walk ends
 * once nothing new is reached. A restore reads records in file order, leaves pointer fields as
 * indexes until the last record is in, then fixes and validates the whole set. The free read and
 * write functions act on one global active file, which ActiveFile must install before entity code
 * runs. The restoring API calls add to the caller's list only after success.
 */
#include "ATTRIB.h"
#include "ApiBracket.h"
#include "ErrorTables.h"
#include "KernelFile.h"
#include "KernelIO.h"
#include "KernelInternal.h"
#include "restore_def.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

bool kernel_validate_restored(std::span<ENTITY* const> restored);
void kernel_link_geometry();
void kernel_link_topology();

// Hands out the raw character arrays of a FileInfo so that read_records can fill them. The array
// size is lost with the char*, so the caller passes the size itself.
struct kernel_file_access {
    static char* product(FileInfo& i) { return i.product_id_; }
    static char* version(FileInfo& i) { return i.acis_version_; }
    static char* date(FileInfo& i) { return i.date_; }
};

namespace {

// Both forms report the end of a save to their callers as this word: text stores it whole, binary
// stores the single tag 'E' and read_id turns that back into this string.
const char kEndMarker[] = "End-of-ACIS-data";
// Written and compared as exactly 8 bytes, without the terminating NUL.
const char kBinaryMagic[] = "KSAB0001";

// The one error for malformed input. It does not return, so the parsers below need no fallback
// value after calling it; read_records later adds the record number and byte position.
[[noreturn]] void bad_format() { sys_error(kernel_errors::BAD_FORMAT); }

// Formats in the C locale whatever the process locale is.
std::string c_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string c_format(const char* fmt, ...)
{
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The C numeric locale, made once: building one per number cost more than
// the number itself.
locale_t c_numeric_locale()
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// A token of the input as bytes, NUL-terminated for the C parsers: on the
// stack when short (every number the writer makes), on the heap otherwise.
// An embedded NUL ends the text the parsers see, as it did through c_str().
class TokenText {
public:
    TokenText(const char* data, std::size_t size) : size_(size)
    {
        // The strict comparison leaves room for the NUL: 63 bytes still fit the 64-byte array, 64
        // go to the heap.
        if (size < sizeof small_) {
            std::memcpy(small_, data, size);
            small_[size] = '\0';
        } else {
            large_.assign(data, size);
        }
    }
    // Must make the same size test as the constructor, since the size alone tells which of the two
    // buffers was filled.
    const char* c_str() const { return size_ < sizeof small_ ? small_ : large_.c_str(); }
    bool empty() const { return size_ == 0; }

private:
    std::size_t size_;
    char small_[64];
    std::string large_;
};

double parse_double(const char* data, std::size_t size)
{
    // Numbers are written with '.', so parse without the locale.
    const TokenText s(data, size);
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, c_numeric_locale());
    // The parser must have used the whole token, so "1.5x" is refused. Infinities and NaNs in the
    // spelling strtod takes do pass, which is why read_float tests for finite values itself.
    if (!end || *end != '\0' || s.empty())
        bad_format();
    return v;
}

long parse_long(const char* data, std::size_t size)
{
    // The writer's integers: an optional '-' and up to 18 digits, which
    // cannot overflow; anything else takes the general path below.
    const std::size_t sign = size > 0 && data[0] == '-' ? 1 : 0;
    // A lone "-" fails this test because its size equals sign, and so falls through to strtol,
    // which refuses it.
    if (size > sign && size - sign <= 18) {
        long v = 0;
        std::size_t k = sign;
        for (; k < size && data[k] >= '0' && data[k] <= '9'; ++k)
            v = v * 10 + (data[k] - '0');
        // The loop stops early at a character that is not a digit; then k is short of size and the
        // partial value is dropped in favour of the general path.
        if (k == size)
            return sign ? -v : v;
    }
    const TokenText s(data, size);
    char* end = nullptr;
    errno = 0;
    // With a 64-bit long, 9223372036854775807 has 19 digits and is accepted here, while one more
    // sets ERANGE and is refused. errno must be cleared first, since strtol leaves it alone on
    // success.
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || !end || *end != '\0' || errno == ERANGE)
        bad_format();
    return v;
}

// ---------------------------------------------------------------------------
// Text form: the token table of the kernel's text files. Every token but the
// header starts with a blank; records end with " #"; ids of one record are
// joined with '-'.
class TextFile : public FileInterface {
public:
    // An object is built either to write or to read. The reading form borrows the caller's bytes
    // without copying them, so they must outlive it.
    explicit TextFile(std::string* out) : out_(out) {}
    TextFile(const char* data, std::size_t size) : in_(data), size_(size) {}

    // --- writing ---
    void put(const std::string& token)
    {
        // Tokens bring their own leading blank. Clearing last_was_id_ makes the next id start a
        // new token instead of joining an earlier one with a dash.
        line_ += token;
        last_was_id_ = false;
    }
    void write_logical(logical v, const char* f, const char* t) override { put(" " + std::string(v ? t : f)); }
    void write_enum(int v, const enum_table& table) override
    {
        const char* s = table.string(v);
        put(" " + std::string(s ? s : "unknown"));
    }
    void write_char(char c) override { put(std::string(" ") + c); }
    void write_short(short v) override { put(c_format(" %d", v)); }
    void write_long(long v) override { put(c_format(" %ld", v)); }
    void write_float(float v) override { put(c_format(" %.19g", static_cast<double>(v))); }
    void write_double(double v) override { put(c_format(" %.19g", v)); }
    void write_string(const char* text) override { write_string(text, text ? static_cast<long>(std::strlen(text)) : 0); }
    void write_string(const char* text, long length) override
    {
        // The length comes first because the text may hold blanks, line ends or '#': "a b" is
        // written as " 3 a b". A null text writes no characters after the length.
        put(c_format(" %ld ", length) + std::string(text ? text : "", text ? static_cast<std::size_t>(length) : 0));
    }
    void write_position(const SPAposition& p) override { put(c_format(" %.19g %.19g %.19g", p.x(), p.y(), p.z())); }
    void write_vector(const SPAvector& v) override { put(c_format(" %.19g %.19g %.19g", v.x(), v.y(), v.z())); }
    void write_pointer(long index) override { put(c_format(" $%ld", index)); }
    void write_header(int version, int records, int entities, int flags) override
    {
        const std::string h = c_format("%d %d %d %d", version, records, entities, flags);
        if (header_written_ && !lines_.empty())
            lines_[0] = h;
        else
            lines_.insert(lines_.begin(), h);
        header_written_ = true;
    }
    void write_id(const char* name, int) override
    {
        // Consecutive ids form one composite token: "plane" then "surface" gives " plane-surface".
        // Inside a subtype each id stays a token of its own.
        line_ += (last_was_id_ && !in_subtype_ ? "-" : " ") + std::string(name ? name : "");
        last_was_id_ = true;
    }
    void write_sequence(long n) override { put(c_format("-%ld", n)); }
    void write_newline(int) override
    {
        // Line ends are only layout for the reader, which skips them like blanks; records are
        // closed by the "#" token.
        lines_.push_back(line_);
        line_.clear();
        last_was_id_ = false;
    }
    void write_terminator() override
    {
        put(" #");
        write_newline(0);
    }
    void write_subtype_start() override
    {
        put(" {");
        // Set after the brace is out; it holds until write_subtype_end and is a plain flag, not a
        // depth count.
        in_subtype_ = true;
    }
    void write_subtype_end() override
    {
        put(" }");
        in_subtype_ = false;
    }
    void write_unknown_entity(const char*) override { put(" unknown"); }

    std::string contents(bool with_end) const
    {
        std::string s;
        for (const std::string& l : lines_)
            s += l + "\n";
        // A line still being built is included, so the contents are complete even when the last
        // write was not a terminator.
        if (!line_.empty())
            s += line_ + "\n";
        if (with_end)
            s += std::string(kEndMarker) + "\n";
        return s;
    }
    void flush_out() const
    {
        if (out_)
            *out_ = contents(true);
    }

    // --- reading ---
    void skip_space()
    {
        while (pos_ < size_ && (in_[pos_] == ' ' || in_[pos_] == '\n' || in_[pos_] == '\r' || in_[pos_] == '\t'))
            ++pos_;
    }
    // The next token in place: its start, with pos_ left just past it.
    std::size_t token_start()
    {
        skip_space();
        // Running out of input is an error here. A caller for whom the end is a normal outcome, as
        // in read_id, has to test for it before asking for a token.
        if (pos_ >= size_)
            bad_format();
        const std::size_t start = pos_;
        while (pos_ < size_ && in_[pos_] != ' ' && in_[pos_] != '\n' && in_[pos_] != '\r' && in_[pos_] != '\t')
            ++pos_;
        return start;
    }
    std::string token()
    {
        const std::size_t start = token_start();
        return std::string(in_ + start, pos_ - start);
    }
    double double_token()
    {
        const std::size_t start = token_start();
        return parse_double(in_ + start, pos_ - start);
    }
    long long_token()
    {
        const std::size_t start = token_start();
        return parse_long(in_ + start, pos_ - start);
    }
    // The next token where it lies in the text.
    std::string_view token_view()
    {
        // The view points into the input, not into a copy, so it is valid as long as the input
        // bytes are.
        const std::size_t start = token_start();
        return std::string_view(in_ + start, pos_ - start);
    }
    logical read_logical(const char* f, const char* t) override
    {
        // The caller names the two words, as in write_logical. The true word is tried first, and a
        // token that is neither is malformed input, not false.
        const std::string_view v = token_view();
        if (v == (t ? t : ""))
            return TRUE;
        if (v != (f ? f : ""))
            bad_format();
        return FALSE;
    }
    int read_enum(const enum_table& table) override
    {
        const std::string_view v = token_view();
        // The lookup needs a NUL-terminated string, which a view into the input is not. Since
        // value() gives -1 for an unknown word, only non-negative table values can be read back.
        const int value = table.value(TokenText(v.data(), v.size()).c_str());
        if (value < 0)
            bad_format();
        return value;
    }
    char read_char() override
    {
        skip_space();
        if (pos_ >= size_)
            bad_format();
        return in_[pos_++];
    }
    short read_short() override
    {
        const long v = long_token();
        if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max())
            bad_format();
        return static_cast<short>(v);
    }
    long read_long() override { return long_token(); }
    float read_float() override
    {
        // A finite value beyond float range has no float to become.
        const double v = double_token();
        // Infinities and NaNs convert to float as they are; only finite values such as 1e300 are
        // refused.
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
            bad_format();
        return static_cast<float>(v);
    }
    double read_double() override { return double_token(); }
    // The length, then one blank, then exactly that many characters.
    std::size_t string_length()
    {
        const long len = long_token();
        // Subtracting on the right keeps the test free of overflow, because pos_ never passes
        // size_.
        if (len < 0 || static_cast<std::size_t>(len) > size_ - pos_)
            bad_format();
        // Just one blank is skipped, so text that begins with blanks keeps them: after "3" in "3
        // ab" the string is " ab".
        if (pos_ < size_ && in_[pos_] == ' ')
            ++pos_;
        // The blank took one byte of the input, so the length is checked again against what is
        // left.
        if (static_cast<std::size_t>(len) > size_ - pos_)
            bad_format();
        return static_cast<std::size_t>(len);
    }
    int read_string(char* buf, int size) override
    {
        const std::size_t len = string_length();
        if (buf && size > 0) {
            // A string too long for the buffer is cut to size - 1 characters, and the zero fill
            // supplies the terminator.
            const std::size_t n = std::min(len, static_cast<std::size_t>(size - 1));
            std::memset(buf, 0, static_cast<std::size_t>(size));
            std::memcpy(buf, in_ + pos_, n);
        }
        // Steps over the full length even when the copy was cut, so the next token is read from
        // the right place. The result is the number of characters kept.
        pos_ += len;
        return static_cast<int>(std::min(len, buf && size > 0 ? static_cast<std::size_t>(size - 1) : len));
    }
    char* read_string(int& length) override
    {
        const std::size_t len = string_length();
        length = static_cast<int>(len);
        // An empty string gives a null pointer with length 0. Otherwise the caller owns the block
        // and releases it with ACIS_DELETE[], as read_wstring does.
        if (len == 0)
            return nullptr;
        char* block = ACIS_NEW char[len + 1];
        std::memcpy(block, in_ + pos_, len);
        block[len] = '\0';
        pos_ += len;
        return block;
    }
    SPAposition read_position() override
    {
        // Separate declarators are evaluated in order, which x, y and z depend on; calls placed
        // directly in the constructor's arguments would have no fixed order.
        const double x = read_double(), y = read_double(), z = read_double();
        return SPAposition(x, y, z);
    }
    SPAvector read_vector() override
    {
        const double x = read_double(), y = read_double(), z = read_double();
        return SPAvector(x, y, z);
    }
    long read_pointer() override
    {
        const std::size_t start = token_start();
        // At least one character must follow the '$': "$12" yields 12 and "$-1" yields -1, the
        // index write_ptr uses for a null pointer.
        if (pos_ - start < 2 || in_[start] != '$')
            bad_format();
        return parse_long(in_ + start + 1, pos_ - start - 1);
    }
    logical read_header(int& version, int& records, int& entities, int& flags) override
    {
        long v[4];
        for (long& x : v) {
            x = long_token();
            // The interface hands the header back as ints, so larger numbers are refused before
            // the casts below could change them.
            if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
                bad_format();
        }
        version = static_cast<int>(v[0]);
        records = static_cast<int>(v[1]);
        entities = static_cast<int>(v[2]);
        flags = static_cast<int>(v[3]);
        return TRUE;
    }
    int read_id(char* buf, int size) override
    {
        skip_space();
        // The end of the input is reported as 0 rather than raised, so a caller can look for
        // another token after the last record.
        if (pos_ >= size_)
            return 0;
        const std::size_t start = token_start();
        const std::size_t length = pos_ - start;
        // As a C string: what the buffer holds of it, up to a nul inside it.
        if (buf && size > 0) {
            const char* text = in_ + start;
            const void* nul = std::memchr(text, '\0', length);
            const std::size_t upTo = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : length;
            const std::size_t n = std::min(upTo, static_cast<std::size_t>(size - 1));
            std::memcpy(buf, text, n);
            buf[n] = '\0';
        }
        // The length of the whole token, which may exceed what was copied into the buffer.
        return static_cast<int>(length);
    }
    long read_sequence() override { return -1; }
    // The token is consumed whether or not it matches. A mismatch returns false here, while the
    // binary reader raises an error.
    logical read_subtype_start() override { return token() == "{"; }
    logical read_subtype_end() override { return token() == "}"; }
    int read_unknown_entity() override
    {
        token();
        return 0;
    }

    std::size_t consumed() const { return pos_; }
    std::size_t left() const { return size_ - pos_; }

private:
    std::string* out_ = nullptr;
    std::vector<std::string> lines_;
    std::string line_;
    bool last_was_id_ = false;
    bool in_subtype_ = false;
    bool header_written_ = false;

    const char* in_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Binary form: magic, four int32 header values, then tagged little-endian tokens.
class BinaryFile : public FileInterface {
public:
    // As in the text form, an object either collects output or reads borrowed bytes that must
    // outlive it.
    explicit BinaryFile(std::string* out) : out_(out) {}
    BinaryFile(const char* data, std::size_t size) : in_(data), size_(size) {}

    template <typename T>
    void raw(T v)
    {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));  // little-endian host
        body_.append(reinterpret_cast<const char*>(b), sizeof(T));
    }
    void tag(char t)
    {
        // An id still being gathered must reach the stream before the next token, or the two would
        // change places.
        flush_id();
        body_ += t;
    }
    void flush_id()
    {
        if (id_.empty())
            return;
        // The length is stored in one byte, hence the cut at 255. The id "plane-surface" becomes
        // 'i', the byte 13 and its 13 characters.
        const std::string id = id_.substr(0, 255);
        id_.clear();
        body_ += 'i';
        body_ += static_cast<char>(static_cast<unsigned char>(id.size()));
        body_ += id;
    }
    void write_logical(logical v, const char*, const char*) override
    {
        tag('L');
        body_ += static_cast<char>(v ? 1 : 0);
    }
    void write_enum(int v, const enum_table&) override
    {
        tag('e');
        raw<int32_t>(v);
    }
    void write_char(char c) override
    {
        tag('c');
        body_ += c;
    }
    void write_short(short v) override
    {
        tag('s');
        raw<int16_t>(v);
    }
    void write_long(long v) override
    {
        tag('l');
        raw<int64_t>(v);
    }
    void write_float(float v) override
    {
        tag('f');
        raw<float>(v);
    }
    void write_double(double v) override
    {
        tag('d');
        raw<double>(v);
    }
    void write_string(const char* text) override { write_string(text, text ? static_cast<long>(std::strlen(text)) : 0); }
    void write_string(const char* text, long length) override
    {
        tag('S');
        // The length travels as four bytes ahead of the characters, so the text needs no
        // terminator and may contain any byte.
        raw<uint32_t>(static_cast<uint32_t>(length));
        if (text && length > 0)
            body_.append(text, static_cast<std::size_t>(length));
    }
    void write_position(const SPAposition& p) override
    {
        // One tag covers all three coordinates, so the token is 1 + 24 bytes; read_id relies on
        // that 24 when it skips one.
        tag('P');
        raw(p.x());
        raw(p.y());
        raw(p.z());
    }
    void write_vector(const SPAvector& v) override
    {
        tag('V');
        raw(v.x());
        raw(v.y());
        raw(v.z());
    }
    void write_pointer(long index) override
    {
        tag('p');
        raw<int64_t>(index);
    }
    void write_header(int version, int records, int entities, int flags) override
    {
        // The header is kept apart from the body and only joined to it in contents(), so a later
        // call simply overwrites the counts.
        header_[0] = version;
        header_[1] = records;
        header_[2] = entities;
        header_[3] = flags;
    }
    void write_id(const char* name, int) override
    {
        // Levels of one record's id are gathered in id_ and joined with dashes until another token
        // flushes them. Inside a subtype the earlier id is flushed first, so each becomes its own
        // token.
        if (!id_.empty() && !in_subtype_)
            id_ += '-';
        else if (!id_.empty())
            flush_id();
        id_ += name ? name : "";
    }
    // Sequence numbers are not stored in this form.
    void write_sequence(long) override {}
    void write_newline(int) override { flush_id(); }
    void write_terminator() override { tag('#'); }
    void write_subtype_start() override
    {
        tag('{');
        in_subtype_ = true;
    }
    void write_subtype_end() override
    {
        tag('}');
        in_subtype_ = false;
    }
    void write_unknown_entity(const char*) override
    {
        // Stored as an ordinary string token of 7 characters, which read_unknown_entity can read
        // back as a string.
        tag('S');
        raw<uint32_t>(7);
        body_ += "unknown";
    }

    std::string contents(bool with_end) const
    {
        std::string s(kBinaryMagic, 8);
        for (int32_t h : header_) {
            unsigned char b[4];
            std::memcpy(b, &h, 4);
            s.append(reinterpret_cast<const char*>(b), 4);
        }
        s += body_;
        // This method is const and cannot flush, so an id still pending is appended here in the
        // same layout flush_id uses.
        if (!id_.empty()) {
            s += 'i';
            s += static_cast<char>(id_.size());
            s += id_;
        }
        if (with_end)
            s += 'E';
        return s;
    }

    // --- reading ---
    void need(std::size_t n)
    {
        // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n. Reads and skips must pass through here before they move pos_.
        if (n > size_ - pos_)
            bad_format();
    }
    void expect(char t)
    {
        // Tags are what keep reader and writer in step: a field read as the wrong kind stops at
        // once instead of taking another field's bytes as its value.
        need(1);
        if (in_[pos_] != t)
            bad_format();
        ++pos_;
    }
    template <typename T>
    T get()
    {
        need(sizeof(T));
        // Copied byte by byte because a token may start at any offset, where a direct typed read
        // could be misaligned.
        T v;
        std::memcpy(&v, in_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    logical read_logical(const char*, const char*) override
    {
        expect('L');
        const uint8_t v = get<uint8_t>();
        // Only 0 and 1 are written, so another byte means damaged input.
        if (v > 1)
            bad_format();
        return v ? TRUE : FALSE;
    }
    int read_enum(const enum_table& table) override
    {
        expect('e');
        const int32_t v = get<int32_t>();
        // The number is accepted only if the table has an entry for it, the counterpart of the
        // word lookup in the text form.
        if (!table.string(v))
            bad_format();
        return v;
    }
    char read_char() override
    {
        expect('c');
        return get<char>();
    }
    short read_short() override
    {
        expect('s');
        return get<int16_t>();
    }
    long read_long() override
    {
        expect('l');
        return static_cast<long>(get<int64_t>());
    }
    float read_float() override
    {
        expect('f');
        return get<float>();
    }
    double read_double() override
    {
        expect('d');
        return get<double>();
    }
    int read_string(char* buf, int size) override
    {
        expect('S');
        const uint32_t len = get<uint32_t>();
        // The whole string must be present before anything is copied, even when the buffer would
        // take only part of it.
        need(len);
        std::size_t n = len;
        if (buf && size > 0) {
            n = std::min<std::size_t>(len, static_cast<std::size_t>(size - 1));
            std::memset(buf, 0, static_cast<std::size_t>(size));
            std::memcpy(buf, in_ + pos_, n);
        }
        // Advances by the stored length, not by the number copied, so a cut string does not shift
        // the tokens after it.
        pos_ += len;
        return static_cast<int>(n);
    }
    char* read_string(int& length) override
    {
        expect('S');
        const uint32_t len = get<uint32_t>();
        // Checked before the allocation below, so a false length cannot ask for more memory than
        // the input has bytes.
        need(len);
        if (len > static_cast<uint32_t>(std::numeric_limits<int>::max()))
            bad_format();
        length = static_cast<int>(len);
        // An empty string is a null pointer with length 0, as in the text form; otherwise the
        // caller owns the block.
        if (len == 0)
            return nullptr;
        char* block = ACIS_NEW char[len + 1];
        std::memcpy(block, in_ + pos_, len);
        block[len] = '\0';
        pos_ += len;
        return block;
    }
    SPAposition read_position() override
    {
        expect('P');
        const double x = get<double>(), y = get<double>(), z = get<double>();
        return SPAposition(x, y, z);
    }
    SPAvector read_vector() override
    {
        expect('V');
        const double x = get<double>(), y = get<double>(), z = get<double>();
        return SPAvector(x, y, z);
    }
    long read_pointer() override
    {
        expect('p');
        return static_cast<long>(get<int64_t>());
    }
    logical read_header(int& version, int& records, int& entities, int& flags) override
    {
        // Only the magic is checked for here; each get() below checks its own four bytes.
        need(8);
        if (std::memcmp(in_ + pos_, kBinaryMagic, 8) != 0)
            bad_format();
        pos_ += 8;
        version = get<int32_t>();
        records = get<int32_t>();
        entities = get<int32_t>();
        flags = get<int32_t>();
        return TRUE;
    }
    // Ids, "#" and the end marker; any other token is skipped and read as "?".
    int read_id(char* buf, int size) override
    {
        if (pos_ >= size_)
            return 0;
        std::string t;
        // Skipping works on whole tokens: a '#' byte inside a string or a number is stepped over
        // with its token and cannot be taken for the end of a record.
        const char c = in_[pos_++];
        switch (c) {
        case 'i': {
            const uint8_t n = get<uint8_t>();
            need(n);
            t.assign(in_ + pos_, n);
            pos_ += n;
            break;
        }
        // The one-byte tags are turned into the words the text form uses, so callers compare
        // against the same strings for both forms.
        case '#': t = "#"; break;
        case 'E': t = kEndMarker; break;
        case 'c':
        case 'L':
            need(1);
            pos_ += 1;
            t = "?";
            break;
        case 's':
            need(2);
            pos_ += 2;
            t = "?";
            break;
        case 'e':
        case 'f':
            need(4);
            pos_ += 4;
            t = "?";
            break;
        case 'l':
        case 'd':
        case 'p':
            need(8);
            pos_ += 8;
            t = "?";
            break;
        case 'P':
        case 'V':
            need(24);
            pos_ += 24;
            t = "?";
            break;
        case 'S': {
            // A string's size is not fixed by its tag, so its own length says how far to step.
            const uint32_t n = get<uint32_t>();
            need(n);
            pos_ += n;
            t = "?";
            break;
        }
        case '{':
        case '}': t = "?"; break;
        // A byte that is no known tag has no known size, so there is no way to step over it.
        default: bad_format();
        }
        // An id of length zero is refused, because a return value of 0 is kept for the end of the
        // input.
        if (t.empty())
            bad_format();
        if (buf && size > 0)
            std::snprintf(buf, static_cast<std::size_t>(size), "%s", t.c_str());
        // The full length, even when the copy in buf was cut.
        return static_cast<int>(t.size());
    }
    long read_sequence() override { return -1; }
    logical read_subtype_start() override
    {
        expect('{');
        return TRUE;
    }
    logical read_subtype_end() override
    {
        expect('}');
        return TRUE;
    }
    int read_unknown_entity() override
    {
        char buf[16];
        read_string(buf, sizeof buf);
        return 0;
    }
    logical binary_target() const override { return TRUE; }
    const char* file_type_name() const override { return "binary"; }

    std::size_t consumed() const { return pos_; }
    std::size_t left() const { return size_ - pos_; }

private:
    [[maybe_unused]] std::string* out_ = nullptr;  // callers read the contents through file_interface_contents
    std::string body_;
    std::string id_;
    int32_t header_[4] = {0, 0, 0, 0};
    bool in_subtype_ = false;

    const char* in_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// The running save or restore.

FileInterface* g_active = nullptr;
// The version the running operation works in: ActiveFile sets it for a save, and read_records
// replaces it with the one found in the header. kernel_io_version() reports it to entity code.
int g_active_version = 600;
int g_save_version = 600;
FileInfo g_save_info;
// Replaced only at the end of a successful restore, so a failed one leaves the details of the last
// good file in place.
FileInfo g_restored_info;

// Installs a file and version as the active ones for one scope. The destructor puts the previous
// pair back, also when an error leaves the scope, so operations may nest.
struct ActiveFile {
    ActiveFile(FileInterface* f, int version) : prev_(g_active), prev_version_(g_active_version)
    {
        g_active = f;
        g_active_version = version;
    }
    ~ActiveFile()
    {
        g_active = prev_;
        g_active_version = prev_version_;
    }
    FileInterface* prev_;
    int prev_version_;
};

FileInterface* active()
{
    if (!g_active)
        sys_error(kernel_errors::FILE_WRITE);
    return g_active;
}

void current_date(char* buf, std::size_t size)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(buf, size, "%a %b %d %H:%M:%S %Y", &tm);
}

void do_save(FileInterface* f, const ENTITY_LIST& list)
{
    ActiveFile scope(f, g_save_version);
    ENTITY_LIST saveset;
    // Works on its own list because saving appends to it; the caller's list is const and stays as
    // it is.
    for (int i = 0; i < list.count(); ++i)
        saveset.add(list[i]);
    // Taken before the walk: the first top records are the caller's entities, and later ones are
    // there because something points at them. Restore hands back only those first ones.
    const int top = saveset.count();
    f->write_header(g_save_version, top, top, 0);
    if (g_save_version >= 200) {
        char date[64];
        current_date(date, sizeof date);
        // The order of these fields is fixed by read_records, which reads three strings and then
        // three numbers. Files below version 200 have neither part.
        f->write_string(g_save_info.product_id());
        f->write_string("kernel 6.0");
        f->write_string(date);
        f->write_newline(0);
        f->write_double(g_save_info.units());
        f->write_double(SPAresabs);
        f->write_double(SPAresnor);
        f->write_newline(0);
    }
    // One pass in record order; write_ptr appends what the records point at.
    for (int i = 0; i < saveset.count(); ++i) {
        if (acis_interrupted())
            sys_error(kernel_errors::INTERRUPTED);
        saveset[i]->save(saveset);
    }
    // Only now is the number of records known. One listed entity that leads to eleven others gives
    // 12 records and 1 entity.
    f->write_header(g_save_version, saveset.count(), top, 0);
}

// Finds the registration for a composite id, from its base end. exact is set
// when every part was known.
restore_def* resolve_id(std::string_view id, bool& exact)
{
    // For "plane-surface" the search looks for "surface" among the top registrations, then for
    // "plane" among the subclasses of "surface".
    restore_def* list = ENTITY_subclasses;
    restore_def* found = nullptr;
    exact = false;
    // The parts between dashes, last first.
    for (std::size_t end = id.size();;) {
        // A dash at the very front leaves end at 0, and end - 1 would then wrap round to the
        // largest position; the test keeps that search from running.
        const std::size_t dash = end == 0 ? std::string_view::npos : id.rfind('-', end - 1);
        const std::size_t start = dash == std::string_view::npos ? 0 : dash + 1;
        const std::string_view part = id.substr(start, end - start);
        restore_def* d = list;
        while (d && part != d->name())
            d = d->next();
        if (!d)
            return found;
        found = d;
        list = d->subclasses();
        if (dash == std::string_view::npos) {
            exact = true;
            return found;
        }
        end = dash;
    }
}

// The registrations a restore has found, by id: a file names a few dozen
// classes over millions of records. Ids beyond the most kept are found
// afresh each time, so a file of ever new ids costs no more memory.
class resolved_ids {
public:
    restore_def* resolve(const char* id, bool& exact)
    {
        const std::string_view key(id);
        // Looks up with the view itself; the transparent hash and comparison let the map do so
        // without building a string for each record.
        auto it = known_.find(key);
        if (it != known_.end()) {
            exact = it->second.second;
            return it->second.first;
        }
        restore_def* d = resolve_id(key, exact);
        // Misses are kept as well, as a null registration, so an unknown class is searched for
        // once and not for each of its records.
        if (known_.size() < kMostKept)
            known_.emplace(std::string(key), std::make_pair(d, exact));
        return d;
    }

private:
    static constexpr std::size_t kMostKept = 256;
    // An id's length and its first and last eight bytes: ids of one file
    // differ there, and the hash costs a few instructions, not a pass over
    // every byte of every record's id.
    struct hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            std::uint64_t head = 0, tail = 0;
            // For ids shorter than eight bytes head and tail hold the same bytes and the rest
            // stays zero. Ids that collide are still told apart, since the map compares the whole
            // strings.
            const std::size_t n = std::min<std::size_t>(s.size(), 8);
            std::memcpy(&head, s.data(), n);
            std::memcpy(&tail, s.data() + s.size() - n, n);
            std::uint64_t x = head ^ (tail * 0x9e3779b97f4a7c15ULL) ^ s.size();
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdULL;
            x ^= x >> 33;
            return static_cast<std::size_t>(x);
        }
    };
    std::unordered_map<std::string, std::pair<restore_def*, bool>, hash, std::equal_to<>> known_;
};

struct plain_entity_access : ENTITY {
    // Makes the entity for a record whose classes are unknown. It reads only the part common to
    // entities; the record's other fields are left for skip_to_terminator.
    static ENTITY* restore_plain()
    {
        plain_entity_access* e = ACIS_NEW plain_entity_access;
        e->restore_common();
        return e;
    }
};

void copy_cut(char* dst, std::size_t size, const char* src)
{
    // Requires size to be at least 1, because size - 1 is unsigned. Text that is too long is cut,
    // and the result ends in a NUL.
    const std::size_t n = std::min(size - 1, std::strlen(src));
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The bytes a file of the kernel's own still holds; none known for another.
constexpr std::size_t kUnknownLeft = std::numeric_limits<std::size_t>::max();
std::size_t bytes_left(const FileInterface* f)
{
    // Only the two built-in forms know their input size; a caller's own FileInterface gets the
    // unknown value, and read_records sizes its tables differently for it.
    if (auto t = dynamic_cast<const TextFile*>(f))
        return t->left();
    if (auto b = dynamic_cast<const BinaryFile*>(f))
        return b->left();
    return kUnknownLeft;
}

// A record is at least its id, its terminator and a blank or tag between:
// no file holds more records than its bytes over this.
constexpr std::size_t kLeastRecordBytes = 4;
// The records read before the rest are sized from what they took.
constexpr std::size_t kSampleRecords = 4096;

// The records read, in file order: millions of entries in a large file,
// first touched as they are read, so kept on large pages.
using record_table = std::vector<ENTITY*, kernel_blocks::table_allocator<ENTITY*>>;

// Room for the records still to come, bounded by what the bytes can hold,
// since the header's count is only a hint from outside: the table of
// records, the fix-up table, the live-entity registry and the board that
// notes the creations are each made in a step or two, not by doubling.
void reserve_for_records(record_table& restored, kernel_fixup::scope& fixups, std::size_t records)
{
    const std::size_t read = restored.size();
    // With nothing read there is no average to work from, and the division below needs read to be
    // nonzero.
    if (records <= read || read == 0)
        return;
    // Scales the pointer fields seen so far to the whole file with 5 percent to spare: 8192
    // filings in 4096 records is 2 each, so 100000 records get room for about 210000.
    const std::size_t filings = static_cast<std::size_t>(static_cast<double>(fixups.filings()) / read * records * 1.05) + 1;
    fixups.reserve(records, filings);
    // The fix-up table is enlarged before this test, because its room can run out while the record
    // table still has enough.
    if (records <= restored.capacity())
        return;
    const std::size_t more = records - read;
    restored.reserve(records);
    kernel_registry::reserve(kernel_registry::count() + more);
    kernel_history::expect_creations(more);
}

void skip_to_terminator(FileInterface* f)
{
    char buf[4096];
    for (int guard = 0;; ++guard) {
        const int n = f->read_id(buf, sizeof buf);
        // Meeting the end of the input or the end marker before "#" means the record was never
        // closed.
        if (n <= 0 || std::strcmp(buf, kEndMarker) == 0)
            bad_format();
        if (std::strcmp(buf, "#") == 0)
            return;
    }
}

// Reads the header and every record into restored; an error on the way
// leaves with where it stopped: the record (0 for the header) and the byte.
void read_records(FileInterface* f, kernel_fixup::scope& fixups, record_table& restored, FileInfo& info,
                  int& entities)
{
    // Stays 0 while the header is read, which restore_failure_text words as "in the header";
    // records count from 1.
    int record = 0;
    try {
        int version = 0, records = 0, flags = 0;
        if (!f->read_header(version, records, entities, flags))
            bad_format();
        if (version < 100 || version > 9999)
            sys_error(kernel_errors::BAD_VERSION);
        // The entities to return are the first records of the file, so there cannot be more of
        // them than records.
        if (records < 0 || entities < 0 || entities > records)
            bad_format();
        // Set before any record is read, since restore code may ask kernel_io_version() how to
        // read its fields. ActiveFile in do_restore puts the former value back.
        g_active_version = version;
        if (version >= 200) {
            // Longer strings are cut to the buffer and then again to the FileInfo arrays; the
            // reader still steps over their full length.
            char buf[4096];
            f->read_string(buf, sizeof buf);
            copy_cut(kernel_file_access::product(info), 256, buf);
            f->read_string(buf, sizeof buf);
            copy_cut(kernel_file_access::version(info), 64, buf);
            f->read_string(buf, sizeof buf);
            copy_cut(kernel_file_access::date(info), 64, buf);
            info.set_units(f->read_double());
            // The two tolerances that do_save wrote are read to keep the position right, and their
            // values are not used.
            f->read_double();
            f->read_double();
        }
        // The header's count is only a hint from outside. Room is made up
        // front for the first records, and once they are read for as many
        // as the rest of the bytes would hold at twice their density, never
        // more than the bytes can hold. A file of unknown size gets room for
        // a bounded number; the rest grows as read.
        const std::size_t start = file_interface_consumed(f);
        const std::size_t left = bytes_left(f);
        // A header claiming 1000000 records with 400 bytes left gives 400 / 4 + 1 = 101, so a
        // false count cannot cause a large allocation.
        const std::size_t most = left == kUnknownLeft ? static_cast<std::size_t>(records)
                                                      : std::min<std::size_t>(static_cast<std::size_t>(records),
                                                                              left / kLeastRecordBytes + 1);
        const std::size_t expected =
            std::min<std::size_t>(most, left == kUnknownLeft ? std::size_t(1) << 20 : kSampleRecords);
        restored.reserve(expected);
        char id[4096];
        resolved_ids ids;
        while (static_cast<int>(restored.size()) < records) {
            // Set before the record is touched, so an error inside it is reported with its own
            // number.
            record = static_cast<int>(restored.size()) + 1;
            if (acis_interrupted())
                sys_error(kernel_errors::INTERRUPTED);
            const int n = f->read_id(id, sizeof id);
            if (n <= 0)
                bad_format();
            // Fewer records than the header announced are accepted here; the check after the loop
            // only insists that the returned entities are all there.
            if (std::strcmp(id, kEndMarker) == 0)
                break;
            if (std::strcmp(id, "#") == 0)
                bad_format();
            bool exact = false;
            restore_def* d = ids.resolve(id, exact);
            ENTITY* e = nullptr;
            fixups.begin_object();
            // A partly known id uses the routine of its nearest known base, which reads that
            // class's fields. With no registration or no routine a plain entity takes the place,
            // so later records keep their index.
            if (d && d->restore_routine())
                e = d->restore_routine()();
            else
                e = plain_entity_access::restore_plain();
            restored.push_back(e);
            if (restored.size() == 1)
                kernel_history::expect_creations(expected);
            // Drops fields the chosen routine did not read, such as those of an unknown derived
            // class, and leaves the input at the next record's id.
            skip_to_terminator(f);
            // The first records of a file (a model's tree, say) need not
            // be like the rest: the room is made again from all the records
            // read each time their number doubles, while what the tables
            // hold is still small to move, and whenever the room made runs
            // out, for records or for their pointer fields.
            const std::size_t read = restored.size();
            // read & (read - 1) is zero only for powers of two, so the estimate is renewed at
            // 4096, 8192, 16384 and so on, besides the moments when room runs out.
            const bool sample = read >= kSampleRecords && ((read & (read - 1)) == 0 || read == restored.capacity() ||
                                                           fixups.filings() >= fixups.filing_room());
            if (sample && left != kUnknownLeft && most > read) {
                // If 4096 records took 400000 of 10000000 bytes, rest is 25 and the estimate is 25
                // * 2 * 4096 = 204800 records, capped by most.
                const std::size_t used = file_interface_consumed(f) - start;
                const double rest = static_cast<double>(left) / static_cast<double>(used > 0 ? used : 1);
                reserve_for_records(restored, fixups,
                                    std::min<std::size_t>(most, static_cast<std::size_t>(rest * 2 * read)));
            }
        }
        record = static_cast<int>(restored.size()) + 1;
        if (static_cast<int>(restored.size()) < entities)
            bad_format();
    } catch (const acis_exception& e) {
        // An error that already carries details keeps them, and an interruption is not a fault at
        // some place in the file, so both pass on unchanged.
        if (e.get_error_info() != nullptr || e.error_number() == kernel_errors::INTERRUPTED)
            throw;
        // Only the built-in forms count bytes. For others file_interface_consumed returns 0, which
        // would look like a real position, so the byte is marked unknown instead.
        const bool counted = dynamic_cast<TextFile*>(f) != nullptr || dynamic_cast<BinaryFile*>(f) != nullptr;
        sys_error(e.error_number(),
                  new restore_error_info(e.error_number(), record,
                                         counted ? file_interface_consumed(f) : restore_error_info::unknown_byte));
    }
}

void do_restore(FileInterface* f, ENTITY_LIST& list)
{
    kernel_link_geometry();
    kernel_link_topology();
    // The version passed here is only a placeholder until the header has been read; the scope
    // matters for putting the old one back.
    ActiveFile scope(f, g_active_version);
    FileInfo info;
    // Pointer fields wait for their targets in this table until every record is read.
    kernel_fixup::scope fixups;
    record_table restored;
    int entities = 0;
    read_records(f, fixups, restored, info, entities);
    fixups.set_array_count(static_cast<intptr_t>(restored.size()));
    // The entities are fetched a few records ahead of their fixing: records
    // of different classes lie in different slabs, so the next entity is
    // seldom beside the last one in memory.
    constexpr std::size_t ahead = 8;
    // Starts only when all records are in, because a pointer may refer to a record further on in
    // the file. The data is indexed by record number, matching the indexes in the pointer fields.
    for (std::size_t i = 0; i < restored.size(); ++i) {
        if (i + ahead < restored.size())
            __builtin_prefetch(restored[i + ahead], 1);
        fixups.begin_fixing(i);
        restored[i]->fix_pointers(restored.data(), SCAN_RESTORE);
    }
    // The check covers all the records read, including those that are reached only through
    // pointers and not returned.
    if (!kernel_validate_restored(restored))
        sys_error(kernel_errors::BAD_RECORD);
    // Nothing outside has been changed up to here, so a failed read, fix or validation leaves both
    // these details and the list as they were.
    g_restored_info = info;
    list.reserve(list.count() + entities);
    for (int i = 0; i < entities; ++i)
        list.add(restored[static_cast<std::size_t>(i)]);
}

}  // namespace

FileInterface* kernel_active_file() { return g_active; }
int kernel_io_version() { return g_active_version; }

// --- record I/O ----------------------------------------------------------------------

void write_id_level(const char* name, int level) { active()->write_id(name, level); }
// An int is stored as a long token, so read_int has to read a long and check its range.
void write_int(int v) { active()->write_long(v); }
void write_long(long v) { active()->write_long(v); }
void write_short(short v) { active()->write_short(v); }
void write_char(char c) { active()->write_char(c); }
void write_float(float v) { active()->write_float(v); }
void write_real(double v) { active()->write_double(v); }
void write_double(double v) { active()->write_double(v); }
void write_string(const char* text) { active()->write_string(text ? text : ""); }
// A null text is sent as an empty one, and its length is forced to 0 so that no characters are
// read from it.
void write_string(const char* text, long length) { active()->write_string(text ? text : "", text ? length : 0); }
void write_ptr(const ENTITY* e, ENTITY_LIST& list)
{
    // add() gives the entity's index in the list, which is also its record number; a new one is
    // appended and written later by the loop in do_save. Null is stored as -1.
    active()->write_pointer(e ? list.add(const_cast<ENTITY*>(e)) : -1);
}
void write_vector(const SPAvector& v) { active()->write_vector(v); }
void write_position(const SPAposition& p) { active()->write_position(p); }
void write_logical(logical v, const char* f, const char* t) { active()->write_logical(v, f, t); }
void write_enum(int v, const enum_table& table) { active()->write_enum(v, table); }
void write_subtype_start() { active()->write_subtype_start(); }
void write_subtype_end() { active()->write_subtype_end(); }

int read_int()
{
    const long v = active()->read_long();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        bad_format();
    return static_cast<int>(v);
}
long read_long() { return active()->read_long(); }
short read_short() { return active()->read_short(); }
char read_char() { return active()->read_char(); }
float read_float() { return active()->read_float(); }
double read_real() { return active()->read_double(); }
double read_double() { return active()->read_double(); }
int read_string(char* buf, int size) { return active()->read_string(buf, size); }
char* read_string(int& length) { return active()->read_string(length); }
// The result is a record index, or -1 for null, and not an address. It becomes a pointer only when
// do_restore runs fix_pointers.
intptr_t read_ptr() { return active()->read_pointer(); }
SPAvector read_vector() { return active()->read_vector(); }
SPAposition read_position() { return active()->read_position(); }
logical read_logical(const char* f, const char* t) { return active()->read_logical(f, t); }
int read_enum(const enum_table& table) { return active()->read_enum(table); }
logical read_subtype_start() { return active()->read_subtype_start(); }
logical read_subtype_end() { return active()->read_subtype_end(); }

// --- enum tables and the FileInterface defaults ---------------------------------------

const char* enum_table::string(int v) const
{
    for (int i = 0; i < count_; ++i)
        if (entries_[i].value == v)
            return entries_[i].text;
    // Null marks a value the table does not have; the binary reader uses this to refuse unknown
    // numbers.
    return nullptr;
}

int enum_table::value(const char* text) const
{
    // A null text and an unknown word both give -1, so an entry with that value could not be told
    // from a failure.
    if (!text)
        return -1;
    for (int i = 0; i < count_; ++i)
        if (std::strcmp(entries_[i].text, text) == 0)
            return entries_[i].value;
    return -1;
}

namespace {
const enum_table::entry kSense[] = {{FORWARD, "forward"}, {REVERSED, "reversed"}};
const enum_table::entry kSides[] = {{0, "single"}, {1, "double"}};
}
// The count is given by hand and must match the array, since the lookups trust it as their bound.
const enum_table sense_table(kSense, 2);
const enum_table sides_table(kSides, 2);

FileInterface::~FileInterface() = default;

void FileInterface::write_wstring(const wchar_t* text)
{
    // Stored as UTF-8 text.
    std::string s;
    // A null text is stored as an empty string. Each wchar_t is taken as one code point.
    for (const wchar_t* p = text; p && *p; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            // The first byte carries the upper bits and each further byte six more: U+00E9 becomes
            // C3 A9, and U+20AC takes the next branch and becomes E2 82 AC.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    write_string(s.c_str(), static_cast<long>(s.size()));
}

wchar_t* FileInterface::read_wstring()
{
    int len = 0;
    char* s = read_string(len);
    // Empty strings come back from read_string as null, so an empty or null text that was written
    // is read back as a null pointer.
    if (!s)
        return nullptr;
    std::vector<wchar_t> out;
    for (int i = 0; i < len;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of bytes that follow: E2 82 AC has two, and the value
        // grows from 2 to 0x82 to 0x20AC.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1
                               : c < 0xF0   ? 2
                                            : 3;
        uint32_t v = extra == 0 ? c : extra == 1 ? (c & 0x1F)
                                  : extra == 2   ? (c & 0x0F)
                                                 : (c & 0x07);
        ++i;
        // The test on i stops a sequence that is cut off at the end of the string from reading
        // past the block.
        for (int k = 0; k < extra && i < len; ++k, ++i)
            v = (v << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(static_cast<wchar_t>(v));
    }
    ACIS_DELETE[] s;
    // One element more than the characters, for the terminator. The caller owns this array.
    wchar_t* w = ACIS_NEW wchar_t[out.size() + 1];
    std::copy(out.begin(), out.end(), w);
    w[out.size()] = 0;
    return w;
}

// --- where a restore stopped ---------------------------------------------------------------

std::string restore_failure_text(const outcome& result)
{
    std::string text = find_err_mess(result.error_number());
    // A result without restore details, such as an interrupted restore, gives just the plain
    // message.
    const auto* where = dynamic_cast<const restore_error_info*>(result.get_error_info());
    if (where == nullptr)
        return text;
    // Gives for instance "... in record 12 at byte 345", and leaves the byte out when the stream
    // could not count.
    text += where->record() == 0 ? " in the header" : " in record " + std::to_string(where->record());
    if (where->byte() != restore_error_info::unknown_byte)
        text += " at byte " + std::to_string(where->byte());
    return text;
}

// --- FileInfo ---------------------------------------------------------------------------

void FileInfo::set_product_id(const char* id) { std::snprintf(product_id_, sizeof product_id_, "%s", id ? id : ""); }
void FileInfo::set_units(double units) { units_ = units; }
void FileInfo::reset() { *this = FileInfo(); }

outcome api_save_version(int major, int minor)
{
    const int v = 100 * major + minor;
    // Minor stops at 99 so that the number splits back one way only: 5 and 100 would also make
    // 600, the same as 6 and 0. Versions from 106 to 600 are accepted.
    if (major < 1 || minor < 0 || minor > 99 || v < 106 || v > 600)
        return outcome(kernel_errors::BAD_VERSION);
    g_save_version = v;
    return outcome(0);
}

void api_get_save_version(int& major, int& minor)
{
    // Undoes the packing of api_save_version: 106 gives 1 and 6.
    major = g_save_version / 100;
    minor = g_save_version % 100;
}

outcome api_set_file_info(unsigned long mask, const FileInfo& info)
{
    // Only fields named in the mask are taken; the others keep their earlier setting, whatever
    // info holds for them.
    if (mask & FileInfo::FileId)
        g_save_info.set_product_id(info.product_id());
    if (mask & FileInfo::FileUnits)
        g_save_info.set_units(info.units());
    return outcome(0);
}

outcome api_get_file_info(FileInfo& info)
{
    // Describes the last successful restore. A file below version 200 carries no such details, and
    // then these are the defaults of a new FileInfo.
    info = g_restored_info;
    return outcome(0);
}

void kernel_reset_file_settings()
{
    g_save_version = 600;
    g_save_info.reset();
    g_restored_info.reset();
}

// --- the kernel's own streams --------------------------------------------------------------

FileInterface* make_text_file_interface(std::string* out) { return ACIS_NEW TextFile(out); }
// The data is used in place and must stay valid for the life of the reader, which the caller has
// to delete.
FileInterface* make_text_file_interface(const char* data, std::size_t size) { return ACIS_NEW TextFile(data, size); }
FileInterface* make_binary_file_interface(std::string* out) { return ACIS_NEW BinaryFile(out); }
FileInterface* make_binary_file_interface(const char* data, std::size_t size) { return ACIS_NEW BinaryFile(data, size); }

std::size_t file_interface_consumed(const FileInterface* f)
{
    if (auto t = dynamic_cast<const TextFile*>(f))
        return t->consumed();
    if (auto b = dynamic_cast<const BinaryFile*>(f))
        return b->consumed();
    // 0 also stands for an interface of another kind, so callers that need to tell the two apart
    // check the type themselves, as read_records does.
    return 0;
}

std::string file_interface_contents(const FileInterface* f, logical with_end)
{
    if (auto t = dynamic_cast<const TextFile*>(f))
        return t->contents(with_end);
    if (auto b = dynamic_cast<const BinaryFile*>(f))
        return b->contents(with_end);
    return std::string();
}

// --- API ----------------------------------------------------------------------------------

outcome save_entity_list_to_string(std::string& out, logical text, const ENTITY_LIST& list)
{
    API_BEGIN
    kernel_check_fail("api_save_entity_list");
    std::unique_ptr<FileInterface> f(text ? make_text_file_interface(&out) : make_binary_file_interface(&out));
    do_save(f.get(), list);
    // Assigned only once the save is done, so an error on the way leaves the caller's string
    // alone. The end marker is added here, since do_save does not write one.
    out = file_interface_contents(f.get(), TRUE);
    API_END
    return result;
}

outcome api_save_entity_list(FILE* fp, logical text, const ENTITY_LIST& list, AcisOptions*)
{
    if (!fp)
        return outcome(kernel_errors::FILE_WRITE);
    // The save is built in memory first, so one that fails writes nothing to the stream.
    std::string out;
    outcome r = save_entity_list_to_string(out, text, list);
    if (!r.ok())
        return r;
    // The flush brings out errors that buffered writing would otherwise report only later.
    if (std::fwrite(out.data(), 1, out.size(), fp) != out.size() || std::fflush(fp) != 0)
        return outcome(kernel_errors::FILE_WRITE);
    return r;
}

namespace {
outcome restore_from_memory(const std::string& data, logical text, ENTITY_LIST& list, std::size_t& used)
{
    used = 0;
    API_BEGIN
    kernel_check_fail("api_restore_entity_list");
    std::unique_ptr<FileInterface> f(text ? make_text_file_interface(data.data(), data.size())
                                          : make_binary_file_interface(data.data(), data.size()));
    // Collected apart from the caller's list, which receives the entities only after the restore
    // has gone through.
    ENTITY_LIST got;
    do_restore(f.get(), got);
    // Leave the file just after the end marker (and its line end) when there is one.
    used = file_interface_consumed(f.get());
    char id[64];
    // The token is read just to look at it: if it is not the end marker, used keeps the position
    // before it, so whatever follows the save is left unread.
    if (f->read_id(id, sizeof id) > 0 && std::strcmp(id, kEndMarker) == 0) {
        used = file_interface_consumed(f.get());
        if (text && used < data.size() && data[used] == '\n')
            ++used;
    }
    list.add(got);
    API_END
    return result;
}
}

outcome api_restore_entity_list(FILE* fp, logical text, ENTITY_LIST& list, AcisOptions*)
{
    if (!fp)
        return outcome(kernel_errors::FILE_READ);
    // Gives -1 for a stream that has no position, such as a pipe; the steps that depend on start
    // are then left out.
    const long start = std::ftell(fp);
    std::string data;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        data.append(buf, n);
    if (std::ferror(fp))
        return outcome(kernel_errors::FILE_READ);
    std::size_t used = 0;
    outcome r = restore_from_memory(data, text, list, used);
    // The whole rest of the stream was read above, so it is set back to just after this save,
    // where another may follow. With start 100 and used 500 that is 600; after a failure it is 100
    // again.
    if (start >= 0)
        std::fseek(fp, start + static_cast<long>(r.ok() ? used : 0), SEEK_SET);
    // Where a failed read stopped, counted from the file's start.
    if (auto* where = dynamic_cast<restore_error_info*>(r.get_error_info()); where && start > 0)
        where->move_by(static_cast<std::size_t>(start));
    return r;
}

outcome restore_entity_list_from_string(const std::string& data, logical text, ENTITY_LIST& list)
{
    std::size_t used = 0;
    return restore_from_memory(data, text, list, used);
}

outcome api_save_entity_list_file(FileInterface* file, const ENTITY_LIST& list, AcisOptions*)
{
    if (!file)
        return outcome(kernel_errors::NULL_ENTITY);
    API_BEGIN
    kernel_check_fail("api_save_entity_list_file");
    // Adds no end marker. For the built-in forms the caller can ask file_interface_contents for
    // one.
    do_save(file, list);
    API_END
    return result;
}

outcome api_restore_entity_list_file(FileInterface* file, ENTITY_LIST& list, AcisOptions*)
{
    if (!file)
        return outcome(kernel_errors::NULL_ENTITY);
    API_BEGIN
    kernel_check_fail("api_restore_entity_list_file");
    ENTITY_LIST got;
    // Stops right after the last record's terminator and does not look for an end marker, so the
    // caller's file stands at whatever comes next.
    do_restore(file, got);
    list.add(got);
    API_END
    return result;
}
