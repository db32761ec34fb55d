/*
 * Builds the tabbed options dialog and carries values between its widgets and one GlobalVariables
 * object. The caller hands the options over with setGlobalVariables and then loads the pages with
 * fillAll. The seven number fields share one path driven by an index: numberField describes a
 * field, changeField reacts to typing and applyField commits on Return. An accepted number goes
 * into the options member and under its stored key, after which updateCaption derives the title
 * and the Save button from the unsaved state. editSearchPath stands apart: it interrupts a running
 * task to ask about a missing file and restores the progress meter afterwards.
 */
#include "GlobalOptionsPopUp.h"

#include "GlobalOptionsMaskTab.h"
#include "GlobalOptionsPathTab.h"
#include "GlobalOptionsPromptBox.h"
#include "GlobalVariables.h"
#include "core/ByteText.h"
#include "core/NativePath.h"
#include "MainWindowServices.h"
#include "MessageBox.h"
#include "MissingFilePrompt.h"
#include "ProgressBox.h"
#include "ProgressMeter.h"
#include "modeller/dialogs/NumberInputFields.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Section name under which applyField writes the number options.
constexpr const char* misc = "Miscellaneous";
// Upper limit of the four clipping counts, used both when a typed count is applied and when a
// stored one is shown.
constexpr int largestCount = 65535;

// The entries of the two history combo boxes and the option value of each.
constexpr int historySizes[6] = {0, 10, 20, 30, 40, 50};
// Both tables are indexed by combo position, so their order must match the addItems lists in the
// constructor: position 3 is 20 here and "20 operations" there.
constexpr int backupSizes[6] = {0, 5, 10, 20, 30, 50};

// Turns an option value into a combo position. The search starts at 1 because position 0 is also
// the answer for a value that is not in the table: a stored 25 shows as the first entry, while the
// option itself keeps 25.
int entryOf(const int (&values)[6], int value)
{
    for (int i = 1; i < 6; ++i)
        if (values[i] == value)
            return i;
    return 0;
}

// Works on a copy, so the widget changes only when the result is given back to it with setFont.
QFont bold(QFont font)
{
    font.setBold(true);
    return font;
}

QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

// The parent owns the label, as with the two helpers below, so the returned pointer is never
// deleted by hand.
QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* lineEdit(const char* name, QWidget* parent, const QString& text = {})
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

QGroupBox* groupBox(const QString& title, const char* name, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    return box;
}

// Near/Far (or Low/High) with a field and a unit label each, in a grid.
void countRows(QGroupBox* box, const char* layoutName, const QString (&texts)[2], const char* const (&labels)[4],
               QLineEdit* first, QLineEdit* second, const QString& unit)
{
    // The object names in labels run first caption, first unit, second caption, second unit,
    // whereas texts holds just the two captions. Passing the box to the layout installs it there,
    // so the box must not have a layout already.
    auto* grid = new QGridLayout(box);
    grid->setObjectName(layoutName);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    grid->addWidget(label(texts[0], labels[0], box), 0, 0);
    grid->addWidget(first, 0, 1);
    grid->addWidget(label(unit, labels[1], box), 0, 2);
    grid->addWidget(label(texts[1], labels[2], box), 1, 0);
    grid->addWidget(second, 1, 1);
    grid->addWidget(label(unit, labels[3], box), 1, 2);
}

QString countText(int value) { return QString::asprintf("%d", value); }
// Four decimals, so 0.02 reads 0.0200 and digits beyond the fourth are rounded away in the display
// only.
QString flyingText(double value) { return QString::asprintf("%.4f", value); }
QString lengthText(double metres) { return QString::fromLatin1(filterUnits(metres, false)); }

}  // namespace

