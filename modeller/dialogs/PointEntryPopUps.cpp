/*
 * Runs two position prompts on dialogs that are created at first use and then kept for later
 * calls. Each prompt function prepares its dialog, waits for OK or Cancel, and reads the fields;
 * input that fails to read is reported on the status line and the same dialog runs again with the
 * user's text still in it. The labelled prompt is not modal and waits in an event loop of its own,
 * which accept() and reject() quit, while a pick hands its direction and size over through members
 * of the dialog. The coordinate prompt waits in runPromptDialog and passes each text change
 * through a number filter.
 */
#include "PointEntryPopUps.h"

#include "EntityPromptBoxes.h"
#include "modeller/dialogs/NumberInputFields.h"
#include "PlacementTarget.h"

#include "core/TextFunctions.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Largest coordinate either way: both prompts read their fields with the range -farthest to
// farthest.
constexpr double farthest = 999999999.0;

EndPointPicker endPointPicker = nullptr;
// The main window owns the dialog: the pointer goes with it.
QPointer<EnterPointDlg> enterPoint;
QPointer<PointPlacementPopUp> pointPlacement;

// Without a main window the dialogs get a null parent, so they open as top-level windows that no
// widget owns.
QWidget* mainWindowOrNull()
{
    return hasMainWindow() ? getMainWindow() : nullptr;
}

// Blanks must go before the text reaches a box, because xChanged() takes each blank as a
// separator: " 1.5 " would count as the three fields "", "1.5" and "" and be spread over x, y and
// z.
QString trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed();
}

}  // namespace

// Hands back the picker that was set before, so that a caller can restore it later. Null is
// allowed and makes pickPoint() return at once.
EndPointPicker setEndPointPicker(EndPointPicker picker)
{
    const EndPointPicker previous = endPointPicker;
    endPointPicker = picker;
    return previous;
}

// ---------------------------------------------------------------- Enter Point

EnterPointDlg::EnterPointDlg(QWidget* parent) : QDialog(parent, Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName("Enter Point");
    // A pick is a click in the 3D window, which a modal dialog would block.
    setModal(false);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName("groupPoint");
    auto* rows = new QGridLayout(group);
    rows->addItem(new QSpacerItem(5, 30), 0, 0);
    // Writes the new widgets through the addresses of the member pointers, so each call fills one
    // label and box pair and one grid row.
    auto row = [&](int r, QLabel** label, const char* labelName, QLineEdit** box, const char* boxName) {
        *label = new QLabel(group);
        (*label)->setObjectName(labelName);
        *box = new QLineEdit(group);
        (*box)->setObjectName(boxName);
        rows->addWidget(*label, r, 0);
        rows->addWidget(*box, r, 1);
    };
    row(1, &xLabel, "xLabel", &xBox, "xBox");
    row(2, &yLabel, "yLabel", &yBox, "yBox");
    row(3, &zLabel, "zLabel", &zBox, "zBox");
    buttPick = new QPushButton(group);
    buttPick->setObjectName("buttPick");
    // Buttons in a QDialog are auto-default unless told otherwise. With this off, Return still
    // goes to OK while Pick has the focus.
    buttPick->setAutoDefault(false);
    rows->addWidget(buttPick, 4, 1);
    outer->addWidget(group);

    auto* labelRow = new QHBoxLayout;
    labelLabel = new QLabel(this);
    labelLabel->setObjectName("labelLabel");
    labelLineEdit = new QLineEdit(this);
    labelLineEdit->setObjectName("labelLineEdit");
    labelRow->addWidget(labelLabel);
    labelRow->addWidget(labelLineEdit);
    outer->addLayout(labelRow);

    auto* buttons = new QHBoxLayout;
    buttOk = new QPushButton(this);
    buttOk->setObjectName("buttOk");
    buttOk->setAutoDefault(true);
    buttOk->setDefault(true);
    buttCancel = new QPushButton(this);
    buttCancel->setObjectName("buttCancel");
    buttCancel->setAutoDefault(false);
    buttons->addWidget(buttOk);
    buttons->addWidget(buttCancel);
    outer->addLayout(buttons);

    // Has to follow the creation of all the widgets, since it sets their texts, and to precede the
    // resize, whose size hint depends on those texts.
    languageChange();
    resize(minimumSizeHint().expandedTo(QSize(190, 252)));

    connect(buttOk, &QPushButton::clicked, this, &EnterPointDlg::accept);
    connect(buttCancel, &QPushButton::clicked, this, &EnterPointDlg::reject);
    connect(buttPick, &QPushButton::clicked, this, &EnterPointDlg::pickPoint);
    // Only the x box is watched: it is the one where a whole "x,y,z" triple can be entered.
    connect(xBox, &QLineEdit::textChanged, this, &EnterPointDlg::xChanged);
}

void EnterPointDlg::languageChange()
{
    setWindowTitle(tr("Enter Point"));
    // The group box has no member and is found by its object name, so the name here and in the
    // constructor must stay the same.
    findChild<QGroupBox*>("groupPoint")->setTitle(tr("Point"));
    xLabel->setText(tr("X"));
    yLabel->setText(tr("Y"));
    zLabel->setText(tr("Z"));
    buttPick->setText(tr("Pick"));
    labelLabel->setText(tr("Label"));
    buttOk->setText(tr("OK"));
    buttCancel->setText(tr("Cancel"));
}

