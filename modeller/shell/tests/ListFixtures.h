/*
 * Gives the list tests one application for the whole process and a fixture that replaces the
 * entity hooks, the status field and the message box entry, then puts the saved hooks and box
 * entry back. The selection, drag and message state is static and outlives a test, so SetUp resets
 * it. SetUp saves the old hooks before clearing them, and TearDown cancels the selection before it
 * takes the status field and hooks away.
 */
#pragma once
// What the list and browser tests share: one application, a status field
// the lists write to, fake entities behind the hook table, a recorded box.

#include "GenericListView.h"
#include "ListEntityHooks.h"
#include "ListViewIcons.h"
#include "MainWindowWidgets.h"
#include "MessageBox.h"

#include <QApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline QApplication& listTestApplication()
{
    // QApplication keeps a reference to argc and uses argv as long as it lives, so both are
    // static.
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

// An entity of the model as the hooks see it.
struct FakeEntity {
    void* parent = nullptr;
    int nodeKind = 999;
    int menuCode = 0;
    bool scanLoaded = false;
    double range = 0;
};

// Stands in for the message box: it records the call and answers at once, so no test waits for a
// user.
struct MessageRecord {
    static std::vector<std::pair<std::string, int>>& all()
    {
        static std::vector<std::pair<std::string, int>> messages;
        return messages;
    }
    static int answer;
    static int box(const char* text, int kind)
    {
        all().emplace_back(text, kind);
        return answer;
    }
};
inline int MessageRecord::answer = 0;

// Each test starts with empty hooks, no selection and a fresh status field.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        listTestApplication();
        savedHooks = listEntityHooks();
        listEntityHooks() = ListEntityHooks{};
        auto& hooks = listEntityHooks();
        // The hooks accept a null entity and give neutral values: no parent, kind 999, menu code
        // 0, range 0.
        hooks.getParentEntity = [](void* e) { return e ? static_cast<FakeEntity*>(e)->parent : nullptr; };
        hooks.getNodeKind = [](void* e) { return e ? static_cast<FakeEntity*>(e)->nodeKind : 999; };
        hooks.getPopUpMenuCode = [](void* e) { return e ? static_cast<FakeEntity*>(e)->menuCode : 0; };
        hooks.isScanLoaded = [](void* e) { return e && static_cast<FakeEntity*>(e)->scanLoaded; };
        hooks.getTargetRange = [](void* e) { return e ? static_cast<FakeEntity*>(e)->range : 0.0; };
        status = std::make_unique<QTextEdit>();
        window = std::make_unique<QWidget>();
        registerMainWindow(window.get(), nullptr, nullptr, status.get());
        MessageRecord::all().clear();
        MessageRecord::answer = 0;
        previousBox = setMessageBoxEntry(MessageRecord::box);
        GenericListView::cancelSelections();
        GenericListView::selectionClass = 999;
        GenericListView::dragArmed = false;
        GenericListView::moveNotCopy = true;
        if (!listViewPixmapsReady())
            setupListViewPixmaps(Qt::white);
    }
    void TearDown() override
    {
        // Done while the hooks and the status field are still in place. The main window pointers
        // are cleared next, because the fixture's widgets are destroyed after TearDown.
        GenericListView::cancelSelections();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        setMessageBoxEntry(previousBox);
        listEntityHooks() = savedHooks;
    }
    // An empty field splits into one empty string and gives "".
    std::string lastStatusLine() const
    {
        const QStringList lines = status->toPlainText().split('\n');
        return lines.isEmpty() ? std::string() : lines.back().toStdString();
    }
    // The list is sized and shown so that its rows have positions the mouse events can hit.
    static std::unique_ptr<GenericListView> makeList(int role, GenericListView* world = nullptr)
    {
        auto list = std::make_unique<GenericListView>(nullptr, nullptr, role, world, "list");
        list->resize(400, 300);
        list->show();
        return list;
    }

    std::unique_ptr<QTextEdit> status;
    std::unique_ptr<QWidget> window;
    ListEntityHooks savedHooks;
    MessageBoxEntry previousBox = nullptr;
};
