/*
 * Parses the settings files into maps and builds their paths and names, without knowing about
 * scans. Both map readers take the same path: readLines fetches the file, splitSettingsLine cuts
 * each line, and keyValue turns the first token into the key. Lines with too few tokens or a key
 * outside int32 are passed over, so false means only that the file could not be opened.
 */
#include "ScannerSettingsFiles.h"

#include "core/NativePath.h"
#include "core/TextFunctions.h"

#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

const char* const kFullSet = "\"\t,;=\n";
const char* const kLaterSet = "\"\t,";

// strtok-like: skips delimiters from `pos`, answers the token up to the next
// delimiter and leaves `pos` just after that delimiter.
bool nextToken(const std::string& line, std::size_t& pos, const char* skip, const char* end,
               std::string& token)
{
    pos = line.find_first_not_of(skip, pos);
    if (pos == std::string::npos)
        return false;
    const std::size_t stop = line.find_first_of(end, pos);
    token = line.substr(pos, stop == std::string::npos ? std::string::npos : stop - pos);
    pos = stop == std::string::npos ? line.size() : stop + 1;
    return true;
}

// The C library's integer reading of a key, kept inside int32.
bool keyValue(const std::string& text, int64_t& key)
{
    long v = cLocaleStrtol(text.c_str(), 10);
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    key = v;
    return true;
}

bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(nativePath(path));
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // Text mode on the files' home system drops the carriage return.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

}  // namespace

// The first token ends at any character of kFullSet, later ones only at a quote, tab or comma, so
// they may contain ';' and '='. The flag decides whether those two are skipped in front of a later
// token: "410,=500" gives "500" with it and "=500" without. Blanks are not delimiters, so "410 =
// 500" gives "410 " and " 500".
std::vector<std::string> splitSettingsLine(const std::string& line, bool fullSetBeforeLaterTokens)
{
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    std::string token;
    if (!nextToken(line, pos, kFullSet, kFullSet, token))
        return tokens;
    tokens.push_back(token);
    while (pos < line.size() &&
           nextToken(line, pos, fullSetBeforeLaterTokens ? kFullSet : kLaterSet, kLaterSet, token))
        tokens.push_back(token);
    return tokens;
}

std::string settingsFilePath(bool fromHome, const std::string& settingsDirectory,
                             const std::string& fileName)
{
    std::string directory = settingsDirectory;
    if (fromHome) {
        const char* home = std::getenv("HOME");
        // With HOME unset the directory is empty and the path starts at the root, as in
        // "\wzs.ini"; settingsDirectory is not used as a fallback.
        directory = home ? suitePath(home) : std::string();
    }
    return directory + "\\" + fileName;
}

std::string calIniFileName(int32_t scannerID) { return std::to_string(scannerID) + "cal.ini"; }

std::string calibrationFileName(int32_t scannerID) { return std::to_string(scannerID) + ".ini"; }

bool readParameterDescriptions(const std::string& path,
                               std::map<int32_t, ParameterDescription>& table)
{
    std::vector<std::string> lines;
    if (!readLines(path, lines))
        return false;
    for (const std::string& line : lines) {
        const std::vector<std::string> t = splitSettingsLine(line, false);
        int64_t key = 0;
        if (t.size() < 3 || !keyValue(t[0], key))
            continue;
        ParameterDescription d;
        d.name = t[0];
        d.description = t[2];
        d.unit = t.size() > 3 ? t[3] : std::string(" ");
        // emplace keeps an entry that is already there, so the first line for a key wins, also
        // over later files read into the same table.
        table.emplace(int32_t(key), d);
    }
    return true;
}

bool readCalIniValues(const std::string& path, std::map<int32_t, std::string>& values)
{
    std::vector<std::string> lines;
    if (!readLines(path, lines))
        return false;
    for (const std::string& line : lines) {
        const std::vector<std::string> t = splitSettingsLine(line, true);
        int64_t key = 0;
        if (t.size() < 2 || !keyValue(t[0], key))
            continue;
        // File keys from 5000 up are stored 10000 higher: 4999 stays, 5002 becomes 15002, the key
        // readCalIni looks for. The sum is made in 64 bits, so a key near INT32_MAX cannot
        // overflow before the test below drops it.
        if (key > 4999)
            key += 10000;
        if (key > INT32_MAX)
            continue;
        // The value stays text because its type is known only from the scan's header. As above,
        // the first of two equal keys wins, unlike in readCalibrationFile.
        values.emplace(int32_t(key), t[1]);
    }
    return true;
}
