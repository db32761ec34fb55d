#pragma once
// The "Standard Objects Tables" dialog: Discipline, Standard and Category
// choices above a tab widget with one page per standards table. The user
// narrows the tables and picks a component by clicking a cell; the fitting
// and patching code drives it through the prompt-box functions to offer only
// the tables, sizes and ratings that fit, to pre-select the closest row and
// to read the chosen component back.

#include "StandardsTable.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class StandardsTableData;
class StandardsTableIndex;

// True while the dialog rebuilds its pages: page changes are not choices.
extern bool tablesRefreshing;
// Set when a filtering left no table; read and cleared by the prompt functions.
extern bool noCompatibleComponents;

class StandardsTablesPopUp : public QDialog {
    Q_OBJECT
public:
    // Over the tables of the index (null: the program's list). Without a
    // name the dialog is named "StandardsTablesPopUp".
    explicit StandardsTablesPopUp(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                  StandardsTableIndex* index = nullptr);
    ~StandardsTablesPopUp() override;

    // Builds every table of the list and fills the Discipline choice.
    void addTraversedTables();
    // 0, or -1 (no data), -2 (not read), -3 (no table), -4 (not populated).
    int addTable(std::unique_ptr<StandardsTableData> tableData);

    // Shows the categories (first code the main one); answers the first code.
    int setCategories(const std::vector<int>& codes);
    void setKeyStringConstraints(const KeyConstraints& constraints, const ConnectionTypeSet& types,
                                 const std::string& name, const std::string& label);
    // Filters the category's tables by sizes and the constraints set before
    // (which it clears); true when a table of the category is still shown.
    bool filterTables(int category, const std::pair<double, double>& sizes);
    void showLastClickedTable(const std::vector<int>& codes);
    int setClosestStructure(const std::vector<int>& codes, double height, double width);
    int setClosestPipe(float diameter);
    int setClosestSphere(float diameter);
    int getPipeParameters(float& diameter, std::string& keyString);
    int getStructureParameters(int category, float& height, float& width, float& webThickness,
                               float& flangeThickness, float& gatingAngle, std::string& keyString);
    int getSphereParameters(float& diameter);
    int getStandardParameters(std::string& name, std::string& standard);
    std::vector<std::string> getVisibleComponentNames(int category, std::string& standard);
    // The only visible cell of the only shown table, clicked; empty otherwise.
    std::string getSoleVisibleCell();
    void refreshTables();
    int getCurrentCategory() const;
    void setCurrentCategory(int category) { currentCategory = category; }

    // The filter text tables must carry while a prompt filters (empty: any).
    void setRequiredFilterText(const std::string& text) { requiredFilterText = text; }
    const std::string& getConstraintName() const { return constraintName; }
    const std::string& getConstraintLabel() const { return constraintLabel; }
    StandardsTable* getCurrentTable() const { return currentTable; }
    const StandardsTablePtrList& getAllTables() const { return allTables; }
    const std::vector<std::string>& getCategories() const { return categories; }
    const std::string& getCurrentDiscipline() const { return currentDiscipline; }
    const std::string& getCurrentStandard() const { return currentStandard; }
    // Whether the table's page is one of the tab widget's.
    bool isShown(const StandardsTable* table) const;
    // Sets every combo's minimum width to its list's width plus one.
    void fitComboWidths();

    QComboBox* disciplineCombo;
    QComboBox* standardCombo;
    QComboBox* categoryComboBox;
    QTabWidget* tablesTabWidget;
    QPushButton* okPushButton;
    QPushButton* cancelPushButton;
    QPushButton* closePushButton;

public slots:
    void languageChange() {}
    void disciplineCategoryChanged(int index);
    void standardCategoryChanged(int index);
    void objectCategoryChanged(int index);
    void tableChanged(QWidget* page);
    void accept() override;

private:
    // The list of a category of the dialog's own; every table for the others.
    const StandardsTablePtrList& listOf(int category) const;
    bool hasOwnList(int category) const;
    void showTablesOfCategory(const StandardsTablePtrList& list);
    void fillStandardCombo(const std::string& discipline);
    void fillCategoryCombo(const std::string& standard);
    void removePage(StandardsTable* table);
    std::string noCompatibleText() const;
    StandardsTableIndex& index() const;

    QGroupBox* tablesGroupBox;
    QLabel* disciplineLabel;
    QLabel* standardLabel;
    QLabel* categoryLabel;

    StandardsTableIndex* tableIndex;
    std::vector<std::unique_ptr<StandardsTableData>> tableData;
    std::map<int, StandardsTablePtrList> categoryLists;
    StandardsTablePtrList allTables;
    StandardsTable* currentTable = nullptr;
    int currentCategory = -1;
    std::string currentDiscipline;
    std::string currentStandard;
    std::string constraintName;
    std::string constraintLabel;
    std::vector<std::string> categories;
    std::string pipingDiscipline;
    std::string structuralDiscipline;
    std::string equipmentDiscipline;
    KeyConstraints keyConstraints;
    ConnectionTypeSet connectionTypes;
    std::string requiredFilterText;
};

// The working standard of the active 3D window for a category: 1 with the
// standard, 0 when the window has none, -1 when no window is active.
int activeWorkingStandard(int category, std::string& standard);
