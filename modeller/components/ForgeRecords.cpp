/*
 * Reads name rows and dimension rows from a catalogue into records and turns them into entries of
 * a key map. The three name records share one constructor and differ in the static table they hand
 * it, which the base keeps by reference. A dimension's stored text goes through decodeStoredText,
 * which sets the number, and the constructor then tests the readable text for "VAR". Failures are
 * kept in the record through setError.
 */
#include "ForgeRecords.h"

#include "CatalogueSchema.h"
#include "CatalogueValue.h"
#include "ForgeSql.h"

#include <cstdio>

namespace {

const ForgeNameTable standardTable{catalogue_sql::standardName, "st", " Extracting Standard "};
const ForgeNameTable disciplineTable{catalogue_sql::disciplineName, "dp", " Extracting Discipline : "};
const ForgeNameTable cellLibraryTable{catalogue_sql::cellLibraryName, "cl", " Extracting CellLibrary : "};

std::string printed(const char* format, double value)
{
    // Room for the longest finite double: a sign, 309 digits, the point and 8 decimals make 319
    // characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

ForgeNameRecord::ForgeNameRecord(const ForgeNameTable& table, int identifier, const QSqlDatabase& connection)
    : table(table)
{
    QSqlQuery query = makeQuery(table.select, connection, {identifier});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
        return;
    }
    if (query.next() && !query.value(0).isNull())
        name = queryValueText(query.value(0));
}

void ForgeNameRecord::addToKeyMap(ForgeKeyMap& keys) const
{
    if (!name.empty())
        keys.emplace(table.key, name);
}

ForgeStandard::ForgeStandard(int identifier, const QSqlDatabase& connection)
    : ForgeNameRecord(standardTable, identifier, connection), identifier(identifier)
{
}

ForgeDiscipline::ForgeDiscipline(int identifier, const QSqlDatabase& connection)
    : ForgeNameRecord(disciplineTable, identifier, connection)
{
}

ForgeCellLibrary::ForgeCellLibrary(int identifier, const QSqlDatabase& connection)
    : ForgeNameRecord(cellLibraryTable, identifier, connection), identifier(identifier)
{
}

std::string ForgeVariable::getText() const
{
    return variable ? std::string("VAR") : printed("%.8f", value);
}

ForgeBasicDimension::ForgeBasicDimension(const std::string& name, double value, bool variable)
    : ForgeVariable(value, variable), identifier(-1), name(name)
{
}

ForgeBasicDimension::ForgeBasicDimension(int identifier, const QSqlDatabase& connection) : identifier(identifier)
{
    QSqlQuery query = makeQuery(catalogue_sql::basicDimension, connection, {identifier});
    if (!query.isActive()) {
        setError(forgeQueryErrorText(query));
    } else if (query.next()) {
        if (!query.value(0).isNull())
            name = queryValueText(query.value(0));
        if (!query.value(1).isNull()) {
            valueText = queryValueText(query.value(1));
            // Copied before decoding, because decodeStoredText may replace valueText with the
            // deciphered text.
            storedText = valueText;
        }
        decodeStoredText();
    }
    // Tested after decoding, so a deciphered "VAR" marks the dimension just as a plain one does.
    if (valueText == "VAR")
        variable = true;
}

ForgeBasicDimension::ForgeBasicDimension(int identifier, const std::string& name, const std::string& storedText)
    : identifier(identifier), name(name), valueText(storedText), storedText(storedText)
{
    decodeStoredText();
    if (valueText == "VAR")
        variable = true;
}

// Enciphered text is replaced by its readable form; if deciphering fails, valueText keeps the
// stored text and value stays 0.0. For other forms the text is left alone and the number is taken
// from decoded.
void ForgeBasicDimension::decodeStoredText()
{
    std::string decoded;
    const bool deciphered = decodeStoredValue(valueText, decoded);
    if (storedValueForm(valueText) == StoredValueForm::Enciphered) {
        if (deciphered) {
            value = catalogueNumber(decoded);
            valueText = decoded;
        } else {
            setError("Failed to decrypt dimension");
        }
    } else {
        value = catalogueNumber(decoded);
    }
}

void ForgeBasicDimension::addToKeyMap(ForgeKeyMap& keys) const
{
    // 12.5 goes in as "12.500000": six decimals here but eight in getText, so the two texts do not
    // compare equal.
    keys.emplace(name, variable ? std::string("VAR") : printed("%.6lf", value));
}

std::string dimensionLabel(const std::string& name)
{
    // Names match exactly, case included. A name added here also becomes one that
    // Forge::promptVariables asks the user for.
    static const std::map<std::string, std::string> labels = {
        {"an", "angle"},
        {"br", "bend radius"},
        {"w", "width"},
        {"h", "height"},
        {"fg", "flange thickness"},
        {"wb", "web thickness"},
        {"d", "diameter"},
        {"th", "thickness"},
    };
    const auto found = labels.find(name);
    return found == labels.end() ? std::string() : found->second;
}
