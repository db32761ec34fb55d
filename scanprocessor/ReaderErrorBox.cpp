#include "ReaderErrorBox.h"

#include "GuiThreadCall.h"

#include "core/NativePath.h"
#include "scanexchange/ReaderLauncher.h"

#include <QMessageBox>
#include <QPushButton>

#include <set>

namespace {
bool ignoreAll = false;
std::set<std::string> reportedScans;
void showReaderErrorHere(int code, QWidget* parent, const std::string& scanPath, const std::string& reason);
}

bool ignoreAllReaderErrors() { return ignoreAll; }
void setIgnoreAllReaderErrors(bool ignore) { ignoreAll = ignore; }

bool readerErrorShownFor(const std::string& scanPath) { return reportedScans.count(scanPath) != 0; }
void forgetReaderError(const std::string& scanPath) { reportedScans.erase(scanPath); }

std::string readerErrorText(int code, const std::string& scanPath, const std::string& reason)
{
    std::string text = readerErrorMessage(code);
    if (!reason.empty())
        text += "\n\n" + reason;
    if (!scanPath.empty())
        text += "\n\nScan file: " + nativePath(scanPath);
    return text;
}

std::string readerFailureLogLine(const std::string& what, int code, const std::string& scanPath,
                                 const std::string& reason)
{
    std::string line = what + " " + nativePath(scanPath) + " failed: " + readerErrorMessage(code);
    if (!reason.empty())
        line += " (" + reason + ")";
    return line;
}

void showReaderError(int code, QWidget* parent, const std::string& scanPath, const std::string& reason)
{
    if (code == 0 || code == 6)
        return;
    // The flag, the scans reported and the box are the GUI thread's.
    runOnGuiThread([&] { showReaderErrorHere(code, parent, scanPath, reason); });
}

namespace {
void showReaderErrorHere(int code, QWidget* parent, const std::string& scanPath, const std::string& reason)
{
    if (ignoreAll)
        return;
    if (!scanPath.empty() && !reportedScans.insert(scanPath).second)
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QString::fromLocal8Bit(readerErrorText(code, scanPath, reason)), QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    QPushButton* ignore = box.addButton(QStringLiteral("Ignore All"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    if (box.clickedButton() == ignore)
        ignoreAll = true;
}
}  // namespace
