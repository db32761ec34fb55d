#pragma once
// One standards table shown as a read-only grid on its own tab page of the
// "Standard Objects Tables" dialog: a column per rating, a row per nominal
// size, each cell the size text ("-" where the catalogue has no component).
// Clicks become the dialog's selection; rows and columns that do not fit
// the fitted sizes and the component constraints are hidden.

#include "ConnectionTypes.h"

#include <QTableWidget>

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class StandardsTableData;

class StandardsTable : public QTableWidget {
    Q_OBJECT
public:
    // Made on its tab page, which it fills through the layout "tabLayout".
    StandardsTable(QWidget* page, const std::string& caption, int rows, int columns);
    ~StandardsTable() override;

    // The table's data; not owned.
    void setData(StandardsTableData* tableData) { data = tableData; }
    StandardsTableData* getData() const { return data; }
    QWidget* getPage() const { return page; }
    const std::string& getCaption() const { return caption; }

    // Headers and cells from the data: 0, or -1 (with a message) when the
    // data has no rows or no ratings.
    int populateFields();
    void selectFirstRow();
    void selectRow(int row);

    // Select the row nearest the fitted size; the data's status (or distance).
    int setClosestPipe(float diameter);
    int setClosestSphere(float diameter);
    double setClosestStructure(int category, int column, int& row, double height, double width);

    // The catalogue values of the current row's first component; 0.
    int getPipeParameters(float& diameter, std::string& keyString);
    int getStructureParameters(float& height, float& width, float& webThickness, float& flangeThickness,
                               float& gatingAngle, std::string& keyString);
    int getSphereParameters(float& diameter);

    // Hides the columns the constraints reject and the rows that do not fit
    // the sizes (a main size of 0 keeps every row); true when something is
    // left, or when any size was asked.
    bool filterRowsAndColumns(const std::pair<double, double>& sizes, const KeyConstraints& constraints);
    // Whether one of the required connections has the connector and end
    // type of one of the table's ("ct" of its first column that has one).
    bool matchesConnectionTypes(const ConnectionTypeSet& required);
    // The component names of the visible cells, row by row.
    void appendVisibleComponentNames(std::vector<std::string>& names) const;
    int visibleRowCount() const;
    int visibleColumnCount() const;

    std::string getDiscipline() const;
    std::string getStandard() const;
    std::string getDescription() const;
    std::string getFilterText() const;

    // The component of the last click (or of the first row a size filter
    // left) and the standard of the last click.
    std::string selectedName;
    std::string selectedStandard;

public slots:
    void clickInTable(int row, int column, int button, const QPoint& position);
    void doubleClickInTable(int row, int column, int button, const QPoint& position);

signals:
    // A cell was clicked: the dialog enables OK.
    void cellChosen();
    // A cell was double-clicked: the dialog accepts.
    void choiceMade();

protected:
    // Dragging the pressed mouse over the cells does not extend a selection.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::string componentName(int row, int column) const;

    QWidget* page;
    std::string caption;
    StandardsTableData* data = nullptr;
};

// The table most recently clicked in each category.
std::map<int, StandardsTable*>& lastClickedTable();

// Tables kept in description order (byte by byte); refers to tables, does
// not own them.
class StandardsTablePtrList {
public:
    static int compareItems(const StandardsTable* a, const StandardsTable* b);
    // Inserts after every table that does not order after it.
    void inSort(StandardsTable* table);
    void remove(StandardsTable* table);
    void clear() { tables.clear(); }
    bool empty() const { return tables.empty(); }
    std::size_t size() const { return tables.size(); }
    bool contains(const StandardsTable* table) const;
    std::vector<StandardsTable*>::const_iterator begin() const { return tables.begin(); }
    std::vector<StandardsTable*>::const_iterator end() const { return tables.end(); }
    bool operator==(const StandardsTablePtrList& other) const { return tables == other.tables; }

private:
    std::vector<StandardsTable*> tables;
};
