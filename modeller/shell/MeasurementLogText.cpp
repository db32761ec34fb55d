/*
 * Implements the log widget and connects it to appendMeasurementLog through the toolkit's
 * measurementLog entry. The installed function uses whatever log and dock registerMeasurementLog
 * recorded last, so installing and registering may happen in either order. Text without a
 * registered log is dropped.
 */
#include "MeasurementLogText.h"

#include "GlobalVariables.h"
#include "MainWindowServices.h"
#include "MessageBox.h"
#include "ShellToolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTextDocumentFragment>

namespace {

QPointer<MeasurementLogText> registeredLog;
QPointer<QWidget> registeredDock;

}  // namespace

MeasurementLogText::MeasurementLogText(QWidget* parent) : QTextEdit(parent)
{
    setObjectName("measurementLogText");
    setAcceptRichText(true);
    setTabStopDistance(120);
    // Blocks editing by the user only; append, setText and clear still work from code.
    setReadOnly(true);
    // No margins or line spacing, white space kept as written.
    document()->setDefaultStyleSheet("p, blockquote, table, hr { margin: 0px; } p, blockquote { white-space: pre; }");
    applyFontSize();
}

int MeasurementLogText::logFontSize() const
{
    GlobalVariables* options = currentOptions();
    // Missing options and sizes of 0 or less both lead to 10, so setPointSize gets a positive
    // value.
    return options && options->StatusAreaFontSize > 0 ? options->StatusAreaFontSize : 10;
}

void MeasurementLogText::applyFontSize()
{
    QFont font = document()->defaultFont();
    font.setPointSize(logFontSize());
    document()->setDefaultFont(font);
}

// Hides the non-virtual QTextEdit::append: a call through a QTextEdit pointer would bypass the
// font update.
void MeasurementLogText::append(const QString& text)
{
    applyFontSize();
    QTextEdit::append(text);
}

void MeasurementLogText::setText(const QString& text)
{
    applyFontSize();
    QTextEdit::setText(text);
}

void MeasurementLogText::menuSelectAll(int) { selectAll(); }

void MeasurementLogText::copyText(int)
{
    QString selection = textCursor().selection().toPlainText();
    // Only the space character goes; tabs and line breaks stay. "X = 1.5" is copied as "X=1.5".
    selection.remove(QChar(' '));
    // Only the clipboard changes: the content and the selection stay as they were.
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(selection);
}

void MeasurementLogText::clearText(int)
{
    if (showMessage("Clear all text from the log window.\nAre you sure?", 2) != 0)
        clear();
}

void MeasurementLogText::contextMenuEvent(QContextMenuEvent* event)
{
    // Built anew for each click, so Copy reflects the selection of that moment. exec blocks until
    // the menu closes, which keeps the local menu alive long enough.
    QMenu menu(this);
    menu.addAction("&Select All", this, [this] { menuSelectAll(); });
    QAction* copy = menu.addAction("&Copy", this, [this] { copyText(); });
    copy->setEnabled(textCursor().hasSelection());
    menu.addAction("C&lear", this, [this] { clearText(); });
    menu.exec(event->globalPos());
}

void registerMeasurementLog(MeasurementLogText* log, QWidget* dock)
{
    registeredLog = log;
    registeredDock = dock;
}

void installMeasurementLogWidget(ShellToolkit& toolkit)
{
    // Dock and log are tested separately, as either may already be destroyed. Bytes are read as
    // Latin-1, unlike the status field, which uses the local 8-bit encoding.
    toolkit.measurementLog = [](const char* text) {
        if (registeredDock)
            registeredDock->show();
        if (registeredLog)
            registeredLog->append(QString::fromLatin1(text ? text : ""));
    };
}
