// The target report's conversion from its comma-separated records to the
// file's form: CSV, or text in columns as wide as the last headings.

#include "ModelReport.h"

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        out.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

}  // namespace

std::string formatReportTable(const std::string& text, bool csv)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::vector<std::size_t> widths;
    std::istringstream in(text);
    // Lines of any length: a long scan or target name is never cut.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            out += '\n';
            continue;
        }
        std::vector<std::string> parts = fields(line);
        const bool literal = parts[0] == "Literal";
        const bool description = parts[0] == "Description";
        if (literal || description) parts.erase(parts.begin());
        if (description && !csv) {
            widths.clear();
            for (const std::string& part : parts) widths.push_back(part.size());
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            out += parts[i];
            if (csv) {
                out += ',';
            } else if (literal || description) {
                out += "    ";
            } else if (i < widths.size()) {
                const std::size_t pad = widths[i] + 4 > parts[i].size() ? widths[i] + 4 - parts[i].size() : 1;
                out.append(pad, ' ');
            } else {
                out += ' ';
            }
        }
        out += '\n';
    }
    return out;
}
