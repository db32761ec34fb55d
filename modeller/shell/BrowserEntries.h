#pragma once
// The list side of the components browser's entries: making an entry's row,
// the Object Info rows, the rename prompt, and the menu tables as the list
// views' PopFunction lists. installBrowserEntryHooks connects the entry base
// of the scan library and the list views to all of it.

#include "BrowserServices.h"
#include "PopFunction.h"

#include <scan/targets/CompBrowserEntry.h>

#include <QDialog>

#include <string>
#include <vector>

struct ShellToolkit;
class QGroupBox;
class QLineEdit;
class QPushButton;

void installBrowserEntryHooks();

// A browser menu as a list of PopFunction entries (made once, kept for the process).
PopFunctionList* popFunctionsOf(const BrowserMenu& menu);
// A new vector (the caller owns it) of the tables' PopFunction lists.
std::vector<PopFunctionList*>* popFunctionTables(const std::vector<const BrowserMenu*>& menus);

// One row of the Object Info page.
class CompBrowserInfoItem : public CompBrowserEntry {
public:
    CompBrowserInfoItem(const std::vector<std::string>& columns, int kind);
    ~CompBrowserInfoItem() override;
    const char* getName() const override;
    std::vector<std::string>& getColumnTexts() override { return columns; }
    // The object whose address the second column holds in hexadecimal, when that
    // object is alive (in the live-object table); null otherwise.
    CompBrowserEntry* getLinkedEntry() override;
    int getKind() const override { return kind; }
    int infoMenuAction(int table, int entry) override;
    int getEntryType() const override { return 2; }

    std::vector<std::string> columns;
    int kind;
};

// The row state a page's filling carries from one information row to the
// next (with linkedConnectorOwner).
extern EntityListViewItem* connectorItem;

// Whether coordinates show Northing/Easting (the Y row first); replaceable.
using NorthingEastingEntry = bool (*)();
NorthingEastingEntry setNorthingEastingEntry(NorthingEastingEntry entry);

// The rename prompt: a group box titled with the question (the dialog's
// object name) around one line edit, and "OK" and "Cancel". OK and Return
// accept only a text that is not empty, unless allowEmpty is set. Names of
// any length pass unchanged.
class RenameObjectPopUp : public QDialog {
    Q_OBJECT
public:
    explicit RenameObjectPopUp(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    QLineEdit* renameBox = nullptr;
    QPushButton* thinButtonOk = nullptr;
    QPushButton* thinButtonCancel = nullptr;
    QGroupBox* GroupBox39 = nullptr;
    int allowEmpty = 0;

public slots:
    void accept() override;
};
// The dialog itself: 0 accepted (name := the edited text), -1 cancelled
// (name unchanged). title heads the group box, caption is the window's.
int renameObjectPromptBox(std::string& name, const char* title, const char* caption, int allowEmpty);
// The toolkit's rename prompt becomes this dialog.
void installRenamePromptWidget(ShellToolkit& toolkit);
