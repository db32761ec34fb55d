// The "Load Survey" file dialog.

#include "DocumentFileDialogs.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"

#include <QFileDialog>
#include <QStringList>

// Runs the dialog modally and returns the first selected path, or an empty string when the user
// cancels or nothing is selected. Missing options are logged but do not stop it: the directory and
// the extension list then stay empty, and the dialog still opens.
std::string showSurveyFileDialog()
{
    GlobalVariables* options = currentOptions();
    if (options == nullptr) {
        runLog << "PyxInterface::fileImportSurvey ==> problem getting pyxFunctionality" << std::endl;
        runLog << "PyxInterface::setStartingFilters ==> problem getting pyxFunctionality" << std::endl;
    }
    std::string directory;
    std::vector<std::string> extensions;
    if (options != nullptr) options->getFileTypeSettings("Survey", directory, extensions);
    QStringList filters;
    std::string whole;
    // Each extension becomes its own filter entry, while whole joins them with spaces. With the
    // single extension "abc", filters holds "*.abc" and whole is "abc", so the preselected filter
    // below is that entry.
    for (const std::string& extension : extensions) {
        filters << QString::fromStdString("*." + extension);
        whole += (whole.empty() ? "" : " ") + extension;
    }
    QFileDialog dialog(getMainWindow(), "Load Survey", nativeQPath(directory));
    dialog.setObjectName("fileBrowser");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(QString::fromStdString("*." + whole));
    if (dialog.exec() != QDialog::Accepted) return std::string();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : pathFromQString(chosen.front());
}
