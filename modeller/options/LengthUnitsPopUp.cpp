#include "LengthUnitsPopUp.h"

#include "MainWindowServices.h"
#include "MessageBox.h"

#include <QPointer>
#include <QButtonGroup>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <iostream>
#include <new>

namespace {

// The main window owns the dialog: the pointer goes with it.
QPointer<LengthUnitsPopUp> instance;

QSize atLeast(const QSize& a, const QSize& b) { return a.expandedTo(b); }

}  // namespace

LengthUnitsPopUp::LengthUnitsPopUp(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("LengthUnitsPopUp"));
    setModal(modal);
    setMaximumSize(300, 500);
    setSizeGripEnabled(false);

    LengthUnitsPopUpLayout = new QVBoxLayout(this);
    LengthUnitsPopUpLayout->setObjectName("LengthUnitsPopUpLayout");
    LengthUnitsPopUpLayout->setContentsMargins(11, 11, 11, 11);
    LengthUnitsPopUpLayout->setSpacing(6);

    buttonGroup = new QGroupBox(this);
    buttonGroup->setObjectName("buttonGroup");
    buttonGroup->setMinimumSize(200, 130);
    QFont bold = buttonGroup->font();
    bold.setWeight(QFont::Bold);
    buttonGroup->setFont(bold);
    buttonGroup->setTitle("Interpret ASCII data as");
    buttonGroup->setToolTip("The length units of the incoming ASCII data.");
    QFont normal = buttonGroup->font();
    normal.setWeight(QFont::Normal);
    units = new QButtonGroup(this);
    const struct {
        QRadioButton** button;
        const char* name;
        const char* text;
        int top;
    } radios[] = {{&mmRadioButton, "mmRadioButton", "millimetres", 30},
                  {&cmRadioButton, "cmRadioButton", "centimetres", 60},
                  {&mRadioButton, "mRadioButton", "metres", 90}};
    int id = 0;
    for (const auto& r : radios) {
        *r.button = new QRadioButton(r.text, buttonGroup);
        (*r.button)->setObjectName(r.name);
        (*r.button)->setFont(normal);
        (*r.button)->setGeometry(20, r.top, 160, 22);
        units->addButton(*r.button, id++);
    }
    mRadioButton->setChecked(true);
    LengthUnitsPopUpLayout->addWidget(buttonGroup);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName("groupBox1");
    auto* groupLayout = new QVBoxLayout(groupBox1);
    auto* layout5Widget = new QWidget(groupBox1);
    layout5Widget->setObjectName("layout5");
    auto* layout5 = new QGridLayout(layout5Widget);
    layout5->setObjectName("layout5");
    layout5->setContentsMargins(11, 11, 11, 11);
    layout5->setSpacing(6);
    const struct {
        const char* label;
        QLineEdit** edit;
        const char* name;
    } fields[] = {{"Object Level", &editObjectLevel, "editObjectLevel"},
                  {"Object Colour", &editObjectColour, "editObjectColour"},
                  {"Object Weight", &editObjectWeight, "editObjectWeight"},
                  {"Centreline Level", &editCLineLevel, "editCLineLevel"},
                  {"Centreline Colour", &editCLineColour, "editCLineColour"}};
    int row = 0;
    for (const auto& f : fields) {
        layout5->addWidget(new QLabel(f.label, layout5Widget), row, 0);
        *f.edit = new QLineEdit(layout5Widget);
        (*f.edit)->setObjectName(f.name);
        layout5->addWidget(*f.edit, row, 1);
        ++row;
    }
    groupLayout->addWidget(layout5Widget);
    LengthUnitsPopUpLayout->addWidget(groupBox1);

    auto* layout15 = new QHBoxLayout;
    layout15->setObjectName("Layout15");
    layout15->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton("OK", this);
    buttonOk->setObjectName("buttonOk");
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    layout15->addWidget(buttonOk);
    layout15->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    LengthUnitsPopUpLayout->addLayout(layout15);
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(mRadioButton, editObjectLevel);
    setTabOrder(editObjectLevel, editObjectColour);
    setTabOrder(editObjectColour, editObjectWeight);
    setTabOrder(editObjectWeight, editCLineLevel);
    setTabOrder(editCLineLevel, editCLineColour);
    setTabOrder(editCLineColour, buttonOk);

    setWindowTitle("ASCII Length Units");
    resize(atLeast(minimumSizeHint(), QSize(222, 379)));
}

