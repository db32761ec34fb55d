/*
 * Edits a ClashDetectionVolume record in a modeless dialog: two box corners, a grain size, and a
 * step size that belongs to the dialog. Typed text reaches the record on Return or Apply, the spin
 * arrows write at once, and a pick fills the fields for a later Apply.
 * clashDetectionVolumePromptBox loads the record and returns straight away;
 * clashDetectionVolumeWait then blocks in a nested event loop until Process, Clear or Cancel
 * stores a result code and ends it. One dialog serves successive prompts, so a new record replaces
 * the last.
 */
#include "ClashVolumePopUp.h"

#include "modeller/dialogs/NumberInputFields.h"

#include "modeller/shell/MainWindowServices.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Passed as the bounds of the number checks, which in effect leaves the values unlimited. It fits
// a double but is far beyond the range of the float fields in the record.
constexpr double huge = 1e100;
const char* const axisNames[3] = {"x", "y", "z"};
const char* const axisLabels[3] = {"X:", "Y:", "Z:"};

// The main window owns the dialog: the pointer goes with it.
QPointer<ClashDetectionVolumePopUp> popUp;

QString lengthText(double metres)
{
    return QString::fromLatin1(filterUnits(metres, false));
}

// A float field handed in that is not finite is shown as the nearest
// bound (0 for NaN) and reported.
double shownValue(float value, const char* what)
{
    if (std::isfinite(value))
        return value;
    // NaN has no sign to go by, so it becomes 0; minus infinity becomes -1e100 and plus infinity
    // 1e100.
    const double used = std::isnan(value) ? 0.0 : (value < 0 ? -huge : huge);
    // Printed with %f, 1e100 takes 101 digits before the decimal point, so a much smaller buffer
    // would cut the message short.
    char text[256];
    std::snprintf(text, sizeof text, "INVALID %s = %f (resetting to %f)", what, static_cast<double>(value), used);
    showStatusMessage(text);
    return used;
}

// The bold font is meant for the title, but children inherit it, so callers give the widgets
// inside a font with bold switched off.
QGroupBox* boldBox(const QString& title, const char* name, const QString& tip, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    return box;
}

}  // namespace

