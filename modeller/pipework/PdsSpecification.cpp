// The PDS export's piping-class table: read from its comma-separated file
// (bounded, so a damaged or foreign file cannot exhaust memory) and searched
// by description, rating and size bounds.
#include "PdsSpecification.h"

#include "modeller/entities/ExportFileNames.h"

#include "core/TextFunctions.h"

#include <QFile>

#include <istream>
#include <sstream>

namespace {

PdsSpecificationTable& pdsTable()
{
    // Built on first use and kept until the program ends; the loader and the look-up without a
    // table argument share this one instance.
    static PdsSpecificationTable table;
    return table;
}

// A piping-class table line is short; a longer one (or a binary file) is
// cut rather than read whole.
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kMostLines = 1000000;

// Splits at each comma and drops line-end characters, so files with CRLF endings give clean last
// fields. Empty fields are kept: "a,,b" gives three and "a," gives two. The result has at least
// one field, which lets the reader take front() unchecked.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

}  // namespace

PdsSpecificationTable& pdsSpecificationTable() { return pdsTable(); }

std::string pdsSpecificationFileName(const std::string& spec, const std::string& folder)
{
    const std::string stem = safeFileStem(spec) + ".csv";
    if (folder.empty())
        return stem;
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + stem;
}

// The first field becomes the key and is removed, so field 0 of a stored entry is the second
// column of the file. True means that at least one character was read, not that an entry was
// stored.
bool readPdsSpecification(std::istream& in, PdsSpecificationTable& table)
{
    table.clear();
    std::string line;
    std::size_t lines = 0;
    char c;
    bool any = false;
    while (lines < kMostLines && in.get(c)) {
        any = true;
        if (c == '\n') {
            if (!line.empty()) {
                std::vector<std::string> fields = splitFields(line);
                const std::string key = fields.front();
                fields.erase(fields.begin());
                table.emplace(key, std::move(fields));
            }
            line.clear();
            // Empty lines count towards the limit as well, though they store nothing.
            ++lines;
        } else if (line.size() < kLongestLine) {
            line += c;
        }
    }
    // A last line without a newline is still pending when the stream ends and is stored here.
    if (!line.empty() && lines < kMostLines) {
        std::vector<std::string> fields = splitFields(line);
        const std::string key = fields.front();
        fields.erase(fields.begin());
        table.emplace(key, std::move(fields));
    }
    return any;
}

bool loadPdsSpecification(const std::string& fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 4096 * 4096 = 16,777,216 bytes; anything beyond that is ignored.
    const QByteArray bytes = file.read(static_cast<qint64>(kLongestLine * 4096));
    std::istringstream in(bytes.toStdString());
    // Parsing into a local table keeps the shared one intact until the new one is complete. An
    // empty file that opens still counts as loaded and leaves the shared table empty.
    PdsSpecificationTable read;
    readPdsSpecification(in, read);
    pdsTable() = std::move(read);
    return true;
}

// Entries of one key are used in pairs: the first holds the lower bounds and the results, the
// second the upper bounds. Bounds are inclusive, and first and second are written only on success.
bool findPdsSpecEntry(const PdsSpecificationTable& table, const std::string& description, const std::string& rating,
                      const std::string& size, std::string& first, std::string& second)
{
    const std::string key = description + "_" + rating;
    const std::size_t x = size.find('x');
    const bool two = x != std::string::npos;
    const double size1 = sumFractions(two ? size.substr(0, x) : size);
    const double size2 = two ? sumFractions(size.substr(x + 1)) : 0.0;
    // A multimap keeps equal keys in insertion order, so the pairs follow the line order of the
    // file.
    const auto range = table.equal_range(key);
    std::vector<const std::vector<std::string>*> entries;
    for (auto it = range.first; it != range.second; ++it)
        entries.push_back(&it->second);
    // Testing i + 1 skips an unpaired last entry and copes with an empty list.
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
        const std::vector<std::string>& current = *entries[i];
        const std::vector<std::string>& next = *entries[i + 1];
        if (two) {
            if (current.size() <= 3 || next.size() <= 3)
                continue;
            const double low1 = sumFractions(current[0]), low2 = sumFractions(current[1]);
            const double high1 = sumFractions(next[0]), high2 = sumFractions(next[1]);
            // A size below a lower bound ends the search, so pairs must be listed in ascending
            // order. With pairs 1 to 2 and 4 to 6, size 3 passes the first pair and stops at the
            // second with false.
            if (size1 < low1 || size2 < low2)
                return false;
            if (size1 > high1 || high2 < size2)
                continue;
            first = current[2];
            second = current[3];
            return true;
        }
        // A single size has one bound column, so the results sit one field earlier than for "axb".
        if (current.size() <= 2 || next.size() <= 2)
            continue;
        if (size1 < sumFractions(current[0]))
            return false;
        if (sumFractions(next[0]) < size1)
            continue;
        first = current[1];
        second = current[2];
        return true;
    }
    return false;
}

bool findPdsSpecEntry(const std::string& description, const std::string& rating, const std::string& size,
                      std::string& first, std::string& second)
{
    return findPdsSpecEntry(pdsTable(), description, rating, size, first, second);
}
