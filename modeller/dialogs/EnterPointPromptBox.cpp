/*
 * Prompts for a label and two positions in a loop that ends on a cancel or on a complete valid
 * entry. The positions travel as text: positionText fills the fields and readPosition parses them
 * back. The caller's three arguments are written together at the end, so a cancel leaves them as
 * they were.
 */
#include "EnterPointPromptBox.h"

#include "EntityPromptBoxes.h"

#include "modeller/shell/MainWindowServices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Twelve significant digits with commas between, a form readPosition takes back: (1.5, 0, -2)
// gives "1.5, 0, -2".
QString positionText(const Vector& v)
{
    return QString("%1, %2, %3").arg(v.x, 0, 'g', 12).arg(v.y, 0, 'g', 12).arg(v.z, 0, 'g', 12);
}

}  // namespace

bool readPosition(const std::string& text, Vector& out)
{
    // The numbers collect here first, so out keeps its value when a later part of the text is
    // refused.
    double v[3];
    const char* at = text.c_str();
    for (int i = 0; i < 3; ++i) {
        while (*at == ' ' || *at == '\t') ++at;
        // One comma at most is skipped, and none before the first number: "1, 2 3" reads as (1, 2,
        // 3), while "1,,2,3" stops at the second comma, where strtod consumes nothing.
        if (i > 0 && *at == ',') {
            ++at;
            while (*at == ' ' || *at == '\t') ++at;
        }
        char* end = nullptr;
        v[i] = std::strtod(at, &end);
        // The finite test refuses "inf" and "nan", which strtod reads, and overflows such as
        // 1e999.
        if (end == at || !std::isfinite(v[i])) return false;
        at = end;
    }
    while (*at == ' ' || *at == '\t') ++at;
    if (*at != '\0') return false;
    out = Vector(v[0], v[1], v[2]);
    return true;
}

bool enterPointPromptBox(std::string& label, Vector& position, Vector& second)
{
    QString labelText = QString::fromStdString(label);
    QString firstText = positionText(position);
    QString secondText = positionText(position);
    for (;;) {
        // A new dialog is built for each round, so the typed texts are carried over in the three
        // strings outside the loop.
        QDialog dialog(hasMainWindow() ? getMainWindow() : nullptr);
        dialog.setObjectName("enterPointPromptBox");
        dialog.setWindowTitle("Enter Point");
        auto* layout = new QFormLayout(&dialog);
        auto* labelField = new QLineEdit(labelText, &dialog);
        labelField->setObjectName("label");
        auto* firstField = new QLineEdit(firstText, &dialog);
        firstField->setObjectName("position");
        auto* secondField = new QLineEdit(secondText, &dialog);
        secondField->setObjectName("second");
        layout->addRow("Label", labelField);
        layout->addRow("Position", firstField);
        layout->addRow("Second position", secondField);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->setObjectName("buttons");
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addRow(buttons);
        if (runPromptDialog(dialog) != QDialog::Accepted) return false;
        // What the user typed stays for the next showing.
        labelText = labelField->text();
        firstText = firstField->text();
        secondText = secondField->text();
        if (labelText.trimmed().isEmpty()) {
            showStatusMessage("A label must be supplied");
            continue;
        }
        Vector a, b;
        if (!readPosition(firstText.toStdString(), a) || !readPosition(secondText.toStdString(), b)) {
            showStatusMessage("Badly formed position");
            continue;
        }
        label = labelText.trimmed().toStdString();
        position = a;
        second = b;
        return true;
    }
}