// Creates the widgets first, then the tab order, then the connections, since the later steps need
// the finished widgets. No options are read for the fields here; they hold starting texts or
// nothing until fillAll runs.
GlobalOptionsPopUp::GlobalOptionsPopUp(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("GlobalOptionsPopUp"));
    setModal(modal);
    resize(625, 725);

    auto* top = new QVBoxLayout(this);
    top->setObjectName("GlobalOptionsPopUpLayout");
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName("tabWidget");
    tabWidget->setMinimumSize(430, 570);
    top->addWidget(tabWidget);

    // Paths and Masks on View.
    globalOptionsPathTab1 = new GlobalOptionsPathTab(tabWidget, "globalOptionsPathTab1");
    // defaultsButton recognises a page by its widget pointer and not by its position, so tabs can
    // be reordered without touching it.
    tabWidget->addTab(globalOptionsPathTab1, tr("Paths"));
    globalOptionsMaskTab1 = new GlobalOptionsMaskTab(tabWidget, "globalOptionsMaskTab1");
    tabWidget->addTab(globalOptionsMaskTab1, tr("Masks on View"));

    // History.
    Widget9 = new QWidget(tabWidget);
    Widget9->setObjectName("Widget9");
    auto* history = new QVBoxLayout(Widget9);
    history->setObjectName("Widget9Layout");
    history->setContentsMargins(11, 11, 11, 11);
    history->setSpacing(6);
    GroupBox2 = groupBox(tr("History Storage"), "GroupBox2", Widget9);
    GroupBox2->setFont(bold(GroupBox2->font()));
    GroupBox2->setMaximumSize(290, 70);
    GroupBox2->setToolTip(tr("The maximum number of operations recallable by the \"Undo\" button."));
    auto* storage = new QHBoxLayout(GroupBox2);
    TextLabel3 = label(tr("History store size"), "TextLabel3", GroupBox2);
    TextLabel3->setFont(bold(TextLabel3->font()));
    // Children inherit the group box's bold font. This copy with bold switched off is set on the
    // widgets inside that should look plain, and it is reused for the Back-up and Miscellaneous
    // groups below.
    QFont normal = TextLabel3->font();
    normal.setBold(false);
    TextLabel3->setFont(normal);
    hisStoreSizeComboBox = new QComboBox(GroupBox2);
    hisStoreSizeComboBox->setObjectName("hisStoreSizeComboBox");
    hisStoreSizeComboBox->setFont(italic(normal));
    hisStoreSizeComboBox->addItems({tr("[No history]"), tr("10 operations"), tr("20 operations"),
                                    tr("30 operations"), tr("40 operations"), tr("50 operations")});
    storage->addWidget(TextLabel3);
    storage->addWidget(hisStoreSizeComboBox);
    history->addWidget(GroupBox2);

    GroupBox3 = groupBox(tr("Back-up"), "GroupBox3", Widget9);
    GroupBox3->setFont(bold(GroupBox3->font()));
    GroupBox3->setMaximumHeight(140);
    auto* backup = new QGridLayout(GroupBox3);
    backup->setContentsMargins(11, 11, 11, 11);
    backup->setSpacing(6);
    TextLabel1_2 = label(tr("Back-up every"), "TextLabel1_2", GroupBox3);
    TextLabel1_2->setFont(normal);
    const QString backupTip = tr("The number of operations to be performed between each back-up.");
    TextLabel1_2->setToolTip(backupTip);
    hisBackUpComboBox = new QComboBox(GroupBox3);
    hisBackUpComboBox->setObjectName("hisBackUpComboBox");
    hisBackUpComboBox->setFont(italic(normal));
    hisBackUpComboBox->setToolTip(backupTip);
    hisBackUpComboBox->addItems({tr("[No back-ups]"), tr("5 operations"), tr("10 operations"), tr("20 operations"),
                                 tr("30 operations"), tr("50 operations")});
    hisBackUpBrowseButtn = new QPushButton(tr("Browse ..."), GroupBox3);
    hisBackUpBrowseButtn->setObjectName("hisBackUpBrowseButtn");
    hisBackUpBrowseButtn->setFont(normal);
    hisBackUpBrowseButtn->setMaximumSize(90, 40);
    hisBackUpBrowseButtn->setToolTip(tr("Select a back-up directory."));
    GroupBox11 = groupBox(tr("Back-up Directory"), "GroupBox11", GroupBox3);
    GroupBox11->setFont(normal);
    GroupBox11->setToolTip(tr("Back-up files are saved in this directory."));
    auto* directoryRow = new QHBoxLayout(GroupBox11);
    hisBackUpDirectory = lineEdit("hisBackUpDirectory", GroupBox11);
    directoryRow->addWidget(hisBackUpDirectory);
    backup->addWidget(TextLabel1_2, 0, 0);
    backup->addWidget(hisBackUpComboBox, 0, 1);
    backup->addWidget(hisBackUpBrowseButtn, 0, 2);
    backup->addWidget(GroupBox11, 1, 0, 1, 3);
    history->addWidget(GroupBox3);
    history->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    tabWidget->addTab(Widget9, tr("History"));

    // Miscellaneous.
    tab = new QWidget(tabWidget);
    tab->setObjectName("tab");
    auto* miscLayout = new QVBoxLayout(tab);
    miscLayout->setContentsMargins(11, 11, 11, 11);
    miscLayout->setSpacing(6);
    GroupBox49 = groupBox(tr("3-D Model Window Defaults"), "GroupBox49", tab);
    GroupBox49->setFont(bold(GroupBox49->font()));
    GroupBox49->setToolTip(tr("Default preferences when creating new models."));
    auto* model = new QVBoxLayout(GroupBox49);
    GroupBox3_2 = groupBox(tr("Flying Sensitivity"), "GroupBox3_2", GroupBox49);
    GroupBox3_2->setFont(normal);
    auto* flying = new QHBoxLayout(GroupBox3_2);
    misc3DFlySensTextField = lineEdit("misc3DFlySensTextField", GroupBox3_2, "0.0200");
    flying->addWidget(misc3DFlySensTextField);
    GroupBox17_2 = groupBox(tr("Clipping Planes"), "GroupBox17_2", GroupBox49);
    GroupBox17_2->setFont(normal);
    auto* planes = new QGridLayout(GroupBox17_2);
    planes->setObjectName("Layout54");
    misc3DClipNearTextField = lineEdit("misc3DClipNearTextField", GroupBox17_2, "0.0001");
    // Kept as a member, unlike the plain captions, because both methods that refill this page pass
    // it to updateUnitsWidgets.
    misc3DClippingPlanesNearUnits = label(tr("m"), "misc3DClippingPlanesNearUnits", GroupBox17_2);
    misc3DClippingPlanesNearUnits->setMinimumWidth(30);
    misc3DClipFarTextField = lineEdit("misc3DClipFarTextField", GroupBox17_2, "100.0000");
    misc3DClippingPlanesFarUnits = label(tr("m"), "misc3DClippingPlanesFarUnits", GroupBox17_2);
    misc3DClippingPlanesFarUnits->setMinimumWidth(30);
    planes->addWidget(label(tr("Near"), "TextLabel2_3_2", GroupBox17_2), 0, 0);
    planes->addWidget(misc3DClipNearTextField, 0, 1);
    planes->addWidget(misc3DClippingPlanesNearUnits, 0, 3);
    planes->addWidget(label(tr("Far"), "TextLabel3_3", GroupBox17_2), 1, 0);
    planes->addWidget(misc3DClipFarTextField, 1, 1);
    planes->addWidget(misc3DClippingPlanesFarUnits, 1, 3);
    model->addWidget(GroupBox3_2);
    model->addWidget(GroupBox17_2);
    miscLayout->addWidget(GroupBox49);

    GroupBox6_2 = groupBox(tr("2-D Scan Window Defaults"), "GroupBox6_2", tab);
    GroupBox6_2->setFont(bold(GroupBox6_2->font()));
    GroupBox6_2->setToolTip(tr("Default preferences when loading up new scans."));
    auto* scan = new QVBoxLayout(GroupBox6_2);
    ranclipbox = groupBox(tr("Range Clipping"), "ranclipbox", GroupBox6_2);
    ranclipbox->setFont(normal);
    ranclipbox->setFocusPolicy(Qt::NoFocus);
    misc2DRanClipNearTextField = lineEdit("misc2DRanClipNearTextField", ranclipbox);
    misc2DRanClipFarTextField = lineEdit("misc2DRanClipFarTextField", ranclipbox);
    countRows(ranclipbox, "Layout100_2", {tr("Near"), tr("Far")},
              {"TextLabel5", "TextLabel1_2_3", "TextLabel6", "TextLabel1_2_2"}, misc2DRanClipNearTextField,
              misc2DRanClipFarTextField, tr("counts"));
    intclipbox = groupBox(tr("Intensity Clipping"), "intclipbox", GroupBox6_2);
    intclipbox->setFont(normal);
    intclipbox->setFocusPolicy(Qt::NoFocus);
    misc2DIntClipLowTextField = lineEdit("misc2DIntClipLowTextField", intclipbox);
    misc2DIntClipHighTextField = lineEdit("misc2DIntClipHighTextField", intclipbox);
    countRows(intclipbox, "Layout101", {tr("Low"), tr("High")},
              {"TextLabel5_2", "TextLabel1_2_3_2", "TextLabel6_2", "TextLabel1_2_2_2"}, misc2DIntClipLowTextField,
              misc2DIntClipHighTextField, tr("counts"));
    scan->addWidget(ranclipbox);
    scan->addWidget(intclipbox);
    miscLayout->addWidget(GroupBox6_2);
    miscLayout->addStretch();
    tabWidget->addTab(tab, tr("Miscellaneous"));

    // The buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("Layout1");
    buttons->addStretch();
    saveButtn = new QPushButton(tr("Save to Disk"), this);
    saveButtn->setObjectName("saveButtn");
    // Starts disabled; updateCaption enables it once there are unsaved changes and a home is set.
    saveButtn->setEnabled(false);
    saveButtn->setToolTip(tr("Click to save ALL global options to disk."));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return could then
    // press them. Return is what applies a number field here, so it must not trigger this button
    // as well.
    saveButtn->setAutoDefault(false);
    defaultsButtn = new QPushButton(tr("Restore Defaults"), this);
    defaultsButtn->setObjectName("defaultsButtn");
    defaultsButtn->setToolTip(tr("Click to restore all option defaults."));
    defaultsButtn->setAutoDefault(false);
    closeButtn = new QPushButton(tr("Close"), this);
    closeButtn->setObjectName("closeButtn");
    closeButtn->setToolTip(tr("Click to close dialog."));
    closeButtn->setAutoDefault(false);
    buttons->addWidget(saveButtn);
    buttons->addWidget(defaultsButtn);
    buttons->addWidget(closeButtn);
    top->addLayout(buttons);

    // The calls form a chain in which each second widget is the first of the next call. A new
    // field has to be linked in at its place, or the focus order breaks there.
    setTabOrder(tabWidget, saveButtn);
    setTabOrder(saveButtn, defaultsButtn);
    setTabOrder(defaultsButtn, hisStoreSizeComboBox);
    setTabOrder(hisStoreSizeComboBox, hisBackUpComboBox);
    setTabOrder(hisBackUpComboBox, hisBackUpBrowseButtn);
    setTabOrder(hisBackUpBrowseButtn, hisBackUpDirectory);
    setTabOrder(hisBackUpDirectory, misc2DRanClipNearTextField);
    setTabOrder(misc2DRanClipNearTextField, misc2DRanClipFarTextField);
    setTabOrder(misc2DRanClipFarTextField, misc2DIntClipLowTextField);
    setTabOrder(misc2DIntClipLowTextField, misc2DIntClipHighTextField);
    setTabOrder(misc2DIntClipHighTextField, misc3DClipNearTextField);
    setTabOrder(misc3DClipNearTextField, misc3DClipFarTextField);
    setTabOrder(misc3DClipFarTextField, misc3DFlySensTextField);

    connect(tabWidget, &QTabWidget::currentChanged, this, &GlobalOptionsPopUp::changedTabPage);
    // Save, Close and Browse act when the mouse button goes down, Restore Defaults only on a full
    // click. A slot run from pressed starts while its button is still drawn down, which matters
    // when it opens another window.
    connect(saveButtn, &QPushButton::pressed, this, &GlobalOptionsPopUp::saveButton);
    connect(defaultsButtn, &QPushButton::clicked, this, &GlobalOptionsPopUp::defaultsButton);
    connect(closeButtn, &QPushButton::pressed, this, &GlobalOptionsPopUp::reject);
    connect(hisBackUpBrowseButtn, &QPushButton::pressed, this, &GlobalOptionsPopUp::hisBackUpBrowseButton);
    // activated is raised by a user's choice and not by setCurrentIndex, so fillHistory can set
    // both combo boxes without writing anything back into the options.
    connect(hisStoreSizeComboBox, &QComboBox::activated, this, &GlobalOptionsPopUp::hisStoreSizeChange);
    connect(hisBackUpComboBox, &QComboBox::activated, this, &GlobalOptionsPopUp::hisBackUpChange);
    connect(hisBackUpDirectory, &QLineEdit::returnPressed, this, &GlobalOptionsPopUp::hisBackUpDirectoryApply);
    // One row ties a number field to the slot run while its text changes and the slot run on
    // Return.
    struct Wiring {
        QLineEdit* field;
        void (GlobalOptionsPopUp::*change)(const QString&);
        void (GlobalOptionsPopUp::*apply)();
    };
    const Wiring wiring[] = {
        {misc2DRanClipNearTextField, &GlobalOptionsPopUp::misc2DRanClipNearChange,
         &GlobalOptionsPopUp::misc2DRanClipNearApply},
        {misc2DRanClipFarTextField, &GlobalOptionsPopUp::misc2DRanClipFarChange,
         &GlobalOptionsPopUp::misc2DRanClipFarApply},
        {misc2DIntClipLowTextField, &GlobalOptionsPopUp::misc2DIntClipLowChange,
         &GlobalOptionsPopUp::misc2DIntClipLowApply},
        {misc2DIntClipHighTextField, &GlobalOptionsPopUp::misc2DIntClipHighChange,
         &GlobalOptionsPopUp::misc2DIntClipHighApply},
        {misc3DClipNearTextField, &GlobalOptionsPopUp::misc3DClipNearChange, &GlobalOptionsPopUp::misc3DClipNearApply},
        {misc3DClipFarTextField, &GlobalOptionsPopUp::misc3DClipFarChange, &GlobalOptionsPopUp::misc3DClipFarApply},
        {misc3DFlySensTextField, &GlobalOptionsPopUp::misc3DFlyingChange, &GlobalOptionsPopUp::misc3DFlyingApply},
    };
    for (const Wiring& w : wiring) {
        // textChanged is raised by setText too, not only by typing. Code that fills these fields
        // therefore holds a QSignalBlocker, or changeField would run on the program's own text.
        connect(w.field, &QLineEdit::textChanged, this, w.change);
        connect(w.field, &QLineEdit::returnPressed, this, w.apply);
    }
    // Gives changeField a previous text for each field before the first keystroke. It reads the
    // finished fields, so it has to follow their creation.
    takeLastTexts();
    updateCaption();
}

