#include "ReaderErrorBox.h"

#include "scanexchange/ReaderLauncher.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
bool ignoreAll = false;
}

bool ignoreAllReaderErrors() { return ignoreAll; }
void setIgnoreAllReaderErrors(bool ignore) { ignoreAll = ignore; }

void showReaderError(int code, QWidget* parent)
{
    if (code == 0 || code == 6 || ignoreAll)
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QString::fromStdString(readerErrorMessage(code)), QMessageBox::NoButton,
                    parent);
    QPushButton* ok = box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    QPushButton* ignore = box.addButton(QStringLiteral("Ignore All"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    if (box.clickedButton() == ignore)
        ignoreAll = true;
}