// Builds the two corner frames in one loop, where c is 0 for the minimum and 1 for the maximum
// corner and a is the axis. The same indices address cornerInput, the arrows and savedCorner_, so
// they have to stay in step. Signals are connected by capturing c and a by value, which lets one
// set of handlers serve six fields.
ClashDetectionVolumePopUp::ClashDetectionVolumePopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName("ClashDetectionVolumePopUp");
    setModal(false);
    setWindowTitle(tr("Clash Detection Volume Clipping"));
    resize(430, 261);
    auto* grid = new QGridLayout(this);

    const QString cornerTip = tr("Position of the box corner defining the clash detection volume.");
    QGroupBox* frames[2] = {boldBox(tr("Minimum Corner"), "minCornerFrame", cornerTip, this),
                            boldBox(tr("Maximum Corner"), "maxCornerFrame", cornerTip, this)};
    const char* cornerNames[2] = {"Min", "Max"};
    for (int c = 0; c < 2; ++c) {
        QFont normal = frames[c]->font();
        normal.setBold(false);
        auto* rows = new QGridLayout(frames[c]);
        for (int a = 0; a < 3; ++a) {
            // The stem gives the widgets distinct object names: axis x of the minimum corner
            // yields xMinCornerInput, xMinSpinBoxUpArrow and xMinCornerUnits.
            const QString stem = QString::fromLatin1(axisNames[a]) + cornerNames[c];
            auto* l = new QLabel(axisLabels[a], frames[c]);
            l->setFont(normal);
            auto* field = new QLineEdit(frames[c]);
            field->setObjectName(stem + "CornerInput");
            field->setFont(normal);
            cornerInput[c][a] = field;
            auto* arrows = new QVBoxLayout;
            arrows->setSpacing(0);
            auto arrow = [&](const char* suffix, Qt::ArrowType type) {
                auto* b = new QToolButton(frames[c]);
                b->setObjectName(stem + suffix);
                b->setArrowType(type);
                b->setFixedSize(17, 11);
                // Clicking an arrow leaves the keyboard focus where it was, so it does not
                // interrupt typing in a field.
                b->setFocusPolicy(Qt::NoFocus);
                arrows->addWidget(b);
                return b;
            };
            upArrow[c][a] = arrow("SpinBoxUpArrow", Qt::UpArrow);
            downArrow[c][a] = arrow("SpinBoxDownArrow", Qt::DownArrow);
            auto* units = new QLabel("m", frames[c]);
            units->setObjectName(stem + "CornerUnits");
            units->setFont(normal);
            rows->addWidget(l, a, 0);
            rows->addWidget(field, a, 1);
            rows->addLayout(arrows, a, 2);
            rows->addWidget(units, a, 3);
            connect(field, &QLineEdit::textChanged, this, [this, c, a] { cornerChanged(c, a); });
            connect(field, &QLineEdit::returnPressed, this, [this, c, a] { cornerApply(c, a); });
            connect(upArrow[c][a], &QToolButton::clicked, this, [this, c, a] { cornerSpin(c, a, 1); });
            connect(downArrow[c][a], &QToolButton::clicked, this, [this, c, a] { cornerSpin(c, a, -1); });
        }
        auto* pick = new QPushButton(tr("Pick"), frames[c]);
        pick->setFont(normal);
        // A dialog presses its default button on Return, and an autoDefault button can become
        // that. It is off for the push buttons here, so Return in a field applies just that field.
        pick->setAutoDefault(false);
        rows->addWidget(pick, 3, 1);
        (c == 0 ? minCornerPickButton : maxCornerPickButton) = pick;
        // The frames take grid columns 0 to 1 and 2 to 3, which leaves one column for each of the
        // four buttons in the bottom row.
        grid->addWidget(frames[c], 0, c == 0 ? 0 : 2, 1, c == 0 ? 2 : 2);
    }
    minCornerPickButton->setObjectName("minCornerPickButton");
    minCornerPickButton->setToolTip(tr("Pick a minimum corner from the 3D Modelling Window."));
    maxCornerPickButton->setObjectName("maxCornerPickButton");
    maxCornerPickButton->setToolTip(tr("Pick a maximum corner from the 3D Modelling Window."));

    // Makes a titled box with one field and hands the field back through out, so
    // grainSizeTextField and stepSizeTextField are set here, before the tab order and the
    // connections use them.
    auto valueBox = [&](const QString& title, const char* name, const QString& tip, const char* field,
                        const char* units, QLineEdit** out) {
        QGroupBox* box = boldBox(title, name, tip, this);
        QFont normal = box->font();
        normal.setBold(false);
        auto* row = new QHBoxLayout(box);
        *out = new QLineEdit(box);
        (*out)->setObjectName(field);
        (*out)->setFont(normal);
        auto* u = new QLabel("m", box);
        u->setObjectName(units);
        u->setFont(normal);
        row->addWidget(*out);
        row->addWidget(u);
        return box;
    };
    auto* middle = new QHBoxLayout;
    middle->addWidget(valueBox(tr("Grain Size"), "grainSizeGroupBox", tr("Grain size within volume."),
                               "grainSizeTextField", "grainSizeUnits", &grainSizeTextField));
    middle->addStretch();
    middle->addWidget(valueBox(tr("Step Size"), "stepSizeGroupBox",
                               tr("Resultant increment/decrement of corner position when using arrows."),
                               "stepSizeTextField", "stepSizeUnits", &stepSizeTextField));
    autoCheckBox = new QCheckBox(tr("Auto update"), this);
    autoCheckBox->setObjectName("autoCheckBox");
    autoCheckBox->setToolTip(tr("Check to automatically update the display as corners are changed."));
    middle->addWidget(autoCheckBox);
    grid->addLayout(middle, 1, 0, 1, 4);

    auto button = [&](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    buttonProcess = button("buttonProcess", tr("Process"),
                           tr("Process the clash detection algorithm, using the data displayed above."));
    buttonApply = button("buttonApply", tr("Apply"), tr("Apply the data displayed above."));
    buttonClear = button("buttonClear", tr("Clear"),
                         tr("Clear the clash detection algorithm data, resetting the data above."));
    buttonCancel = button("buttonCancel", tr("Cancel"), tr("Cancel clash detection."));
    grid->addWidget(buttonProcess, 2, 0);
    grid->addWidget(buttonApply, 2, 1);
    grid->addWidget(buttonClear, 2, 2);
    grid->addWidget(buttonCancel, 2, 3);

    // Tab follows this list, down one corner to its pick button and then on to the other corner,
    // rather than the order in which the widgets were created.
    QWidget* order[] = {cornerInput[0][0], cornerInput[0][1], cornerInput[0][2], minCornerPickButton,
                        cornerInput[1][0], cornerInput[1][1], cornerInput[1][2], maxCornerPickButton,
                        grainSizeTextField, stepSizeTextField, autoCheckBox, buttonProcess,
                        buttonApply, buttonClear, buttonCancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(buttonProcess, &QPushButton::clicked, this, &ClashDetectionVolumePopUp::process);
    connect(buttonApply, &QPushButton::clicked, this, &ClashDetectionVolumePopUp::apply);
    connect(buttonClear, &QPushButton::clicked, this, &ClashDetectionVolumePopUp::clear);
    connect(buttonCancel, &QPushButton::clicked, this, &ClashDetectionVolumePopUp::reject);
    connect(autoCheckBox, &QCheckBox::toggled, this, &ClashDetectionVolumePopUp::autoUpdate);
    connect(minCornerPickButton, &QPushButton::clicked, this, &ClashDetectionVolumePopUp::pickMinCorner);
    connect(maxCornerPickButton, &QPushButton::clicked, this, &ClashDetectionVolumePopUp::pickMaxCorner);
    connect(grainSizeTextField, &QLineEdit::textChanged, this, &ClashDetectionVolumePopUp::grainSizeChanged);
    connect(grainSizeTextField, &QLineEdit::returnPressed, this, &ClashDetectionVolumePopUp::grainSizeApply);
    connect(stepSizeTextField, &QLineEdit::textChanged, this, &ClashDetectionVolumePopUp::stepSizeChanged);
    connect(stepSizeTextField, &QLineEdit::returnPressed, this, &ClashDetectionVolumePopUp::stepSizeApply);
}

// Returns a reference into the record, so callers can assign through it. There is no null check:
// volume must be set before the call.
float& ClashDetectionVolumePopUp::coordinate(int corner, int axis)
{
    return corner == 0 ? volume->minCorner[axis] : volume->maxCorner[axis];
}

// Points the dialog at the record and loads the fields. A value that is not finite is replaced in
// the display but left as it is in the record. The record must stay alive while the dialog can
// still use it, because the pointer is kept.
void ClashDetectionVolumePopUp::fill(ClashDetectionVolume* record)
{
    volume = record;
    static const char* const what[2][3] = {{"minimum x corner", "minimum y corner", "minimum z corner"},
                                           {"maximum x corner", "maximum y corner", "maximum z corner"}};
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 3; ++a) {
            // Setting the text emits textChanged, which runs cornerChanged with the old saved
            // text. The saved text is therefore taken afterwards, from what the field really
            // holds.
            cornerInput[c][a]->setText(lengthText(shownValue(coordinate(c, a), what[c][a])));
            savedCorner_[c][a] = cornerInput[c][a]->text();
        }
    grainSizeTextField->setText(lengthText(shownValue(volume->grainSize, "grain size")));
    savedGrain_ = grainSizeTextField->text();
    // The step is not part of the record, so the value from an earlier prompt carries over,
    // whereas auto update is switched off for each new record.
    stepSizeTextField->setText(lengthText(stepSize));
    savedStep_ = stepSizeTextField->text();
    autoCheckBox->setChecked(false);
}