GlobalOptionsPopUp::~GlobalOptionsPopUp()
{
    // Clears the global pointer only while it still names this dialog, so that destroying an older
    // one does not cut off its successor.
    if (globalOptionsPopUp == this)
        globalOptionsPopUp = nullptr;
}

// The dialog and both tree pages must work on the same object, so they are switched together.
// Nothing is redrawn here; fillAll has to follow for the new values to appear.
void GlobalOptionsPopUp::setGlobalVariables(GlobalVariables* options)
{
    globalVariables = options;
    globalOptionsPathTab1->setGlobalVariables(options);
    globalOptionsMaskTab1->setGlobalVariables(options);
}

// The tree pages draw on the options given to them by setGlobalVariables, the other two on the
// argument, so both should be the same object. With a null argument only the trees are filled. The
// result is the first non-zero one of the two fills, and as both return 0 it is 0.
int GlobalOptionsPopUp::fillAll(GlobalVariables* options)
{
    globalOptionsPathTab1->populate();
    globalOptionsMaskTab1->populate();
    if (!options)
        return 0;
    const int history = fillHistory(options);
    const int miscellaneous = fillMiscellaneous(options);
    return history != 0 ? history : miscellaneous;
}

int GlobalOptionsPopUp::fillHistory(GlobalVariables* options)
{
    if (!options)
        return 0;
    hisStoreSizeComboBox->setCurrentIndex(entryOf(historySizes, options->defaultHistorySize));
    hisBackUpComboBox->setCurrentIndex(entryOf(backupSizes, options->defaultBackupSize));
    // The folder's bytes stay in the field's text (core/ByteText.h): a name
    // that is not UTF-8 would otherwise come back as another folder.
    hisBackUpDirectory->setText(byteTextToQString(options->backupDirectory));
    return 0;
}

