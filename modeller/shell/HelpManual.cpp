#include "HelpManual.h"

#include "GlobalVariables.h"
#include "MainWindowServices.h"
#include "MessageBox.h"

#include <QDesktopServices>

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

void openHelpManual(int /*which*/)
{
    // The desktop's registered reader opens the manual; no registry or shell command.
    if (!opener(QUrl::fromLocalFile(helpManualPath())))
        showMessage("Error starting Acrobat Reader\n Please ensure it is installed on your computer", 0);
}
