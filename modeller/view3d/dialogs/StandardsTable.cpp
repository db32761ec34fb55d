/*
 * Fills a read-only grid from a table's catalogue data, turns clicks into a chosen component name
 * and standard, and hides rows and columns that do not fit. The data must be attached before
 * populateFields, because the lists sort by its description and the getters read from it.
 * Selecting, filtering and clicking all move the grid's current row, and the parameter getters
 * read back that row's first component. Clicks are also noted in a map by category, shared by all
 * tables, which a table leaves when it is destroyed. The list class at the end keeps table
 * pointers sorted without owning them.
 */
#include "StandardsTable.h"

#include "modeller/components/standards/StandardsTableData.h"

#include "core/TextFunctions.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QHBoxLayout>
#include <QHeaderView>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The categories whose cells name a component a click can choose.
bool choosableCategory(int category)
{
    // Categories that fall to the default, ArSPHERE or ArGASKET for example, still count as
    // clicked, but the click leaves selectedName and selectedStandard as they were.
    switch (category) {
    case ArDISHED_END:
    case ArFLANGE:
    case ArPIPE:
    case ArVALVE:
    case ArELBOW:
    case ArREDUCER:
    case ArTEE:
    case ArACTUATOR:
    case ArNOZZLE:
    case ArEQUIPMENT:
    case ArOLET:
    case ArCATALOGUE_BEND:
    case ArUNCLASSIFIED:
    case ArSPACER:
        return true;
    default:
        return false;
    }
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

// The gating angle every section fit is given: 5 degrees.
constexpr float sectionGatingAngle = 0.0872665f;

}  // namespace

std::map<int, StandardsTable*>& lastClickedTable()
{
    // Built on the first call and kept until the program ends, so the map outlives any single
    // dialog. An entry must therefore be checked against the dialog's own tables before it is
    // used.
    static std::map<int, StandardsTable*> tables;
    return tables;
}

// Negative counts are raised to 0 before they reach QTableWidget. The page becomes the Qt parent,
// so deleting the page deletes the table too.
StandardsTable::StandardsTable(QWidget* page, const std::string& caption, int rows, int columns)
    : QTableWidget(std::max(rows, 0), std::max(columns, 0), page), page(page), caption(caption)
{
    setWindowTitle(qText(caption));
    setObjectName("StandardsTable");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalHeader()->setSectionsMovable(false);
    verticalHeader()->setSectionsMovable(false);
    // Without a page there is no layout and the table stands alone; the getters and filters work
    // the same.
    if (page != nullptr) {
        auto* layout = new QHBoxLayout(page);
        layout->setObjectName("tabLayout");
        layout->setContentsMargins(11, 11, 11, 11);
        layout->setSpacing(6);
        layout->addWidget(this);
    }
    // Qt's cell signals carry no button or position, so the slots are handed a left button and an
    // empty point. Neither slot uses these values.
    connect(this, &QTableWidget::cellClicked, this,
            [this](int row, int column) { clickInTable(row, column, Qt::LeftButton, QPoint()); });
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { doubleClickInTable(row, column, Qt::LeftButton, QPoint()); });
    if (standardsDebug)
        runLog << "StandardsTable::StandardsTable " << static_cast<const void*>(this) << std::endl;
}

StandardsTable::~StandardsTable()
{
    if (standardsDebug)
        runLog << "StandardsTable::~StandardsTable " << static_cast<const void*>(this) << std::endl;
    // A table that goes is no longer the last clicked of its category.
    for (auto it = lastClickedTable().begin(); it != lastClickedTable().end();) {
        // erase returns the next valid iterator, so the loop steps forward itself only when
        // nothing was erased. The whole map is searched because one table may be noted under more
        // than one category if its data changed between clicks.
        if (it->second == this)
            it = lastClickedTable().erase(it);
        else
            ++it;
    }
}

// A table without data answers an empty string here and in the next getters, so compareItems can
// order it without a check of its own.
std::string StandardsTable::getDiscipline() const { return data ? data->getDiscipline() : std::string(); }
std::string StandardsTable::getStandard() const { return data ? data->getStandard() : std::string(); }
std::string StandardsTable::getDescription() const { return data ? data->getDescription() : std::string(); }
std::string StandardsTable::getFilterText() const { return data ? data->getFilterText() : std::string(); }

