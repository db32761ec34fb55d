/*
 * Asks for the bend radius factor in a modal dialog with five radio buttons. bendRadiusPromptBox
 * makes the dialog on first use, keeps it for later prompts, resets the choice, runs it and reads
 * the factor through getFactor only after OK. Modal input filters are suspended around the whole
 * prompt and must be resumed on each way out.
 */
#include "BendRadiusPopUp.h"

#include "EntityPromptBoxes.h"

#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <new>

BendRadiusPopUp::BendRadiusPopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName("BendRadiusPopUp");
    setModal(true);
    setSizeGripEnabled(false);
    resize(190, 184);
    setMaximumSize(220, 195);
    setWindowTitle(tr("Bend Radius"));

    BendRadiusPopUpLayout = new QVBoxLayout(this);
    BendRadiusPopUpLayout->setObjectName("BendRadiusPopUpLayout");
    BendRadiusPopUpLayout->setContentsMargins(11, 11, 11, 11);
    BendRadiusPopUpLayout->setSpacing(6);

    buttonGroup = new QGroupBox(this);
    buttonGroup->setObjectName("buttonGroup");
    QFont bold = buttonGroup->font();
    bold.setWeight(QFont::Bold);
    buttonGroup->setFont(bold);
    buttonGroup->setTitle(tr("Bend radius"));
    buttonGroup->setToolTip(tr("The arc radius of the bend, in multiples of the pipe diameter."));
    auto* column = new QVBoxLayout(buttonGroup);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    column->setAlignment(Qt::AlignTop);
    buttonGridLayout = new QGridLayout();
    buttonGridLayout->setAlignment(Qt::AlignTop);
    column->addLayout(buttonGridLayout);

    // Child widgets inherit the group box's bold font, so the buttons are set back to normal
    // weight to leave just the title bold.
    QFont normal = buttonGroup->font();
    normal.setWeight(QFont::Normal);
    auto makeButton = [&](const char* name, const char* text) {
        // Sharing buttonGroup as parent is what makes the radio buttons exclusive: Qt unchecks the
        // others when one is checked.
        auto* button = new QRadioButton(buttonGroup);
        button->setObjectName(name);
        button->setFont(normal);
        button->setText(tr(text));
        return button;
    };
    buttonFreeForm = makeButton("buttonFreeForm", "Free form");
    button1D = makeButton("button1D", "1 D");
    button15D = makeButton("button15D", "1.5 D");
    button3D = makeButton("button3D", "3 D");
    button4D = makeButton("button4D", "4 D");
    // Applies to a dialog constructed directly; bendRadiusPromptBox checks the free form button
    // before it shows the dialog.
    button15D->setChecked(true);
    buttonGridLayout->addWidget(buttonFreeForm, 0, 0, 1, 2);
    buttonGridLayout->addWidget(button1D, 1, 0);
    buttonGridLayout->addWidget(button15D, 1, 1);
    buttonGridLayout->addWidget(button3D, 2, 0);
    buttonGridLayout->addWidget(button4D, 2, 1);
    BendRadiusPopUpLayout->addWidget(buttonGroup);

    Layout2 = new QHBoxLayout();
    Layout2->setObjectName("Layout2");
    Layout2->setSpacing(6);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName("buttonOk");
    buttonOk->setText(tr("OK"));
    buttonOk->setAutoDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setText(tr("Cancel"));
    buttonCancel->setToolTip(tr("Cancel the bend patch."));
    buttonCancel->setAutoDefault(true);
    // OK first, then Cancel: Cancel ends up the default, so Return cancels.
    buttonOk->setDefault(true);
    buttonCancel->setDefault(true);
    Layout2->addWidget(buttonOk);
    Layout2->addWidget(buttonCancel);
    BendRadiusPopUpLayout->addLayout(Layout2);

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Tests the buttons in turn and relies on their being exclusive, so the order does not matter. The
// result counts pipe diameters: 1.5 on a pipe 100 mm across means a bend radius of 150 mm, while 0
// stands for free form and not for a sharp corner.
void BendRadiusPopUp::getFactor(float& factor) const
{
    if (buttonFreeForm->isChecked())
        factor = 0.0f;
    else if (button1D->isChecked())
        factor = 1.0f;
    else if (button15D->isChecked())
        factor = 1.5f;
    else if (button3D->isChecked())
        factor = 3.0f;
    else
        factor = 4.0f;
}

namespace {
// Owned by the main window; the guard forgets it if the window goes first.
QPointer<BendRadiusPopUp> theBendRadiusPopUp;
}  // namespace

BendRadiusPopUp* bendRadiusPopUp() { return theBendRadiusPopUp.data(); }

int bendRadiusPromptBox(float& factor)
{
    suspendModalInputFilters();
    if (!theBendRadiusPopUp) {
        // The nothrow form returns null when memory runs out, which the test below turns into -2
        // instead of an exception.
        theBendRadiusPopUp = new (std::nothrow) BendRadiusPopUp(getMainWindow());
        if (!theBendRadiusPopUp) {
            reportOutOfMemory();
            // This early return skips the resume further down, so the filters have to be resumed
            // here as well.
            resumeModalInputFilters();
            return -2;
        }
    }
    BendRadiusPopUp& dialog = *theBendRadiusPopUp;
    // The dialog is reused, so without this it would open on the choice left from the last prompt.
    dialog.buttonFreeForm->setChecked(true);
    const int answer = runPromptDialog(dialog);
    // Done before the answer is looked at, so that accepting and cancelling both restore the
    // filters.
    resumeModalInputFilters();
    if (answer != QDialog::Accepted)
        return -1;
    dialog.getFactor(factor);
    return 0;
}
