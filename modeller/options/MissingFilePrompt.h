#pragma once
// The two small dialogs of the file search: the question raised when a file
// a model or workspace names is not in the search path (browse or retry,
// ignore it, ignore all), and the save dialog whose file name follows the
// file type chosen.

#include "modeller/dialogs/core/FilteredSaveDialog.h"

#include <QDialog>
#include <QFileDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

class EventMuncherControlPopUp : public QDialog {
    Q_OBJECT
public:
    EventMuncherControlPopUp(QWidget* parent, const char* fileName, bool browseMode);

    void setFileName(const std::string& name);
    const std::string& fileName() const { return fileName_; }

    QLabel* PixmapLabel2;
    QLabel* textLabel;
    QLabel* textLabel_2;
    QPushButton* retryButton;
    QPushButton* ignoreButton;
    QPushButton* ignoreAllButton;

public slots:
    void browseFile();
    void retry();
    void ignoreAll();
    void ignore();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(int value);

    std::string fileName_;
    bool answering_ = false;
};

// 0 while the question is open; then 1 retry, 2 ignore, 3 ignore all,
// 5 browsed.
extern int missingFileAnswer;
// Set by the caller before it enters its nested event loop; the answer
// clears it and leaves that loop.
extern bool missingFileLoopRunning;

// Opens the question for the file without blocking; 0. The first question
// makes the dialog, and its mode stays for the run. -1 when the dialog
// cannot be made (the caller then has no question to wait for).
int eventMuncherControlPromptBox(const char* fileName, bool browseMode);
EventMuncherControlPopUp* eventMuncherControlPopUp();

// What a browse that found the file does with it (the missing file's name,
// the path chosen): the search path owner adds the folder and empties its
// caches. Unset: the choice only answers the question.
using MissingFileFoundHook = std::function<void(const std::string& fileName, const std::string& chosenPath)>;
void setMissingFileFoundHook(MissingFileFoundHook hook);

// The extension (with its point) of the filter last chosen in any filtered
// file dialog; the caller sets its default before the dialog runs.
extern QString selectedFilterExtension;

class FilterFileDialog : public QFileDialog {
    Q_OBJECT
public:
    FilterFileDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    void setSelection(const QString& text);
    const QString& selection() const { return selectionText; }

public slots:
    // Connected to filterSelected: the name in the dialog takes the filter's
    // extension, which is published in selectedFilterExtension.
    void updateFilename(const QString& filter);

private:
    QString selectionText;
};

// The filtered save dialog of the request (modal, over the main window):
// the file chosen, empty when cancelled.
std::string runFilteredSaveDialog(const FilteredSaveRequest& request);
// Fills filteredSaveDialog() with it and the last chosen extension.
void installFilteredSaveDialog();

// Runs the nested event loop until the open question is answered and gives
// the answer (0: none).
int waitForMissingFileAnswer();
