#pragma once
// The file dialogs that the model's commands ask through: the "Load Survey"
// dialog, the node export's "*.pxo" save dialog and the intelligent export's
// STEP save dialog, the report viewer the model report export opens and
// the exports' and reports' filtered save dialog; and the one call that installs them in the model's seams.

#include <string>

void installDocumentFileDialogs();

std::string showSurveyFileDialog();
std::string askForPxoFile();
std::string showIntelligentExportDialog(const std::string& directory, const std::string& proposed);
