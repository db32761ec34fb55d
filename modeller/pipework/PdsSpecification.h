#pragma once
// The PDS export's piping-class table (one per export run) and its look-up.

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// Key ("description_rating") to the fields of each line, in file order.
using PdsSpecificationTable = std::multimap<std::string, std::vector<std::string>>;
PdsSpecificationTable& pdsSpecificationTable();

// The table file of a group's "Spec" attribute in the export's folder: the
// text made safe as a file name (separators, ":" and leading dots become
// "_"), with ".csv".
std::string pdsSpecificationFileName(const std::string& spec, const std::string& folder);
// Reads comma-separated lines into table (emptied first); lines are cut at
// 4096 characters and reading stops after a million lines. False for an
// empty stream.
bool readPdsSpecification(std::istream& in, PdsSpecificationTable& table);
// Replaces the program's table with the file; false, table unchanged, when
// the file does not exist or cannot be opened.
bool loadPdsSpecification(const std::string& fileName);
// The two result fields of the pair of entries whose size bounds hold size
// ("a" or "axb", fractions allowed); false when none does.
bool findPdsSpecEntry(const PdsSpecificationTable& table, const std::string& description, const std::string& rating,
                      const std::string& size, std::string& first, std::string& second);
bool findPdsSpecEntry(const std::string& description, const std::string& rating, const std::string& size,
                      std::string& first, std::string& second);