// Builds the description of one number field anew on each call, so it follows a change of options.
// With options set, exactly one of count and real is non-null, which tells whole numbers from real
// ones; without options both are null, while the field and its last text stay usable. The pointers
// lead into the options, so a result must not outlive them.
GlobalOptionsPopUp::NumberField GlobalOptionsPopUp::numberField(int which)
{
    GlobalVariables* o = globalVariables;
    switch (which) {
    case 0:
        return {misc2DRanClipNearTextField, &lastRangeNearText, "defaultRangeClippingNear",
                o ? &o->defaultRangeClippingNear : nullptr, nullptr, false, 0, largestCount};
    case 1:
        return {misc2DRanClipFarTextField, &lastRangeFarText, "defaultRangeClippingFar",
                o ? &o->defaultRangeClippingFar : nullptr, nullptr, false, 0, largestCount};
    case 2:
        return {misc2DIntClipLowTextField, &lastIntensityLowText, "defaultIntensityClippingLow",
                o ? &o->defaultIntensityClippingLow : nullptr, nullptr, false, 0, largestCount};
    case 3:
        return {misc2DIntClipHighTextField, &lastIntensityHighText, "defaultIntensityClippingHigh",
                o ? &o->defaultIntensityClippingHigh : nullptr, nullptr, false, 0, largestCount};
    case 4:
        // For both planes the lower limit keeps zero and negative distances out, and 1e100 is in
        // practice no upper limit.
        return {misc3DClipNearTextField, &lastClipNearText, "defaultClippingPlanesNear", nullptr,
                o ? &o->defaultClippingPlanesNear : nullptr, true, 0.0001, 1e100};
    case 5:
        return {misc3DClipFarTextField, &lastClipFarText, "defaultClippingPlanesFar", nullptr,
                o ? &o->defaultClippingPlanesFar : nullptr, true, 0.0001, 1e100};
    // Meant for index 6, but any other index outside 0 to 5 ends here too, so a new field needs
    // its own case above.
    default:
        return {misc3DFlySensTextField, &lastFlyingText, "defaultFlyingSensitivity", nullptr,
                o ? &o->defaultFlyingSensitivity : nullptr, false, 0.0001, 10000};
    }
}

