/*
 * Builds one table's grid in memory from the shares of the catalogues that feed it. extractData
 * goes over the shares twice: first to collect the distinct sizes and ratings, which fix the
 * number of rows and columns, then to put each component into its cell. The rows are then sorted
 * by nominal size and stored as pairs of size and name. Everything is gathered in local variables
 * and moved into the members at the end, so a failure on the way leaves the table as it was.
 */
#include "StandardsTableData.h"

#include "CatalogueAccess.h"
#include "NominalSizeText.h"
#include "StandardsSchema.h"

#include "core/TextFunctions.h"
#include "modeller/components/Forge.h"
#include "modeller/components/ForgeSql.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QSqlQuery>

#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace {

bool holdsDigit(const std::string& text)
{
    // The lambda takes unsigned char because std::isdigit is undefined for negative char values,
    // which bytes above 127 can be.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The order of a rating: the whole number it starts with ("150#" is 150),
// 0 when it starts with none.
long ratingKey(const std::string& text)
{
    return cLocaleStrtol(text.c_str(), 10);
}

// Returns a reference, either to the argument or to the static dash, so the result must not
// outlive the text passed in.
const std::string& orDash(const std::string& text)
{
    static const std::string dash = "-";
    return text.empty() ? dash : text;
}

}  // namespace

// Reads nothing from the catalogues; the grid stays empty until extractData is called. The texts
// and shares are copied, but descriptionRef and engine are kept as plain pointers that the table
// does not own, so what they point to must outlive it.
StandardsTableData::StandardsTableData(int category, const std::string& discipline, const std::string& standard,
                                       const std::string* descriptionRef, const std::string& description,
                                       const std::string& filterText, const std::vector<CatalogueTableRef>& refs,
                                       Forge* engine)
    : descriptionRef(descriptionRef), discipline(discipline), standard(standard), description(description),
      category(category), filterText(filterText), refs(refs), engine(engine)
{
}

void StandardsTableData::appendRefs(std::vector<CatalogueTableRef>& list) const
{
    list.insert(list.end(), refs.begin(), refs.end());
}

Forge& StandardsTableData::forge() const
{
    return engine ? *engine : *getForge();
}

// Always answers -1, so that extractData can report a failure and leave in one return statement.
int StandardsTableData::failure(const char* what) const
{
    const std::string text = std::string("Failure to read Standard Objects Table (") + what + "):\n" + messageName();
    showMessage(text.c_str(), 0);
    return -1;
}

