// The parameters of a standards table's cells, read from the key strings of
// their components, and the questions the fitting code asks of a table:
// the row nearest a fitted size, whether a row fits the fitted nominal
// sizes, and whether a column satisfies the component constraints.
#include "StandardsTableData.h"

#include "core/Seam.h"
#include "CatalogueAccess.h"
#include "NominalSizeText.h"

#include "core/TextFunctions.h"
#include "modeller/components/CatalogueValue.h"
#include "modeller/components/Forge.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>

namespace {

// Shared by all tables of the program. Null means that no lookup is installed and the engine
// answers.
ComponentKeyStringLookup keyStringLookup = nullptr;

// An installed lookup answers for every table; without one the table asks
// the engine it reads its catalogues through.
bool lookUpKeyString(Forge& engine, const std::string& name, const std::string& standard, std::string& keyString)
{
    // Cleared first, so a lookup that writes nothing cannot leave the string of an earlier cell
    // behind.
    keyString.clear();
    if (keyStringLookup != nullptr)
        return keyStringLookup(name, standard, keyString);
    return engine.getComponentKeyString(name, standard, keyString);
}

// The value of the name, else of "m_" and the name.
bool parameterValue(const CellParameters& parameters, const std::string& name, std::string& value, bool& usedPrefix)
{
    // The plain name wins when a cell holds both forms. usedPrefix becomes true only when the
    // value came from the "m_" key, and a name found in neither form leaves an empty value.
    usedPrefix = false;
    auto found = parameters.find(name);
    if (found == parameters.end()) {
        found = parameters.find("m_" + name);
        usedPrefix = found != parameters.end();
    }
    value = found == parameters.end() ? std::string() : found->second;
    return found != parameters.end();
}

// Strips blanks at both ends but no tabs or other white space; a text of blanks alone becomes
// empty.
std::string trimmedBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The tolerance is absolute and small against the steps between nominal sizes, so 1.5 worked out
// from "1 1/2" equals a fitted 1.5 despite rounding.
bool closeTo(double a, double b)
{
    return std::fabs(a - b) < 0.00001;
}

// A constraint value that starts with a number (after blanks, in the C
// notation whatever the program's locale), as a formatted read takes it.
bool leadingNumber(const std::string& text, double& value)
{
    // std::from_chars takes neither leading white space nor a plus sign, so both are passed over
    // by hand before it is called.
    const char* begin = text.c_str();
    const char* const end = begin + text.size();
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    double read = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, read);
    // Text after the number is ignored, so "150 LB" reads as 150. On failure the caller's value is
    // left as it was.
    if (error != std::errc() || stop == begin)
        return false;
    value = negative ? -read : read;
    return true;
}

// Logged by getClosestSectionRow as well, under this same text.
const char* const wrongCategory = "StandardsTableData::getClosestRow ==> object category is not category required!";

}  // namespace

// Hands back the lookup it replaces, so a caller can install its own for a while and then restore
// the earlier one.
ComponentKeyStringLookup setComponentKeyStringLookup(ComponentKeyStringLookup lookup)
{
    const ComponentKeyStringLookup previous = keyStringLookup;
    keyStringLookup = lookup;
    return previous;
}