void ClashDetectionVolumePopUp::showCorners()
{
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 3; ++a) {
            cornerInput[c][a]->setText(lengthText(coordinate(c, a)));
            savedCorner_[c][a] = cornerInput[c][a]->text();
        }
}

// Runs on typing and on setText alike. It passes the field and its saved text to the shared number
// check and does not touch the record.
void ClashDetectionVolumePopUp::cornerChanged(int corner, int axis)
{
    numberInputChangeFirewall(cornerInput[corner][axis], &savedCorner_[corner][axis], true);
}

// Return stores this one coordinate without redrawing or comparing it with the opposite corner;
// ordering the corners is left to apply.
void ClashDetectionVolumePopUp::cornerApply(int corner, int axis)
{
    double value = 0;
    if (volume && numberInputApplyFirewall(cornerInput[corner][axis], true, &value, -huge, huge) == 0)
        coordinate(corner, axis) = static_cast<float>(value);
}

void ClashDetectionVolumePopUp::cornerSpin(int corner, int axis, int direction)
{
    double value = 0;
    // Starts from the text in the field and not from the record, so a number typed but not yet
    // applied is the one that gets stepped. If the check refuses the text, nothing changes.
    if (!volume || numberInputApplyFirewall(cornerInput[corner][axis], true, &value, -huge, huge) != 0)
        return;
    // The direction is 1 or -1: with a step of 0.5, a field at 2 goes to 2.5 or 1.5.
    value += direction * static_cast<double>(stepSize);
    cornerInput[corner][axis]->setText(lengthText(value));
    savedCorner_[corner][axis] = cornerInput[corner][axis]->text();
    // Stored before the display callback below, so that the redraw sees the new corner.
    coordinate(corner, axis) = static_cast<float>(value);
    if (autoCheckBox->isChecked() && volume->updateDisplay)
        volume->updateDisplay(volume->callbackData);
}

