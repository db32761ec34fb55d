#include "AttachPlanPopUp.h"

#include "EntityPromptBoxes.h"

#include "modeller/shell/MainWindowServices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

void planOrigin(const PlanPlacement& p, float origin[3])
{
    origin[0] = p.planRefX - p.scaling * p.modelRefX;
    origin[1] = p.planRefY - p.scaling * p.modelRefY;
    origin[2] = 0.0f;
}

std::string planDimensionsText(const PlanPlacement& p)
{
    if (p.width == 0 || p.height == 0)
        return "UNKNOWN: determine manually.";
    char text[64];
    std::snprintf(text, sizeof text, "%d (width) x %d", p.width, p.height);
    return text;
}

namespace {

QDoubleSpinBox* addNumber(QDialog& dialog, QFormLayout* form, const char* name, const char* label, double low,
                          double high, double value, int decimals)
{
    auto* box = new QDoubleSpinBox(&dialog);
    box->setObjectName(name);
    box->setDecimals(decimals);
    box->setRange(low, high);
    box->setValue(value);
    form->addRow(QString::fromUtf8(label), box);
    return box;
}

}  // namespace

int showAttachPlanPromptBox(PlanPlacement& p)
{
    QDialog dialog(hasMainWindow() ? getMainWindow() : nullptr);
    dialog.setObjectName("AttachPlanPopUp");
    dialog.setWindowTitle("Attaching a Plan to a Model");
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* name = new QLabel(QString::fromStdString(p.name), &dialog);
    name->setObjectName("name");
    form->addRow("Plan:", name);
    auto* size = new QLabel(QString::fromStdString(planDimensionsText(p)), &dialog);
    size->setObjectName("dimensions");
    form->addRow("Dimensions:", size);
    QDoubleSpinBox* scaling = addNumber(dialog, form, "scaling", "Plan scaling", 1e-6, 100000, p.scaling, 6);
    QDoubleSpinBox* angle = addNumber(dialog, form, "angle",
                                      "World's orientation, anticlockwise from plan in file (degs)", -360, 360,
                                      p.angle, 4);
    QDoubleSpinBox* modelX = addNumber(dialog, form, "modelRefX", "Model reference X (m)", -1e7, 1e7, p.modelRefX, 4);
    QDoubleSpinBox* modelY = addNumber(dialog, form, "modelRefY", "Model reference Y (m)", -1e7, 1e7, p.modelRefY, 4);
    QDoubleSpinBox* planX = addNumber(dialog, form, "planRefX", "Plan reference X", -1e9, 1e9, p.planRefX, 4);
    QDoubleSpinBox* planY = addNumber(dialog, form, "planRefY", "Plan reference Y", -1e9, 1e9, p.planRefY, 4);
    QDoubleSpinBox* lower = addNumber(dialog, form, "scanSitesLower", "Scan sites lower limit (m)", -1e7, 1e7,
                                      p.scanSitesLower, 4);
    QDoubleSpinBox* upper = addNumber(dialog, form, "scanSitesUpper", "Scan sites upper limit (m)", -1e7, 1e7,
                                      p.scanSitesUpper, 4);
    QDoubleSpinBox* eye = addNumber(dialog, form, "eyeHeight", "Eye height (m)", -1e7, 1e7, p.eyeHeight, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName("buttons");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (runPromptDialog(dialog) != QDialog::Accepted)
        return -1;
    p.scaling = static_cast<float>(scaling->value());
    p.angle = static_cast<float>(angle->value());
    p.modelRefX = static_cast<float>(modelX->value());
    p.modelRefY = static_cast<float>(modelY->value());
    p.planRefX = static_cast<float>(planX->value());
    p.planRefY = static_cast<float>(planY->value());
    p.scanSitesLower = static_cast<float>(lower->value());
    p.scanSitesUpper = static_cast<float>(upper->value());
    p.eyeHeight = static_cast<float>(eye->value());
    return 0;
}
