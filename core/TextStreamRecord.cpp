/*
 * Reads a delimited file line by line into a map through splitString, which also drops the
 * carriage return that binary mode leaves on each line. Both readers consume the one stream to its
 * end, so a second read on the same object returns an empty map, as does a file that failed to
 * open.
 */
#include "TextStreamRecord.h"

#include "NativePath.h"
#include "TextFunctions.h"

#include <iostream>

TextStreamRecord::TextStreamRecord(const std::string& fileName)
    : stream(nativePath(fileName), std::ios::in | std::ios::binary) {}

std::map<std::string, std::string> TextStreamRecord::readKeyValueTable(const std::string& delimiters)
{
    std::map<std::string, std::string> table;
    if (!stream.good()) return table;
    std::string line;
    while (std::getline(stream, line)) {
        const std::vector<std::string> fields = splitString(line, delimiters);
        if (fields.size() < 2) continue;
        table.emplace(fields[0], fields[1]);
    }
    return table;
}

std::map<std::string, std::vector<std::string>> TextStreamRecord::readKeyListTable(
    const std::string& delimiters)
{
    std::map<std::string, std::vector<std::string>> table;
    if (!stream.good()) return table;
    std::string line;
    while (std::getline(stream, line)) {
        const std::vector<std::string> fields = splitString(line, delimiters);
        if (fields.size() < 2) continue;
        // Printed before the insertion, so a repeated key shows up again although its line is
        // dropped.
        std::cout << " " << fields[0] << std::flush;
        table.emplace(fields[0], std::vector<std::string>(fields.begin() + 1, fields.end()));
    }
    return table;
}
