/*
 * Checks a missing-file prompt that is opened first and waited on separately, and a file dialog
 * whose name follows its filter. ask() opens the prompt, queues a step for the nested loop and
 * returns the answer code: 5 for browsing, 2 for ignoring or closing, 3 for ignoring all or
 * Escape. Browsing goes through a replaceable entry, here answerDialog, which records the request
 * and returns a prepared answer. The entry and the hook are shared state, so the test resets both
 * at its end.
 */
#include "MissingFilePrompt.h"

#include "MainWindowServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "options_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

FileDialogRequest lastRequest;
QStringList dialogAnswer;
QStringList answerDialog(FileDialogRequest& request)
{
    lastRequest = request;
    return dialogAnswer;
}

// Asks about the file, does `step` once the nested loop runs, and gives the answer.
int ask(const char* file, std::function<void(EventMuncherControlPopUp&)> step)
{
    // Opening returns at once with 0, and missingFileAnswer stays 0 until a button, Escape or
    // closing sets it.
    EXPECT_EQ(eventMuncherControlPromptBox(file, true), 0);
    EXPECT_EQ(missingFileAnswer, 0);
    QTimer::singleShot(0, [step] { step(*eventMuncherControlPopUp()); });
    return waitForMissingFileAnswer();
}

TEST(MissingFilePrompt, BrowsesAndAnswers)
{
    app();
    const FileDialogEntry previous = setFileDialogEntry(answerDialog);
    std::vector<std::pair<std::string, std::string>> found;
    // The hook holds a reference to the local `found`, so it must be cleared before the test
    // returns.
    setMissingFileFoundHook([&](const std::string& f, const std::string& p) { found.emplace_back(f, p); });

    dialogAnswer = QStringList{"/data/pipes/pipe.sat"};
    QString label, button;
    EXPECT_EQ(ask("pipe.sat",
                  [&](EventMuncherControlPopUp& d) {
                      label = d.textLabel->text();
                      button = d.retryButton->text();
                      d.retryButton->click();
                  }),
              5);
    EXPECT_EQ(label, "Could not find \"pipe.sat\" in the search path.");
    EXPECT_EQ(button, "&Browse ...");
    EXPECT_EQ(lastRequest.filter, "*.sat");
    EXPECT_EQ(lastRequest.caption, "Search for file pipe.sat");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, "pipe.sat");
    EXPECT_FALSE(eventMuncherControlPopUp()->isVisible());

    // Cancelled browse: still answered, nothing found; no extension: "*.".
    dialogAnswer.clear();
    EXPECT_EQ(ask("README", [&](EventMuncherControlPopUp& d) {
                  label = d.textLabel->text();
                  d.retryButton->click();
              }),
              5);
    EXPECT_EQ(label, "Could not find \"README\" in the search path.");
    EXPECT_EQ(lastRequest.filter, "*.");
    // The count is still 1 from the first browse, so the cancelled one did not call the hook.
    EXPECT_EQ(found.size(), 1u);

    EXPECT_EQ(ask("a.sat", [](EventMuncherControlPopUp& d) { d.ignoreButton->click(); }), 2);
    EXPECT_EQ(ask("a.sat", [](EventMuncherControlPopUp& d) { d.ignoreAllButton->click(); }), 3);
    EXPECT_EQ(ask("a.sat",
                  [](EventMuncherControlPopUp& d) {
                      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                      // sendEvent delivers before it returns, so the event can live on the stack.
                      QApplication::sendEvent(&d, &escape);
                  }),
              3);
    EXPECT_EQ(ask("a.sat", [](EventMuncherControlPopUp& d) { d.close(); }), 2);
    setFileDialogEntry(previous);
    setMissingFileFoundHook(nullptr);
}

TEST(FilterFileDialog, TheNameFollowsTheChosenFilter)
{
    app();
    QTemporaryDir dir;
    FilterFileDialog dialog(nullptr, "exportDialog", true);
    // Qt's own widget dialog is used, so the test does not depend on the platform's file dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(dir.path());
    dialog.setSelection(dir.path() + "/model.stp");
    // This is the ending to be replaced. The new one is taken from the filter's brackets, with or
    // without a space before them: model.stp becomes model.pxf, then model.pcf.
    selectedFilterExtension = ".stp";
    dialog.updateFilename("AutoPlant (*.pxf)");
    EXPECT_EQ(selectedFilterExtension, ".pxf");
    EXPECT_EQ(dialog.selection(), dir.path() + "/model.pxf");
    dialog.updateFilename("ISOGEN(*.pcf)");
    EXPECT_EQ(selectedFilterExtension, ".pcf");
    EXPECT_EQ(dialog.selection(), dir.path() + "/model.pcf");
}

}  // namespace
