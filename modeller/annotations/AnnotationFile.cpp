#include "AnnotationFile.h"

#include "Annotation.h"
#include "AnnotationStatus.h"

#include <charconv>
#include <iostream>
#include <istream>
#include <ostream>

std::vector<std::string> splitAnnotationLine(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string token;
    const size_t n = line.size();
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
            token.clear();
        } else if (c != '\r' || i + 1 != n) {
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
            const bool beforeComma = (i + run < n && text[i + run] == ',') || (i + run == n && beforeSeparator);
            out.append(beforeComma ? 2 * run : run, '\\');
            i += run;
            continue;
        }
        if (text[i] == ',')
            out += '\\';
        out += text[i++];
    }
    return out;
}

namespace {
int32_t readInteger(const std::string& token)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() ? value : 0;
}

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
    try {
        size_t used = 0;
        const double value = std::stod(token, &used);
        return used == token.size() ? value : 0.0;
    } catch (...) {
        return 0.0;
    }
}

void writeEnd(std::ostream& out, const AnnotationEnd& end, char n)
{
    out << "Scan" << n << "," << escapeAnnotationText(end.scanName, false) << "\n";
    out << "ScanX" << n << "," << end.scanColumn << "\n";
    out << "ScanY" << n << "," << end.scanRow << "\n";
    out << "Point" << n << "," << end.point.x << "," << end.point.y << "," << end.point.z << "\n";
    out << "ScanX" << n << "Text," << end.textColumn << "\n";
    out << "ScanY" << n << "Text," << end.textRow << "\n";
    out << "Scan" << n << "FontSize," << end.fontSize << "\n";
    out << "Scan" << n << "FontName," << escapeAnnotationText(end.fontName, false) << "\n";
    out << "Scan" << n << "FontWeight," << end.fontWeight << "\n";
    out << "Scan" << n << "FontItalic," << (end.fontItalic ? 1 : 0) << "\n";
    out << "Scan" << n << "FontColour," << end.fontColour << "\n";
}

// Sets a field of an end from a two-token line; false for another key.
bool readEndField(Annotation& annotation, AnnotationEnd& end, char n, const std::string& key,
                  const std::string& value)
{
    const std::string digit(1, n);
    if (key == "Scan" + digit) {
        end.scanName = value;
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

int Annotation::writeToFile(std::ostream& out) const
{
    if (!out.good())
        return CannotOpenFile;
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out.flags(std::ios::fmtflags{});
    out.precision(6);
    out << "StartAnnotation\n";
    out << "Type," << type << "\n";
    out << "Category," << escapeAnnotationText(category, false) << "\n";
    out << "Label," << escapeAnnotationText(label, false) << "\n";
    writeEnd(out, end1, '1');
    writeEnd(out, end2, '2');
    out << "Num2DParents," << parents_.size() << "\n";
    for (const AnnotationParent& parent : parents_) {
        out << "Parent2D," << escapeAnnotationText(parent.scanName, false) << "\n";
        out << "Verified," << (parent.verified ? 1 : 0) << "\n";
        AnnotationScan defaults;
        const AnnotationScan& entry = parent.entry ? *parent.entry : defaults;
        out << "TextData," << entry.textColumn << "," << entry.textRow << "," << entry.fontSize << ","
            << escapeAnnotationText(entry.fontName, true) << "," << entry.fontWeight << ","
            << (entry.fontItalic ? 1 : 0) << "," << entry.fontColour << "\n";
    }
    out << "EndAnnotation\n";
    out.flags(flags);
    out.precision(precision);
    return out.good() ? FileSavedSuccessfully : CannotOpenFile;
}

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
                category = value;
            } else if (readEndField(*this, end1, '1', key, value) || readEndField(*this, end2, '2', key, value)) {
            } else if (key == "Num2DParents") {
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
    if (static_cast<size_t>(declared) != parentLines || static_cast<size_t>(declared) != verifiedLines)
        std::cout << declared << " expected, got " << parentLines << " and " << verifiedLines << std::endl;
    for (AnnotationEnd* end : {&end1, &end2}) {
        if (end->textColumn == 0)
            end->textColumn = end->scanColumn;
        if (end->textRow == 0)
            end->textRow = end->scanRow;
    }
    return result;
}
