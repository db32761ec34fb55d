/*
 * Builds the options dialog of a 2D view and keeps it in step with its Options2D record. Widget
 * changes go through slots that write the record at once and, with auto update on, ask it to apply
 * itself; otherwise the Apply button does that. populateFields must run before the slots have any
 * effect, since they do nothing without a record. The dialog sits inside a workspace frame that it
 * creates, and its destructor takes the two apart and clears the record's pointers to it.
 */
#include "Options2DPopUp.h"

#include "Options2D.h"

#include "modeller/dialogs/NumberInputFields.h"
#include "modeller/shell/MainWindowServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

constexpr int largestCount = 65535;
constexpr int largestRange = 187000;
// Outer size of the frame: 8 wider and 28 higher than the dialog it holds.
constexpr int fullWidth = 482;
constexpr int fullHeight = 317;
constexpr int dialogWidth = 474;
constexpr int dialogHeight = 289;

QFont withWeight(QFont font, bool bold)
{
    font.setBold(bold);
    return font;
}

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QSpinBox* countBox(const char* name, int largest, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range has to be set before the value: a new QSpinBox ends at 99 and would cut 400 down
    // to that. The lowest count is 1, so a value of 0 shows as 1.
    box->setRange(1, largest);
    box->setSingleStep(1);
    box->setValue(value);
    return box;
}

// One clipping page: the titled group with its enabling check box, the two
// limits in counts, the step box and the auto-update switch.
struct ClippingWidgets {
    // Plain pointers for handing the widgets over; the widgets themselves belong to their Qt
    // parents.
    QWidget* page;
    QGroupBox* group;
    QCheckBox* enable;
    QLabel *firstLabel, *firstCounts, *secondLabel, *secondCounts;
    QSpinBox *first, *second;
    QGroupBox* stepGroup;
    QLineEdit* stepBox;
    QCheckBox* autoUpdate;
    QLabel* autoLabel;
};

// The texts and object names in which the two clipping pages differ, plus the largest value of
// their spin boxes. It is filled by position, so the order of the fields matters.
struct ClippingNames {
    const char *page, *group, *title, *tooltip, *enable;
    const char *firstLabelName, *firstText, *firstBox, *firstCountsName;
    const char *secondLabelName, *secondText, *secondBox, *secondCountsName;
    const char *stepGroup, *stepBox, *autoUpdate, *autoLabel;
    int largest;
};