void LengthUnitsPopUp::populateFields(float scale, bool isInput, bool withCadFields)
{
    if (std::fabs(scale - 0.001f) < 0.00001f)
        mmRadioButton->setChecked(true);
    else if (std::fabs(scale - 0.01f) < 0.00001f)
        cmRadioButton->setChecked(true);
    else if (std::fabs(scale - 1.0f) < 0.00001f)
        mRadioButton->setChecked(true);
    else {
        std::cout << "LengthUnitsPopUp::populateFields ==> invalid entry: " << scale
                  << " (setting to metres by default)" << std::endl;
        mRadioButton->setChecked(true);
    }
    setWindowTitle(isInput ? "Choose Input Scaling" : "Choose Output Scaling");
    buttonGroup->setTitle(isInput ? "Imported File Units Are" : "Exported File Units Are");
    if (withCadFields) {
        groupBox1->show();
        resize(atLeast(minimumSizeHint(), QSize(222, 379)));
    } else {
        groupBox1->hide();
        resize(atLeast(minimumSizeHint(), QSize(220, 195)));
    }
}

float LengthUnitsPopUp::selectedScale() const
{
    if (mmRadioButton->isChecked())
        return 0.001f;
    if (cmRadioButton->isChecked())
        return 0.01f;
    return 1.0f;
}

void LengthUnitsPopUp::readCadFields(int* objectLevel, int* objectColour, int* objectWeight, int* centrelineLevel,
                                     int* centrelineColour) const
{
    const std::pair<const QLineEdit*, int*> fields[] = {{editObjectLevel, objectLevel},
                                                        {editObjectColour, objectColour},
                                                        {editObjectWeight, objectWeight},
                                                        {editCLineLevel, centrelineLevel},
                                                        {editCLineColour, centrelineColour}};
    for (const auto& [edit, out] : fields) {
        const QString text = edit->text();
        if (text.isEmpty() || !out)
            continue;
        bool ok = false;
        const int value = text.trimmed().toInt(&ok, 10);
        *out = ok ? value : 0;
    }
}

LengthUnitsPopUp* lengthUnitsPopUp() { return instance; }

namespace {

int runLengthUnitsPrompt(float* scale, int* cad[5], bool withCadFields, bool isInput)
{
    if (!instance) {
        instance = new (std::nothrow) LengthUnitsPopUp(getMainWindow(), nullptr, false, {});
        if (!instance) {
            reportOutOfMemory();
            return -2;
        }
    }
    instance->populateFields(scale ? *scale : 1.0f, isInput, withCadFields);
    const int result = instance->exec();
    if (scale)
        *scale = instance->selectedScale();
    instance->readCadFields(cad[0], cad[1], cad[2], cad[3], cad[4]);
    return result == QDialog::Accepted ? 0 : -1;
}

}  // namespace

int lengthUnitsPromptBox(float* scale, bool isInput)
{
    int scratch[5] = {};
    int* cad[5] = {&scratch[0], &scratch[1], &scratch[2], &scratch[3], &scratch[4]};
    return runLengthUnitsPrompt(scale, cad, false, isInput);
}

int lengthUnitsCadPromptBox(float* scale, int* objectLevel, int* objectColour, int* objectWeight,
                            int* centrelineLevel, int* centrelineColour, bool isInput)
{
    int* cad[5] = {objectLevel, objectColour, objectWeight, centrelineLevel, centrelineColour};
    return runLengthUnitsPrompt(scale, cad, true, isInput);
}