// The base class stores Accepted as the result before the loop is told to quit; runUntilClosed()
// then returns that result. loop_ is null when the dialog is not being run from there.
void EnterPointDlg::accept()
{
    QDialog::accept();
    hide();
    if (loop_)
        loop_->quit();
}

// Cancel, Escape and the window's close button all arrive here, so each of them ends the waiting
// loop.
void EnterPointDlg::reject()
{
    QDialog::reject();
    hide();
    if (loop_)
        loop_->quit();
}

int EnterPointDlg::runUntilClosed()
{
    // The dialog is reused and would still hold the answer of the last prompt. Starting from
    // Rejected makes a loop that ends without accept() count as a cancel.
    setResult(QDialog::Rejected);
    show();
    raise();
    QEventLoop loop;
    // loop_ points to a local object, so it has to be cleared again before this method returns.
    loop_ = &loop;
    // The main window may delete the dialog while the loop runs. Members are then out of reach,
    // and the Rejected result makes the prompt return without touching the dialog.
    QPointer<EnterPointDlg> alive(this);
    loop.exec();
    if (!alive)
        return QDialog::Rejected;
    loop_ = nullptr;
    return result();
}

void EnterPointDlg::pickPoint()
{
    if (!endPointPicker)
        return;
    Vector position;
    QPointer<EnterPointDlg> alive(this);
    // The picker writes straight into the direction and size members, from which the prompt takes
    // them on OK.
    const bool picked = endPointPicker(position, direction, size);
    if (!alive)
        return;
    // Scales the direction to unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A
    // zero vector is left alone, as it cannot be divided by its length.
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length > 0)
        direction = Vector(direction.x / length, direction.y / length, direction.z / length);
    if (!picked)
        return;
    // The prompt passes the same reference point when it reads the boxes back, so writing and
    // reading share one origin.
    const Vector translation = window ? window->getReferencePoint() : Vector();
    const std::vector<std::string> parts = splitString(formatPositionInUnits(position, translation, true), ",");
    if (parts.size() == 3) {
        xBox->setText(trimmed(parts[0]));
        yBox->setText(trimmed(parts[1]));
        zBox->setText(trimmed(parts[2]));
    }
    // The click left the 3D window active. The dialog comes back to the front with the cursor in
    // the label, which OK insists on.
    activateWindow();
    raise();
    labelLineEdit->setFocus();
}