// Sets the grid to the data's size and writes a text in each cell. On -1 the grid is left as it
// was, and addTable then discards the table with its page.
int StandardsTable::populateFields()
{
    if (standardsDebug)
        runLog << "StandardsTable::populateFields" << std::endl;
    // Missing data counts as 0 rows and 0 ratings and so takes the same failure path as an empty
    // table.
    const std::size_t rowCount = data ? data->getRows().size() : 0;
    const std::size_t ratingCount = data ? data->columnCount() : 0;
    if (rowCount == 0 || ratingCount == 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Failure to populate Standard Objects Table\nPLEASE REPORT TO Pyx Software THESE CODES: %d  %d",
                      static_cast<int>(rowCount), static_cast<int>(ratingCount));
        showMessage(text, 0);
        runLog << "StandardsTable::populateFields ==> strange num rows, columns = " << rowCount << " " << ratingCount
               << std::endl;
        runLog << "Full Filename: " << getDescription() << std::endl;
        runLog << "Standard Name: " << getStandard() << std::endl;
        runLog << "Discipline Name: " << getDiscipline() << std::endl;
        runLog << "Object Name: " << getDescription() << std::endl;
        runLog << "Object Category: " << (data ? data->getCategory() : 0) << std::endl;
        return -1;
    }
    setRowCount(static_cast<int>(rowCount));
    setColumnCount(static_cast<int>(ratingCount));
    QStringList headers;
    // The ratings are indexed by column number, so the data must hold at least columnCount() of
    // them.
    for (std::size_t c = 0; c < ratingCount; ++c) {
        headers << qText(data->getRatings()[c]);
        if (standardsDebug)
            runLog << "col, string = " << c << " " << data->getRatings()[c] << std::endl;
    }
    setHorizontalHeaderLabels(headers);
    const auto& rows = data->getRows();
    for (std::size_t r = 0; r < rowCount; ++r) {
        for (std::size_t c = 0; c < ratingCount; ++c) {
            // A row stores two strings for each column, size then component name, so column 2
            // takes its size from entry 4. A row with only 4 entries covers columns 0 and 1, and
            // column 2 shows "-".
            const std::string& size = 2 * c < rows[r].size() ? rows[r][2 * c] : std::string("-");
            auto* item = new QTableWidgetItem(qText(size));
            // Leaving out the editable flag keeps the cell read-only, in addition to the edit
            // triggers switched off in the constructor.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    // Has to follow the filling, since the widths are measured from the headers and cell texts.
    resizeColumnsToContents();
    return 0;
}

// Marks the whole row and makes it current. A row out of range, or a grid without columns, only
// clears the selection and leaves the current cell where it was.
void StandardsTable::selectRow(int row)
{
    clearSelection();
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    setRangeSelected(QTableWidgetSelectionRange(row, 0, row, columnCount() - 1), true);
    if (QTableWidgetItem* first = item(row, 0))
        scrollToItem(first);
    // The parameter getters use currentRow(), not the marked range, so the current cell must move
    // as well. NoUpdate keeps this move from altering the selection just made.
    setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
}

void StandardsTable::selectFirstRow() { selectRow(0); }

// The data looks up the row and this method selects it. Without data the row stays 0, so the first
// row is selected and the status is -1; the dialog takes a pipe table off its tabs for any status
// but 0.
int StandardsTable::setClosestPipe(float diameter)
{
    if (standardsDebug)
        runLog << "StandardsTable::setClosestPipe " << diameter << std::endl;
    int row = 0;
    const int status = data ? data->getClosestPipeRow(row, diameter) : -1;
    selectRow(row);
    if (standardsDebug)
        runLog << "status = " << status << " " << row << " " << diameter << std::endl;
    return status;
}

int StandardsTable::setClosestSphere(float diameter)
{
    int row = 0;
    const int status = data ? data->getClosestSphereRow(row, diameter) : -1;
    selectRow(row);
    return status;
}

// Hands back both the row, through the reference, and its distance, so that the dialog can compare
// tables with each other.
double StandardsTable::setClosestStructure(int category, int column, int& row, double height, double width)
{
    if (standardsDebug)
        runLog << "StandardsTable::setClosestStructure() " << category << " " << column << " " << height << " "
               << width << std::endl;
    row = 0;
    // -2 marks a table that cannot answer. The dialog tests for exactly this value and leaves the
    // table out of the comparison; read as a distance it would beat every real one.
    const double distance = data ? data->getClosestSectionRow(category, column, row, height, width) : -2;
    selectRow(row);
    if (standardsDebug)
        runLog << "error = " << distance << " " << row << std::endl;
    return distance;
}

int StandardsTable::getPipeParameters(float& diameter, std::string& keyString)
{
    // The results are reset first, so a table without data gives 0 and an empty key string instead
    // of the caller's old values.
    diameter = 0.0f;
    keyString.clear();
    if (data == nullptr)
        return 0;
    // currentRow() is -1 when no cell is current; the first row is read then.
    const int row = std::max(currentRow(), 0);
    bool usedPrefix = false;
    data->getParameterFloat(row, 0, "da", diameter, usedPrefix);
    keyString = data->getCellKeyString(row, 0);
    return 0;
}

int StandardsTable::getStructureParameters(float& height, float& width, float& webThickness, float& flangeThickness,
                                           float& gatingAngle, std::string& keyString)
{
    height = width = webThickness = flangeThickness = 0.0f;
    // The angle is a constant and does not come from the catalogue, so it is set even when the
    // table has no data.
    gatingAngle = sectionGatingAngle;
    keyString.clear();
    if (data == nullptr)
        return 0;
    const int row = std::max(currentRow(), 0);
    bool usedPrefix = false;
    data->getParameterFloat(row, 0, "h", height, usedPrefix);
    data->getParameterFloat(row, 0, "w", width, usedPrefix);
    data->getParameterFloat(row, 0, "wb", webThickness, usedPrefix);
    data->getParameterFloat(row, 0, "fg", flangeThickness, usedPrefix);
    keyString = data->getCellKeyString(row, 0);
    return 0;
}

int StandardsTable::getSphereParameters(float& diameter)
{
    diameter = 0.0f;
    if (data == nullptr)
        return 0;
    bool usedPrefix = false;
    data->getParameterFloat(std::max(currentRow(), 0), 0, "da", diameter, usedPrefix);
    return 0;
}

// Returns an empty string for a cell outside the data, and also for a row too short to reach the
// column.
std::string StandardsTable::componentName(int row, int column) const
{
    if (data == nullptr || row < 0 || column < 0 || static_cast<std::size_t>(row) >= data->getRows().size())
        return {};
    const auto& cells = data->getRows()[row];
    // The name follows the size of the same column: column 0 is entry 1, column 1 is entry 3.
    const std::size_t at = 2 * static_cast<std::size_t>(column) + 1;
    return at < cells.size() ? cells[at] : std::string();
}

// Records the click before cellChosen goes out, so whoever answers the signal already finds the
// new name and row. The dialog also calls this directly to take a sole remaining component without
// a real click.
void StandardsTable::clickInTable(int row, int column, int, const QPoint&)
{
    if (standardsDebug)
        runLog << "StandardsTable::clickInTable" << std::endl;
    const int category = data ? data->getCategory() : 0;
    lastClickedTable()[category] = this;
    const bool inside = row >= 0 && column >= 0 && row < rowCount() && column < columnCount();
    // The clicked cell's row is the one whose parameters are read back.
    if (inside && currentRow() != row)
        setCurrentCell(row, column);
    if (choosableCategory(category) && inside) {
        selectedName = componentName(row, column);
        selectedStandard = getStandard();
    }
    emit cellChosen();
}

void StandardsTable::doubleClickInTable(int row, int column, int button, const QPoint& position)
{
    if (standardsDebug)
        runLog << "StandardsTable::doubleClickInTable" << std::endl;
    // The click is handled first because choiceMade closes the dialog, and the caller then reads
    // the name and the standard it recorded.
    clickInTable(row, column, button, position);
    emit choiceMade();
}

// The event is swallowed, so QTableWidget never sees the drag.
void StandardsTable::mouseMoveEvent(QMouseEvent*) {}

// Columns are judged by the constraints and rows by the sizes, independently of each other.
// Calling it with a main size of 0 and no constraints shows everything again, which refreshTables
// uses to undo an earlier filter.
bool StandardsTable::filterRowsAndColumns(const std::pair<double, double>& sizes, const KeyConstraints& constraints)
{
    const bool anySize = sizes.first == 0;
    int shownColumns = 0;
    for (int c = 0; c < columnCount(); ++c) {
        bool show = true;
        if (constraints.empty()) {
            if (data)
                data->enableAllColumns();
        } else {
            show = data != nullptr && data->columnMatchesConstraints(constraints, c);
        }
        setColumnHidden(c, !show);
        shownColumns += show ? 1 : 0;
    }
    int shownRows = 0;
    int firstShown = -1;
    for (int r = 0; r < rowCount(); ++r) {
        const bool show = anySize || (data != nullptr && data->rowMatchesSizes(sizes, r, columnCount()));
        setRowHidden(r, !show);
        if (show) {
            if (shownRows == 0) {
                // The first fitting row presets a name from column 0, so a choice can be read back
                // before any cell has been clicked.
                selectedName = componentName(r, 0);
                firstShown = r;
            }
            ++shownRows;
        }
    }
    // A hidden row cannot stay the one whose parameters are read back.
    if (firstShown >= 0 && (currentRow() < 0 || isRowHidden(currentRow())))
        selectRow(firstShown);
    // Any size keeps a table without rows, never one whose every column the
    // constraints ruled out (a 45 degree elbow's table for a square corner).
    return shownColumns > 0 && (shownRows > 0 || anySize);
}

// Only the first column that has a "ct" value decides; later columns are not looked at. A table
// without data, or without that value in its first row, cannot be judged and counts as matching.
bool StandardsTable::matchesConnectionTypes(const ConnectionTypeSet& required)
{
    if (data == nullptr)
        return true;
    for (int c = 0; c < columnCount(); ++c) {
        std::string text;
        bool usedPrefix = false;
        if (data->getRows().empty() || !data->getParameterText(0, c, "ct", text, usedPrefix))
            continue;
        // The text is a flat list of triples: "2,0,5,3,1,5" gives six fields and so two triples. A
        // field count that is not a multiple of 3 cannot be grouped and rejects the table.
        const std::vector<std::string> fields = splitStringEscaped(text, ",", '\\');
        if (fields.size() % 3 != 0)
            return false;
        ConnectionTypeSet offered;
        for (std::size_t f = 0; f < fields.size(); f += 3)
            offered.insert({static_cast<int>(cLocaleStrtol(fields[f].c_str(), 10)),
                            static_cast<int>(cLocaleStrtol(fields[f + 1].c_str(), 10)),
                            static_cast<int>(cLocaleStrtol(fields[f + 2].c_str(), 10))});
        // The subtype tells connectors of one component apart; it does not decide a fit.
        for (const ConnectionTypeTriple& want : required) {
            // Compares the first and third numbers only: a required 2,7,5 fits an offered 2,0,5,
            // while 2,7,6 does not.
            for (const ConnectionTypeTriple& have : offered) {
                if (want[0] == have[0] && want[2] == have[2])
                    return true;
            }
        }
        return false;
    }
    return true;
}

// Adds to the list without clearing it, so the dialog can gather several tables into one. A
// visible cell without a component adds an empty name.
void StandardsTable::appendVisibleComponentNames(std::vector<std::string>& names) const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (isRowHidden(r))
            continue;
        for (int c = 0; c < columnCount(); ++c) {
            if (!isColumnHidden(c))
                names.push_back(componentName(r, c));
        }
    }
}

