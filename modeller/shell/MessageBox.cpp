#include "MessageBox.h"

#include "MainWindowServices.h"
#include "RunLog.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

int toolkitMessageBox(const char* text, int kind)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::printf("%s\n", text);
        return 1;
    }
    QWidget* parent = hasMainWindow() ? getMainWindow() : nullptr;
    const QString message = QString::fromLocal8Bit(text);
    switch (kind) {
    case 2:
    case 3:
    case 5:
        return QMessageBox::question(parent, programDisplayName, message, QMessageBox::Yes | QMessageBox::No) ==
                       QMessageBox::Yes
                   ? 1
                   : 0;
    case 10:
        return QMessageBox::warning(parent, programDisplayName, message, QMessageBox::Ok | QMessageBox::Abort) ==
                       QMessageBox::Ok
                   ? 1
                   : 2;
    default:
        QMessageBox::information(parent, programDisplayName, message);
        return 1;
    }
}

MessageBoxEntry currentEntry = toolkitMessageBox;

}  // namespace

MessageBoxEntry setMessageBoxEntry(MessageBoxEntry entry)
{
    MessageBoxEntry previous = currentEntry;
    currentEntry = entry ? entry : toolkitMessageBox;
    return previous;
}

int showMessage(const char* text, int kind) { return currentEntry(text ? text : "", kind); }

int showMessageString(const std::string& text, int kind) { return showMessage(text.c_str(), kind); }

int reportOutOfMemory()
{
    char text[128];
    std::snprintf(text, sizeof text, "%s needs more memory!", programDisplayName);
    showMessage(text, 0);
    return 1;
}