// Puts a position picked in the model into the three fields of one corner. The record keeps its
// old corner until the values are applied.
void ClashDetectionVolumePopUp::pickCorner(int corner)
{
    if (!volume || !volume->pickPosition)
        return;
    Vector position(0, 0, 0);
    // The dialog may be destroyed while the pick callback runs. The guard turns null in that case,
    // and the return below avoids touching members that are gone.
    QPointer<ClashDetectionVolumePopUp> alive(this);
    if (!volume->pickPosition(volume->callbackData, position) || !alive)
        return;
    const double values[3] = {position.x, position.y, position.z};
    for (int a = 0; a < 3; ++a) {
        cornerInput[corner][a]->setText(lengthText(values[a]));
        savedCorner_[corner][a] = cornerInput[corner][a]->text();
    }
}

// Takes both corners and the grain size from the fields, shows the stored result and then asks for
// a redraw. The step size is not read here; it changes on Return in its own field.
void ClashDetectionVolumePopUp::apply()
{
    if (!volume)
        return;
    for (int a = 0; a < 3; ++a) {
        // A field the apply rule refuses keeps the record's value, which is
        // shown again below.
        double lower = volume->minCorner[a], upper = volume->maxCorner[a], value = 0;
        if (numberInputApplyFirewall(cornerInput[0][a], true, &value, -huge, huge) == 0)
            lower = value;
        if (numberInputApplyFirewall(cornerInput[1][a], true, &value, -huge, huge) == 0)
            upper = value;
        // Sorts the pair on each axis separately, so the corners may be entered in either order: a
        // minimum of 5 and a maximum of 2 are stored as 2 and 5.
        volume->minCorner[a] = static_cast<float>(std::min(lower, upper));
        volume->maxCorner[a] = static_cast<float>(std::max(lower, upper));
    }
    // The fields are rewritten from the record, so swapped values move to their proper corner.
    showCorners();
    double grain = 0;
    if (numberInputApplyFirewall(grainSizeTextField, true, &grain, -huge, huge) == 0)
        volume->grainSize = static_cast<float>(grain);
    // Runs whether or not the text was accepted: a refused entry is replaced by the grain size
    // still in the record.
    grainSizeTextField->setText(lengthText(volume->grainSize));
    savedGrain_ = grainSizeTextField->text();
    if (volume->updateDisplay)
        volume->updateDisplay(volume->callbackData);
}

