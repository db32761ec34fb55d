/*
 * Turns an annotation into a block of comma-separated lines and reads such a block back. Writing
 * goes through BlockText, which appends to one string that writeToFile hands to the stream in a
 * single insertion. Reading splits a line into tokens and picks the field by the first token and
 * the token count, so the plain fields may come in a different order. Parents are stricter:
 * Num2DParents comes first, then a parent's name and flag, then its TextData. Splitting and
 * escaping are two halves of one rule and have to change together.
 */
#include "AnnotationFile.h"

#include "Annotation.h"
#include "AnnotationStatus.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <istream>
#include <ostream>

// Walks the line once and takes a run of backslashes as a unit, because its meaning depends on the
// character after it. Since an empty value gives no token, "Label," yields one token and the
// reader leaves the label as it was.
std::vector<std::string> splitAnnotationLine(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string token;
    // Line ends written on another system (CR LF, or CRs doubled by a
    // transfer) are not part of the last value.
    size_t n = line.size();
    while (n > 0 && line[n - 1] == '\r')
        --n;
    for (size_t i = 0; i < n;) {
        const char c = line[i];
        if (c == '\\') {
            size_t run = 0;
            while (i + run < n && line[i + run] == '\\')
                ++run;
            if (i + run < n && line[i + run] == ',') {
                token.append(run / 2, '\\');
                if (run % 2 == 1) {
                    token += ',';
                    i += run + 1;
                } else {
                    i += run;  // the comma separates
                }
            } else {
                token.append(run, '\\');
                i += run;
            }
            continue;
        }
        if (c == ',') {
            if (!token.empty())
                tokens.push_back(std::move(token));
            // A moved-from string has an unspecified value, so it is emptied before the next token
            // is gathered.
            token.clear();
        } else {
            token += c;
        }
        ++i;
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

std::string escapeAnnotationText(const std::string& text, bool beforeSeparator)
{
    std::string out;
    out.reserve(text.size() + 4);
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (text[i] == '\\') {
            size_t run = 0;
            while (i + run < n && text[i + run] == '\\')
                ++run;
            // At the end of the text the next character is whatever the caller writes. Without the
            // flag, a name ending in one backslash would turn the separator after it into text.
            const bool beforeComma = (i + run < n && text[i + run] == ',') || (i + run == n && beforeSeparator);
            out.append(beforeComma ? 2 * run : run, '\\');
            i += run;
            continue;
        }
        // The run before this comma is already doubled, so one more backslash makes its length
        // odd. The text a\,b is written a\\\,b; the split halves three to one backslash and keeps
        // the comma.
        if (text[i] == ',')
            out += '\\';
        out += text[i++];
    }
    return out;
}

namespace {
// The whole token has to be a number that fits in 32 bits; otherwise the result is 0. "12px" and
// an empty token both give 0, so a caller cannot tell a bad value from a written zero.
int32_t readInteger(const std::string& token)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() ? value : 0;
}

// Parses into 64 bits and keeps the low 32, so 4294967296 gives 0 instead of an error. A minus
// sign is refused by the unsigned parse and also gives 0.
uint32_t readColour(const std::string& token)
{
    if (token.size() > 16)
        return 0;
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() ? static_cast<uint32_t>(value) : 0;
}

double readReal(const std::string& token)
{
    // stod throws on text that is no number and on values out of range; both end as 0.0, as does a
    // number with characters left after it.
    try {
        size_t used = 0;
        const double value = std::stod(token, &used);
        return used == token.size() ? value : 0.0;
    } catch (...) {
        return 0.0;
    }
}

// The block is built in one text: numbers through to_chars, points in the
// stream's default form (six significant digits).
struct BlockText {
    // A reference to the caller's string, which must outlive this object; text already in it is
    // kept.
    std::string& out;
    void key(const char* text) { out += text; }
    void number(long long value)
    {
        // The longest value, the lowest 64-bit integer, takes 20 characters, so the conversion
        // cannot run out of room and its error code is not looked at.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    }
    void real(double value)
    {
        // As printf's %g: six significant digits.
        char digits[40];
        // to_chars ignores the locale, so the decimal mark is a point and cannot be taken for a
        // separating comma. Precision is lost here: 1234.5678 is written as 1234.57.
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr;
        out.append(digits, end);
    }
    void line(const char* k, long long value)
    {
        out += k;
        number(value);
        out += '\n';
    }
    void line(const char* k, const std::string& text)
    {
        out += k;
        out += escapeAnnotationText(text, false);
        out += '\n';
    }
};

// The keys written here must match those built in readEndField, except the point, which has three
// values and is read by readFromFile itself. A digit other than '1' writes the keys of the second
// end.
void writeEnd(BlockText& b, const AnnotationEnd& end, char n)
{
    const bool first = n == '1';
    b.line(first ? "Scan1," : "Scan2,", end.scanName);
    b.line(first ? "ScanX1," : "ScanX2,", end.scanColumn);
    b.line(first ? "ScanY1," : "ScanY2,", end.scanRow);
    b.key(first ? "Point1," : "Point2,");
    b.real(end.point.x);
    b.out += ',';
    b.real(end.point.y);
    b.out += ',';
    b.real(end.point.z);
    b.out += '\n';
    b.line(first ? "ScanX1Text," : "ScanX2Text,", end.textColumn);
    b.line(first ? "ScanY1Text," : "ScanY2Text,", end.textRow);
    b.line(first ? "Scan1FontSize," : "Scan2FontSize,", end.fontSize);
    b.line(first ? "Scan1FontName," : "Scan2FontName,", end.fontName);
    b.line(first ? "Scan1FontWeight," : "Scan2FontWeight,", end.fontWeight);
    b.line(first ? "Scan1FontItalic," : "Scan2FontItalic,", end.fontItalic ? 1 : 0);
    b.line(first ? "Scan1FontColour," : "Scan2FontColour,", static_cast<long long>(end.fontColour));
}

// Sets a field of an end from a two-token line; false for another key.
bool readEndField(Annotation& annotation, AnnotationEnd& end, char n, const std::string& key,
                  const std::string& value)
{
    const std::string digit(1, n);
    if (key == "Scan" + digit) {
        end.scanName = value;
        // The entry is made anew for the name, so anything set on the earlier entry is dropped.
        // The annotation is passed as its owner and set again as its parent entry.
        end.scanEntry = AnnotationScan(value, &annotation, annotation.window);
        end.scanEntry.setParentEntry(&annotation);
    } else if (key == "ScanX" + digit) {
        end.scanColumn = readInteger(value);
    } else if (key == "ScanY" + digit) {
        end.scanRow = readInteger(value);
    } else if (key == "ScanX" + digit + "Text") {
        end.textColumn = readInteger(value);
    } else if (key == "ScanY" + digit + "Text") {
        end.textRow = readInteger(value);
    } else if (key == "Scan" + digit + "FontSize") {
        end.fontSize = readInteger(value);
    } else if (key == "Scan" + digit + "FontName") {
        end.fontName = value;
    } else if (key == "Scan" + digit + "FontWeight") {
        end.fontWeight = readInteger(value);
    } else if (key == "Scan" + digit + "FontItalic") {
        end.fontItalic = readInteger(value) == 1;
    } else if (key == "Scan" + digit + "FontColour") {
        end.fontColour = readColour(value);
    } else {
        return false;
    }
    return true;
}
}

void Annotation::appendToFileText(std::string& out) const
{
    BlockText b{out};
    b.key("StartAnnotation\n");
    b.line("Type,", type);
    b.line("Category,", category);
    b.line("Label,", label);
    writeEnd(b, end1, '1');
    writeEnd(b, end2, '2');
    // The count goes before the parents because the reader keeps no more names and flags than it
    // has been told to expect, and starts from zero.
    b.line("Num2DParents,", static_cast<long long>(parents_.size()));
    for (const AnnotationParent& parent : parents_) {
        b.line("Parent2D,", parent.scanName);
        b.line("Verified,", parent.verified ? 1 : 0);
        int32_t column = 0, row = 0, size = 0, weight = 0;
        uint32_t colour = 0;
        bool italic = false;
        std::string font;
        // A parent without an entry still gets a TextData line, with zeros and an empty font name.
        if (parent.entry) {
            const AnnotationScan& entry = *parent.entry;
            column = entry.textColumn;
            row = entry.textRow;
            size = entry.fontSize;
            font = entry.fontName;
            weight = entry.fontWeight;
            italic = entry.fontItalic;
            colour = entry.fontColour;
        }
        b.key("TextData,");
        for (long long v : {static_cast<long long>(column), static_cast<long long>(row), static_cast<long long>(size)}) {
            b.number(v);
            b.out += ',';
        }
        // The font name stands in the middle of the line, so a backslash at its end has to be
        // doubled; the values written by BlockText::line end their line and need no such care.
        b.out += escapeAnnotationText(font, true);
        b.out += ',';
        b.number(weight);
        b.out += ',';
        b.number(italic ? 1 : 0);
        b.out += ',';
        b.number(colour);
        b.out += '\n';
    }
    b.key("EndAnnotation\n");
}

int Annotation::writeToFile(std::ostream& out) const
{
    if (!out.good())
        return CannotOpenFile;
    std::string text;
    appendToFileText(text);
    // The state is tested again after the insertion, so a failed write is reported with the same
    // code as a stream that was bad from the start.
    out << text;
    return out.good() ? FileSavedSuccessfully : CannotOpenFile;
}

// Reads up to EndAnnotation or the end of the stream, leaving the stream at the line after the
// block. StartAnnotation and unknown keys are passed over without an error.
int Annotation::readFromFile(std::istream& in)
{
    if (!in.good())
        return CannotOpenFile;
    int declared = 0;
    std::vector<std::string> names;
    std::vector<bool> flags;
    size_t parentLines = 0, verifiedLines = 0;
    std::string lastParent;
    bool hasLastParent = false;
    // Names and flags are matched by position, not by neighbouring lines: names a, b followed by
    // flags 1, 0 make a verified and b not. The size of parents_ is the index of the next pair,
    // which counts on the list being empty when reading starts.
    auto pair = [&] {
        // The k-th parent is made once its name and its flag are both read.
        while (parents_.size() < names.size() && parents_.size() < flags.size()) {
            const size_t k = parents_.size();
            AnnotationParent parent;
            parent.scanName = names[k];
            parent.verified = flags[k];
            parent.entry = std::make_unique<AnnotationScan>(names[k], this, window);
            parent.entry->setParentEntry(this);
            parent.entry->setVerified(flags[k], nullptr);
            parents_.push_back(std::move(parent));
        }
    };
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> tokens = splitAnnotationLine(line);
        if (tokens.size() == 1 && tokens[0] == "EndAnnotation")
            break;
        if (tokens.size() == 2) {
            const std::string& key = tokens[0];
            const std::string& value = tokens[1];
            if (key == "Type") {
                type = readInteger(value);
            } else if (key == "Label") {
                label = value;
            } else if (key == "Category") {
                // The branch is empty because the test does the work: readEndField stores the
                // value and returns true, which also ends the search through the keys.
                category = value;
            } else if (readEndField(*this, end1, '1', key, value) || readEndField(*this, end2, '2', key, value)) {
            } else if (key == "Num2DParents") {
                // A negative count becomes 0. The number is only a limit and nothing is reserved
                // from it, so a huge one costs no memory.
                declared = std::max(0, readInteger(value));
            } else if (key == "Parent2D") {
                ++parentLines;
                lastParent = value;
                hasLastParent = true;
                if (names.size() < static_cast<size_t>(declared))
                    names.push_back(value);
                pair();
            } else if (key == "Verified") {
                ++verifiedLines;
                if (flags.size() < static_cast<size_t>(declared))
                    flags.push_back(readInteger(value) != 0);
                pair();
            }
        } else if (tokens.size() == 4 && (tokens[0] == "Point1" || tokens[0] == "Point2")) {
            Vector& point = tokens[0] == "Point1" ? end1.point : end2.point;
            point = Vector(readReal(tokens[1]), readReal(tokens[2]), readReal(tokens[3]));
        } else if (tokens.size() >= 8 && tokens[0] == "TextData" && hasLastParent) {
            // The entry is looked up by name and exists only once the parent's flag has been read
            // too, so a TextData line ahead of its Verified line finds nothing to fill.
            if (AnnotationScan* entry = getParentEntry(lastParent)) {
                entry->textColumn = readInteger(tokens[1]);
                entry->textRow = readInteger(tokens[2]);
                entry->fontSize = readInteger(tokens[3]);
                entry->fontName = tokens[4];
                entry->fontWeight = readInteger(tokens[5]);
                entry->fontItalic = readInteger(tokens[6]) == 1;
                entry->fontColour = readColour(tokens[7]);
            }
        }
    }
    int result = FileReadSuccessfully;
    if (type == AnnotationNotSet)
        result = IncompleteAnnotation;
    // A mismatch is printed but does not change the result; the parents that could be paired stay.
    if (static_cast<size_t>(declared) != parentLines || static_cast<size_t>(declared) != verifiedLines)
        std::cout << declared << " expected, got " << parentLines << " and " << verifiedLines << std::endl;
    // A text position of 0 counts as not given and takes the scan position, column and row apart:
    // with ScanX1 at 120 and no ScanX1Text, the text column becomes 120. This waits for the end of
    // the block because the keys may come in either order.
    for (AnnotationEnd* end : {&end1, &end2}) {
        if (end->textColumn == 0)
            end->textColumn = end->scanColumn;
        if (end->textRow == 0)
            end->textRow = end->scanRow;
    }
    return result;
}
