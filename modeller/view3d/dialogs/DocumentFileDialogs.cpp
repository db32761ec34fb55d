/*
 * Asks for the file names of the model's exports and puts these dialogs, with the survey dialog
 * and the report viewer, into the slots the model calls through. Both save dialogs here answer a
 * cancel with an empty string, which callers must take as no file.
 */
#include "DocumentFileDialogs.h"
#include "ReportDisplay.h"

#include "modeller/entities/StepExport.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/options/MissingFilePrompt.h"
#include "modeller/reports/ModelReport.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include "core/NativePath.h"

#include <QFileDialog>

#include <vector>

std::string askForPxoFile()
{
    std::string directory;
    std::vector<std::string> extensions;
    // Without current options the directory stays empty and the dialog picks its own starting
    // place.
    if (GlobalVariables* options = currentOptions()) options->getFileTypeSettings("Model", directory, extensions);
    return QFileDialog::getSaveFileName(getMainWindow(), QString(), nativeQPath(directory), QStringLiteral("*.pxo"))
        .toStdString();
}

std::string showIntelligentExportDialog(const std::string& directory, const std::string& proposed)
{
    QFileDialog dialog(nullptr, QStringLiteral("Intelligent Export"), nativeQPath(directory),
                       QStringLiteral("STP Files (*.stp)"));
    dialog.setObjectName(QStringLiteral("Save File Dialog"));
    dialog.setModal(true);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no suffix: "plant" becomes "plant.stp".
    dialog.setDefaultSuffix(QStringLiteral("stp"));
    dialog.selectFile(nativeQPath(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return pathFromQString(dialog.selectedFiles().first());
}

void installDocumentFileDialogs()
{
    // Until this has run, the slots do not lead to these dialogs.
    setSurveyFileDialog(showSurveyFileDialog);
    nodeExportFileChooser() = askForPxoFile;
    intelligentExportDialog() = showIntelligentExportDialog;
    reportViewerOpener() = openReportViewer;
    installFilteredSaveDialog();
}
