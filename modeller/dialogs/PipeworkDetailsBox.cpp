/*
 * Runs one shared dialog that edits a pipework group's attributes as a map of texts.
 * newPipeworkPromptBox makes the dialog on first use, fills its lists, loads the map with
 * setValues and, once the dialog is accepted, collects the fields with getValues. The lists must
 * be filled before setValues, since sizes and ratings are chosen by matching list entries. Because
 * the dialog is reused, setValues gives a default to each field but the name that the map leaves
 * open.
 */
#include "PipeworkDetailsBox.h"

#include "EntityPromptBoxes.h"

#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include <QPointer>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cctype>
#include <cstdlib>

// getValues pairs these keys with its texts by position and setValues compares the same words as
// literals, so a change of order or spelling has to be made in all three places.
const char* const pipeworkDetailKeys[7] = {"Name", "PipeD", "Rating", "Gasket", "InsThick", "Spec", "Serv"};

namespace {

// The main window owns the dialog: the pointer goes with it.
QPointer<NewPipeworkPopup> theDialog;

// An empty text passes, since no character refuses it. A carriage return is let through, so a word
// ending in one still counts as letters. The unsigned char matters: isalpha is undefined for the
// negative values that accented Latin-1 letters give where char is signed.
bool onlyLetters(const std::string& text)
{
    for (unsigned char c : text)
        if (!std::isalpha(c) && c != '\r')
            return false;
    return true;
}

bool readWhole(const std::string& text, double* value)
{
    // Needed because strtod leaves end at the start of an empty text, which is also its end, and
    // the test below would accept it as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Trailing characters refuse the text: "1.5" reads 1.5, "1.5in" fails and leaves *value alone.
    if (end != text.c_str() + text.size())
        return false;
    *value = v;
    return true;
}

// A nominal size: W, N/D, or W N/D; the fraction counts only when D is above
// 1e-6.
bool readNominalSize(const std::string& text, double* value)
{
    // The first blank parts whole from fraction: "1 1/2" gives "1" and "1/2", read as 1 + 0.5 =
    // 1.5. A second blank refuses the text.
    const auto blank = text.find(' ');
    const std::string whole = blank == std::string::npos ? text : text.substr(0, blank);
    const std::string fraction = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    if (fraction.find(' ') != std::string::npos)
        return false;
    auto readFraction = [](const std::string& f, double* v) {
        const auto slash = f.find('/');
        double n = 0, d = 0;
        if (slash == std::string::npos || !readWhole(f.substr(0, slash), &n) || !readWhole(f.substr(slash + 1), &d))
            return false;
        *v = d > 1e-6 ? n / d : 0.0;
        // A zero D is no failure: "2 1/0" reads as 2.
        return true;
    };
    double w = 0, f = 0;
    if (blank == std::string::npos) {
        if (whole.find('/') != std::string::npos)
            return readFraction(whole, value);
        if (!readWhole(whole, &w))
            return false;
        *value = w;
        return true;
    }
    if (!readWhole(whole, &w) || !readFraction(fraction, &f))
        return false;
    *value = w + f;
    return true;
}

void fillCombo(QComboBox* box, const std::vector<std::string>& entries)
{
    box->clear();
    // Keyed by number, so "2", "10" and "1 1/2" are listed as 1 1/2, 2, 10; sorted as text, "10"
    // would come before "2".
    std::map<double, std::string> sized;
    for (const std::string& entry : entries) {
        if (onlyLetters(entry)) {
            box->addItem(QString::fromLatin1(entry.c_str()));
            continue;
        }
        double value = 0;
        if (readNominalSize(entry, &value))
            sized.emplace(value, entry);  // the first text of each value stays
    }
    for (const auto& [value, text] : sized)
        box->addItem(QString::fromLatin1(text.c_str()));
}

void selectText(QComboBox* box, const std::string& text, bool& set)
{
    // The match is on text, not on size: "1.5" does not select "1 1/2". Without a match the flag
    // stays false and setValues falls back to the first entry.
    const int index = box->findText(QString::fromLatin1(text.c_str()), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        box->setCurrentIndex(index);
        set = true;
    }
}

// Latin-1 is the counterpart of the fromLatin1 calls that fill the fields, so accented letters
// from the map come back as the same bytes; characters outside Latin-1 do not survive.
std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

NewPipeworkPopup::NewPipeworkPopup(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? name : "NewPipeworkPopup");
    setModal(modal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    auto label = [&](QLabel*& l, const char* objectName, int row) {
        l = new QLabel(this);
        l->setObjectName(objectName);
        grid->addWidget(l, row, 0);
    };
    auto edit = [&](QLineEdit*& e, const char* objectName, int row) {
        e = new QLineEdit(this);
        e->setObjectName(objectName);
        grid->addWidget(e, row, 1);
    };
    auto combo = [&](QComboBox*& c, const char* objectName, int row) {
        c = new QComboBox(this);
        c->setObjectName(objectName);
        c->setEditable(false);
        grid->addWidget(c, row, 1);
    };
    label(nameLabel, "nameLabel", 0);
    edit(nameEdit, "nameEdit", 0);
    label(pipeDiamLabel, "pipeDiamLabel", 1);
    combo(pipeDiamCombo, "pipeDiamCombo", 1);
    label(ratingLabel, "ratingLabel", 2);
    combo(ratingCombo, "ratingCombo", 2);
    label(gasketLabel, "gasketLabel", 3);
    edit(gasketEdit, "gasketEdit", 3);
    label(insuThickLabel, "insuThickLabel", 4);
    combo(insuThickCombo, "insuThickCombo", 4);
    label(extra1Label, "extra1Label", 5);
    edit(extra1Edit, "extra1Edit", 5);
    label(extra2Label, "extra2Label", 6);
    edit(extra2Edit, "extra2Edit", 6);
    column->addLayout(grid);
    auto* row = new QHBoxLayout;
    okButton = new QPushButton(this);
    okButton->setObjectName("okButton");
    okButton->setAutoDefault(true);
    okButton->setDefault(true);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName("cancelButton");
    row->addWidget(okButton);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(cancelButton);
    column->addLayout(row);
    // Comes after the last widget is made, because it writes to the labels and buttons through
    // their pointers.
    languageChange();
    connect(okButton, &QPushButton::clicked, this, &NewPipeworkPopup::accept);
    connect(cancelButton, &QPushButton::clicked, this, &NewPipeworkPopup::reject);
}

void NewPipeworkPopup::languageChange()
{
    setWindowTitle(tr("Pipework Details"));
    nameLabel->setText(tr("Name"));
    pipeDiamLabel->setText(tr("Pipe Diameter"));
    ratingLabel->setText(tr("Rating"));
    gasketLabel->setText(tr("Gasket Thickness"));
    insuThickLabel->setText(tr("Insulated?"));
    extra1Label->setText(tr("Specification"));
    extra2Label->setText(tr("Service"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
}

// QDialog's own accept and reject hide the dialog and end the nested loop
// that runs it.
void NewPipeworkPopup::accept() { QDialog::accept(); }
void NewPipeworkPopup::reject() { QDialog::reject(); }

void NewPipeworkPopup::fillLists(const std::vector<std::string>& sizes, const std::vector<std::string>& ratings)
{
    fillCombo(pipeDiamCombo, sizes);
    fillCombo(ratingCombo, ratings);
    // setValues relies on this order: index 0 is "No", index 1 is "Yes".
    insuThickCombo->clear();
    insuThickCombo->addItem(tr("No"));
    insuThickCombo->addItem(tr("Yes"));
}

void NewPipeworkPopup::setValues(const std::map<std::string, std::string>& map, const PipeworkDetailsSources* window)
{
    // Just the pointer is kept, for the name check in getValues, so the sources must outlive any
    // later getValues call on this dialog.
    window_ = window;
    bool diameter = false, rating = false, gasket = false, insulated = false, spec = false, serv = false;
    // Keys not named here are passed over. The flags record which fields received a value.
    for (const auto& [key, value] : map) {
        const QString text = QString::fromLatin1(value.c_str());
        if (key == "Name") {
            nameEdit->setText(text);
        } else if (key == "PipeD") {
            selectText(pipeDiamCombo, value, diameter);
        } else if (key == "Rating") {
            selectText(ratingCombo, value, rating);
        } else if (key == "Gasket") {
            gasketEdit->setText(text);
            gasket = true;
        } else if (key == "InsThick") {
            insuThickCombo->setCurrentIndex(value == "Yes" ? 1 : 0);
            insulated = true;
        } else if (key == "Spec") {
            extra1Edit->setText(text);
            spec = true;
        } else if (key == "Serv") {
            extra2Edit->setText(text);
            serv = true;
        }
    }
    if (!diameter)
        pipeDiamCombo->setCurrentIndex(pipeDiamCombo->count() ? 0 : -1);
    if (!rating)
        ratingCombo->setCurrentIndex(ratingCombo->count() ? 0 : -1);
    if (!gasket) {
        std::string thickness = "0.003";
        // A separate text, so a lookup that fails after writing to it cannot disturb the 0.003
        // default.
        std::string fromCatalogue;
        if (window && window->gasketThickness && window->gasketThickness(fromCatalogue))
            thickness = fromCatalogue;
        gasketEdit->setText(QString::fromLatin1(thickness.c_str()));
    }
    if (!insulated)
        insuThickCombo->setCurrentIndex(insuThickCombo->count() ? 0 : -1);
    if (!spec)
        extra1Edit->clear();
    if (!serv)
        extra2Edit->clear();
}

bool NewPipeworkPopup::getValues(std::map<std::string, std::string>& map, const std::string* editedGroupName) const
{
    const std::string name = latin1(nameEdit->text());
    if (name.empty())
        return false;
    // An edited group already holds its own name, so the uniqueness check would refuse an
    // unchanged one.
    if (!(editedGroupName && *editedGroupName == name)) {
        if (window_ && window_->isNameFree && !window_->isNameFree(name))
            return false;
    }
    const std::string texts[7] = {name,
                                  latin1(pipeDiamCombo->currentText()),
                                  latin1(ratingCombo->currentText()),
                                  latin1(gasketEdit->text()),
                                  latin1(insuThickCombo->currentText()),
                                  latin1(extra1Edit->text()),
                                  latin1(extra2Edit->text())};
    // insert leaves an existing key alone, so a map that should take the field texts has to be
    // emptied first.
    for (int i = 0; i < 7; ++i)
        if (!texts[i].empty())
            map.insert({pipeworkDetailKeys[i], texts[i]});
    return true;
}

NewPipeworkPopup* newPipeworkPopup() { return theDialog; }

bool newPipeworkPromptBox(std::map<std::string, std::string>& map, const std::string& pipeStandard,
                          const std::string& flangeStandard, const PipeworkDetailsSources& window,
                          const std::string* editedGroupName, bool show)
{
    // The guarded pointer turns null when the main window deletes the dialog; the next call then
    // makes and fills a new one.
    if (!theDialog) {
        theDialog = new NewPipeworkPopup(hasMainWindow() ? getMainWindow() : nullptr, "NewPipeworkPopup");
        // Without a catalogue the lists hold only "Unspecified".
        const std::vector<std::string> none{"Unspecified"};
        theDialog->fillLists(window.pipeSizes ? window.pipeSizes(pipeStandard) : none,
                             window.pipeRatings ? window.pipeRatings(flangeStandard) : none);
    }
    NewPipeworkPopup& dialog = *theDialog;
    dialog.setValues(map, &window);
    if (!show) {
        if (auto it = map.find("Name"); it != map.end())
            dialog.nameEdit->setText(QString::fromLatin1(it->second.c_str()));
        dialog.getValues(map, editedGroupName);
        return true;
    }
    for (;;) {
        // Emptied so that the field texts win over the caller's entries; after a cancel the map
        // therefore comes back empty. The fields keep what was typed from one round to the next,
        // as setValues ran before the loop.
        map.clear();
        dialog.setModal(true);
        if (runPromptDialog(dialog) != QDialog::Accepted)
            return false;
        if (dialog.getValues(map, editedGroupName))
            return true;
        showMessage("That name is already in use, please use a unique name", 0);
    }
}
