#pragma once

// A delimited text table (for example "Insulation.csv") read into a map: the
// first field of each line is the key. The file is opened at construction
// and read from the stream's current position to its end.

#include <fstream>
#include <map>
#include <string>
#include <vector>

class TextStreamRecord {
public:
    // `fileName` is a stored (backslash) path.
    explicit TextStreamRecord(const std::string& fileName);
    TextStreamRecord(const TextStreamRecord&) = delete;
    TextStreamRecord& operator=(const TextStreamRecord&) = delete;
    virtual ~TextStreamRecord() = default;

    bool isOpen() const { return stream.is_open(); }

    // field 0 -> field 1 of every line with at least two fields; the first
    // line of a key wins.
    std::map<std::string, std::string> readKeyValueTable(const std::string& delimiters);
    // field 0 -> fields 1..n; writes " key" to standard output per line read.
    std::map<std::string, std::vector<std::string>> readKeyListTable(const std::string& delimiters);

private:
    std::ifstream stream;
};
