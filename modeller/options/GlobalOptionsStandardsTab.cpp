#include "GlobalOptionsStandardsTab.h"

#include "core/Seam.h"
#include "ComboListItem.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

const char* const noStandard = "No standard set";

struct ObjectRow {
    const char* text;
    int objectType;  // the catalogue category code
};

// In the order the rows are made; each group's rows follow it.
const ObjectRow structuralRows[] = {{"Square Section", 14}, {"Round Section", 35}, {"Angle", 34}, {"Channel", 33}, {"Column", 32}, {"Beam", 31}};
const ObjectRow pipingRows[] = {{"Spacer", 43}, {"Olet", 40}, {"Tee", 30}, {"Valve", 26}, {"Reducer", 29}, {"Elbow", 28}, {"Bend", 41}, {"Actuator", 36}, {"Nozzle", 38}, {"Flange", 5}, {"End-Cap", 2}, {"Pipe", 7}};

QString translated(const char* text)
{
    return GlobalOptionsStandardsTab::tr(text);
}

}  // namespace

StandardsPageHooks& standardsPageHooks()
{
    static StandardsPageHooks hooks;
    return hooks;
}

GlobalOptionsStandardsTab::GlobalOptionsStandardsTab(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(name ? name : "GlobalOptionsStandardsTab");
    setFont(QFont("Helvetica", 8));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    auto* group = new QGroupBox(QString(), this);
    group->setObjectName("groupBox");
    auto* row = new QHBoxLayout(group);
    grid->addWidget(group, 0, 0);
    standardsList = new QTreeWidget(group);
    standardsList->setObjectName("ListView");
    standardsList->setHeaderLabels({translated("Object Type"), translated("Standard")});
    standardsList->header()->setStretchLastSection(false);
    standardsList->setColumnWidth(1, 150);
    standardsList->setSortingEnabled(false);
    row->addWidget(standardsList);
    connect(standardsList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column) { slotClicked(item, QPoint(), column); });
}

int GlobalOptionsStandardsTab::objectTypeOf(const QString& rowText)
{
    for (const ObjectRow& r : structuralRows)
        if (rowText == r.text)
            return r.objectType;
    for (const ObjectRow& r : pipingRows)
        if (rowText == r.text)
            return r.objectType;
    return -1;
}

void GlobalOptionsStandardsTab::populate()
{
    if (!standardsList)
        return;
    // The rows go, and with them their combo boxes and the row last clicked.
    editedRow = nullptr;
    rows.clear();
    standardsList->clear();
    // Each group lists its rows last made first, and the groups likewise.
    auto makeGroup = [this](const char* title, const ObjectRow* begin, const ObjectRow* end) {
        auto* group = new QTreeWidgetItem(QStringList{translated(title)});
        standardsList->insertTopLevelItem(0, group);
        for (const ObjectRow* r = end; r != begin;) {
            --r;
            rows[r->objectType] = new ComboListItem(group, translated(r->text), this);
        }
        group->setExpanded(true);
    };
    makeGroup("Structural", std::begin(structuralRows), std::end(structuralRows));
    makeGroup("Piping", std::begin(pipingRows), std::end(pipingRows));
    fillStandards();
}

void GlobalOptionsStandardsTab::fillStandards()
{
    const StandardsPageHooks& hooks = standardsPageHooks();
    for (auto& [type, row] : rows) {
        std::string standard = noStandard;
        std::string held;
        if (hooks.modelStandard && hooks.modelStandard(type, held) && !held.empty())
            standard = held;
        row->setText(1, translated(standard.c_str()));
    }
}

void GlobalOptionsStandardsTab::slotClicked(QTreeWidgetItem* row, const QPoint&, int column)
{
    if (editedRow && (editedRow != row || column != 1))
        if (auto* open = dynamic_cast<ComboListItem*>(editedRow))
            open->hideCombo();
    if (!row)
        return;
    editedRow = row;
    if (column != 1)
        return;
    auto* objectRow = dynamic_cast<ComboListItem*>(row);
    if (!objectRow || row->text(0).isEmpty() || row->text(1).isEmpty())
        return;
    const int type = objectTypeOf(row->text(0));
    std::list<std::string> names;
    if (standardsPageHooks().standardNames)
        names = standardsPageHooks().standardNames(type);
    names.push_front(noStandard);
    objectRow->setComboItems(names);
    objectRow->setComboName(row->text(0).toStdString());
    objectRow->placeComboAtText(true, 1, row->text(1).toStdString());
}

void GlobalOptionsStandardsTab::comboChanged(const QString& text)
{
    std::string rowName;
    if (auto* open = dynamic_cast<ComboListItem*>(editedRow)) {
        rowName = open->getComboName();
        open->hideCombo();
    }
    const int type = objectTypeOf(QString::fromStdString(rowName));
    const auto found = rows.find(type);
    if (found == rows.end())
        return;
    found->second->setText(1, translated(text.toStdString().c_str()));
    const std::string standard = text == noStandard ? std::string() : text.toStdString();
    if (standardsPageHooks().setModelStandard)
        standardsPageHooks().setModelStandard(type, standard);
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("standardsPageHooks", [] { return standardsPageHooks().members(); });
}  // namespace
