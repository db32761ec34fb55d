#pragma once
// Options of the test's own in a temporary folder, reached through the
// command object as the program reaches them, a status field, and answers
// for the message and file dialogs.

#include "GlobalOptionsPopUp.h"
#include "GlobalOptionsPromptBox.h"
#include "GlobalVariables.h"
#include "MainWindowWidgets.h"
#include "MessageBox.h"
#include "OptionsTestApplication.h"
#include "modeller/dialogs/tests/OptionsCommands.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace global_options_test {

inline int messageAnswer = 1;
inline std::vector<std::string> messages;
inline QStringList directoryAnswer;
inline std::vector<FileDialogRequest> fileRequests;

inline int answerMessage(const char* text, int)
{
    messages.emplace_back(text ? text : "");
    return messageAnswer;
}

inline QStringList answerFileDialog(FileDialogRequest& request)
{
    fileRequests.push_back(request);
    return directoryAnswer;
}

// The application exists before any widget of the fixture.
struct ApplicationFirst {
    ApplicationFirst() { optionsTestApplication(); }
};

struct GlobalOptionsFixture : ::testing::Test, ApplicationFirst {
    GlobalOptionsFixture()
    {
        messageAnswer = 1;
        messages.clear();
        directoryAnswer.clear();
        fileRequests.clear();
        options = std::make_unique<GlobalVariables>(folder.path().toStdString());
        options->readOptionsFile();
        commands = std::make_unique<OptionsCommands>(options.get());
        savedCommands = pyxFnc;
        pyxFnc = commands.get();
        registerMainWindow(nullptr, nullptr, nullptr, &status);
        setHomeIsSet(true);
        savedMessage = setMessageBoxEntry(answerMessage);
        savedFileDialog = setFileDialogEntry(answerFileDialog);
        setIgnoreAllMissingFiles(false);
    }
    ~GlobalOptionsFixture() override
    {
        delete globalOptionsPopUp;
        globalOptionsPopUp = nullptr;
        setIgnoreAllMissingFiles(false);
        setMessageBoxEntry(savedMessage);
        setFileDialogEntry(savedFileDialog);
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        pyxFnc = savedCommands;
    }

    // The dialog as the program makes it, shown and active.
    GlobalOptionsPopUp& dialog()
    {
        if (!globalOptionsPopUp) {
            EXPECT_EQ(globalVariablesPromptBox(options.get()), 0);
            globalOptionsPopUp->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(globalOptionsPopUp, 30000));
        }
        return *globalOptionsPopUp;
    }

    QString statusText() const { return status.toPlainText(); }

    QTemporaryDir folder;
    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    PyxFunctionality* savedCommands = nullptr;
    QTextEdit status;
    MessageBoxEntry savedMessage = nullptr;
    FileDialogEntry savedFileDialog = nullptr;
};

// The row with the label (the first met, depth first), or null.
inline QTreeWidgetItem* findRow(QTreeWidgetItem* parent, const QString& label)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (child->text(0) == label)
            return child;
        if (QTreeWidgetItem* found = findRow(child, label))
            return found;
    }
    return nullptr;
}

inline QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& label)
{
    return findRow(tree->invisibleRootItem(), label);
}

}  // namespace global_options_test