// Builds the range page and the intensity page alike, so that a change of layout reaches both. The
// page has no parent until the caller adds it to the tab widget, which then owns it.
ClippingWidgets buildClippingPage(const ClippingNames& n, Options2DPopUp* dialog)
{
    ClippingWidgets w{};
    w.page = new QWidget;
    w.page->setObjectName(n.page);
    auto* pageLayout = new QVBoxLayout(w.page);
    pageLayout->setContentsMargins(6, 6, 6, 6);
    w.group = new QGroupBox(Options2DPopUp::tr(n.title), w.page);
    w.group->setObjectName(n.group);
    w.group->setFont(withWeight(w.group->font(), true));
    w.group->setToolTip(Options2DPopUp::tr(n.tooltip));
    w.group->setFocusPolicy(Qt::NoFocus);
    pageLayout->addWidget(w.group);
    // Child widgets inherit the bold font of the group title. This plain copy is given to each of
    // them once they all exist.
    const QFont normal = withWeight(w.group->font(), false);

    auto* groupLayout = new QHBoxLayout(w.group);
    groupLayout->setContentsMargins(11, 11, 11, 11);
    groupLayout->setSpacing(6);
    w.enable = new QCheckBox(w.group);
    w.enable->setObjectName(n.enable);
    w.enable->setFocusPolicy(Qt::TabFocus);
    groupLayout->addWidget(w.enable, 0, Qt::AlignTop);

    auto* limits = new QGridLayout;
    limits->setSpacing(6);
    groupLayout->addLayout(limits);
    w.firstLabel = label(Options2DPopUp::tr(n.firstText), n.firstLabelName, w.group);
    // The 400 here and the 25000 below are only starting values; populateFields replaces them.
    w.first = countBox(n.firstBox, n.largest, 400, w.group);
    w.firstCounts = label(Options2DPopUp::tr("counts"), n.firstCountsName, w.group);
    w.secondLabel = label(Options2DPopUp::tr(n.secondText), n.secondLabelName, w.group);
    w.second = countBox(n.secondBox, n.largest, 25000, w.group);
    w.secondCounts = label(Options2DPopUp::tr("counts"), n.secondCountsName, w.group);
    limits->addWidget(w.firstLabel, 0, 0);
    limits->addWidget(w.first, 0, 1);
    limits->addWidget(w.firstCounts, 0, 2);
    limits->addWidget(w.secondLabel, 1, 0);
    limits->addWidget(w.second, 1, 1);
    limits->addWidget(w.secondCounts, 1, 2);

    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    groupLayout->addLayout(side);
    w.stepGroup = new QGroupBox(Options2DPopUp::tr("Step Size"), w.group);
    w.stepGroup->setObjectName(n.stepGroup);
    auto* stepLayout = new QVBoxLayout(w.stepGroup);
    w.stepBox = new QLineEdit(QStringLiteral("1"), w.stepGroup);
    w.stepBox->setObjectName(n.stepBox);
    stepLayout->addWidget(w.stepBox);
    side->addWidget(w.stepGroup);
    auto* autoRow = new QHBoxLayout;
    w.autoUpdate = new QCheckBox(w.group);
    w.autoUpdate->setObjectName(n.autoUpdate);
    w.autoLabel = label(Options2DPopUp::tr("Auto update"), n.autoLabel, w.group);
    autoRow->addWidget(w.autoUpdate);
    autoRow->addWidget(w.autoLabel);
    autoRow->addStretch();
    side->addLayout(autoRow);

    // The search goes through all levels, so it also reaches the line edit inside the step group.
    for (QWidget* inside : w.group->findChildren<QWidget*>())
        inside->setFont(normal);
    // As built the page waits for its check box.
    for (QWidget* off : {static_cast<QWidget*>(w.first), static_cast<QWidget*>(w.second),
                         static_cast<QWidget*>(w.firstLabel), static_cast<QWidget*>(w.secondLabel),
                         static_cast<QWidget*>(w.firstCounts), static_cast<QWidget*>(w.secondCounts),
                         static_cast<QWidget*>(w.autoLabel), static_cast<QWidget*>(w.stepGroup)})
        off->setEnabled(false);
    w.autoUpdate->setEnabled(true);
    (void)dialog;
    return w;
}

// A clipping limit held in what the spin boxes and the counts can carry.
int32_t correctedLimit(int32_t value, const char* format)
{
    // Keeps the value within 0 to 65535: -5 becomes 0 and 70000 becomes 65535. A value already in
    // range passes without a message. The format has to take two integers, the old value and the
    // new one.
    const int32_t corrected = value < 0 ? 0 : (value > largestCount ? largestCount : value);
    if (corrected != value) {
        char message[128];
        std::snprintf(message, sizeof message, format, value, corrected);
        showStatusMessage(message);
    }
    return corrected;
}

}  // namespace

