#pragma once
// Small services through which code without a reference to the main window
// reaches it: the main window, the options, named colours, the status field,
// the wait cursor and the file dialogs. They need no widget library: the
// shell's widget part (MainWindowWidgets.h) shows them once the main window
// registers its parts.

#include <QColor>
#include <QStringList>

#include <string>

class GlobalVariables;
class QCursor;
class QWidget;

bool hasMainWindow();
QWidget* getMainWindow();

// The options object behind the command object (getPyxFnc item 2), or null.
GlobalVariables* currentOptions();

// Named colour by number: 0 "white" ... 34 "red"; others "black". Names no
// table knows get a fixed colour of our own, never an invalid one.
QColor colourByIndex(int n);
// A colour by name through the shared table; never invalid (black for a name
// nobody knows).
QColor colourByName(const std::string& name);
// Appends a message to the status field (at most four stay): rich text only
// when it starts with a <qt> tag, any other text shown as it is written.
int showStatusMessage(const char* text);
void showStatusMessageColoured(const char* text, const char* colourName);
void setWaitCursor();
void restoreCursor();
// The cursor shown over one widget; nothing without the widget part.
void setWidgetCursor(QWidget* widget, const QCursor& cursor);

// The file dialogs go through one replaceable entry, so tests can answer them.
struct FileDialogRequest {
    enum Kind {
        OpenFile,
        OpenFiles,
        SaveFile,
        Directory
    };
    Kind kind = OpenFile;
    QWidget* parent = nullptr;
    QString objectName;  // "fileBrowser" or "dirBrowser"
    QString caption;
    QString startIn;
    QString filter;
    QString selectedFilter;  // in: the filter to preselect; out: the one the user left chosen
};
using FileDialogEntry = QStringList (*)(FileDialogRequest& request);
// Installs another dialog entry (null restores the toolkit's); answers the previous one.
FileDialogEntry setFileDialogEntry(FileDialogEntry entry);
QStringList runFileDialog(FileDialogRequest& request);

// One file: true and name := the chosen name (file-system bytes) when the user chose one.
bool popupFileDialog(std::string& name, const QString& startIn, const QString& filter, QWidget* parent,
                     const QString& caption, bool open);
QStringList popupOpenFilesDialog(const QString& filter, const QString& startIn, QWidget* parent,
                                 const QString& caption);
QString popupDirectoryDialog(const QString& startIn, QWidget* parent, const QString& caption);

// A name from a dialog as the bytes the file system uses.
std::string fileSystemName(const QString& name);
