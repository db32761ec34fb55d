/*
 * Builds the standards dialog, owns its tables and their data, and decides which of them are on
 * offer as tab pages. addTraversedTables loads the tables from the index once; after that the
 * discipline, standard and category choices cascade down to refreshTables, which empties the tabs
 * and lets showTablesOfCategory put the fitting pages back. Callers enter the same path through
 * setCategories with category codes, then may narrow the result with filterTables, and the
 * closest-size and read-back methods work on the tables left. Constraints must be set before
 * setCategories, because listing the tables already uses the connection types and filterTables
 * clears them.
 */
#include "StandardsTablesPopUp.h"

#include "modeller/components/standards/ComponentCategory.h"
#include "modeller/components/standards/StandardsTableData.h"
#include "modeller/components/standards/StandardsTableIndex.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/CommandLineSwitches.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

// Set while refreshTables rebuilds the tabs. Each inserted or removed page makes the tab widget
// report a change, and tableChanged ignores those reports while this is true.
bool tablesRefreshing = false;
// Holds the result of the last showTablesOfCategory call that had tables to look through. The
// closest-size and parameter methods test it right after setCategories and give up with -1.
bool noCompatibleComponents = false;

namespace {

// The categories with a table list of their own, in the dialog's order.
constexpr int ownListCategories[] = {ArPIPE, ArFLANGE, ArELBOW, ArVALVE, ArREDUCER,
                                     ArTEE, ArSPHERE, ArDISHED_END, ArACTUATOR, ArNOZZLE,
                                     ArEQUIPMENT, ArOLET, ArCATALOGUE_BEND, ArUNCLASSIFIED, ArSPACER,
                                     ArGASKET, ArUNIVERSAL_BEAM, ArUNIVERSAL_COLUMN, ArCHANNEL, ArANGLE,
                                     ArSQUARE_SECTION, ArROUND_SECTION};

// setCategories uses this test and the next to pick the discipline from a code. A code in neither
// group, other than 0 and 1, keeps the discipline chosen before.
bool isPipingCode(int code)
{
    switch (code) {
    case 2:
    case 5:
    case 7:
    case 26:
    case 28:
    case 29:
    case 30:
    case 36:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
        return true;
    default:
        return false;
    }
}

bool isStructuralCode(int code)
{
    // Both ranges include their ends: 14 and 31 are structural, 15 and 30 are not.
    return (code >= 10 && code <= 14) || (code >= 31 && code <= 35);
}

// An empty text and the combo entry "All" both mean that nothing is narrowed. The comparison is
// case-sensitive.
bool anyValue(const std::string& text) { return text.empty() || text == "All"; }

std::string withBlanks(std::string text)
{
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// The description's last path part, without its extension, "_" as blanks.
std::string tableCaption(const std::string& description)
{
    // "pipes/Welded_10.5.txt" becomes "Welded 10.5": the path goes first, then everything from the
    // last dot. The order matters, because a dot in a folder name, as in "v1.2/Pipes", would
    // otherwise cut off the file name.
    std::string caption = description;
    const std::size_t slash = caption.find_last_of("/\\");
    if (slash != std::string::npos)
        caption = caption.substr(slash + 1);
    const std::size_t dot = caption.rfind('.');
    if (dot != std::string::npos)
        caption.erase(dot);
    return withBlanks(caption);
}

std::string comboText(const QComboBox* combo, int index)
{
    // An index of -1, which stands for no entry, gives an empty text; the change handlers take
    // that as nothing chosen.
    if (index < 0 || index >= combo->count())
        return {};
    return combo->itemText(index).toStdString();
}

// Shows the last item equal to the text, scanning from the end; the first
// item when none is.
void showEqualItem(QComboBox* combo, const std::string& text)
{
    int at = 0;
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (combo->itemText(i).toStdString() == text) {
            at = i;
            break;
        }
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(at);
}

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// The wait cursor for the length of a scope.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each one set has to be restored exactly once.
    // Copying is ruled out for that reason.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The display over the tables whose key strings are read; ended on every
// way out when it was started here.
class PopulatingProgress {
public:
    // Starts the display only when there are tables to read and startProgressPromptBox returns 0.
    // For 3 tables it is given 4 steps, so the last advance stands at 3 and does not reach the
    // end.
    explicit PopulatingProgress(int tables)
        : started(tables > 0 && startProgressPromptBox("Populating Standard Component Table", tables + 1, false) == 0)
    {
    }
    ~PopulatingProgress()
    {
        // Without this check a display started elsewhere would be ended here.
        if (started)
            killProgressMeter();
    }
    PopulatingProgress(const PopulatingProgress&) = delete;
    PopulatingProgress& operator=(const PopulatingProgress&) = delete;
    void advance()
    {
        if (started)
            updateProgressMeter(++step, 0, false);
    }

private:
    bool started;
    unsigned step = 0;
};

}  // namespace

// Returns 1 with the window's standard, 0 with an empty text when the window has none for the
// category, and -1 when there is no window. In the last case the caller's text is left untouched.
int activeWorkingStandard(int category, std::string& standard)
{
    const threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr)
        return -1;
    std::string found;
    if (window->getModelStandard(category, found) == 1) {
        standard = found;
        return 1;
    }
    standard.clear();
    return 0;
}