// The first call parses the cells of the whole table into cellParameters, and later calls only
// check the position. True means that the cell lies inside the table, not that it has parameters.
bool StandardsTableData::getParametersFromDataString(int row, int column)
{
    if (standardsDebug)
        runLog << "StandardsTableData::getParametersFromDataString()" << std::endl;
    if (!parsed) {
        bool found = false;
        {
            // One read transaction per catalogue for the whole pass.
            std::vector<std::unique_ptr<CatalogueReadTransaction>> reading;
            // The transactions are held by this block, so they are gone before the message about
            // finding nothing is shown below.
            for (const CatalogueTableRef& ref : refs)
                reading.push_back(std::make_unique<CatalogueReadTransaction>(forge(), ref.catalogueId));
            cellParameters.assign(rows.size(), {});
            for (std::size_t r = 0; r < rows.size(); ++r) {
                // A row holds two texts per cell, the size at 2c and the component name at 2c + 1,
                // so a row of six texts has three cells.
                cellParameters[r].resize(rows[r].size() / 2);
                for (std::size_t c = 0; c < cellParameters[r].size(); ++c) {
                    const std::string& name = rows[r][2 * c + 1];
                    std::string keyString;
                    // "-" marks a cell without a component. Its entry stays in place with no
                    // parameters, which keeps the row and column indexes in step with rows.
                    if (name == "-" || !lookUpKeyString(forge(), name, standard, keyString))
                        continue;
                    found = true;
                    if (standardsDebug)
                        runLog << "label " << keyString << std::endl;
                    // The fields alternate between key and value, so an odd number of them cannot
                    // be paired.
                    const std::vector<std::string> fields = splitStringEscaped(keyString, "+-", '\\');
                    CellParameters& cell = cellParameters[r][c];
                    if (fields.size() % 2 != 0) {
                        // The marker has no "m_" in its key, so getCellMParameters passes over
                        // such a cell. The pass goes on with the next cell.
                        cell.emplace("empty", "empty");
                        showMessage(("Problem extracting data from key string in: \n" + name).c_str(), 1);
                        continue;
                    }
                    for (std::size_t f = 0; f < fields.size(); f += 2)
                        cell.emplace(fields[f], fields[f + 1]);
                }
            }
        }
        // Set whether or not a key string was found, so a table that yields nothing is not looked
        // up again on the next call.
        parsed = true;
        if (!found) {
            showMessage(("Problem reading components from file: \n" + messageName()).c_str(), 0);
            return false;
        }
    }
    // Inside the table only: a cell outside it has no parameters to read.
    if (row >= 0 && column >= 0 && static_cast<std::size_t>(row) < cellParameters.size() &&
        static_cast<std::size_t>(column) < cellParameters[row].size())
        return true;
    showMessage(("Problem reading components from file: \n" + messageName()).c_str(), 0);
    return false;
}

// Copies the entries whose key contains "m_" at any position. It parses nothing itself: before the
// key strings have been read cellParameters is empty and the answer is false.
bool StandardsTableData::getCellMParameters(int row, int column, CellParameters& out) const
{
    out.clear();
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= cellParameters.size() ||
        static_cast<std::size_t>(column) >= cellParameters[row].size())
        return false;
    for (const auto& [key, value] : cellParameters[row][column]) {
        if (key.find("m_") != std::string::npos)
            out.emplace(key, value);
    }
    return !out.empty();
}

// False covers both a cell outside the table and a name the cell lacks in either form; text is
// empty in both cases.
bool StandardsTableData::getParameterText(int row, int column, const std::string& name, std::string& text,
                                          bool& usedPrefix)
{
    usedPrefix = false;
    text.clear();
    // This check has to come first, as it fills cellParameters and proves the indexes used below.
    if (!getParametersFromDataString(row, column))
        return false;
    return parameterValue(cellParameters[row][column], name, text, usedPrefix);
}

void StandardsTableData::getParameterFloat(int row, int column, const std::string& name, float& value,
                                           bool& usedPrefix)
{
    double number = 0.0;
    getParameterDouble(row, column, name, number, usedPrefix);
    value = static_cast<float>(number);
}

// A missing parameter reads as 0.0, just like a stored zero; getParameterText tells the two apart.
void StandardsTableData::getParameterDouble(int row, int column, const std::string& name, double& value,
                                            bool& usedPrefix)
{
    std::string text;
    value = getParameterText(row, column, name, text, usedPrefix) ? catalogueNumber(text) : 0.0;
}

// Looks the string up afresh instead of using the parsed parameters, so it works before any
// parsing. An outside cell, a "-" cell and a failed lookup give an empty string.
std::string StandardsTableData::getCellKeyString(int row, int column) const
{
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows.size() ||
        2 * static_cast<std::size_t>(column) + 1 >= rows[row].size())
        return {};
    std::string keyString;
    if (rows[row][2 * column + 1] != "-")
        lookUpKeyString(forge(), rows[row][2 * column + 1], standard, keyString);
    return keyString;
}

