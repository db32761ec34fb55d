/*
 * Holds the widget side of the shell services: installMainWindowWidgets puts this file's functions
 * into the toolkit, and registerMainWindow tells them which widgets to work on. The two calls are
 * independent, because the functions look up the registered widgets only when they run. Until a
 * widget is registered, or after it is destroyed, its getter answers null and status messages are
 * dropped.
 */
#include "MainWindowWidgets.h"

#include "GlobalVariables.h"
#include "ShellToolkit.h"

#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// QPointer turns null by itself when the widget is destroyed, so no dangling pointer remains here.
// These pointers own nothing.
QPointer<QWidget> mainWindow;
QPointer<QWidget> workspace;
QPointer<QWidget> workspaceBackground;
QPointer<QTextEdit> statusField;

QStringList toolkitFileDialog(FileDialogRequest& request)
{
    QFileDialog dialog(request.parent, request.caption, request.startIn, request.filter);
    dialog.setObjectName(request.objectName);
    dialog.setOption(QFileDialog::DontResolveSymlinks, true);
    switch (request.kind) {
    case FileDialogRequest::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    // AnyFile lets the user type a name that does not exist yet; the open modes accept existing
    // files only.
    case FileDialogRequest::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileDialogRequest::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!request.selectedFilter.isEmpty())
        dialog.selectNameFilter(request.selectedFilter);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Written back after a cancel too, so the caller's request changes even when the answer is an
    // empty list.
    request.selectedFilter = dialog.selectedNameFilter();
    return accepted ? dialog.selectedFiles() : QStringList();
}

void appendStatus(const char* text, const QColor& colour)
{
    QTextEdit* field = statusField.data();
    if (!field)
        return;
    QTextDocument* document = field->document();
    // Keep the field short: at most four paragraphs after the append.
    while (document->blockCount() > 3) {
        // Selecting the first block covers just its text. Extending the selection to the start of
        // the next block takes in the paragraph separator as well; without that an empty block
        // would remain, blockCount would not fall and the loop would not end.
        QTextCursor cursor(document->firstBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Must precede the append, because the new paragraph takes the current text colour.
    field->setTextColor(colour);
    // The option is read for each message, so a changed size shows with the next one. Without
    // options the font stays as it is.
    if (GlobalVariables* options = currentOptions())
        setRichTextFontSize(field, options->StatusAreaFontSize);
    const QString message = QString::fromLocal8Bit(text ? text : "");
    // Only a message that says it is rich text is taken as markup; anything
    // else (a path with "<", a name containing "qt") is shown as written.
    const bool rich = message.trimmed().startsWith("<qt>", Qt::CaseInsensitive) ||
                      message.trimmed().startsWith("<qt ", Qt::CaseInsensitive);
    // The added <qt> makes append read plain text as markup too, so the escaped characters come
    // out as typed: "a<b" is passed as "<qt>a&lt;b</qt>" and displays as "a<b".
    field->append(rich ? message : "<qt>" + message.toHtmlEscaped() + "</qt>");
    if (QScrollBar* bar = field->verticalScrollBar())
        bar->setValue(bar->maximum());
}

// Override cursors form a stack in Qt, so each call needs its own normalCursor before the earlier
// cursor returns.
void waitCursor()
{
    if (getApplication())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void normalCursor()
{
    if (getApplication())
        QApplication::restoreOverrideCursor();
}

}  // namespace

// The cast gives null when there is no application object or when it is not a QApplication, as in
// a program without widgets.
QApplication* getApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }
QWidget* getWorkspace() { return workspace.data(); }
QWidget* getWorkspaceBackground() { return workspaceBackground.data(); }
QTextEdit* getStatusTextField() { return statusField.data(); }

void registerMainWindow(QWidget* window, QWidget* space, QWidget* background, QTextEdit* field)
{
    mainWindow = window;
    workspace = space;
    workspaceBackground = background;
    statusField = field;
}

// Goes through QPixmap, so a GUI application object must exist first.
QIcon* iconSetFromXpm(const char** xpm)
{
    const QImage image(xpm);
    return new QIcon(QPixmap::fromImage(image));
}

void setRichTextFontSize(QTextEdit* field, int size)
{
    // Sizes of 0 or less are ignored, since QFont needs a positive point size.
    if (!field || size <= 0)
        return;
    QFont font = field->document()->defaultFont();
    font.setPointSize(size);
    field->document()->setDefaultFont(font);
}

void setWidgetPalette(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    // Only the Active group changes; an inactive or disabled widget keeps its earlier highlight
    // colours.
    palette.setColor(QPalette::Active, QPalette::Highlight, colour);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    widget->setPalette(palette);
}

void unsetWidgetPalette(QWidget* widget)
{
    // A default-constructed palette sets no colours of its own, so the widget inherits its palette
    // again.
    if (widget)
        widget->setPalette(QPalette());
}

void installMainWindowWidgets(ShellToolkit& toolkit)
{
    toolkit.fileDialog = toolkitFileDialog;
    toolkit.mainWindow = [] { return mainWindow.data(); };
    toolkit.statusMessage = appendStatus;
    toolkit.setWaitCursor = waitCursor;
    toolkit.restoreCursor = normalCursor;
    // Runs without a null check; the service setWidgetCursor tests the widget before calling.
    toolkit.setWidgetCursor = [](QWidget* widget, const QCursor& cursor) { widget->setCursor(cursor); };
}