// Formats the value in force. Without options it gives back the field's own text, so writing the
// result into the field changes nothing.
QString GlobalOptionsPopUp::shownText(const NumberField& f) const
{
    if (f.count)
        return countText(*f.count);
    if (!f.real)
        return f.field->text();
    return f.isLength ? lengthText(*f.real) : flyingText(*f.real);
}

void GlobalOptionsPopUp::applyField(int which)
{
    const NumberField f = numberField(which);
    // No options are set, so there is nothing to store the number in and the typed text is left
    // alone.
    if (!f.count && !f.real)
        return;
    double value = 0.0;
    // A return of 0 means the text was accepted and value holds the number; the limits passed
    // along are those from numberField.
    if (numberInputApplyFirewall(f.field, f.isLength, &value, f.lower, f.upper) == 0) {
        // Member and stored option are written together so that they cannot drift apart. The count
        // limits of 0 to 65535 also keep the conversion to int within range; a fraction would be
        // dropped by it.
        if (f.count) {
            *f.count = static_cast<int>(value);
            globalVariables->setIntegerOption(misc, f.key, *f.count);
        } else {
            *f.real = value;
            globalVariables->setOption(misc, f.key, value);
        }
        updateCaption();
    }
    // Accepted or not, the field shows the value in force.
    const QSignalBlocker quiet(f.field);
    // With the signals blocked changeField does not run, so the last text is renewed by hand after
    // this. Otherwise the next keystroke would be checked along with an outdated text.
    f.field->setText(shownText(f));
    *f.lastText = f.field->text();
}

