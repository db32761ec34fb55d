#include "NumberInputFields.h"

#include "modeller/shell/RunLog.h"

#include <QLabel>
#include <QLineEdit>

#include <iostream>

namespace {
// Set when the change rule restores a field: the text-changed call that the
// restore causes is the rule's own echo and is skipped.
bool changeRuleEcho = false;
}  // namespace

void updateUnitsWidgets(QLabel* label)
{
    if (!label)
        return;
    switch (currentIOUnits()) {
    case 0: label->setText("m"); break;
    case 1:
    case 2: label->setText(""); break;
    default: runLog << "PyxFunctionality::updateUnitsWidgets() ==> unknown IO units type !!" << std::endl;
    }
}

void numberInputChangeFirewall(QLineEdit* field, QString* previousText, bool isLength)
{
    if (!field || !previousText)
        return;
    const std::string previous = numberRuleText(*previousText);
    if (changeRuleEcho) {
        changeRuleEcho = false;
        return;
    }
    std::string text = numberRuleText(field->text());
    stripCompassSuffix(text);
    if (text.empty()) {
        *previousText = QString();
        return;
    }
    if (numberTextChangeRule(text, isLength)) {
        *previousText = QString::fromStdString(text);
        return;
    }
    const QString restored = QString::fromStdString(previous);
    // Only a restore that changes the text sends the notification the flag
    // stands for; a flag left set would swallow the next real edit.
    if (field->text() != restored) {
        changeRuleEcho = true;
        field->setText(restored);
        changeRuleEcho = false;
    }
}

int numberInputApplyFirewall(QLineEdit* field, bool isLength, double* value, double lower, double upper)
{
    return numberFieldTextApplyFirewall(field ? field->text().toStdString() : std::string(), isLength, value, lower,
                                        upper);
}