// Builds the widgets and connections only; no table is loaded until addTraversedTables is called.
// A null index means the program's own one.
StandardsTablesPopUp::StandardsTablesPopUp(QWidget* parent, const char* name, bool modal, StandardsTableIndex* index)
    : QDialog(parent), tableIndex(index)
{
    setObjectName(name ? QString::fromLatin1(name) : QString("StandardsTablesPopUp"));
    setModal(modal);
    setWindowTitle("Standard Objects Tables");
    resize(600, 500);
    for (int category : ownListCategories)
        categoryLists[category];

    auto* dialogLayout = new QVBoxLayout(this);
    dialogLayout->setObjectName("StandardsTablesPopUpLayout");
    dialogLayout->setContentsMargins(11, 11, 11, 11);
    dialogLayout->setSpacing(6);

    tablesGroupBox = new QGroupBox("Object Tables", this);
    tablesGroupBox->setObjectName("tablesGroupBox");
    tablesGroupBox->setMinimumSize(450, 120);
    tablesGroupBox->setFont(weighted(tablesGroupBox->font(), QFont::Bold));
    tablesGroupBox->setToolTip(QString());
    auto* groupLayout = new QGridLayout(tablesGroupBox);
    groupLayout->setObjectName("tablesGroupBoxLayout");
    groupLayout->setAlignment(Qt::AlignTop);
    groupLayout->setSpacing(6);
    groupLayout->setContentsMargins(11, 11, 11, 11);

    auto* choices = new QGridLayout();
    choices->setObjectName("layout8");
    for (const auto& [row, column] : {std::pair{0, 0}, {1, 0}, {0, 2}, {1, 2}, {1, 4}, {1, 6}, {1, 8}})
        choices->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row, column);
    // The group box is bold and its children inherit the font, so the labels, combos and tabs are
    // set back to normal weight one by one.
    const QFont normal = weighted(font(), QFont::Normal);
    auto label = [&](const char* objectName, const char* text, const char* tip, int row, int column) {
        auto* made = new QLabel(text, tablesGroupBox);
        made->setObjectName(objectName);
        made->setToolTip(tip);
        made->setFont(normal);
        choices->addWidget(made, row, column);
        return made;
    };
    auto combo = [&](const char* objectName, int row, int column) {
        auto* made = new QComboBox(tablesGroupBox);
        made->setObjectName(objectName);
        made->setDuplicatesEnabled(false);
        made->setFont(normal);
        choices->addWidget(made, row, column);
        return made;
    };
    disciplineLabel = label("DisciplineLabel", "Discipline", "Discipline", 0, 1);
    disciplineCombo = combo("disciplineCombo", 0, 3);
    standardLabel = label("StandardLabel", "Standard", "Appropriate Standard for 'Discipline'", 1, 1);
    standardCombo = combo("standardCombo", 1, 3);
    categoryLabel = label("CategoryLabel", "Category", "Object Categories available within 'Standard'", 1, 5);
    categoryComboBox = combo("categoryComboBox", 1, 7);
    QFont italic = normal;
    italic.setItalic(true);
    categoryComboBox->setFont(italic);
    groupLayout->addLayout(choices, 0, 0, 1, 3);

    tablesTabWidget = new QTabWidget(tablesGroupBox);
    tablesTabWidget->setObjectName("tablesTabWidget");
    QFont tabFont = normal;
    tabFont.setPointSize(8);
    tablesTabWidget->setFont(tabFont);
    tablesTabWidget->setTabPosition(QTabWidget::South);
    tablesTabWidget->setTabShape(QTabWidget::Triangular);
    groupLayout->addWidget(tablesTabWidget, 2, 0, 1, 3);
    dialogLayout->addWidget(tablesGroupBox);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName("Layout110");
    okPushButton = new QPushButton("OK", this);
    okPushButton->setObjectName("okPushButton");
    okPushButton->setToolTip("Fit the selected object.");
    buttons->addWidget(okPushButton);
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelPushButton = new QPushButton("Cancel", this);
    cancelPushButton->setObjectName("cancelPushButton");
    cancelPushButton->setToolTip("Cancel the fit.");
    buttons->addWidget(cancelPushButton);
    closePushButton = new QPushButton("Close", this);
    closePushButton->setObjectName("closePushButton");
    closePushButton->setToolTip("Quit the dialogue.");
    // Push buttons in a QDialog are auto-default. Switching that off here keeps the Enter key from
    // pressing Close when the button has the focus.
    closePushButton->setAutoDefault(false);
    buttons->addWidget(closePushButton);
    dialogLayout->addLayout(buttons);

    connect(cancelPushButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(closePushButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(okPushButton, &QPushButton::clicked, this, &StandardsTablesPopUp::accept);
    // activated is sent for the user's choices only. Code that changes a combo has to call the
    // matching handler itself, as setCategories does.
    connect(disciplineCombo, &QComboBox::activated, this, &StandardsTablesPopUp::disciplineCategoryChanged);
    connect(standardCombo, &QComboBox::activated, this, &StandardsTablesPopUp::standardCategoryChanged);
    connect(categoryComboBox, &QComboBox::activated, this, &StandardsTablesPopUp::objectCategoryChanged);
    // Unlike activated, currentChanged is also sent when code adds, removes or switches pages.
    // With no page left the index is -1 and tableChanged receives null.
    connect(tablesTabWidget, &QTabWidget::currentChanged, this,
            [this](int page) { tableChanged(tablesTabWidget->widget(page)); });

    setTabOrder(disciplineCombo, standardCombo);
    setTabOrder(standardCombo, categoryComboBox);
    setTabOrder(categoryComboBox, tablesTabWidget);
    setTabOrder(tablesTabWidget, okPushButton);
    setTabOrder(okPushButton, cancelPushButton);
}

StandardsTablesPopUp::~StandardsTablesPopUp()
{
    // The pages (and their tables) go before the data the tables show.
    std::vector<QWidget*> pages;
    // The pages are gathered first because the lists that lead to them are emptied before the
    // deletion.
    for (StandardsTable* table : allTables)
        pages.push_back(table->getPage());
    // Deleting a page can still make the tab widget report a change. With the lists already empty,
    // tableChanged finds no table and cannot keep a pointer to one that is going.
    currentTable = nullptr;
    allTables.clear();
    categoryLists.clear();
    for (QWidget* page : pages)
        delete page;
    tableData.clear();
    // The tables' data pointed into the index's list; the next dialog lists
    // them all again.
    index().restart();
}

StandardsTableIndex& StandardsTablesPopUp::index() const
{
    return tableIndex ? *tableIndex : standardsTableIndex();
}

bool StandardsTablesPopUp::hasOwnList(int category) const
{
    return categoryLists.count(category) != 0;
}

const StandardsTablePtrList& StandardsTablesPopUp::listOf(int category) const
{
    const auto found = categoryLists.find(category);
    // A category without its own list, such as the one behind "All", gets every table. Callers
    // that need one category only must then check the category of each table.
    return found == categoryLists.end() ? allTables : found->second;
}

bool StandardsTablesPopUp::isShown(const StandardsTable* table) const
{
    // Shown means that the page is one of the tabs, whether or not it is in front or the dialog
    // itself is visible.
    return table != nullptr && tablesTabWidget->indexOf(table->getPage()) >= 0;
}

void StandardsTablesPopUp::removePage(StandardsTable* table)
{
    const int at = tablesTabWidget->indexOf(table->getPage());
    // removeTab takes the page off the tabs without deleting it, so the table keeps its data and
    // can be inserted again later. Calling this for a page that is not a tab only hides it.
    if (at >= 0)
        tablesTabWidget->removeTab(at);
    table->getPage()->hide();
}

void StandardsTablesPopUp::fitComboWidths()
{
    for (QComboBox* combo : {disciplineCombo, standardCombo, categoryComboBox})
        combo->setMinimumWidth(std::max(combo->view()->sizeHintForColumn(0), 0) + 1);
}

// Drains the index until it returns null, then fills the discipline combo. The standard and
// category combos stay empty until a discipline or a category code is chosen.
void StandardsTablesPopUp::addTraversedTables()
{
    if (standardsDebug)
        runLog << "StandardsTablesPopUp::addTraversedTables()" << std::endl;
    {
        WaitCursor wait;
        unsigned step = 0;
        while (std::unique_ptr<StandardsTableData> data = index().nextStandardsTableData()) {
            // The plain pointer is taken before ownership moves into addTable. It may be used only
            // when the table was kept, since the data is destroyed on any failure.
            StandardsTableData* added = data.get();
            const bool kept = addTable(std::move(data)) == 0;
            updateProgressMeter(step++, 0, false);
            if (kept && traceSwitch)
                added->parseAllKeyStrings();
        }
        killProgressMeter();
    }
    // Cleared after loading, so the parsing of each table it asks for is done for this load only.
    traceSwitch = false;

    disciplineCombo->clear();
    standardCombo->clear();
    categoryComboBox->clear();
    pipingDiscipline = "Piping";
    structuralDiscipline = "Structural";
    equipmentDiscipline = "Equipment";
    const auto& disciplines = index().disciplineStandards();
    for (const auto& entry : disciplines)
        disciplineCombo->addItem(QString::fromStdString(entry.first));
    disciplineCombo->setEnabled(!disciplines.empty());
    fitComboWidths();
}

// Takes ownership of the data. It returns 0 when the table was kept, -1 for no data, -2 when the
// data cannot be extracted and -4 when there is nothing to show in it; on a failure nothing is
// added to the lists.
int StandardsTablesPopUp::addTable(std::unique_ptr<StandardsTableData> data)
{
    if (!data) {
        runLog << "StandardsTablesPopUp::addTable ==> tableData is NULL!" << std::endl;
        return -1;
    }
    if (data->extractData() != 0) {
        runLog << "StandardsTablesPopUp::addTable ==> failed to extract data from file!" << std::endl;
        return -2;
    }
    const std::string caption = tableCaption(data->getDescription());
    // The page is a child of the tab widget but not yet a tab; showTablesOfCategory inserts it
    // when its table is wanted.
    auto* page = new QWidget(tablesTabWidget);
    page->resize(200, 200);
    page->hide();
    auto* table = new StandardsTable(page, caption, static_cast<int>(data->getRows().size()),
                                     static_cast<int>(data->columnCount()));
    // Must come before populateFields and inSort, which read the cells and the description through
    // this pointer.
    table->setData(data.get());
    runLog << "StandardsTablesPopUp::addTable ==> " << caption << " rows " << table->rowCount() << " columns "
           << table->columnCount() << " standard " << data->getStandard() << " discipline " << data->getDiscipline()
           << " description " << data->getDescription() << std::endl;
    if (table->populateFields() != 0) {
        // Deletes the table along with its page. Neither is in a list yet, so nothing else has to
        // be undone.
        delete page;
        runLog << "StandardsTablesPopUp::addTable ==> input values are invalid!!" << std::endl;
        return -4;
    }
    connect(table, &StandardsTable::cellChosen, okPushButton, [this] { okPushButton->setEnabled(true); });
    connect(table, &StandardsTable::choiceMade, this, &StandardsTablesPopUp::accept);
    allTables.inSort(table);
    const auto own = categoryLists.find(data->getCategory());
    if (own != categoryLists.end())
        own->second.inSort(table);
    // Moving the unique_ptr does not move the data itself, so the pointer the table was given
    // stays valid.
    tableData.push_back(std::move(data));
    table->selectFirstRow();
    return 0;
}

void StandardsTablesPopUp::fillStandardCombo(const std::string& discipline)
{
    standardCombo->clear();
    // The category choices depend on the standard, so old ones must not remain while the standards
    // change.
    categoryComboBox->clear();
    const auto& disciplines = index().disciplineStandards();
    // "All" is offered as soon as the index has any discipline. For a discipline it does not know,
    // "All" is then the only entry.
    if (!disciplines.empty())
        standardCombo->addItem("All");
    const auto found = disciplines.find(discipline);
    if (found != disciplines.end()) {
        // The index lists a standard once for each component type; the set reduces these to one
        // entry each and sorts them.
        std::set<std::string> names;
        for (const auto& entry : found->second)
            names.insert(entry.first);
        for (const std::string& name : names)
            standardCombo->addItem(QString::fromStdString(name));
    }
    standardCombo->setEnabled(standardCombo->count() > 0);
}

void StandardsTablesPopUp::fillCategoryCombo(const std::string& standard)
{
    categoryComboBox->clear();
    std::set<std::string> names;
    const auto& disciplines = index().disciplineStandards();
    const auto found = disciplines.find(currentDiscipline);
    if (found != disciplines.end()) {
        for (const auto& [name, type] : found->second) {
            // Collects the category names of the chosen standard, or of all standards in the
            // current discipline. Several types with the same category name give one entry.
            if (anyValue(standard) || name == standard)
                names.insert(index().componentCategoryName("", {type.first, type.second}));
        }
    }
    if (!names.empty())
        categoryComboBox->addItem("All");
    for (const std::string& name : names)
        categoryComboBox->addItem(QString::fromStdString(name));
    categoryComboBox->setEnabled(categoryComboBox->count() > 0);
}

// Starts the cascade: it resets the lower choices, fills the standards and selects entry 0, which
// in turn selects category entry 0. Each handler refreshes the tables only when there is no lower
// choice to pass on to, so one choice leads to one refresh.
void StandardsTablesPopUp::disciplineCategoryChanged(int at)
{
    currentDiscipline.clear();
    currentStandard.clear();
    currentCategory = 1;
    // The single empty name is a slot for objectCategoryChanged, which writes the chosen category
    // only into a list of exactly one entry.
    categories.assign(1, std::string());
    const std::string text = comboText(disciplineCombo, at);
    if (!text.empty()) {
        currentDiscipline = text;
        fillStandardCombo(text);
    }
    if (standardCombo->count() > 0)
        standardCategoryChanged(0);
    else
        refreshTables();
}

void StandardsTablesPopUp::standardCategoryChanged(int at)
{
    currentStandard = comboText(standardCombo, at);
    fillCategoryCombo(currentStandard);
    if (categoryComboBox->count() > 0)
        objectCategoryChanged(0);
    else
        refreshTables();
}

void StandardsTablesPopUp::objectCategoryChanged(int at)
{
    const std::string text = comboText(categoryComboBox, at);
    // An index without a text, such as the -1 that setCategories passes when no entry fits, keeps
    // the categories as they are and only refreshes the tables.
    if (!text.empty()) {
        // A list of several categories given by a caller is kept whole; only currentCategory
        // follows the combo.
        if (categories.size() == 1)
            categories[0] = text;
        currentCategory = componentTypeFromName(text);
    }
    refreshTables();
}

// Brings the three combos in line with a caller's codes and refreshes the tables. The first code
// alone picks the discipline, the standard and the category entry, while all codes decide which
// tables are listed. Returns the first code, or 0 for an empty list.
int StandardsTablesPopUp::setCategories(const std::vector<int>& codes)
{
    categories.clear();
    for (int code : codes)
        categories.push_back(categoryName(code));
    const int first = codes.empty() ? 0 : codes.front();
    if (!categories.empty())
        currentCategory = componentTypeFromName(categories.front());

    const auto& disciplines = index().disciplineStandards();
    if (isPipingCode(first))
        currentDiscipline = "Piping";
    else if (isStructuralCode(first))
        currentDiscipline = "Structural";
    else if (first == 0 || first == 1)
        currentDiscipline = disciplines.empty() ? std::string() : disciplines.begin()->first;
    showEqualItem(disciplineCombo, currentDiscipline);
    fillStandardCombo(currentDiscipline);

    if (first == ArUNCLASSIFIED) {
        currentStandard = "All";
    } else {
        std::string working;
        // A result of 0 is accepted too: the standard becomes empty and narrows nothing. Only
        // without a window, at -1, does the earlier standard stay.
        if (activeWorkingStandard(first, working) >= 0)
            currentStandard = working;
    }
    showEqualItem(standardCombo, currentStandard);
    fillCategoryCombo(currentStandard);

    int shown = -1;
    for (int i = categoryComboBox->count() - 1; i >= 0; --i) {
        if (componentTypeFromName(categoryComboBox->itemText(i).toStdString()) == first) {
            shown = i;
            break;
        }
    }
    // With -1 the combo shows no entry, so it does not name a category that was not asked for.
    categoryComboBox->setCurrentIndex(shown);
    objectCategoryChanged(shown);
    return first;
}

// Takes every page off the tabs and puts back those of the current categories. currentTable is
// dropped first and is set again only by showTablesOfCategory.
void StandardsTablesPopUp::refreshTables()
{
    currentTable = nullptr;
    tablesRefreshing = true;
    tablesTabWidget->hide();
    for (StandardsTable* table : allTables) {
        // A main size of 0 without constraints brings back the rows and columns hidden by an
        // earlier filterTables.
        table->filterRowsAndColumns({0.0, 0.0}, {});
        removePage(table);
    }
    const auto& disciplines = index().disciplineStandards();
    for (const std::string& name : categories) {
        const int category = componentTypeFromName(name);
        const StandardsTablePtrList& list = listOf(category);
        // A category's own list is shown only when the index has it under the current discipline
        // and standard. This avoids the message about missing components for a category that was
        // never on offer.
        bool offered = false;
        const auto found = disciplines.find(currentDiscipline);
        if (found != disciplines.end()) {
            for (const auto& [standard, type] : found->second) {
                // Without a working standard no standard narrows the tables.
                if ((anyValue(currentStandard) || standard == currentStandard) &&
                    index().componentCategory("", {type.first, type.second}) == category) {
                    offered = true;
                    break;
                }
            }
        }
        // The second test lets a category without its own list through, since listOf then returned
        // all tables; showTablesOfCategory narrows them itself.
        if (offered || list == allTables)
            showTablesOfCategory(list);
    }
    if (categories.empty())
        showTablesOfCategory(allTables);
    if (tablesTabWidget->count() > 0) {
        tablesTabWidget->setCurrentIndex(0);
        tablesTabWidget->show();
    }
    // Cleared only after the last tab change, so that from here on page changes by the user reach
    // tableChanged.
    tablesRefreshing = false;
    fitComboWidths();
}

// Works in two passes: it first collects the tables that fit the discipline, standard, category
// and connection types, then inserts their pages. Nothing is inserted until it is known that at
// least one table fits.
void StandardsTablesPopUp::showTablesOfCategory(const StandardsTablePtrList& list)
{
    if (list.empty()) {
        runLog << "StandardsTablesPopUp::showTablesOfCategory ==> invalid number of files = " << list.size()
               << std::endl;
        currentTable = nullptr;
        return;
    }
    const bool filterDiscipline = !anyValue(currentDiscipline);
    const bool filterStandard = !anyValue(currentStandard);
    // The values 0, 1 and -1 stand for no particular category; tables are then not checked against
    // the category codes.
    const bool categoryMode = currentCategory != 0 && currentCategory != 1 && currentCategory != -1;
    const bool constrained = !connectionTypes.empty();
    // The codes of all requested categories count, so a table passes when it belongs to any one of
    // them.
    std::set<int> codes;
    for (const std::string& name : categories)
        codes.insert(componentTypeFromName(name));

    // Counts the tables whose key strings are still unparsed, since only these move the progress
    // display on.
    auto unread = [](const std::vector<StandardsTable*>& tables) {
        return static_cast<int>(std::count_if(tables.begin(), tables.end(), [](const StandardsTable* t) {
            return !t->getData()->isParsed();
        }));
    };
    std::vector<StandardsTable*> kept;
    {
        PopulatingProgress progress(constrained ? unread({list.begin(), list.end()}) : 0);
        for (StandardsTable* table : list) {
            StandardsTableData* data = table->getData();
            if (filterDiscipline && data->getDiscipline() != currentDiscipline)
                continue;
            // Tables are not held to the standard while the current category is ArUNCLASSIFIED;
            // setCategories sets "All" for that category for the same effect.
            if (filterStandard && data->getStandard() != currentStandard && currentCategory != ArUNCLASSIFIED)
                continue;
            // The first reference decides the category of a table. One without references cannot
            // be judged and passes.
            if (categoryMode && !data->getRefs().empty()) {
                const CatalogueTableRef& ref = data->getRefs().front();
                if (codes.count(index().componentCategory(data->getDescription(),
                                                          {ref.catalogueId, ref.componentTypeId})) == 0)
                    continue;
            }
            if (constrained) {
                // Noted before the match, because matching looks into the key strings and the
                // table may count as parsed afterwards.
                const bool wasRead = data->isParsed();
                const bool matches = table->matchesConnectionTypes(connectionTypes);
                if (!wasRead)
                    progress.advance();
                if (!matches)
                    continue;
            }
            kept.push_back(table);
        }
    }
    if (kept.empty()) {
        // The flag is set before the message appears, and the dialog is hidden so that it does not
        // stay open without a table to choose from.
        noCompatibleComponents = true;
        hide();
        showMessage((noCompatibleText() + "Please check your working standards.\n" + "3D Options -> Standards").c_str(),
                    1);
        return;
    }
    noCompatibleComponents = false;
    // Counted again for the kept tables only: those already parsed during the first pass need no
    // further step.
    PopulatingProgress progress(currentCategory > 1 ? unread(kept) : 0);
    // Inserted in front from the last on: the pages stay in description
    // order and the page in front is the current table's.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        StandardsTable* table = *it;
        if (!categoryMode)
            table->selectFirstRow();
        tablesTabWidget->insertTab(0, table->getPage(), QString::fromStdString(withBlanks(table->getDescription())));
        tablesTabWidget->setCurrentIndex(0);
        if (!filterDiscipline)
            table->selectFirstRow();
        // Parsing is put off until a table is really offered, and happens once for each table
        // because isParsed is checked first.
        if (currentCategory > 1 && !table->getData()->isParsed()) {
            WaitCursor wait;
            table->getData()->parseAllKeyStrings();
            progress.advance();
        }
        currentTable = table;
    }
}

