#include "HelpManual.h"

#include "GlobalVariables.h"
#include "MainWindowServices.h"
#include "MessageBox.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

bool desktopOpener(const QUrl& url) { return QDesktopServices::openUrl(url); }

UrlOpenerEntry opener = desktopOpener;

}  // namespace

UrlOpenerEntry setUrlOpenerEntry(UrlOpenerEntry entry)
{
    UrlOpenerEntry previous = opener;
    opener = entry ? entry : desktopOpener;
    return previous;
}

QString helpManualPath()
{
    std::string dir;
    if (GlobalVariables* options = currentOptions())
        dir = options->getOption("Files", "helpManual");
    if (dir.empty())
        getHomeDirectory(dir);
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return QString::fromLocal8Bit(dir + "manual.pdf");
}

std::string missingManualText(const QString& path)
{
    return "The manual " + std::string(path.toLocal8Bit().constData()) +
           " was not found.\n Please ensure it is installed on your computer";
}

void openHelpManual(int /*which*/)
{
    const QString path = helpManualPath();
    // Without the file there is nothing a reader could show, and blaming the
    // reader would send the user after the wrong thing.
    if (!QFileInfo(path).isFile()) {
        showMessageString(missingManualText(path), 0);
        return;
    }
    // The desktop's registered reader opens the manual; no registry or shell command.
    if (!opener(QUrl::fromLocalFile(path)))
        showMessage("Error starting Acrobat Reader\n Please ensure it is installed on your computer", 0);
}
