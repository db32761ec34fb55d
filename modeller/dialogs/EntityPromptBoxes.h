#pragma once
// The small prompts of the entity menus: the colour palette, the text and
// length prompt and the number prompt. Each builds its dialog, fills it and
// runs it; while an answerer is installed (tests, scripted runs) the filled
// dialog goes to it instead of running modally, and its result is the answer.

#include <QDialog>

#include <functional>
#include <list>
#include <string>

class QLineEdit;

// Answers a filled prompt: sets its fields and answers QDialog::Accepted or
// QDialog::Rejected (or calls accept()/reject() and answers dialog.result()).
using PromptAnswerer = int (*)(QDialog& dialog);
// Installs an answerer (null: run the dialogs modally); answers the previous one.
PromptAnswerer setPromptAnswerer(PromptAnswerer answerer);
// Runs a filled prompt: through the answerer when one is installed, else modally.
int runPromptDialog(QDialog& dialog);

// The colour palette with the entity's name in its caption: 0 accepted (the
// chosen palette colour written), -1 cancelled, -5 no dialog. A start colour
// outside [0, 1] is reported and taken as grey.
// Fields "red", "green", "blue" (0 to 1) and the name label "name".
int colourPalettePromptBox(const char* name, float& red, float& green, float& blue);

// The number prompt's dialog: a group box "mainFrame" titled with the title,
// holding the prompt label "inputPrompt" (only when a prompt is given), the
// field "inputTextField" with a validator of the bounds and the units label
// "inputUnits"; then "buttonOK" and "buttonCancel". OK and Return close it
// only on a number within the bounds.
class GenericDblePopUp : public QDialog {
public:
    GenericDblePopUp(QWidget* parent, const char* caption, const char* title, const char* units, double lower,
                     double upper, const char* tooltip, const char* prompt, int width, int height);
    QLineEdit* inputTextField = nullptr;
    // True when the field holds a number the validator takes.
    bool acceptable() const;
    void accept() override;
};

// The text prompt's dialog: the same window without units and validator.
// OK and Return close it only on a text the check takes (by default: any
// text that is not empty).
class GenericStringPopUp : public QDialog {
public:
    GenericStringPopUp(QWidget* parent, const char* caption, const char* title, const char* tooltip,
                       const char* prompt, int width, int height);
    QLineEdit* inputTextField = nullptr;
    std::function<bool(const QString&)> check;
    bool acceptable() const;
    void accept() override;
};

// The text prompt: 0 accepted (text written), -1 cancelled, -2 when the size
// is not positive.
int genericStringPromptBox(std::string& text, const char* caption, const char* title, const char* tooltip,
                           const char* prompt, int width, int height);

// The same prompt for a length in metres, shown and read in the current IO
// units. OK on a text that does not read as a length keeps the prompt open.
// The bounds are taken and not applied. 0 accepted (length written), -1
// cancelled.
int genericStringPromptBox(double* length, const char* caption, const char* title, double lower, double upper,
                           const char* tooltip, const char* prompt, int width, int height);

// The number prompt: 0 accepted (value written), -1 cancelled. Bounds in the
// wrong order, or a start value outside them, are repaired with an
// "INVALID ..." line in the status field.
int genericDblePromptBox(double* value, const char* caption, const char* title, const char* units, double lower,
                         double upper, const char* tooltip, const char* prompt, int width, int height);
int genericDblePromptBox(double& value, const char* caption, const char* title, const char* units, double lower,
                         double upper, const char* tooltip, const char* prompt, int width, int height);

// A choice among texts in the toolkit's item dialog, the entry at current
// chosen first; editable lets the user type a text of their own. 0 with the
// chosen text, -1 cancelled.
int genericChoicePromptBox(std::string& result, const char* label, const char* caption,
                           const std::list<std::string>& items, int current, bool editable);