void ClashDetectionVolumePopUp::grainSizeChanged(const QString&)
{
    numberInputChangeFirewall(grainSizeTextField, &savedGrain_, true);
}

void ClashDetectionVolumePopUp::grainSizeApply()
{
    double value = 0;
    if (volume && numberInputApplyFirewall(grainSizeTextField, true, &value, -huge, huge) == 0)
        volume->grainSize = static_cast<float>(value);
}

void ClashDetectionVolumePopUp::stepSizeChanged(const QString&)
{
    numberInputChangeFirewall(stepSizeTextField, &savedStep_, true);
}

// Needs no record, since the step belongs to the dialog. Later arrow clicks use the new value.
void ClashDetectionVolumePopUp::stepSizeApply()
{
    double value = 0;
    if (numberInputApplyFirewall(stepSizeTextField, true, &value, -huge, huge) == 0)
        stepSize = static_cast<float>(value);
}

// Common end of the three ways to close the dialog: 1 for process, 2 for clear and 3 for cancel.
// The result is stored before the loop is told to quit, so a waiting caller finds it in the
// record. Without a waiting caller loop_ is null and the dialog is just hidden.
void ClashDetectionVolumePopUp::finish(int result)
{
    if (volume)
        volume->result = result;
    hide();
    if (loop_)
        loop_->quit();
}

void ClashDetectionVolumePopUp::process()
{
    finish(1);
}

void ClashDetectionVolumePopUp::clear()
{
    // The callback is optional and runs before finish, so the clearing is done by the time a
    // waiting caller continues.
    if (volume && volume->clearVolume)
        volume->clearVolume(volume->callbackData);
    finish(2);
}

// Qt also sends Escape and the window's close button through reject, so those give result 3 just
// like Cancel and release a waiting caller too.
void ClashDetectionVolumePopUp::reject()
{
    QDialog::reject();
    finish(3);
}

// Blocks the caller while events keep being handled, which a dialog that is not modal needs in
// order to stay usable.
void ClashDetectionVolumePopUp::waitUntilClosed()
{
    // A hidden dialog has no button left to press that would end the loop, so waiting for it could
    // hang.
    if (!isVisible())
        return;
    QEventLoop loop;
    // Points at a local object, so it has to be cleared before this function returns, or a later
    // finish would call quit on a dead loop. If the dialog itself was destroyed meanwhile, the
    // member is gone and must not be written.
    loop_ = &loop;
    QPointer<ClashDetectionVolumePopUp> alive(this);
    loop.exec();
    if (alive)
        loop_ = nullptr;
}

// Returns 0 as soon as the dialog is shown, not when it is answered; the answer arrives later in
// the record's result. A null record gives -2 and leaves an open dialog as it was.
int clashDetectionVolumePromptBox(ClashDetectionVolume* record)
{
    if (!record)
        return -2;
    // Made on the first call, or again if the main window destroyed the earlier one. Without a
    // main window the dialog gets no parent.
    if (!popUp)
        popUp = new ClashDetectionVolumePopUp(hasMainWindow() ? getMainWindow() : nullptr);
    popUp->fill(record);
    popUp->show();
    popUp->raise();
    return 0;
}

// Returns at once when no dialog has been made or it is already closed.
void clashDetectionVolumeWait()
{
    if (popUp)
        popUp->waitUntilClosed();
}

// Gives null before the first prompt and after the dialog has been destroyed, so callers have to
// check.
ClashDetectionVolumePopUp* clashDetectionVolumePopUp()
{
    return popUp;
}
