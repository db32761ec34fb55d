/*
 * Holds two dialogs that collect short texts, each with a function that runs it and hands back the
 * answers. NodeCreation is built anew for each question and runs through exec. LabelAnnotation is
 * a single non-modal window that is kept between questions; its prompt waits in a local event
 * loop, which accept and reject end through the file-level labelLoop pointer. The label prompt
 * repeats until its answers are complete or the user cancels, and the dialog remembers the last
 * values read from it.
 */
#include "ViewpointAndLabelDialogs.h"

#include "modeller/shell/MainWindowServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Maps 75 to bold and any other number, such as the 50 used below, to normal. It starts from the
// widget's current font, so family and size are kept.
QFont weighted(const QWidget* w, int weight)
{
    QFont f = w->font();
    f.setWeight(QFont::Weight(weight == 75 ? QFont::Bold : QFont::Normal));
    return f;
}

LabelAnnotation* theLabelDialog = nullptr;
// Set only while labelAnnotationPromptBox waits. It points at a loop on that function's stack, so
// null means there is nothing to quit.
QEventLoop* labelLoop = nullptr;

}  // namespace

NodeCreation::NodeCreation(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(name ? name : "NodeCreation");
    setModal(modal);
    auto* holder = new QWidget(this);
    holder->setGeometry(10, 10, 340, 150);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    GroupBox39 = new QGroupBox(holder);
    GroupBox39->setObjectName("GroupBox39");
    GroupBox39->setFont(weighted(GroupBox39, 75));
    auto* grid = new QGridLayout(GroupBox39);
    grid->setSpacing(6);
    textLabel1 = new QLabel(GroupBox39);
    textLabel1->setObjectName("textLabel1");
    // Children inherit the group box's bold font, so each text widget inside is set back to normal
    // weight.
    textLabel1->setFont(weighted(textLabel1, 50));
    pixmapLabel2 = new QLabel(GroupBox39);
    pixmapLabel2->setObjectName("pixmapLabel2");
    renameBox = new QLineEdit(GroupBox39);
    renameBox->setObjectName("renameBox");
    renameBox->setFont(weighted(renameBox, 50));
    textLabel2 = new QLabel(GroupBox39);
    textLabel2->setObjectName("textLabel2");
    textLabel2->setFont(weighted(textLabel2, 50));
    spinBox1 = new QSpinBox(GroupBox39);
    spinBox1->setObjectName("spinBox1");
    spinBox1->setFont(weighted(spinBox1, 50));
    spinBox1->setRange(1, 500);
    grid->addWidget(textLabel1, 0, 0);
    grid->addWidget(pixmapLabel2, 0, 1);
    grid->addWidget(renameBox, 0, 2);
    grid->addWidget(textLabel2, 1, 0);
    grid->addWidget(spinBox1, 1, 2);
    column->addWidget(GroupBox39);
    auto* row = new QHBoxLayout;
    thinButtonOk = new QPushButton(holder);
    thinButtonOk->setObjectName("thinButtonOk");
    thinButtonOk->setAutoDefault(true);
    thinButtonOk->setDefault(true);
    thinButtonCancel = new QPushButton(holder);
    thinButtonCancel->setObjectName("thinButtonCancel");
    thinButtonCancel->setAutoDefault(true);
    row->addWidget(thinButtonOk);
    row->addStretch();
    row->addWidget(thinButtonCancel);
    column->addLayout(row);
    languageChange();
    // Takes the larger of 340 by 172 and the layout's minimum in each direction, so a larger
    // minimum is not cut off.
    resize(QSize(340, 172).expandedTo(minimumSizeHint()));
    connect(thinButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(thinButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(spinBox1, &QSpinBox::valueChanged, this, &NodeCreation::spinBox1_valueChanged);
    connect(renameBox, &QLineEdit::textChanged, this, &NodeCreation::renameBox_textChanged);
}

void NodeCreation::languageChange()
{
    setWindowTitle(tr("Create Viewpoints"));
    GroupBox39->setTitle(tr("Node Creation"));
    textLabel1->setText(tr("Base Name"));
    textLabel2->setText(tr("Quantity"));
    // Plain texts: no keyboard accelerators on the buttons.
    thinButtonOk->setText(tr("OK"));
    thinButtonCancel->setText(tr("Cancel"));
}

// Sets the fields afresh and blocks in exec. It does not write to baseName; the caller reads the
// outcome from result, getName and getValue afterwards.
void NodeCreation::popUp(std::string& baseName)
{
    spinBox1->setValue(1);
    renameBox->setText(QString::fromLatin1(baseName.c_str()));
    renameBox->selectAll();
    exec();
}

// The name leaves as Latin-1 bytes, matching fromLatin1 in popUp; characters outside that set do
// not survive the conversion.
std::string NodeCreation::getName() { return renameBox->text().toLatin1().toStdString(); }
int NodeCreation::getValue() { return spinBox1->value(); }

bool createViewpointsPromptBox(std::string& base, int& quantity)
{
    NodeCreation dialog(nullptr, "NodeCreation", true);
    // An empty base is offered as "Viewpoint". The suggestion is kept in a copy, so cancelling
    // leaves both base and quantity as the caller had them.
    std::string start = base.empty() ? std::string("Viewpoint") : base;
    dialog.popUp(start);
    if (dialog.result() != QDialog::Accepted)
        return false;
    // The name is passed on as typed, so it may be empty; the quantity lies within the spin box's
    // range of 1 to 500.
    base = dialog.getName();
    quantity = dialog.getValue();
    return true;
}

LabelAnnotation::LabelAnnotation(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? name : "LabelAnnotation");
    setModal(modal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    auto* first = new QHBoxLayout;
    textLabel = new QLabel(this);
    textLabel->setObjectName("textLabel");
    editLabel = new QLineEdit(this);
    editLabel->setObjectName("editLabel");
    first->addWidget(textLabel);
    first->addWidget(editLabel);
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    buttonAddCategory = new QPushButton(this);
    buttonAddCategory->setObjectName("buttonAddCategory");
    buttonAddCategory->setMaximumSize(24, 24);
    textCategory = new QLabel(this);
    textCategory->setObjectName("textCategory");
    textCategory->setMaximumHeight(34);
    comboCategory = new QComboBox(this);
    comboCategory->setObjectName("comboCategory");
    comboCategory->setEditable(false);
    buttonOK = new QPushButton(this);
    buttonOK->setObjectName("buttonOK");
    buttonOK->setMaximumSize(64, 32);
    // Return accepts: without a default button the dialog takes the first
    // button after the one that last had focus, so after an OK that asked
    // again Return pressed Cancel.
    buttonOK->setDefault(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with focus would
    // then take Return away from OK. It is switched off here and on Cancel.
    buttonAddCategory->setAutoDefault(false);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setMaximumSize(64, 32);
    buttonCancel->setAutoDefault(false);
    second->addWidget(buttonAddCategory);
    second->addWidget(textCategory);
    second->addWidget(comboCategory);
    second->addWidget(buttonOK);
    second->addWidget(buttonCancel);
    column->addLayout(second);
    languageChange();
    setFixedHeight(66);
    setMinimumWidth(338);
    connect(buttonOK, &QPushButton::clicked, this, &LabelAnnotation::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &LabelAnnotation::reject);
    connect(buttonAddCategory, &QPushButton::clicked, this, &LabelAnnotation::addCategory);
}

void LabelAnnotation::languageChange()
{
    setWindowTitle(tr("Label Annotation"));
    textLabel->setText(tr("Label"));
    buttonAddCategory->setText(tr("+"));
    textCategory->setText(tr("Category"));
    buttonOK->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}

// The result has to be set before the loop is ended, because the prompt reads it as soon as exec
// returns. Without a waiting prompt this just closes the dialog.
void LabelAnnotation::accept()
{
    QDialog::accept();
    hide();
    if (labelLoop)
        labelLoop->quit();
}

void LabelAnnotation::reject()
{
    QDialog::reject();
    hide();
    if (labelLoop)
        labelLoop->quit();
}

void LabelAnnotation::setValues(const std::list<std::string>& categories)
{
    comboCategory->clear();
    for (const std::string& category : categories) {
        const QString text = QString::fromLatin1(category.c_str());
        // Duplicates are compared with case, so "Wall" and "wall" are both listed while a second
        // "Wall" is dropped.
        if (!category.empty() && comboCategory->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            comboCategory->addItem(text);
    }
    const int last = comboCategory->findText(QString::fromLatin1(lastCategory_.c_str()),
                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A remembered category that is no longer listed gives -1, and the box then stays on its first
    // entry.
    if (last >= 0)
        comboCategory->setCurrentIndex(last);
    editLabel->setText(QString::fromLatin1(lastLabel_.c_str()));
}

// Stores what it reads even when the prompt goes on to refuse it. That is how a label typed
// alongside a missing category is back in its field when the dialog returns.
bool LabelAnnotation::getValues(std::string& category, std::string& label)
{
    label = editLabel->text().toLatin1().toStdString();
    category = comboCategory->count() ? comboCategory->currentText().toLatin1().toStdString() : std::string();
    lastLabel_ = label;
    lastCategory_ = category;
    return true;
}

// Changes only the combo box, not the caller's list; setValues clears the box and refills it from
// that list. Cancelling, an empty text or a text already listed leaves the box and its selection
// alone.
void LabelAnnotation::addCategory()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QCoreApplication::applicationName(), tr("Enter the new category"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok || text.isEmpty())
        return;
    if (comboCategory->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    comboCategory->insertItem(0, text);
    comboCategory->setCurrentIndex(0);
}

LabelAnnotation* labelAnnotationDialog() { return theLabelDialog; }

void labelAnnotationPromptBox(std::list<std::string> categories, std::string& category, std::string& label)
{
    // Made without a parent or modality, so other windows can still be used while the prompt
    // waits, and kept on top so that they do not cover it.
    if (!theLabelDialog)
        theLabelDialog = new LabelAnnotation(nullptr, "Label Annotation", false,
                                             Qt::Dialog | Qt::WindowStaysOnTopHint);
    LabelAnnotation& dialog = *theLabelDialog;
    for (;;) {
        dialog.setValues(categories);
        // The dialog is reused and would still hold Accepted from the previous round, so the
        // result is reset before each showing.
        dialog.setResult(QDialog::Rejected);
        QEventLoop loop;
        labelLoop = &loop;
        dialog.show();
        loop.exec();
        labelLoop = nullptr;
        // Cancelling empties both outputs but does not touch the remembered label and category,
        // since getValues is not called.
        if (dialog.result() != QDialog::Accepted) {
            category.clear();
            label.clear();
            return;
        }
        dialog.getValues(category, label);
        // There is no early exit here, so when both values are missing both messages are sent, the
        // category's last.
        if (label.empty())
            showStatusMessage("A label must be supplied");
        if (category.empty() || category == "None") {
            showStatusMessage("A category must be supplied");
            continue;
        }
        // Reached only with a usable category. With category "Wall" and no label, the first
        // message has been shown and the loop starts another round; with a label too, the prompt
        // is done.
        if (!label.empty())
            return;
    }
}