// Runs on each change of the text and leaves the options alone; only Return commits, through
// applyField. The last text is passed by pointer, so the check can work with the text from before
// the change.
void GlobalOptionsPopUp::changeField(int which)
{
    const NumberField f = numberField(which);
    numberInputChangeFirewall(f.field, f.lastText, f.isLength);
}

void GlobalOptionsPopUp::takeLastTexts()
{
    // The 7 is the number of fields numberField knows. A further field means raising it here and
    // in showMiscellaneous, besides a row in the constructor's wiring table. Null options do no
    // harm, as the field and last text do not depend on them.
    for (int which = 0; which < 7; ++which) {
        const NumberField f = numberField(which);
        *f.lastText = f.field->text();
    }
}

// Loads the page from options that may hold out-of-range values, for instance from a stored file:
// each is limited for display and a status message names both numbers. showMiscellaneous does the
// same job without these checks.
int GlobalOptionsPopUp::fillMiscellaneous(GlobalVariables* options)
{
    if (!options)
        return 0;
    // This array, the messages and the fields below are parallel: near, far, low, high. Changing
    // the order of one means changing all three.
    int* counts[4] = {&options->defaultRangeClippingNear, &options->defaultRangeClippingFar,
                      &options->defaultIntensityClippingLow, &options->defaultIntensityClippingHigh};
    static const char* const countReports[4] = {
        "INVALID Miscellaneous->2-D Scan->Range Clipping->Near = %d (resetting to %d)",
        "INVALID Miscellaneous->2-D Scan->Range Clipping->Far = %d (resetting to %d)",
        "INVALID Miscellaneous->2-D Scan->Intensity Clipping->Low = %d (resetting to %d)",
        "INVALID Miscellaneous->2-D Scan->Intensity Clipping->High = %d (resetting to %d)"};
    QLineEdit* countFields[4] = {misc2DRanClipNearTextField, misc2DRanClipFarTextField, misc2DIntClipLowTextField,
                                 misc2DIntClipHighTextField};
    char report[256];
    for (int i = 0; i < 4; ++i) {
        // A stored 70000 is shown as 65535 and a stored -5 as 0, each with a message; 65535 itself
        // passes silently.
        const int value = *counts[i];
        int shown = value;
        if (value < 0)
            shown = 0;
        else if (value > largestCount)
            shown = largestCount;
        if (shown != value) {
            std::snprintf(report, sizeof report, countReports[i], value, shown);
            showStatusMessage(report);
        }
        const QSignalBlocker quiet(countFields[i]);
        countFields[i]->setText(countText(shown));
    }
    struct Real {
        double value;
        double lower, upper;
        const char* report;
        QLineEdit* field;
        bool isLength;
    };
    // HUGE_VAL leaves the two clipping planes without an effective upper limit, so only the flying
    // sensitivity can be cut from above: 20000 shows as 10000.
    const Real reals[3] = {
        {options->defaultClippingPlanesNear, 0.0001, HUGE_VAL,
         "INVALID Miscellaneous->3-D Model->Clipping Planes->Near = %f (resetting to %f)", misc3DClipNearTextField,
         true},
        {options->defaultClippingPlanesFar, 0.0001, HUGE_VAL,
         "INVALID Miscellaneous->3-D Model->Clipping Planes->Far = %f (resetting to %f)", misc3DClipFarTextField,
         true},
        {options->defaultFlyingSensitivity, 0.0001, 10000,
         "INVALID Miscellaneous->3-D Model->Flying Sensitivity = %f (resetting to %f)", misc3DFlySensTextField,
         false},
    };
    for (const Real& r : reals) {
        double shown = r.value;
        // Written as a negated comparison so that NaN, which fails every ordered comparison, also
        // ends at the lower limit. The inequality test below is true for NaN as well, so it is
        // reported too.
        if (!(r.value >= r.lower))
            shown = r.lower;
        else if (r.value > r.upper)
            shown = r.upper;
        if (shown != r.value) {
            // %f writes large values out in full, so a stored sensitivity of 1e300 needs over 300
            // digits. The size limit cuts such a message short instead of overrunning the buffer.
            std::snprintf(report, sizeof report, r.report, r.value, shown);
            showStatusMessage(report);
        }
        const QSignalBlocker quiet(r.field);
        r.field->setText(r.isLength ? lengthText(shown) : flyingText(shown));
    }
    // The blocked signals kept changeField from seeing the new texts, so the last texts are taken
    // once all seven fields are filled.
    takeLastTexts();
    updateUnitsWidgets(misc3DClippingPlanesNearUnits);
    updateUnitsWidgets(misc3DClippingPlanesFarUnits);
    return 0;
}

