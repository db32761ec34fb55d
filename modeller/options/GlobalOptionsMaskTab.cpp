/*
 * Shows the mask kinds as check rows in two lists and writes each toggle into the options at once.
 * One table serves both directions: filling reads the state of each kind into its row, and a
 * changed row is led back to its kind by its text. The options have to be set before populate is
 * called, or the boxes come up unchecked; without options a click changes nothing. Filling blocks
 * the list's signals, so it does not write back what it has just read.
 */
#include "GlobalOptionsMaskTab.h"

#include "GlobalOptionsPromptBox.h"
#include "GlobalVariables.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <cstring>

namespace {

// The kind is the number the options know the mask by. The name is both the row's label and the
// key by which a changed row finds its kind, so names must differ from one another.
struct MaskRow {
    int kind;
    const char* name;
    bool hidden;
    bool disabled;
};

// The kinds in the order the rows are made; kinds the user cannot act on
// are made and hidden, so both lists keep one row per kind.
constexpr MaskRow maskRows[] = {
    {2, "DrawMask", true, false},
    {3, "DeletionMask", false, false},
    {4, "MixedPixelMask", false, false},
    {5, "ThinPointsMask", true, false},
    {6, "CombinedOredMask", true, false},
    {7, "ClipMask", true, false},
    {8, "VolumeClipMask", false, false},
    {9, "PartialMask", false, true},
    {10, "LoadSectorMask", true, false},
};

QTreeWidget* makeList(const char* name, const QString& header, const QString& tip, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(1);
    list->setHeaderLabels({header});
    list->setSortingEnabled(false);
    list->setRootIsDecorated(false);
    list->setToolTip(tip);
    return list;
}

}  // namespace

GlobalOptionsMaskTab::GlobalOptionsMaskTab(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("GlobalOptionsMaskTab"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName("groupBox");
    groupBox->setTitle(QString());
    auto* row = new QHBoxLayout(groupBox);
    createdList = makeList("CreatedListView", tr("Creation (2D window)"),
                           tr("Controls whether masked pixels are shown as masked in the 2D window\nimmediately after "
                              "the corresponding operation has been performed"),
                           groupBox);
    displayedList = makeList("DisplayedListView", tr("Display and Save (2D window)"),
                             tr("Controls whether masked pixels are shown as masked in the 2D window\nwhen the file is "
                                "saved to disk and reopened"),
                             groupBox);
    row->addWidget(createdList);
    row->addWidget(displayedList);
    grid->addWidget(groupBox, 0, 0);

    // A check box toggled by mouse or keyboard reports itself as a change of
    // the row; refilling blocks the lists' signals.
    connect(createdList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { createdSlotClicked(item, QPoint(), column); });
    connect(displayedList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { displayedSlotClicked(item, QPoint(), column); });
}

void GlobalOptionsMaskTab::fillList(QTreeWidget* list, bool created)
{
    // Inserting rows and setting flags or check states would otherwise raise itemChanged and write
    // into the options halfway through the fill.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const MaskRow& mask : maskRows) {
        // The row is made without a parent and belongs to the list once inserted. The rows left
        // visible read PartialMask, VolumeClipMask, MixedPixelMask, DeletionMask from the top.
        auto* item = new QTreeWidgetItem(QStringList{tr(mask.name)});
        // Each new row goes on top, so the list reads from the last kind up.
        list->insertTopLevelItem(0, item);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // The two lists ask different questions of the options: the state right after creation, or
        // the state on display. Without options the answer is no.
        const bool shown = globalVariables && (created ? globalVariables->isMaskOnViewWhenCreated(mask.kind)
                                                       : globalVariables->isMaskKindShown(mask.kind));
        item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
        // Hiding has an effect only on a row that is already in a list, so this has to follow the
        // insertion.
        if (mask.hidden)
            item->setHidden(true);
        // The row still shows its state but is greyed and cannot be toggled.
        if (mask.disabled)
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
    }
}

void GlobalOptionsMaskTab::populate()
{
    fillList(createdList, true);
    fillList(displayedList, false);
}

// Takes the new state from the row itself, so a change that left the check as it was just writes
// the same value again.
void GlobalOptionsMaskTab::rowClicked(QTreeWidgetItem* item, bool created)
{
    if (!item || !globalVariables)
        return;
    const QString text = item->text(0);
    for (const MaskRow& mask : maskRows) {
        // The whole text is compared, translated as in fillList, so "ClipMask" does not match
        // "VolumeClipMask".
        if (text != tr(mask.name))
            continue;
        const bool checked = item->checkState(0) == Qt::Checked;
        if (created)
            globalVariables->setMaskOnViewWhenCreated(mask.kind, checked);
        else
            globalVariables->setMaskKindShown(mask.kind, checked);
        // The caption is refreshed after the option is set, so that it can reflect the new state.
        refreshGlobalOptionsCaption();
        return;
    }
}

// Position and column play no part; the connections above pass an empty point.
void GlobalOptionsMaskTab::createdSlotClicked(QTreeWidgetItem* item, const QPoint&, int) { rowClicked(item, true); }

void GlobalOptionsMaskTab::displayedSlotClicked(QTreeWidgetItem* item, const QPoint&, int)
{
    rowClicked(item, false);
}
