/*
 * Builds and runs the entity prompts, and writes an accepted entry back to the caller's variable.
 * The number and text prompts share one window builder and one loop, runUntilTaken, which relies
 * on each pop-up's acceptable(). The dialogs built here run through runPromptDialog, where a
 * file-wide answerer can stand in for the modal run. Functions that return a code answer 0 for
 * success and a negative value otherwise, in which case the caller's value is unchanged.
 */
#include "EntityPromptBoxes.h"

#include "ColourPalette.h"

#include "modeller/dialogs/core/NumberInputRules.h"

#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBoxWidget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QInputDialog>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {

// Shared by all prompts of the program that go through runPromptDialog; null means that dialogs
// run modally.
PromptAnswerer answerer = nullptr;

// Without a main window the dialog gets no parent and is a top-level window of its own.
QWidget* dialogParent() { return hasMainWindow() ? getMainWindow() : nullptr; }

int runPrompt(QDialog& dialog) { return runPromptDialog(dialog); }

// A null text becomes an empty one, so callers may leave out a caption, title, tooltip or units.
QString translated(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text ? text : "");
}

// The window both prompts share: the group box with the input row and the
// OK / Cancel row below it. Answers the input row for the caller to fill.
QHBoxLayout* buildPromptWindow(QDialog& dialog, const char* context, const char* caption, const char* title,
                               const char* prompt, int width, int height)
{
    // The translation context serves as the dialog's object name as well, and as the stem of the
    // outer layout's name.
    dialog.setObjectName(context);
    dialog.setModal(true);
    dialog.setSizeGripEnabled(false);
    dialog.setWindowTitle(translated(context, caption));
    dialog.resize(width, height);
    // The starting size is also the minimum, so the window can grow but not shrink below it.
    dialog.setMinimumSize(width, height);

    // Nothing built here needs a delete: the widgets are children of the dialog or of its group
    // box, and the nested layouts are taken over by the layout they are added to.
    auto* outer = new QHBoxLayout(&dialog);
    outer->setObjectName(QString(context) + "Layout");
    outer->setContentsMargins(11, 11, 11, 11);
    outer->setSpacing(6);
    auto* topLayout = new QVBoxLayout;
    topLayout->setObjectName("topLayout");
    topLayout->setSpacing(6);
    outer->addLayout(topLayout);

    auto* mainFrame = new QGroupBox(translated(context, title), &dialog);
    mainFrame->setObjectName("mainFrame");
    auto* column = new QVBoxLayout(mainFrame);
    column->setSpacing(6);
    column->setContentsMargins(11, 11, 11, 11);
    column->setAlignment(Qt::AlignTop);
    auto* inputLayout = new QHBoxLayout;
    inputLayout->setObjectName("inputLayout");
    inputLayout->setSpacing(6);
    column->addLayout(inputLayout);
    topLayout->addWidget(mainFrame);
    // The prompt label goes in first, so that it stands left of the field the caller adds to the
    // returned row.
    if (prompt) {
        auto* inputPrompt = new QLabel(translated(context, prompt), mainFrame);
        inputPrompt->setObjectName("inputPrompt");
        inputLayout->addWidget(inputPrompt);
    }

    auto* buttonsLayout = new QHBoxLayout;
    buttonsLayout->setObjectName("buttonsLayout");
    buttonsLayout->setSpacing(6);
    auto* buttonOK = new QPushButton(translated(context, "OK"), &dialog);
    buttonOK->setObjectName("buttonOK");
    buttonOK->setAutoDefault(true);
    buttonOK->setDefault(true);
    auto* buttonCancel = new QPushButton(translated(context, "Cancel"), &dialog);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setAutoDefault(true);
    buttonsLayout->addWidget(buttonOK);
    buttonsLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonsLayout->addWidget(buttonCancel);
    topLayout->addLayout(buttonsLayout);
    // accept is virtual, so although the connection names QDialog::accept, a click runs the
    // pop-up's own override with its check of the entry.
    QObject::connect(buttonOK, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(buttonCancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return inputLayout;
}

// The hook is optional and nothing happens without one. Callers switch it on before a run and off
// after it, on the cancel path too.
void allowFilteredEvents(bool on)
{
    if (modalFilterHooks().allowEvents)
        modalFilterHooks().allowEvents(on);
}

// Runs a prompt until it ends in an entry it takes or in a cancel. Run
// modally the dialog itself refuses an entry it cannot take; an answerer
// may close it with any text, and is asked again then.
template <class PopUp>
bool runUntilTaken(PopUp& dialog)
{
    // The limit keeps an answerer that repeats the same refused text from looping for ever; after
    // 100 refused rounds the caller sees the same result as for a cancel.
    for (int round = 0; round < 100; ++round) {
        if (runPrompt(dialog) != QDialog::Accepted)
            return false;
        if (dialog.acceptable())
            return true;
    }
    return false;
}

}  // namespace

int runPromptDialog(QDialog& dialog)
{
    return answerer ? answerer(dialog) : dialog.exec();
}

// Returns the answerer it replaces, so that a caller can install its own for a while and then put
// the old one back.
PromptAnswerer setPromptAnswerer(PromptAnswerer next)
{
    PromptAnswerer previous = answerer;
    answerer = next;
    return previous;
}

// Wraps the colours in a record for the overload that takes a pointer to one. The references are
// written only on 0.
int colourPalettePromptBox(const char* name, float& red, float& green, float& blue)
{
    ObjectColourRecord record{name, red, green, blue};
    const int answer = colourPalettePromptBox(&record);
    if (answer == 0) {
        red = record.red;
        green = record.green;
        blue = record.blue;
    }
    return answer;
}

// Adds the field and then the units to the shared row, giving the order prompt, field, units.
// Return in the field leads to the same accept() as the OK button.
GenericDblePopUp::GenericDblePopUp(QWidget* parent, const char* caption, const char* title, const char* units,
                                   double lower, double upper, const char* tooltip, const char* prompt, int width,
                                   int height)
    : QDialog(parent)
{
    const char* context = "GenericDblePopUp";
    QHBoxLayout* row = buildPromptWindow(*this, context, caption, title, prompt, width, height);
    inputTextField = new QLineEdit(this);
    inputTextField->setObjectName("inputTextField");
    inputTextField->setToolTip(translated(context, tooltip));
    // The validator belongs to the field and is deleted with it. It takes up to 10 digits after
    // the decimal point.
    auto* validator = new QDoubleValidator(lower, upper, 10, inputTextField);
    // The field shows numbers in the C notation; it reads them so too.
    validator->setLocale(QLocale::c());
    inputTextField->setValidator(validator);
    row->addWidget(inputTextField);
    auto* inputUnits = new QLabel(translated(context, units), this);
    inputUnits->setObjectName("inputUnits");
    row->addWidget(inputUnits);
    connect(inputTextField, &QLineEdit::returnPressed, this, &QDialog::accept);
}

bool GenericDblePopUp::acceptable() const
{
    // validate() takes its arguments by non-const reference, hence the local copies. Text that is
    // merely on the way to a number, such as "" or "-", counts as Intermediate and is refused
    // here.
    QString text = inputTextField->text();
    int position = 0;
    return inputTextField->validator()->validate(text, position) == QValidator::Acceptable;
}

// A refused entry leaves the dialog open with its text in place. Cancel goes through reject() and
// is not held up by this check.
void GenericDblePopUp::accept()
{
    if (acceptable())
        QDialog::accept();
}

GenericStringPopUp::GenericStringPopUp(QWidget* parent, const char* caption, const char* title, const char* tooltip,
                                       const char* prompt, int width, int height)
    : QDialog(parent)
{
    const char* context = "GenericStringPopUp";
    QHBoxLayout* row = buildPromptWindow(*this, context, caption, title, prompt, width, height);
    inputTextField = new QLineEdit(this);
    inputTextField->setObjectName("inputTextField");
    inputTextField->setToolTip(translated(context, tooltip));
    row->addWidget(inputTextField);
    connect(inputTextField, &QLineEdit::returnPressed, this, &QDialog::accept);
}

// Empty text is refused before the check is asked, so a check function never sees an empty string.
// With no check set, any other text passes.
bool GenericStringPopUp::acceptable() const
{
    const QString text = inputTextField->text();
    return !text.isEmpty() && (!check || check(text));
}

void GenericStringPopUp::accept()
{
    if (acceptable())
        QDialog::accept();
}

int genericStringPromptBox(std::string& text, const char* caption, const char* title, const char* tooltip,
                           const char* prompt, int width, int height)
{
    // Tested before the dialog is built, so a bad size shows no window.
    if (width <= 0 || height <= 0)
        return -2;
    GenericStringPopUp dialog(dialogParent(), caption, title, tooltip, prompt, width, height);
    dialog.inputTextField->setText(QString::fromUtf8(text.c_str()));
    if (!runUntilTaken(dialog))
        return -1;
    text = dialog.inputTextField->text().toUtf8().toStdString();
    return 0;
}

namespace {

// The length prompt reads any length the rules take, whatever its size.
constexpr double anyLength = 1e100;

// Reads the text by the length rules and reports whether it gave a finite number. metres may be
// null when only the verdict is wanted, and it is not written on failure.
bool readsAsLength(const QString& text, double* metres)
{
    const std::string entered = text.toStdString();
    double value = 0.0;
    if (numberTextApplyFirewall(entered.c_str(), true, &value, -anyLength, anyLength) != 0 || !std::isfinite(value))
        return false;
    if (metres)
        *metres = value;
    return true;
}

}  // namespace

int genericStringPromptBox(double* length, const char* caption, const char* title, double, double,
                           const char* tooltip, const char* prompt, int width, int height)
{
    if (!length)
        return -1;
    GenericStringPopUp dialog(dialogParent(), caption, title, tooltip, prompt, width, height);
    // The dialog's check uses the same reader as the final conversion below, so what OK lets
    // through is what can be converted.
    dialog.check = [](const QString& text) { return readsAsLength(text, nullptr); };
    dialog.inputTextField->setText(QString::fromStdString(filterUnitsString(*length, false)));
    if (!runUntilTaken(dialog))
        return -1;
    // The text has just passed this same reading in the dialog's check; this second pass is the
    // one that stores the number.
    readsAsLength(dialog.inputTextField->text(), length);
    return 0;
}

int genericDblePromptBox(double* value, const char* caption, const char* title, const char* units, double lower,
                         double upper, const char* tooltip, const char* prompt, int width, int height)
{
    if (!value)
        return -1;
    // snprintf cuts a longer message to fit, which matters because %f can print over 300 digits
    // for a very large double.
    char message[256];
    // Written as a negation so that a NaN bound is caught too. Both bounds are replaced, not
    // swapped: 5 and 2 become -10000000 and 10000000. This comes before the start value is
    // clamped, since the clamping uses the bounds.
    if (!(lower <= upper)) {
        std::snprintf(message, sizeof message,
                      "INVALID lowerBound, upperBound = %f %f (resetting to -10000000.0 10000000.0)", lower, upper);
        showStatusMessage(message);
        lower = -10000000.0;
        upper = 10000000.0;
    }
    // The repair works on a copy, so a cancel leaves even an out-of-range value as the caller had
    // it. With bounds 0 and 10, a value of 12 starts the field at "10.0000".
    double start = *value;
    // A start value that is no number is taken as lying below the range.
    if (!(start >= lower)) {
        std::snprintf(message, sizeof message, "INVALID dataValue = %f (resetting to %f)", start, lower);
        showStatusMessage(message);
        start = lower;
    } else if (start > upper) {
        std::snprintf(message, sizeof message, "INVALID dataValue = %f (resetting to %f)", start, upper);
        showStatusMessage(message);
        start = upper;
    }
    GenericDblePopUp dialog(dialogParent(), caption, title, units, lower, upper, tooltip, prompt, width, height);
    // The field shows four decimals and the result is read from its text, so 2.34567 accepted
    // without an edit comes back as 2.3457.
    dialog.inputTextField->setText(QString::asprintf("%.4f", start));
    allowFilteredEvents(true);
    const bool taken = runUntilTaken(dialog);
    allowFilteredEvents(false);
    if (!taken)
        return -1;
    *value = QLocale::c().toDouble(dialog.inputTextField->text());
    return 0;
}

// Forwards to the pointer form, whose null test cannot apply here.
int genericDblePromptBox(double& value, const char* caption, const char* title, const char* units, double lower,
                         double upper, const char* tooltip, const char* prompt, int width, int height)
{
    return genericDblePromptBox(&value, caption, title, units, lower, upper, tooltip, prompt, width, height);
}

int genericChoicePromptBox(std::string& result, const char* label, const char* caption,
                           const std::list<std::string>& items, int current, bool editable)
{
    QStringList list;
    for (const std::string& item : items)
        list << QString::fromStdString(item);
    QInputDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    dialog.setLabelText(QString::fromUtf8(label ? label : ""));
    dialog.setComboBoxItems(list);
    dialog.setComboBoxEditable(editable);
    // An index outside the list, such as -1, presets no entry.
    if (current >= 0 && current < list.size())
        dialog.setTextValue(list.at(current));
    allowFilteredEvents(true);
    // This dialog runs once, without the retry of the other prompts: an answer that is not in a
    // fixed list ends the prompt with -1.
    const int answer = runPrompt(dialog);
    allowFilteredEvents(false);
    if (answer != QDialog::Accepted)
        return -1;
    const QString chosen = dialog.textValue();
    // Without editing only a listed text can be the answer.
    if (!editable && !list.contains(chosen))
        return -1;
    result = chosen.toUtf8().toStdString();
    return 0;
}