// Uses the name and label given with the constraints. filterTables clears them, so a message after
// that has the general wording.
std::string StandardsTablesPopUp::noCompatibleText() const
{
    if (constraintName.empty())
        return "No compatible components found.\n";
    return "No compatible components found for\n\n " + constraintLabel + ": " + constraintName + "\n\n";
}

void StandardsTablesPopUp::tableChanged(QWidget* page)
{
    if (tablesRefreshing)
        return;
    // A newly shown page has no clicked cell yet, so OK is switched off until its table sends
    // cellChosen.
    okPushButton->setEnabled(false);
    currentTable = nullptr;
    // Looks for the table by its page. A null page matches none, and currentTable stays null.
    auto search = [&](const StandardsTablePtrList& list) {
        for (StandardsTable* table : list) {
            if (page != nullptr && table->getPage() == page) {
                currentTable = table;
                return;
            }
        }
    };
    for (const std::string& name : categories) {
        const int category = componentTypeFromName(name);
        if (category == 0 || category == 1)
            search(allTables);
        else if (hasOwnList(category))
            search(listOf(category));
    }
    if (categories.empty())
        search(allTables);
}

void StandardsTablesPopUp::accept()
{
    // Reached from the OK button and from a double click on a cell; both close the dialog with the
    // accepted result.
    QDialog::accept();
}