int StandardsTable::visibleRowCount() const
{
    int count = 0;
    for (int r = 0; r < rowCount(); ++r)
        count += isRowHidden(r) ? 0 : 1;
    return count;
}

int StandardsTable::visibleColumnCount() const
{
    int count = 0;
    for (int c = 0; c < columnCount(); ++c)
        count += isColumnHidden(c) ? 0 : 1;
    return count;
}

// Compares bytes, so upper case sorts before lower case whatever the locale. A null table counts
// as one with an empty description.
int StandardsTablePtrList::compareItems(const StandardsTable* a, const StandardsTable* b)
{
    const std::string left = a ? a->getDescription() : std::string();
    const std::string right = b ? b->getDescription() : std::string();
    const int order = std::strcmp(left.c_str(), right.c_str());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void StandardsTablePtrList::inSort(StandardsTable* table)
{
    // upper_bound finds the place behind equal descriptions, so tables of the same description
    // keep the order in which they were added. It needs a sorted list, so a description must not
    // change while its table is in it.
    const auto at = std::upper_bound(tables.begin(), tables.end(), table, [](const StandardsTable* a, const StandardsTable* b) {
        return compareItems(a, b) < 0;
    });
    tables.insert(at, table);
}

void StandardsTablePtrList::remove(StandardsTable* table)
{
    // Takes out each entry for the table; a table that is not in the list changes nothing.
    tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
}

bool StandardsTablePtrList::contains(const StandardsTable* table) const
{
    // Compares addresses only and never reads the table, so a pointer from lastClickedTable can be
    // tested before it is followed.
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}
