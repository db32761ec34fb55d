#include "ByteText.h"

namespace {

constexpr char32_t escapeBase = 0xEF00;

bool isEscapeCharacter(char32_t code) { return code >= escapeBase + 0x80 && code <= escapeBase + 0xFF; }

// Length of the valid UTF-8 sequence at `at` (1 to 4) and its code point;
// 0 when the bytes there are not one (overlong forms, surrogates and values
// above U+10FFFF included).
int utf8Sequence(std::string_view s, size_t at, char32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + size_t(length) > s.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + size_t(i));
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

QString byteTextToQString(const std::string& bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    size_t at = 0;
    while (at < bytes.size()) {
        char32_t code = 0;
        const int length = utf8Sequence(bytes, at, code);
        if (length > 0 && !isEscapeCharacter(code)) {
            if (code < 0x10000) {
                out += QChar(char16_t(code));
            } else {
                out += QChar(QChar::highSurrogate(code));
                out += QChar(QChar::lowSurrogate(code));
            }
            at += size_t(length);
            continue;
        }
        const int raw = length > 0 ? length : 1;
        for (int i = 0; i < raw; ++i)
            out += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[at + size_t(i)])));
        at += size_t(raw);
    }
    return out;
}

std::string byteTextFromQString(const QString& text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (text[i].isSurrogate()) {
            code = 0xFFFD;
        }
        if (isEscapeCharacter(code))
            out += char(code - escapeBase);
        else
            appendUtf8(out, code);
    }
    return out;
}

std::string byteTextFromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t at = 0;
    while (at < utf8.size()) {
        // Plain ASCII runs are copied as they stand.
        size_t plain = at;
        while (plain < utf8.size() && static_cast<unsigned char>(utf8[plain]) < 0x80) ++plain;
        out.append(utf8.substr(at, plain - at));
        at = plain;
        if (at >= utf8.size()) break;
        char32_t code = 0;
        const int length = utf8Sequence(utf8, at, code);
        if (length == 0) {
            appendUtf8(out, 0xFFFD);
            ++at;
            continue;
        }
        if (isEscapeCharacter(code))
            out += char(code - escapeBase);
        else
            out.append(utf8.substr(at, size_t(length)));
        at += size_t(length);
    }
    return out;
}