void StandardsTablesPopUp::setKeyStringConstraints(const KeyConstraints& constraints, const ConnectionTypeSet& types,
                                                   const std::string& name, const std::string& label)
{
    // The values are only stored here. They serve the refreshes that follow until filterTables
    // clears them, so they must be set anew for each use.
    keyConstraints = constraints;
    connectionTypes = types;
    constraintName = name;
    constraintLabel = label;
}

// Narrows the tables of one category to the sizes and constraints and takes those left empty off
// the tabs. It runs after setCategories, because a later refresh would show all rows and columns
// again.
bool StandardsTablesPopUp::filterTables(int category, const std::pair<double, double>& sizes)
{
    const StandardsTablePtrList& list = listOf(category);
    std::size_t removed = 0;
    for (StandardsTable* table : list) {
        bool left = false;
        // A table of another standard keeps left as false and is removed without its rows being
        // looked at.
        if (anyValue(currentStandard) || table->getStandard() == currentStandard)
            left = table->filterRowsAndColumns(sizes, keyConstraints);
        const std::string filterText = table->getFilterText();
        // The filter texts clash only when both are present; a table without one suits any
        // request.
        const bool wrongFilter =
            !requiredFilterText.empty() && !filterText.empty() && requiredFilterText != filterText;
        if (wrongFilter || !left || (!connectionTypes.empty() && !table->matchesConnectionTypes(connectionTypes))) {
            removePage(table);
            ++removed;
        }
    }
    // The constraints hold for one filtering. Left in place, they would narrow the next caller's
    // tables as well.
    keyConstraints.clear();
    connectionTypes.clear();
    constraintName.clear();
    constraintLabel.clear();
    // With 3 tables in the list, 2 removed gives true and 3 removed gives false. An empty list
    // gives false too.
    return removed < list.size();
}