// Shows the values exactly as the options hold them, with no range check or message, which suits
// values just reset to their defaults. Without options each field keeps its text.
void GlobalOptionsPopUp::showMiscellaneous()
{
    for (int which = 0; which < 7; ++which) {
        const NumberField f = numberField(which);
        const QSignalBlocker quiet(f.field);
        f.field->setText(shownText(f));
    }
    takeLastTexts();
    updateUnitsWidgets(misc3DClippingPlanesNearUnits);
    updateUnitsWidgets(misc3DClippingPlanesFarUnits);
}

// Call this after a change to the options or a save, since nothing here updates the title and the
// Save button by itself. Without options the dialog counts as saved.
void GlobalOptionsPopUp::updateCaption()
{
    const bool unsaved = globalVariables && globalVariables->hasUnsavedChanges();
    setWindowTitle(unsaved ? tr("Global Options") + tr(" - Unsaved Changes") : tr("Global Options"));
    // With no home set the button is not touched and so stays disabled as the constructor left it,
    // although the title still reports unsaved changes.
    if (homeIsSet())
        saveButtn->setEnabled(unsaved);
}

void GlobalOptionsPopUp::refreshSearchPathFlags() { globalOptionsPathTab1->refreshSearchPathFlags(); }

// The result is false when no options are set, besides whatever the options themselves report.
bool GlobalOptionsPopUp::addSearchPath(const std::string& directory)
{
    return globalVariables && globalVariables->addSearchPath(directory);
}

// Asks the user about a missing file and waits for the answer. Returns 2 when a question is
// already open, -3 when the prompt could not be put up or the answer was 0, and otherwise the
// answer itself. Answer 3 also turns on ignoring all missing files from then on.
int GlobalOptionsPopUp::editSearchPath(const char* fileName)
{
    // One question at a time: a file asked for while the user is still
    // answering about another is ignored, not stacked in a second loop.
    static bool asking = false;
    if (asking)
        return 2;
    asking = true;

    // The meter's state is read before it is closed, because it is needed further down to put the
    // meter back.
    const unsigned steps = currentProgressSteps();
    const unsigned step = currentProgressStep();
    const std::string title = currentProgressTitle();
    const bool hadProgress = killProgressMeter();

    // Brings the search path into view, so that the user can edit it while the question is open.
    tabWidget->setCurrentWidget(globalOptionsPathTab1);
    int answer = 0;
    // The wait is entered only when the prompt reports 0; otherwise the answer stays 0 and becomes
    // -3 at the end.
    if (eventMuncherControlPromptBox(fileName, true) == 0)
        answer = waitForMissingFileAnswer();
    if (answer == 3)
        setIgnoreAllMissingFiles(true);

    // Rebuilds the meter with its old title and total and moves it to the old step, but only if
    // one was running before the question.
    if (hadProgress) {
        startProgressPromptBox(title, static_cast<int>(steps), false);
        updateProgressMeter(step, steps, true);
    }
    // No return may be added between setting this flag and clearing it: with the flag left set,
    // each later call would give 2 without asking.
    asking = false;
    return answer == 0 ? -3 : answer;
}

// Gives an empty string when nothing was chosen, which callers must test before using the result.
QString GlobalOptionsPopUp::browseDirectory(const QString& start, const QString& caption)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.parent = this;
    request.objectName = "dirBrowser";
    request.caption = caption;
    request.startIn = start;
    const QStringList chosen = runFileDialog(request);
    return chosen.isEmpty() ? QString() : chosen.first();
}

void GlobalOptionsPopUp::changedTabPage(int) {}

// What gets reset depends on the page in front, and that page is then refilled from the options so
// that its widgets show the new values.
void GlobalOptionsPopUp::defaultsButton()
{
    if (!globalVariables)
        return;
    // Only an answer of 1 goes ahead; any other leaves the options as they are.
    if (showMessage("This will restore all variables to their default values and delete all search path "
                    "entries.<li>Do you wish to proceed?",
                    5) != 1)
        return;
    GlobalVariables& o = *globalVariables;
    QWidget* page = tabWidget->currentWidget();
    if (page == globalOptionsPathTab1) {
        // The user's search-path entries stay: deleting them on a restore
        // would lose what cannot be restored.
        o.setFileTypeDefaults();
        // The Paths tree lists the miscellaneous defaults as well, so the numeric options are
        // reset along with the file kinds.
        o.setNumericDefaults();
        globalOptionsPathTab1->populate();
        // populate clears the tree and with it the old rows, so the page's pointer to the row
        // being edited must be dropped before anything uses it.
        globalOptionsPathTab1->forgetEditedRow();
    } else if (page == globalOptionsMaskTab1) {
        o.setMaskDefaults();
        globalOptionsMaskTab1->populate();
    } else if (page == Widget9) {
        o.setHistoryDefaults();
        fillHistory(&o);
    } else if (page == tab) {
        o.setNumericDefaults();
        showMiscellaneous();
    }
    updateCaption();
}

