#include "PipeworkDetailsBox.h"

#include "EntityPromptBoxes.h"

#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

const char* const pipeworkDetailKeys[7] = {"Name", "PipeD", "Rating", "Gasket", "InsThick", "Spec", "Serv"};

namespace {

const char* const fieldLabels[7] = {"Name",     "Pipe Diameter", "Rating", "Gasket Thickness",
                                    "Insulated?", "Specification", "Service"};

// The values the fields held when the dialog last closed.
std::map<std::string, std::string>& lastValues()
{
    static std::map<std::string, std::string> values;
    return values;
}

}  // namespace

bool pipeworkDetailsPromptBox(std::map<std::string, std::string>& map, const std::string& pipeStandard,
                              const std::string& flangeStandard, bool (*nameAccepted)(const std::string&, void*),
                              void* context, bool ask)
{
    std::map<std::string, std::string> values = lastValues();
    for (const char* key : pipeworkDetailKeys)
        if (auto it = map.find(key); it != map.end())
            values[key] = it->second;
    if (!ask) {
        values["Name"] = map.count("Name") ? map["Name"] : std::string();
    } else {
        QDialog dialog(hasMainWindow() ? getMainWindow() : nullptr);
        dialog.setObjectName("New Pipework");
        dialog.setWindowTitle("Pipework Details");
        auto* layout = new QVBoxLayout(&dialog);
        auto* form = new QFormLayout;
        layout->addLayout(form);
        QLineEdit* fields[7] = {};
        for (int i = 0; i < 7; ++i) {
            fields[i] = new QLineEdit(QString::fromUtf8(values[pipeworkDetailKeys[i]].c_str()), &dialog);
            fields[i]->setObjectName(pipeworkDetailKeys[i]);
            form->addRow(fieldLabels[i], fields[i]);
        }
        auto* pipe = new QLabel(QString::fromUtf8(pipeStandard.c_str()), &dialog);
        pipe->setObjectName("pipeStandard");
        form->addRow("Pipe standard", pipe);
        auto* flange = new QLabel(QString::fromUtf8(flangeStandard.c_str()), &dialog);
        flange->setObjectName("flangeStandard");
        form->addRow("Flange standard", flange);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        for (;;) {
            if (runPromptDialog(dialog) != QDialog::Accepted)
                return false;
            const std::string name = fields[0]->text().trimmed().toUtf8().toStdString();
            if (!name.empty() && (nameAccepted == nullptr || nameAccepted(name, context))) {
                for (int i = 0; i < 7; ++i)
                    values[pipeworkDetailKeys[i]] = fields[i]->text().trimmed().toUtf8().toStdString();
                break;
            }
            showMessage("That name is already in use, please use a unique name", 0);
        }
    }
    lastValues() = values;
    for (const char* key : pipeworkDetailKeys) {
        map.erase(key);
        if (!values[key].empty())
            map[key] = values[key];
    }
    return true;
}