void StandardsTablesPopUp::showLastClickedTable(const std::vector<int>& codes)
{
    if (codes.empty())
        return;
    const auto found = lastClickedTable().find(codes.front());
    // The map may hold a table of another dialog, so membership is tested first, by address alone.
    // A table of this dialog may still have been filtered off the tabs, and its page cannot be
    // brought to the front then.
    if (found != lastClickedTable().end() && allTables.contains(found->second) && isShown(found->second))
        tablesTabWidget->setCurrentWidget(found->second->getPage());
}

// Asks each shown table for its nearest row and brings the page with the smallest distance to the
// front. The 1 it returns means that compatible tables were listed, not that a closest one was
// found.
int StandardsTablesPopUp::setClosestStructure(const std::vector<int>& codes, double height, double width)
{
    setCategories(codes);
    if (noCompatibleComponents)
        return -1;
    double best = 1000000;
    StandardsTable* closest = nullptr;
    for (StandardsTable* table : allTables) {
        if (!isShown(table))
            continue;
        for (int code : codes) {
            int row = 0;
            const double distance = table->setClosestStructure(code, 0, row, height, width);
            if (distance == -2)
                continue;
            // Only a strictly smaller distance wins, so of two tables at the same distance the
            // earlier one in description order is kept. A distance of 1000000 or more is never
            // taken.
            if (distance < best) {
                best = distance;
                closest = table;
            }
        }
    }
    if (closest != nullptr) {
        show();
        tablesTabWidget->setCurrentWidget(closest->getPage());
        // Set here as well, because switching to a page that is already in front sends no change
        // and tableChanged would not run.
        currentTable = closest;
    }
    return 1;
}

