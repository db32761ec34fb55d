#pragma once
// The main window's parts behind the services of MainWindowServices.h: the
// application, the workspace, the status field, icons and palettes.

#include "MainWindowServices.h"

class QApplication;
class QIcon;
class QTextEdit;
class QWidget;
struct ShellToolkit;

QApplication* getApplication();
QWidget* getWorkspace();
QWidget* getWorkspaceBackground();
QTextEdit* getStatusTextField();
// The main window records itself and its parts (null clears them).
void registerMainWindow(QWidget* mainWindow, QWidget* workspace, QWidget* workspaceBackground,
                        QTextEdit* statusField);

// A new icon (the caller owns it) from an XPM image.
QIcon* iconSetFromXpm(const char** xpm);
// Font size of the rich text the field shows.
void setRichTextFontSize(QTextEdit* field, int size);
void setWidgetPalette(QWidget* widget, const QColor& colour);
void unsetWidgetPalette(QWidget* widget);

// Makes the registered main window, its status field, the wait cursor and the
// toolkit's file dialog the ones the services use.
void installMainWindowWidgets(ShellToolkit& toolkit);