// Returns 0 with the nearest row in row, or -2 for a table of another category, which leaves row
// untouched. The diameter compared is the "da" of the row's first cell.
int StandardsTableData::getClosestRow(int wanted, int column, int& row, double target)
{
    if (standardsDebug)
        runLog << " StandardsTableData::getClosestRow " << wanted << " " << column << " " << target << std::endl;
    if (wanted != category) {
        runLog << wrongCategory << std::endl;
        return -2;
    }
    // Row 0 stands unless some row is closer than this start value. With a target of 60 and
    // diameters 48.3, 60.3 and 73 the distances are 11.7, 0.3 and 13, so row 1 is chosen.
    double best = 1.0e7;
    row = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        float diameter = 0.0f;
        bool usedPrefix = false;
        getParameterFloat(static_cast<int>(r), 0, "da", diameter, usedPrefix);
        const double distance = std::fabs(diameter - target);
        // The strict comparison keeps the earlier of two rows at equal distance.
        if (distance < best) {
            best = distance;
            row = static_cast<int>(r);
        }
    }
    return 0;
}

int StandardsTableData::getClosestPipeRow(int& row, float diameter)
{
    return getClosestRow(ArPIPE, 1, row, diameter);
}

int StandardsTableData::getClosestSphereRow(int& row, float diameter)
{
    return getClosestRow(ArSPHERE, 1, row, diameter);
}

// Returns the distance of the row chosen, not a status. Distances are not negative, so -2 can only
// mean the wrong category; 1.0e7 with row 0 means that no row came closer than that.
double StandardsTableData::getClosestSectionRow(int wanted, int column, int& row, double c, double d)
{
    if (wanted != category) {
        runLog << wrongCategory << std::endl;
        return -2;
    }
    double best = 1.0e7;
    row = 0;
    bool usedPrefix = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int at = static_cast<int>(r);
        // The given column decides whether the row takes part; the measures themselves are read
        // from the first cell.
        if (!getParametersFromDataString(at, column))
            continue;
        double distance = 0.0;
        // A negative d selects the round case, where c is a diameter compared with "d". Otherwise
        // c is compared with h - fg, and d with w.
        if (d < 0) {
            double diameter = 0.0;
            getParameterDouble(at, 0, "d", diameter, usedPrefix);
            distance = std::fabs(diameter - c);
        } else {
            double w = 0.0, h = 0.0, fg = 0.0;
            getParameterDouble(at, 0, "w", w, usedPrefix);
            getParameterDouble(at, 0, "h", h, usedPrefix);
            getParameterDouble(at, 0, "fg", fg, usedPrefix);
            // Only equal-sided angles and square sections fit a fitted square.
            if ((category == ArANGLE || category == ArSQUARE_SECTION) && std::fabs(h - w) > 0.001)
                continue;
            // A measure that is not positive drops out of the sum. With h 200, fg 10, w 100, c 188
            // and d 101 the distance is 2 + 1 = 3.
            const double l = c > 0 ? std::fabs(h - fg - c) : 0.0;
            const double m = d > 0 ? std::fabs(w - d) : 0.0;
            distance = l + m;
        }
        if (distance < best) {
            best = distance;
            row = at;
        }
    }
    return best;
}