int StandardsTablesPopUp::setClosestPipe(float diameter)
{
    setCategories({ArPIPE});
    if (noCompatibleComponents)
        return -1;
    bool answered = false;
    for (StandardsTable* table : listOf(ArPIPE)) {
        if (table->setClosestPipe(diameter) != 0)
            removePage(table);
        else
            answered = true;
    }
    if (answered)
        return 1;
    runLog << "StandardsTablesPopUp::setClosestPipe ==> no table within which to set closest row!" << std::endl;
    return -1;
}

int StandardsTablesPopUp::setClosestSphere(float diameter)
{
    setCategories({ArSPHERE});
    if (noCompatibleComponents)
        return -1;
    // Only the table in front is searched, unlike for pipes, where each table of the category
    // selects its own nearest row.
    if (currentTable == nullptr) {
        runLog << "StandardsTablesPopUp::setClosestSphere ==> no table within which to set closest row!" << std::endl;
        return -1;
    }
    return currentTable->setClosestSphere(diameter);
}

int StandardsTablesPopUp::getPipeParameters(float& diameter, std::string& keyString)
{
    // The category is switched only when another one is displayed. Switching rebuilds the tabs and
    // puts the first page in front, which would lose the table the user chose.
    if (getCurrentCategory() != ArPIPE) {
        setCategories({ArPIPE});
        if (noCompatibleComponents)
            return -1;
    }
    if (currentTable == nullptr) {
        runLog << "StandardsTablesPopUp:getPipeParameters()" << std::endl;
        return -1;
    }
    return currentTable->getPipeParameters(diameter, keyString);
}