int StandardsTableData::extractData()
{
    // Rows present mean that an earlier read succeeded. A read that found no sizes leaves rows
    // empty too, so the next call queries the catalogues again.
    if (!rows.empty())
        return 0;
    if (standardsDebug)
        runLog << "StandardsTableData::extractData ==> fullFileName = " << description << std::endl;

    // Sizes in the order the catalogues give them; a size that several
    // shares carry is one row.
    std::vector<std::string> sizes;
    std::unordered_map<std::string, std::size_t> sizeRow;
    // Ratings by the number they start with: one column per number, the
    // first text met keeps it. Texts without a digit (such as "STD") are
    // never columns.
    std::map<long, std::string> ratingsByKey;
    // First pass: every share must be seen before the cells are laid out, since a later catalogue
    // can add sizes and ratings that an earlier one lacks.
    for (const CatalogueTableRef& ref : refs) {
        CatalogueReadTransaction catalogue(forge(), ref.catalogueId);
        const QVariantList bound{ref.componentTypeId, ref.standardId};
        QSqlQuery sizeQuery = makeQuery(standards_sql::tableSizes, catalogue.connection(), bound);
        if (!sizeQuery.isActive()) {
            classifyQueryFailure(sizeQuery);
            return failure("cannot find sizes");
        }
        while (sizeQuery.next()) {
            const std::string size = queryValueText(sizeQuery.value(0));
            // The index stored is the length of the list before the push, which is the position
            // the new size takes. A size met before fails the emplace and keeps its first index.
            if (sizeRow.emplace(size, sizes.size()).second)
                sizes.push_back(size);
        }
        QSqlQuery ratingQuery = makeQuery(standards_sql::tableRatings, catalogue.connection(), bound);
        if (!ratingQuery.isActive()) {
            classifyQueryFailure(ratingQuery);
            return failure("cannot find ratings");
        }
        while (ratingQuery.next()) {
            const std::string rating = queryValueText(ratingQuery.value(0));
            if (holdsDigit(rating))
                ratingsByKey.emplace(ratingKey(rating), rating);
        }
    }
    // The map iterates by ascending number, so "150#", "300#" and "1500#" become columns 0, 1 and
    // 2, where sorting by text would put "1500#" before "300#".
    std::vector<std::string> columns;
    for (const auto& [key, rating] : ratingsByKey)
        columns.push_back(rating);
    // With no rating column found, a single column with an empty text is added, so the grid keeps
    // at least one column and components with an empty rating find their place in it.
    if (columns.empty())
        columns.emplace_back();
    std::unordered_map<std::string, std::size_t> ratingColumn;
    for (std::size_t j = 0; j < columns.size(); ++j)
        ratingColumn.emplace(columns[j], j);

    const std::size_t columnTotal = columns.size();
    // Cell (i, j) of row-major cells: its size text and component name.
    std::vector<std::pair<std::string, std::string>> cells(sizes.size() * columnTotal);
    // Second pass: rows and columns are found by the exact texts collected above, and cells are
    // still indexed by the unsorted size order.
    for (const CatalogueTableRef& ref : refs) {
        CatalogueReadTransaction catalogue(forge(), ref.catalogueId);
        QSqlQuery query = makeQuery(standards_sql::tableComponents, catalogue.connection(),
                                    {ref.componentTypeId, ref.standardId});
        if (!query.isActive()) {
            classifyQueryFailure(query);
            return failure("cannot find components");
        }
        while (query.next()) {
            const std::string name = queryValueText(query.value(0));
            const std::string rating = queryValueText(query.value(1));
            const std::string size = queryValueText(query.value(2));
            const auto row = sizeRow.find(size);
            if (row == sizeRow.end())
                return failure("fatal size error");
            const auto column = ratingColumn.find(rating);
            if (column == ratingColumn.end())
                return failure("fatal rating error");
            // With 3 columns, row 2 and column 1 give cell 2 * 3 + 1 = 7. When several components
            // share a size and rating, the last one read stays, so a later share replaces an
            // earlier one.
            cells[row->second * columnTotal + column->second] = {size, name};
        }
    }

    // Rows in size order; sizes of one value keep the catalogues' order,
    // and sizes that read as no number come last.
    std::vector<NominalSizeKey> keys;
    keys.reserve(sizes.size());
    for (const std::string& size : sizes)
        keys.push_back(nominalSizeKey(size));
    // Indices are sorted, not the sizes themselves, because the cells are addressed by original
    // row. Sizes "2", "3/4", "1 1/2" have the keys 2, 0.75 and 1.5, which gives the order 1, 2, 0.
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    std::vector<std::vector<std::string>> grid;
    grid.reserve(order.size());
    for (const std::size_t i : order) {
        std::vector<std::string> row;
        row.reserve(2 * columnTotal);
        for (std::size_t j = 0; j < columnTotal; ++j) {
            // A cell that no component filled still holds two empty texts, and both become "-".
            // The size is therefore shown only in columns that have a component for it.
            const auto& [size, name] = cells[i * columnTotal + j];
            row.push_back(orDash(size));
            row.push_back(orDash(name));
        }
        grid.push_back(std::move(row));
    }
    // A table without ratings is headed by what it holds.
    if (columnTotal == 1 && columns[0].empty())
        columns[0] = description;
    // The members change only here, after the last step that can fail. Since filled rows make
    // later calls return early, assigning them sooner would let a half-read table pass for a
    // complete one.
    rows = std::move(grid);
    ratings = std::move(columns);

    if (standardsDebug) {
        runLog << "FULL DATA = " << std::endl;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            runLog << "row " << r;
            for (const std::string& text : rows[r])
                runLog << " " << text;
            runLog << std::endl;
        }
    }
    return 0;
}