void EnterPointDlg::xChanged(const QString& text)
{
    if (text.isEmpty() || currentIOUnits() != 0)
        return;
    // Every comma and every blank ends a field, so "1, 2, 3" has five.
    QStringList fields;
    QString current;
    for (QChar c : text) {
        if (c == ',' || c == ' ') {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last field has no separator behind it and is added here: "1,2,3" gives two fields in the
    // loop and the third now.
    fields << current;
    if (fields.size() != 3)
        return;
    QLineEdit* boxes[3] = {xBox, yBox, zBox};
    double values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = leadingNumber(fields[i].toStdString());
    // Setting the x box fires xChanged() again, this time with a text like "1.0000". That is a
    // single field, so the nested call returns without writing anything.
    for (int i = 0; i < 3; ++i)
        boxes[i]->setText(QString::number(values[i], 'f', 4));
}

int enterPointPromptBox(Vector& position, Vector& direction, double& size, std::string& label, PlacementWindow* window)
{
    if (!enterPoint) {
        enterPoint = new (std::nothrow) EnterPointDlg(mainWindowOrNull());
        if (!enterPoint) {
            reportOutOfMemory();
            return 0;
        }
    }
    // Written to the caller's variable before the dialog runs, so a cancelled prompt leaves (0, 0,
    // 1) there, while position, size and label change only on success.
    direction = Vector(0, 0, 1);
    // A typed point must not take the radius of an earlier prompt's pick.
    enterPoint->size = 0.0;
    for (;;) {
        enterPoint->direction = direction;
        enterPoint->window = window;
        if (enterPoint->runUntilClosed() != QDialog::Accepted)
            return 0;
        const std::string typed = enterPoint->labelLineEdit->text().toStdString();
        Vector read;
        const Vector translation = window ? window->getReferencePoint() : Vector();
        // An empty label ends the test before the boxes are read, and the message below follows
        // the same order: with both wrong, the label is reported. The position goes into a local
        // first, so a failed read does not reach the caller.
        if (!typed.empty() && readPositionFieldsInUnits(read, enterPoint->xBox, enterPoint->yBox, enterPoint->zBox,
                                                        -farthest, farthest, translation, true)) {
            position = read;
            direction = enterPoint->direction;
            size = enterPoint->size;
            label = typed;
            return 1;
        }
        showStatusMessage(typed.empty() ? "A label must be supplied" : "Badly formed position");
    }
}

EnterPointDlg* enterPointDialog()
{
    return enterPoint;
}

// ---------------------------------------------------------------- Point Placement

PointPlacementPopUp::PointPlacementPopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName("PointPlacementPopUp");
    setWindowTitle(tr("Point Placement"));
    resize(222, 190);
    setMaximumSize(475, 375);
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(tr("Point Coordinates"), this);
    frame->setObjectName("topFrame");
    frame->setToolTip(tr("Coordinates of the point being placed."));
    auto* grid = new QGridLayout(frame);
    // The axis letter gives both the caption and the object names: "x" makes "X:", xLabel,
    // xTransInput and xTransUnits. The texts "0.0001" and "m" are only starting values, since the
    // prompt sets fields and units before each run.
    auto row = [&](int r, const char* axis, QLineEdit** field, QLabel** units) {
        auto* l = new QLabel(QString("%1:").arg(QChar(axis[0]).toUpper()), frame);
        l->setObjectName(QString("%1Label").arg(axis));
        *field = new QLineEdit("0.0001", frame);
        (*field)->setObjectName(QString("%1TransInput").arg(axis));
        *units = new QLabel("m", frame);
        (*units)->setObjectName(QString("%1TransUnits").arg(axis));
        grid->addWidget(l, r, 0);
        grid->addWidget(*field, r, 1);
        grid->addWidget(*units, r, 2);
    };
    row(0, "x", &xTransInput, &xTransUnits);
    row(1, "y", &yTransInput, &yTransUnits);
    row(2, "z", &zTransInput, &zTransUnits);
    outer->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttonOK = new QPushButton(tr("OK"), this);
    buttonOK->setObjectName("buttonOK");
    buttonCancel = new QPushButton(tr("Cancel"), this);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setToolTip(tr("Cancel the point placement."));
    // Return in a field must not close the dialog.
    buttonOK->setAutoDefault(false);
    buttonCancel->setAutoDefault(false);
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    outer->addLayout(buttons);
    setTabOrder(xTransInput, yTransInput);
    setTabOrder(yTransInput, zTransInput);

    connect(xTransInput, &QLineEdit::textChanged, this, &PointPlacementPopUp::xTransChanged);
    connect(yTransInput, &QLineEdit::textChanged, this, &PointPlacementPopUp::yTransChanged);
    connect(zTransInput, &QLineEdit::textChanged, this, &PointPlacementPopUp::zTransChanged);
    connect(buttonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The filter gets the field together with its saved text by address, so each axis needs a saved
// text of its own.
void PointPlacementPopUp::xTransChanged(const QString&)
{
    numberInputChangeFirewall(xTransInput, &savedX, true);
}

void PointPlacementPopUp::yTransChanged(const QString&)
{
    numberInputChangeFirewall(yTransInput, &savedY, true);
}

void PointPlacementPopUp::zTransChanged(const QString&)
{
    numberInputChangeFirewall(zTransInput, &savedZ, true);
}

int pointPlacementPromptBox(double& x, double& y, double& z)
{
    if (!pointPlacement) {
        pointPlacement = new (std::nothrow) PointPlacementPopUp(mainWindowOrNull());
        if (!pointPlacement) {
            reportOutOfMemory();
            return -2;
        }
    }
    PointPlacementPopUp& d = *pointPlacement;
    QLineEdit* fields[3] = {d.xTransInput, d.yTransInput, d.zTransInput};
    QString* saved[3] = {&d.savedX, &d.savedY, &d.savedZ};
    QLabel* units[3] = {d.xTransUnits, d.yTransUnits, d.zTransUnits};
    const double given[3] = {x, y, z};
    const char* const names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        double shown = given[i];
        // Negated so that NaN, which fails every comparison, also lands here and is shown as
        // -999999999. A value of 2e9 takes the other branch and becomes 999999999.
        if (!(shown >= -farthest))
            shown = -farthest;
        else if (shown > farthest)
            shown = farthest;
        if (shown != given[i]) {
            char text[256];
            // With %f a huge double can run to more than 300 characters; snprintf cuts the message
            // to the buffer and still terminates it.
            std::snprintf(text, sizeof text, "INVALID %s position = %f (resetting to %f)", names[i], given[i], shown);
            showStatusMessage(text);
        }
        *saved[i] = QString::fromLatin1(filterUnits(shown, false));
        // setText() fires the change slot at once, so the saved text is set first and already
        // matches the field when the filter sees it.
        fields[i]->setText(*saved[i]);
        updateUnitsWidgets(units[i]);
    }
    d.xTransInput->setFocus();
    // The fields were filled before this loop, so a retry shows what the user typed and not the
    // given values.
    for (;;) {
        if (runPromptDialog(d) != QDialog::Accepted)
            return -1;
        double values[3];
        bool good = true;
        for (int i = 0; i < 3 && good; ++i)
            good = numberInputApplyFirewall(fields[i], true, &values[i], -farthest, farthest) == 0;
        if (good) {
            // Reached only when all three fields were good, so the caller never gets a mix of old
            // and new coordinates.
            x = values[0];
            y = values[1];
            z = values[2];
            return 0;
        }
        showStatusMessage("Badly formed position");
    }
}