int StandardsTablesPopUp::getStructureParameters(int category, float& height, float& width, float& webThickness,
                                                 float& flangeThickness, float& gatingAngle, std::string& keyString)
{
    // As with pipes, a category already displayed is left alone, so that the values come from the
    // table and row the user picked.
    if (getCurrentCategory() != category) {
        setCategories({category});
        if (noCompatibleComponents)
            return -1;
    }
    if (currentTable == nullptr) {
        runLog << "StandardsTablesPopUp::getStructureParameters ==> no table to get parameters from!" << std::endl;
        return -1;
    }
    return currentTable->getStructureParameters(height, width, webThickness, flangeThickness, gatingAngle, keyString);
}

int StandardsTablesPopUp::getSphereParameters(float& diameter)
{
    if (getCurrentCategory() != ArSPHERE) {
        setCategories({ArSPHERE});
        if (noCompatibleComponents)
            return -1;
    }
    if (currentTable == nullptr) {
        runLog << "StandardsTablesPopUp::getSphereParameters ==> no table to get parameters from!" << std::endl;
        return -1;
    }
    return currentTable->getSphereParameters(diameter);
}

int StandardsTablesPopUp::getStandardParameters(std::string& name, std::string& standard)
{
    if (currentTable == nullptr) {
        runLog << "StandardsTablesPopUp::getStandardParameters ==> no table to get parameters from!" << std::endl;
        return -1;
    }
    // Both come from the table in front. A click made on another page does not count, because each
    // table keeps its own selection.
    name = currentTable->selectedName;
    standard = currentTable->selectedStandard;
    return 0;
}

