#include "EntityPromptBoxes.h"

#include "NumberInputRules.h"

#include "modeller/shell/MainWindowServices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <iostream>
#include <limits>

namespace {

PromptAnswerer answerer = nullptr;

QWidget* dialogParent() { return hasMainWindow() ? getMainWindow() : nullptr; }

int runPrompt(QDialog& dialog) { return runPromptDialog(dialog); }

QDialogButtonBox* addButtons(QDialog& dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName("buttons");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

bool inUnitRange(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// The text prompt's dialog; the caller fills and reads the field.
struct TextPrompt {
    QDialog dialog;
    QLineEdit* field = nullptr;

    TextPrompt(const char* caption, const char* title, const char* tooltip, const char* label, int width, int height)
        : dialog(dialogParent())
    {
        dialog.setObjectName("genericStringPromptBox");
        dialog.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
        auto* layout = new QVBoxLayout(&dialog);
        if (title && *title) {
            auto* heading = new QLabel(QString::fromUtf8(title), &dialog);
            heading->setObjectName("title");
            layout->addWidget(heading);
        }
        auto* labelWidget = new QLabel(QString::fromUtf8(label ? label : ""), &dialog);
        labelWidget->setObjectName("label");
        layout->addWidget(labelWidget);
        field = new QLineEdit(&dialog);
        field->setObjectName("value");
        field->setToolTip(QString::fromUtf8(tooltip ? tooltip : ""));
        layout->addWidget(field);
        addButtons(dialog, layout);
        dialog.resize(width, height);
    }
};

}  // namespace

int runPromptDialog(QDialog& dialog)
{
    return answerer ? answerer(dialog) : dialog.exec();
}

PromptAnswerer setPromptAnswerer(PromptAnswerer next)
{
    PromptAnswerer previous = answerer;
    answerer = next;
    return previous;
}

int colourPalettePromptBox(const char* name, float& red, float& green, float& blue)
{
    if (!inUnitRange(red) || !inUnitRange(green) || !inUnitRange(blue))
        return -2;
    QDialog dialog(dialogParent());
    dialog.setObjectName("colourPalettePromptBox");
    dialog.setWindowTitle(QString::fromUtf8(name ? name : ""));
    auto* layout = new QVBoxLayout(&dialog);
    auto* nameLabel = new QLabel(QString::fromUtf8(name ? name : ""), &dialog);
    nameLabel->setObjectName("name");
    layout->addWidget(nameLabel);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    QDoubleSpinBox* boxes[3] = {};
    const char* names[3] = {"red", "green", "blue"};
    const float start[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        boxes[i] = new QDoubleSpinBox(&dialog);
        boxes[i]->setObjectName(names[i]);
        boxes[i]->setRange(0.0, 1.0);
        boxes[i]->setDecimals(3);
        boxes[i]->setSingleStep(0.05);
        boxes[i]->setValue(start[i]);
        form->addRow(QString::fromLatin1(names[i]), boxes[i]);
    }
    addButtons(dialog, layout);
    if (runPrompt(dialog) != QDialog::Accepted)
        return -1;
    red = static_cast<float>(boxes[0]->value());
    green = static_cast<float>(boxes[1]->value());
    blue = static_cast<float>(boxes[2]->value());
    return 0;
}

int genericStringPromptBox(std::string& text, const char* caption, const char* title, const char* tooltip,
                           const char* label, int width, int height)
{
    if (width <= 0 || height <= 0)
        return -2;
    TextPrompt prompt(caption, title, tooltip, label, width, height);
    prompt.field->setText(QString::fromUtf8(text.c_str()));
    if (runPrompt(prompt.dialog) != QDialog::Accepted)
        return -1;
    text = prompt.field->text().toUtf8().toStdString();
    return 0;
}

int genericLengthPromptBox(double& metres, const char* caption, const char* title, double, double,
                           const char* tooltip, const char* label, int width, int height)
{
    if (width <= 0 || height <= 0 || !std::isfinite(metres))
        return -2;
    TextPrompt prompt(caption, title, tooltip, label, width, height);
    prompt.field->setText(QString::fromUtf8(filterUnits(metres, false)));
    if (runPrompt(prompt.dialog) != QDialog::Accepted)
        return -1;
    const std::string entered = prompt.field->text().toUtf8().toStdString();
    double value = 0.0;
    const double any = std::numeric_limits<double>::max();
    if (numberTextApplyFirewall(entered.c_str(), true, &value, -any, any) == 0 &&
        std::isfinite(value))
        metres = value;
    return 0;
}

int genericDblePromptBox(double& value, const char* caption, const char* label, const char* unit, double minimum,
                         double maximum, const char* tooltip, const char* extra, int width, int height)
{
    if (!std::isfinite(value) || value < minimum || value > maximum || width <= 0 || height <= 0) {
        std::cout << "genericDblePromptBox ==> input values are invalid!!" << std::endl;
        return -2;
    }
    QDialog dialog(dialogParent());
    dialog.setObjectName("genericDblePromptBox");
    dialog.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    auto* layout = new QVBoxLayout(&dialog);
    if (extra && *extra) {
        auto* extraLabel = new QLabel(QString::fromUtf8(extra), &dialog);
        extraLabel->setObjectName("extra");
        layout->addWidget(extraLabel);
    }
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto* labelWidget = new QLabel(QString::fromUtf8(label ? label : ""), &dialog);
    labelWidget->setObjectName("label");
    row->addWidget(labelWidget);
    auto* field = new QLineEdit(QString::number(value, 'g', 10), &dialog);
    field->setObjectName("value");
    field->setToolTip(QString::fromUtf8(tooltip ? tooltip : ""));
    row->addWidget(field);
    auto* unitLabel = new QLabel(QString::fromUtf8(unit ? unit : ""), &dialog);
    unitLabel->setObjectName("unit");
    row->addWidget(unitLabel);
    addButtons(dialog, layout);
    dialog.resize(width, height);
    // An entry that is no number or lies outside the bounds is asked again.
    for (int round = 0; round < 100; ++round) {
        if (runPrompt(dialog) != QDialog::Accepted)
            return -1;
        bool ok = false;
        const double entered = field->text().trimmed().toDouble(&ok);
        if (ok && std::isfinite(entered) && entered >= minimum && entered <= maximum) {
            value = entered;
            return 0;
        }
        field->setText(QString::number(value, 'g', 10));
    }
    return -1;
}