// Judges the row by one cell, the first among n columns that is enabled and filled. A second size
// of -1 means that matching the main size alone is enough.
bool StandardsTableData::rowMatchesSizes(const std::pair<double, double>& sizes, int row, int n) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return false;
    const std::vector<std::string>& cells = rows[row];
    std::vector<std::string> parts;
    for (int c = 0; c < n && 2 * static_cast<std::size_t>(c) < cells.size(); ++c) {
        if (!isColumnEnabled(c) || cells[2 * c] == "-")
            continue;
        // "6 x 4" splits into "6 " and " 4", which is why the parts are trimmed before they are
        // read.
        parts = splitString(cells[2 * c], "x");
        break;
    }
    std::vector<double> values;
    std::vector<bool> read;
    for (const std::string& part : parts) {
        double value = 0.0;
        // A part that does not read, or is not finite, is kept as 0.0 with its flag false, so
        // values, read and parts share their indexes.
        read.push_back(fractionStringToDouble(trimmedBlanks(part), &value) && std::isfinite(value));
        values.push_back(read.back() ? value : 0.0);
    }
    const double main = sizes.first;
    const double second = sizes.second;
    switch (values.size()) {
    case 0: return false;
    case 1:
        // A row whose only size cannot be read is accepted, not ruled out.
        if (!read[0]) {
            std::cout << parts[0] << " not decoded" << std::endl;
            return true;
        }
        return closeTo(values[0], main);
    case 2: {
        // The order of the two sizes does not matter: "6 x 4" fits a main size of 4 with a second
        // of 6 as well as the reverse.
        const double a = values[0], b = values[1];
        if (second == -1 && (closeTo(a, main) || closeTo(b, main)))
            return true;
        return (closeTo(a, main) && closeTo(b, second)) || (closeTo(b, main) && closeTo(a, second));
    }
    case 3: {
        // The middle value counts only when the second size is -1. "6x6x4" fits 6 and 4 through
        // its first and last values, and a second size of 0 asks for the first value alone.
        const double x = values[0], y = values[1], z = values[2];
        if (second == -1 && (closeTo(x, main) || closeTo(y, main) || closeTo(z, main)))
            return true;
        if (second == 0 && closeTo(x, main))
            return true;
        return (closeTo(x, main) && closeTo(z, second)) || (closeTo(z, main) && closeTo(x, second));
    }
    default:
        // With four or more parts any one that equals the main size is enough; the second size is
        // not consulted.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (read[i] && closeTo(values[i], main))
                return true;
        }
        return false;
    }
}

// Besides answering, it records the result in enabledColumns, which rowMatchesSizes then consults
// through isColumnEnabled.
bool StandardsTableData::columnMatchesConstraints(const std::map<std::string, std::string>& constraints, int column)
{
    if (enabledColumns.empty())
        enabledColumns.assign(columnCount(), 1);
    if (column < 0 || static_cast<std::size_t>(column) >= enabledColumns.size())
        return false;
    parseAllKeyStrings();
    CellParameters parameters;
    bool parametrised = false;
    // The first row with "m_" parameters speaks for the whole column.
    for (std::size_t r = 0; r < rows.size() && !parametrised; ++r)
        parametrised = getCellMParameters(static_cast<int>(r), column, parameters);
    bool matches = true;
    for (const auto& [constraintKey, wanted] : constraints) {
        // A column without such parameters satisfies any set of constraints.
        if (!parametrised)
            break;
        std::string key = constraintKey;
        bool negated = false;
        // The prefix is cut off before the lookup, so "not_m_end" is looked up as "m_end".
        if (key.size() > 3 && key.compare(0, 4, "not_") == 0) {
            key = key.substr(4);
            negated = true;
        }
        const auto found = parameters.find(key);
        // A constraint on a parameter the column does not have is passed over and does not count
        // against it.
        if (found == parameters.end())
            continue;
        double number = 0.0;
        bool satisfied = false;
        // Numbers are compared by value, so a wanted "150" is met by a stored "150.0".
        if (leadingNumber(wanted, number))
            satisfied = std::fabs(number - catalogueNumber(found->second)) < 0.0001;
        else
            satisfied = (found->second == wanted) != negated;
        if (!satisfied) {
            matches = false;
            break;
        }
    }
    enabledColumns[column] = matches ? 1 : 0;
    return matches;
}

// Returns the number of flags, which is 0 while none have been set up; isColumnEnabled answers
// true in that state.
int StandardsTableData::enableAllColumns()
{
    for (char& flag : enabledColumns)
        flag = 1;
    return static_cast<int>(enabledColumns.size());
}

bool StandardsTableData::isColumnEnabled(int column) const
{
    // No flags yet means that no constraint has been applied, so even an index outside the table
    // counts as enabled here.
    if (enabledColumns.empty())
        return true;
    return column >= 0 && static_cast<std::size_t>(column) < enabledColumns.size() && enabledColumns[column] != 0;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the pointer when it is called, so it sees a lookup installed after this object
// was built.
const SeamListing listedSeam("setComponentKeyStringLookup", [] { return static_cast<bool>(keyStringLookup); });
}  // namespace
