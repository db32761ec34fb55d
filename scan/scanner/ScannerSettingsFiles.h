#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The scanner settings files of the home directory: wzs.ini, the texts of
// the numbered scan header parameters, and <serial>cal.ini, calibrated
// values that override header parameters. The scan core applies them.

// The printing texts of one numbered header parameter.
struct ParameterDescription {
    std::string name;
    std::string unit;
    std::string valueText;
    std::string description;
};

// Splits a settings line: the first token ends at any of double quote, tab,
// comma, semicolon, equals sign or line end; each later token is delimited
// by double quote, tab or comma only (it may hold blanks, semicolons and
// equals signs). With `fullSetBeforeLaterTokens` the run skipped before a
// later token is of the full first-token set (cal.ini).
std::vector<std::string> splitSettingsLine(const std::string& line, bool fullSetBeforeLaterTokens);

// Suite path of a settings file: the directory named by HOME when
// `fromHome` is set, else `settingsDirectory`, then "\" and the file name.
std::string settingsFilePath(bool fromHome, const std::string& settingsDirectory,
                             const std::string& fileName);
std::string calIniFileName(int32_t scannerID);       // "1234cal.ini"
std::string calibrationFileName(int32_t scannerID);  // "1234.ini"

// Reads wzs.ini into `table` (existing keys are kept: the first line of a
// key wins). False when the file cannot be opened.
bool readParameterDescriptions(const std::string& path,
                               std::map<int32_t, ParameterDescription>& table);

// Reads cal.ini into key -> value text, keys above 4999 moved up by 10000
// to the header's calibrated range. False when the file cannot be opened.
bool readCalIniValues(const std::string& path, std::map<int32_t, std::string>& values);