// The widget starts without a parent, because the given parent is meant for the frame; the dialog
// moves into the frame at the end.
Options2DPopUp::Options2DPopUp(QWidget* parent) : QWidget(nullptr)
{
    setObjectName("Options2DPopUp");
    setWindowTitle(tr("2D Image Window Options"));

    auto* mainLayout = new QGridLayout(this);
    mainLayout->setContentsMargins(3, 3, 3, 3);
    mainLayout->setSpacing(6);
    auto* column = new QVBoxLayout;
    mainLayout->addLayout(column, 0, 0);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName("tabWidget");
    tabWidget->setFixedSize(450, 220);
    column->addWidget(tabWidget);

    const ClippingWidgets range = buildClippingPage(
        {"Widget8", "ranclipbox", "Range Clipping",
         "Data points positioned outside of this range will be clipped, i.e. not shown (1 to 187000 counts).",
         "ranClipCheckBox", "TextLabel5", "Near", "ranClipSpinBoxNear", "TextLabel1_2", "TextLabel6", "Far",
         "ranClipSpinBoxFar", "TextLabel1_2_2", "GroupBox17", "ranClipStepBox", "autoUpdateRanCheckBox",
         "TextLabel1_5", largestRange},
        this);
    // The struct is gone after the constructor, so the slots work on these members instead.
    Widget8 = range.page;
    ranclipbox = range.group;
    ranClipCheckBox = range.enable;
    TextLabel5 = range.firstLabel;
    ranClipSpinBoxNear = range.first;
    TextLabel1_2 = range.firstCounts;
    TextLabel6 = range.secondLabel;
    ranClipSpinBoxFar = range.second;
    TextLabel1_2_2 = range.secondCounts;
    GroupBox17 = range.stepGroup;
    ranClipStepBox = range.stepBox;
    autoUpdateRanCheckBox = range.autoUpdate;
    TextLabel1_5 = range.autoLabel;
    tabWidget->addTab(Widget8, tr("Range"));

    const ClippingWidgets intensity = buildClippingPage(
        {"Widget9", "intclipbox", "Intensity Clipping",
         "Data points with intensities outside of this range will be clipped, i.e. not shown (1 to 65535 counts).",
         "intClipCheckBox", "TextLabel5_2", "Low", "intClipSpinBoxLow", "TextLabel1_2_3", "TextLabel6_2", "High",
         "intClipSpinBoxHigh", "TextLabel1_2_2_2", "GroupBox17_2", "intClipStepBox", "autoUpdateIntCheckBox",
         "TextLabel1_5_2", largestCount},
        this);
    Widget9 = intensity.page;
    intclipbox = intensity.group;
    intClipCheckBox = intensity.enable;
    TextLabel5_2 = intensity.firstLabel;
    intClipSpinBoxLow = intensity.first;
    TextLabel1_2_3 = intensity.firstCounts;
    TextLabel6_2 = intensity.secondLabel;
    intClipSpinBoxHigh = intensity.second;
    TextLabel1_2_2_2 = intensity.secondCounts;
    GroupBox17_2 = intensity.stepGroup;
    intClipStepBox = intensity.stepBox;
    autoUpdateIntCheckBox = intensity.autoUpdate;
    TextLabel1_5_2 = intensity.autoLabel;
    tabWidget->addTab(Widget9, tr("Intensity"));

    tab_2 = new QWidget;
    tab_2->setObjectName("tab_2");
    auto* infoLayout = new QVBoxLayout(tab_2);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    TextEdit1 = new QTextEdit(tab_2);
    TextEdit1->setObjectName("TextEdit1");
    infoLayout->addWidget(TextEdit1);
    tabWidget->addTab(tab_2, tr("Image Info"));

    tab_3 = new QWidget;
    tab_3->setObjectName("tab_3");
    auto* headerLayout = new QVBoxLayout(tab_3);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    listView1 = new QTreeWidget(tab_3);
    listView1->setObjectName("listView1");
    // The four columns match the four strings of a header parameter, which populateFields adds in
    // the same order.
    listView1->setHeaderLabels({tr("Index"), tr("Description"), tr("Value"), tr("Units")});
    listView1->setColumnWidth(1, 255);
    listView1->header()->setSectionsClickable(false);
    listView1->setAllColumnsShowFocus(true);
    listView1->setSortingEnabled(false);
    listView1->setRootIsDecorated(false);
    headerLayout->addWidget(listView1);
    tabWidget->addTab(tab_3, tr("Header Info"));

    tab_4 = new QWidget;
    tab_4->setObjectName("tab_4");
    auto* maskLayout = new QVBoxLayout(tab_4);
    maskLayout->setContentsMargins(0, 0, 0, 0);
    listView2 = new QTreeWidget(tab_4);
    listView2->setObjectName("listView2");
    listView2->setHeaderLabels({tr("Select Mask")});
    listView2->header()->setSectionsClickable(false);
    listView2->header()->setSectionResizeMode(QHeaderView::Fixed);
    listView2->setAllColumnsShowFocus(true);
    listView2->setRootIsDecorated(false);
    maskLayout->addWidget(listView2);
    tabWidget->addTab(tab_4, tr("2D Masks"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    opt2DbuttonApply = new QPushButton(tr("Apply"), this);
    opt2DbuttonApply->setObjectName("opt2DbuttonApply");
    opt2DButtonDefaults = new QPushButton(tr("Restore Defaults"), this);
    opt2DButtonDefaults->setObjectName("opt2DButtonDefaults");
    buttons->addWidget(opt2DbuttonApply);
    buttons->addWidget(opt2DButtonDefaults);
    column->addLayout(buttons);

    // The check box starts off and these widgets start disabled, so the two agree from the
    // beginning. That matters because toggled is sent only on a change: a record with clipping off
    // sends nothing and needs nothing. The step box isn't listed, as it follows its group.
    for (QWidget* w : {static_cast<QWidget*>(TextLabel5), static_cast<QWidget*>(TextLabel6),
                       static_cast<QWidget*>(GroupBox17), static_cast<QWidget*>(ranClipSpinBoxFar),
                       static_cast<QWidget*>(ranClipSpinBoxNear), static_cast<QWidget*>(TextLabel1_2),
                       static_cast<QWidget*>(TextLabel1_2_2), static_cast<QWidget*>(autoUpdateRanCheckBox),
                       static_cast<QWidget*>(TextLabel1_5)})
        connect(ranClipCheckBox, &QCheckBox::toggled, w, &QWidget::setEnabled);
    // Connected after the enabling above, and Qt calls slots in the order of connection, so the
    // widgets are already switched when the record is applied.
    connect(ranClipCheckBox, &QCheckBox::toggled, this, &Options2DPopUp::rangeClipEnable);
    for (QWidget* w : {static_cast<QWidget*>(TextLabel5_2), static_cast<QWidget*>(TextLabel6_2),
                       static_cast<QWidget*>(intClipSpinBoxLow), static_cast<QWidget*>(intClipSpinBoxHigh),
                       static_cast<QWidget*>(TextLabel1_2_3), static_cast<QWidget*>(TextLabel1_2_2_2),
                       static_cast<QWidget*>(intClipStepBox), static_cast<QWidget*>(GroupBox17_2),
                       static_cast<QWidget*>(autoUpdateIntCheckBox), static_cast<QWidget*>(TextLabel1_5_2)})
        connect(intClipCheckBox, &QCheckBox::toggled, w, &QWidget::setEnabled);
    connect(intClipCheckBox, &QCheckBox::toggled, this, &Options2DPopUp::intClipEnable);
    // valueChanged also fires when the program sets a value, not just the user. The slots rely on
    // options being null and on filling to tell the cases apart.
    connect(ranClipSpinBoxNear, &QSpinBox::valueChanged, this, &Options2DPopUp::rangeClipNearChange);
    connect(ranClipSpinBoxFar, &QSpinBox::valueChanged, this, &Options2DPopUp::rangeClipFarChange);
    connect(intClipSpinBoxLow, &QSpinBox::valueChanged, this, &Options2DPopUp::intClipLowChange);
    connect(intClipSpinBoxHigh, &QSpinBox::valueChanged, this, &Options2DPopUp::intClipHighChange);
    // Each keystroke is only filtered; the step itself changes on Return.
    connect(ranClipStepBox, &QLineEdit::textChanged, this, &Options2DPopUp::rangeClipStepSizeChange);
    connect(ranClipStepBox, &QLineEdit::returnPressed, this, &Options2DPopUp::rangeClipStepSIzeApply);
    connect(intClipStepBox, &QLineEdit::returnPressed, this, &Options2DPopUp::intClipStepSizeApply);
    connect(intClipStepBox, &QLineEdit::textChanged, this, &Options2DPopUp::intClipStepSizeChange);
    connect(opt2DbuttonApply, &QPushButton::clicked, this, &Options2DPopUp::apply);
    connect(opt2DButtonDefaults, &QPushButton::clicked, this, &Options2DPopUp::restoreDefaults);
    // A check item changes by click or by key; either is the user's choice.
    connect(listView2, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { masksOnViewSlotClicked(item, QPoint(), column); });

    // The pairs form a chain, each starting where the last one ended. Taken out of order they
    // would not give this sequence.
    setTabOrder(tabWidget, ranClipCheckBox);
    setTabOrder(ranClipCheckBox, ranClipSpinBoxNear);
    setTabOrder(ranClipSpinBoxNear, ranClipSpinBoxFar);
    setTabOrder(ranClipSpinBoxFar, ranClipStepBox);
    setTabOrder(ranClipStepBox, intClipCheckBox);
    setTabOrder(intClipCheckBox, intClipSpinBoxLow);
    setTabOrder(intClipSpinBoxLow, intClipSpinBoxHigh);
    setTabOrder(intClipSpinBoxHigh, intClipStepBox);
    setTabOrder(intClipStepBox, TextEdit1);
    setTabOrder(TextEdit1, opt2DbuttonApply);
    setTabOrder(opt2DbuttonApply, opt2DButtonDefaults);

    const QPalette background = palette();
    frame = new BackingFrame(parent, 0, 0, 0);
    // No resizing by the user is wanted, so the frame gets its full size here and resizeEnabled is
    // switched off below.
    frame->setBorder(fullWidth, fullHeight, false, -1, -1);
    resize(dialogWidth, dialogHeight);
    setPalette(background);
    // Two links in opposite directions: the dialog becomes a Qt child of the frame's contents, and
    // the frame gets the dialog as its parent object a few lines down. The destructor has to undo
    // both.
    QWidget::setParent(frame->contentsArea());
    move(0, 0);
    // Focus given to the contents area passes on to the dialog.
    frame->contentsArea()->setFocusProxy(this);
    frame->setParent(static_cast<ParentFunctions*>(this));
    frame->resizeEnabled = false;
    frame->resetHotSpotCursors();
    frame->show();
    // Qt hides a widget when its parent changes, so showing the frame alone would leave it empty.
    show();
}

Options2DPopUp::~Options2DPopUp()
{
    // The record may outlive the dialog. Its row pointers would point at deleted items, and its
    // popUp would be raised again by the next prompt.
    if (options) {
        for (MaskListEntry& entry : options->maskList)
            entry.item = nullptr;
        // The record's own destructor clears popUp before it deletes the dialog, so the two may
        // differ here.
        if (options->popUp == this)
            options->popUp = nullptr;
    }
    if (!frame)
        return;
    // The frame holds this dialog: take it out first, so that deleting the
    // frame does not delete it a second time, and leave no empty frame on
    // the workspace.
    BackingFrame* holder = frame;
    // With the member null, the methods that test for a frame do nothing during the rest of the
    // teardown.
    frame = nullptr;
    holder->hide();
    holder->nullParent();
    QWidget::setParent(nullptr);
    delete holder;
}

void Options2DPopUp::setTitle(const QString& name)
{
    if (frame)
        frame->setTitle(name + " [options]");
}

void Options2DPopUp::setBorderColour(int colour)
{
    if (frame)
        frame->setBorderColour(colour);
}

// Copies the record into the widgets. Each setChecked or setValue that changes something runs its
// slot, which writes the value back to the record; while filling is set the slots don't go on to
// apply it. A null record leaves the dialog as it is.
int Options2DPopUp::populateFields(Options2D* record)
{
    if (!record)
        return 0;
    options = record;
    ranClipCheckBox->setChecked(record->rangeClipOn);
    autoUpdateRanCheckBox->setChecked(true);
    // The limit is brought into range before the box sees it, so that an odd value is reported and
    // not just cut silently by the box.
    ranClipSpinBoxNear->setValue(
        correctedLimit(record->rangeClipNear, "INVALID Range Clipping->Near = %d (resetting to %d)"));
    ranClipSpinBoxNear->setSingleStep(rangeStep);
    ranClipSpinBoxFar->setValue(
        correctedLimit(record->rangeClipFar, "INVALID Range Clipping->Far = %d (resetting to %d)"));
    ranClipSpinBoxFar->setSingleStep(rangeStep);
    ranClipStepBox->setText(QString::number(rangeStep));

    intClipCheckBox->setChecked(record->intensityClipOn);
    autoUpdateIntCheckBox->setChecked(true);
    intClipSpinBoxLow->setValue(
        correctedLimit(record->intensityClipLow, "INVALID Intensity Clipping->Low = %d (resetting to %d)"));
    intClipSpinBoxLow->setSingleStep(intensityStep);
    intClipSpinBoxHigh->setValue(
        correctedLimit(record->intensityClipHigh, "INVALID Intensity Clipping->High = %d (resetting to %d)"));
    intClipSpinBoxHigh->setSingleStep(intensityStep);
    intClipStepBox->setText(QString::number(intensityStep));
    // The texts against which the next keystroke in a step box is checked, taken after the boxes
    // are filled.
    lastRangeStepText = ranClipStepBox->text();
    lastIntensityStepText = intClipStepBox->text();

    // The owner may know better limits than the record, so they are asked for last and overwrite
    // the boxes. getImageLimits may leave an argument alone, hence the starting values.
    int low = 400, high = 25000, nearLimit = 400, farLimit = 25000;
    record->getImageLimits(low, high, nearLimit, farLimit);
    intClipSpinBoxLow->setValue(low);
    intClipSpinBoxHigh->setValue(high);
    ranClipSpinBoxNear->setValue(nearLimit);
    ranClipSpinBoxFar->setValue(farLimit);

    listView1->clear();
    // The map is sorted, so rows appear by ascending key. The list owns the items, and the clear
    // above deletes those of an earlier fill.
    for (const auto& [number, texts] : record->headerParameters) {
        (void)number;
        new QTreeWidgetItem(listView1, {QString::fromStdString(texts[0]), QString::fromStdString(texts[1]),
                                        QString::fromStdString(texts[2]), QString::fromStdString(texts[3])});
    }
    fillMaskList();
    tabWidget->setCurrentWidget(Widget9);
    // From here on a change in a widget counts as the user's and is applied.
    filling = false;
    return 0;
}

// Answers 0 with or without a frame, so the result doesn't tell whether anything was shown.
int Options2DPopUp::showPopUp()
{
    if (!frame)
        return 0;
    frame->activateButton();
    frame->restoreAndShow();
    moveIntoWorkspaceView(frame);
    return 0;
}

// Set as plain text, so that signs such as < in the information show as they are and aren't read
// as markup.
void Options2DPopUp::setInformationText(const QString& text) { TextEdit1->setPlainText(text); }

QString Options2DPopUp::imageInfo() const { return TextEdit1->toPlainText(); }

void Options2DPopUp::fillMaskList()
{
    // Refilling is no choice of the user's.
    const QSignalBlocker quiet(listView2);
    // Deletes the old rows; the entries' item pointers are stale until the loop below renews them.
    listView2->clear();
    if (!options)
        return;
    for (MaskListEntry& entry : options->maskList) {
        // Stays null for kinds without a check box, so such an entry can never match a changed
        // row.
        entry.item = nullptr;
        if (!maskKindHasCheckBox(entry.maskKind))
            continue;
        auto* item = new QTreeWidgetItem(listView2, {tr(maskKindName(entry.maskKind))});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Set before the entry knows its row; together with the blocked signals this keeps the
        // fill from coming back as a change.
        item->setCheckState(0, entry.shown ? Qt::Checked : Qt::Unchecked);
        entry.item = item;
    }
}

// Finds the entry by comparing row pointers, then records the new state. Nothing is redrawn here:
// the change is only marked, and the user applies it with the button on the mask page.
void Options2DPopUp::masksOnViewSlotClicked(QTreeWidgetItem* item, const QPoint&, int)
{
    if (!item || !options)
        return;
    for (MaskListEntry& entry : options->maskList) {
        if (entry.item != item)
            continue;
        const bool shown = item->checkState(0) == Qt::Checked;
        // itemChanged reports other changes of a row too, so the mark is set only when the check
        // state really differs.
        if (shown != entry.shown) {
            entry.shown = shown;
            options->masksChanged = true;
        }
        return;
    }
}

// Applies only the page in front. On a clipping page whose check box is off, and on the two
// information pages, the button does nothing.
void Options2DPopUp::apply()
{
    if (!options)
        return;
    QWidget* page = tabWidget->currentWidget();
    if (page == Widget8) {
        if (!ranClipCheckBox->isChecked())
            return;
        // The change slots have normally stored these values already; what the button adds is the
        // call below, which they leave out when auto update is off.
        options->rangeClipFar = ranClipSpinBoxFar->value();
        options->rangeClipNear = ranClipSpinBoxNear->value();
        options->applyOptions(false);
    } else if (page == Widget9) {
        if (!intClipCheckBox->isChecked())
            return;
        options->intensityClipHigh = intClipSpinBoxHigh->value();
        options->intensityClipLow = intClipSpinBoxLow->value();
        options->applyOptions(false);
    } else if (page == tab_4) {
        // Forced, because the mask page gives the owner no changed limits to notice.
        options->applyOptions(true);
    }
}

// Resets only the clipping page in front; the other pages have no defaults.
void Options2DPopUp::restoreDefaults()
{
    QWidget* page = tabWidget->currentWidget();
    if (page == Widget8)
        restoreRangeDefaults();
    else if (page == Widget9)
        restoreIntensityDefaults();
}

void Options2DPopUp::restoreRangeDefaults()
{
    if (!options)
        return;
    rangeStep = 1;
    // The record is filled before the widgets. With auto update on, each widget that changes
    // applies the record at once, and it should then find the full set of defaults, not new limits
    // mixed with old ones.
    options->rangeClipOn = options->defaultRangeClipOn;
    options->rangeClipNear = options->defaultRangeClipNear;
    options->rangeClipFar = options->defaultRangeClipFar;
    ranClipCheckBox->setChecked(options->defaultRangeClipOn);
    ranClipSpinBoxNear->setValue(options->defaultRangeClipNear);
    ranClipSpinBoxFar->setValue(options->defaultRangeClipFar);
    ranClipStepBox->setText("1");
    ranClipSpinBoxNear->setSingleStep(1);
    ranClipSpinBoxFar->setSingleStep(1);
    lastRangeStepText = ranClipStepBox->text();
    // Still needed after the slots: with auto update off, or when no widget changed, none of them
    // has applied anything.
    options->applyOptions(false);
}

void Options2DPopUp::restoreIntensityDefaults()
{
    if (!options)
        return;
    intensityStep = 1;
    // The record goes first here for the same reason as with the range defaults.
    options->intensityClipOn = options->defaultIntensityClipOn;
    options->intensityClipLow = options->defaultIntensityClipLow;
    options->intensityClipHigh = options->defaultIntensityClipHigh;
    intClipCheckBox->setChecked(options->defaultIntensityClipOn);
    intClipSpinBoxLow->setValue(options->defaultIntensityClipLow);
    intClipSpinBoxHigh->setValue(options->defaultIntensityClipHigh);
    intClipStepBox->setText("1");
    intClipSpinBoxLow->setSingleStep(1);
    intClipSpinBoxHigh->setSingleStep(1);
    lastIntensityStepText = intClipStepBox->text();
    options->applyOptions(false);
}

// Shared by the four limit boxes. The member is a field of the current record, so the caller has
// to check options first. The value is stored in any case; only the redraw depends on auto update
// and on filling.
void Options2DPopUp::clippingChanged(int32_t& member, QSpinBox* box, QCheckBox* autoUpdate)
{
    member = box->value();
    if (autoUpdate->isChecked() && !filling)
        options->applyOptions(false);
}

void Options2DPopUp::rangeClipNearChange(int)
{
    // The box is read afresh, so the signal's own argument isn't used.
    if (options)
        clippingChanged(options->rangeClipNear, ranClipSpinBoxNear, autoUpdateRanCheckBox);
}

void Options2DPopUp::rangeClipFarChange(int)
{
    if (options)
        clippingChanged(options->rangeClipFar, ranClipSpinBoxFar, autoUpdateRanCheckBox);
}

void Options2DPopUp::intClipLowChange(int)
{
    if (options)
        clippingChanged(options->intensityClipLow, intClipSpinBoxLow, autoUpdateIntCheckBox);
}

void Options2DPopUp::intClipHighChange(int)
{
    if (options)
        clippingChanged(options->intensityClipHigh, intClipSpinBoxHigh, autoUpdateIntCheckBox);
}

void Options2DPopUp::rangeClipEnable()
{
    if (!options)
        return;
    options->rangeClipOn = ranClipCheckBox->isChecked();
    // Switching the clipping applies at once, even with auto update off; that switch governs only
    // the limits.
    if (!filling)
        options->applyOptions(false);
}

void Options2DPopUp::intClipEnable()
{
    if (!options)
        return;
    options->intensityClipOn = intClipCheckBox->isChecked();
    // As for the range, auto update isn't asked.
    if (!filling)
        options->applyOptions(false);
}

void Options2DPopUp::rangeClipStepSizeChange()
{
    // Filters what is typed against the last accepted text; rangeStep stays as it is until Return.
    numberInputChangeFirewall(ranClipStepBox, &lastRangeStepText, false);
}

void Options2DPopUp::intClipStepSizeChange()
{
    numberInputChangeFirewall(intClipStepBox, &lastIntensityStepText, false);
}

// Takes over a typed step for both boxes of a page. The fraction is dropped, so 2.7 gives 2. With
// a step of 5 in force, 0.5 is refused and the box shows 5 again.
void Options2DPopUp::applyStep(QLineEdit* box, int& step, QString& lastText, QSpinBox* first, QSpinBox* second)
{
    double value = 0.0;
    // A step below one count would leave the arrows standing still.
    if (numberInputApplyFirewall(box, false, &value, 0, largestCount) == 0 && value >= 1.0)
        step = static_cast<int>(value);
    // Written back in every case, so that the text and the step in force agree.
    box->setText(QString::number(step));
    first->setSingleStep(step);
    second->setSingleStep(step);
    // Read after the rewrite, or the next keystroke would be checked against the text the user
    // typed.
    lastText = box->text();
}

void Options2DPopUp::rangeClipStepSIzeApply()
{
    applyStep(ranClipStepBox, rangeStep, lastRangeStepText, ranClipSpinBoxNear, ranClipSpinBoxFar);
}

void Options2DPopUp::intClipStepSizeApply()
{
    applyStep(intClipStepBox, intensityStep, lastIntensityStepText, intClipSpinBoxLow, intClipSpinBoxHigh);
}

// Only hides the frame. The dialog, its fields and the record's popUp remain, so the next prompt
// shows the same dialog again.
void Options2DPopUp::dismiss()
{
    if (frame)
        frame->hide();
}

// Unlike showPopUp, this neither restores the frame nor moves it into view.
void Options2DPopUp::activate()
{
    if (!frame)
        return;
    frame->activateButton();
    frame->show();
}

int showOptions2DPopUp(Options2DPopUp* dialog)
{
    // A null dialog is fine and also answers 0, so a record without a pop-up can call this
    // directly.
    return dialog ? dialog->showPopUp() : 0;
}

void showOptions2DInformation(Options2DPopUp* dialog, const std::string& text)
{
    // Without an open pop-up the text is dropped, not kept for later.
    if (dialog)
        dialog->setInformationText(QString::fromStdString(text));
}

// To be called after the record's mask list changes while the pop-up is open. Until then the old
// rows stay, and a click on a row whose entry is gone has no effect.
void refreshOptions2DMaskList(Options2DPopUp* dialog)
{
    if (dialog)
        dialog->fillMaskList();
}