void GlobalOptionsPopUp::hisBackUpBrowseButton()
{
    // The field may hold the folder in the suite's form (".\\" by default).
    const QString chosen =
        browseDirectory(nativeQPath(byteTextFromQString(hisBackUpDirectory->text())), tr("Back-up Directory"));
    if (!chosen.isEmpty() && globalVariables) {
        std::string directory = fileSystemName(chosen);
        // Removes one trailing separator of either kind, so "/data/backup/" is stored as
        // "/data/backup". An empty name ends with neither, so pop_back is never called on an empty
        // string.
        if (directory.ends_with('/') || directory.ends_with('\\'))
            directory.pop_back();
        // setText does not raise returnPressed, so the option is stored directly in the lines
        // below and not through the field's own slot.
        hisBackUpDirectory->setText(byteTextToQString(directory));
        globalVariables->backupDirectory = directory;
        globalVariables->setHistoryOption("backupDirectory", globalVariables->backupDirectory);
        updateCaption();
    }
    // The chooser took the press; the button is let go here.
    hisBackUpBrowseButtn->setDown(false);
}

// The tables differ, so the same position means different sizes: entry 2 stores 10 here but 20 in
// hisStoreSizeChange. An index outside 0 to 5 keeps the present size, which is then simply written
// again.
void GlobalOptionsPopUp::hisBackUpChange(int index)
{
    if (!globalVariables)
        return;
    if (index >= 0 && index < 6)
        globalVariables->defaultBackupSize = backupSizes[index];
    globalVariables->setIntegerOption("History", "defaultBackupSize", globalVariables->defaultBackupSize);
    updateCaption();
}

// Choosing the entry already shown gets here too, because activated does not require a change; the
// same size is then stored once more.
void GlobalOptionsPopUp::hisStoreSizeChange(int index)
{
    if (!globalVariables)
        return;
    if (index >= 0 && index < 6)
        globalVariables->defaultHistorySize = historySizes[index];
    globalVariables->setIntegerOption("History", "defaultHistorySize", globalVariables->defaultHistorySize);
    updateCaption();
}

void GlobalOptionsPopUp::hisBackUpDirectoryApply()
{
    if (globalVariables)
        globalVariables->backupDirectory = byteTextFromQString(hisBackUpDirectory->text());
}

// These slots only add the index, which must agree with the cases in numberField. The text
// argument is ignored because the field itself is looked up from the index.
void GlobalOptionsPopUp::misc2DRanClipNearApply() { applyField(0); }
void GlobalOptionsPopUp::misc2DRanClipNearChange(const QString&) { changeField(0); }
void GlobalOptionsPopUp::misc2DRanClipFarApply() { applyField(1); }
void GlobalOptionsPopUp::misc2DRanClipFarChange(const QString&) { changeField(1); }
void GlobalOptionsPopUp::misc2DIntClipLowApply() { applyField(2); }
void GlobalOptionsPopUp::misc2DIntClipLowChange(const QString&) { changeField(2); }
void GlobalOptionsPopUp::misc2DIntClipHighApply() { applyField(3); }
void GlobalOptionsPopUp::misc2DIntClipHighChange(const QString&) { changeField(3); }
void GlobalOptionsPopUp::misc3DClipNearApply() { applyField(4); }
void GlobalOptionsPopUp::misc3DClipNearChange(const QString&) { changeField(4); }
void GlobalOptionsPopUp::misc3DClipFarApply() { applyField(5); }
void GlobalOptionsPopUp::misc3DClipFarChange(const QString&) { changeField(5); }
void GlobalOptionsPopUp::misc3DFlyingApply() { applyField(6); }
void GlobalOptionsPopUp::misc3DFlyingChange(const QString&) { changeField(6); }

void GlobalOptionsPopUp::saveButton()
{
    // Leaves before the wait cursor is set, so setWaitCursor and restoreCursor stay paired on each
    // path.
    if (!globalVariables)
        return;
    setWaitCursor();
    if (!globalVariables->writeOptionsFile())
        showMessage("The options file could not be written.", 0);
    // The unsaved state is asked for again instead of being taken as cleared, since the write may
    // have failed.
    updateCaption();
    restoreCursor();
}