int StandardsTablesPopUp::getCurrentCategory() const
{
    // Reads the displayed entry and not currentCategory, so the answer matches what the user sees
    // in the combo.
    return componentTypeFromName(categoryComboBox->currentText().toStdString());
}

std::vector<std::string> StandardsTablesPopUp::getVisibleComponentNames(int category, std::string& standard)
{
    // This is the chosen standard, which may be empty or "All"; the names then come from tables of
    // several standards.
    standard = currentStandard;
    std::vector<std::string> names;
    for (StandardsTable* table : listOf(category)) {
        // Only the tables on offer: a table the filtering took away offers nothing.
        if (!isShown(table) || table->getData()->getCategory() != category)
            continue;
        if (anyValue(currentStandard) || table->getStandard() == currentStandard)
            table->appendVisibleComponentNames(names);
    }
    return names;
}

// Answers only when one table is shown with one visible row and one visible column; in any other
// case the text is empty. The component is then also selected, so getStandardParameters can read
// it without the dialog being opened.
std::string StandardsTablesPopUp::getSoleVisibleCell()
{
    StandardsTable* sole = nullptr;
    for (StandardsTable* table : allTables) {
        if (!isShown(table))
            continue;
        // A second shown table already means that there is a choice to make.
        if (sole != nullptr)
            return {};
        sole = table;
    }
    if (sole == nullptr || sole->visibleRowCount() != 1 || sole->visibleColumnCount() != 1)
        return {};
    for (int r = 0; r < sole->rowCount(); ++r) {
        if (sole->isRowHidden(r))
            continue;
        for (int c = 0; c < sole->columnCount(); ++c) {
            if (sole->isColumnHidden(c))
                continue;
            const QTableWidgetItem* cell = sole->item(r, c);
            const std::string text = cell ? cell->text().toStdString() : std::string();
            // Goes through the same slot as a real click, so the name, the standard, the current
            // row and the last clicked table are all recorded.
            sole->clickInTable(r, c, Qt::LeftButton, QPoint());
            currentTable = sole;
            return text;
        }
    }
    return {};
}
