// What the model's objects ask of the browser and the lists in a program
// without widgets: the live-object table, the current task and the rename
// prompt work or answer "cancelled", and the list operations answer none.

#include "BrowserServices.h"
#include "EntityRowOps.h"
#include "ListViewIcons.h"
#include "ShellToolkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string boxTitle, boxCaption;

int renamingBox(std::string& name, const char* title, const char* caption, int)
{
    boxTitle = title;
    boxCaption = caption;
    name += " (copy)";
    return 0;
}
int emptyingBox(std::string& name, const char*, const char*, int)
{
    name.clear();
    return 0;
}
int cancellingBox(std::string& name, const char*, const char*, int)
{
    name = "edited";
    return -1;
}
bool overridingEntry(const std::string&, const char*, const char*, std::string& result)
{
    result = "from the test";
    return true;
}

TEST(BrowserServicesWithoutWidgets, ARenameIsCancelledUnlessTheToolkitsBoxAcceptsAName)
{
    std::string result = "unchanged";
    EXPECT_FALSE(renameObjectPromptBox("Pipe-1", "Rename Object", "New Name", result));
    EXPECT_EQ(result, "unchanged");

    struct Case {
        int (*box)(std::string&, const char*, const char*, int);
        bool accepted;
        std::string result;
    };
    for (const Case& c : {Case{renamingBox, true, "Pipe-1 (copy)"}, Case{emptyingBox, false, ""},
                          Case{cancellingBox, false, "unchanged"}}) {
        result = "unchanged";
        shellToolkit().renamePrompt = c.box;
        EXPECT_EQ(renameObjectPromptBox("Pipe-1", "Rename Object", "New Name", result), c.accepted) << c.result;
        EXPECT_EQ(result, c.result);
    }
    // The label heads the box, the caption titles its window.
    shellToolkit().renamePrompt = renamingBox;
    EXPECT_TRUE(renameObjectPromptBox("Pipe-1", "Rename Object", "New Name", result));
    EXPECT_EQ(boxTitle, "New Name");
    EXPECT_EQ(boxCaption, "Rename Object");

    // A test's entry answers in place of the box until null brings the box back.
    setRenamePromptEntry(overridingEntry);
    EXPECT_TRUE(renameObjectPromptBox("Pipe-1", "Rename Object", "New Name", result));
    EXPECT_EQ(result, "from the test");
    EXPECT_EQ(setRenamePromptEntry(nullptr), &overridingEntry);
    EXPECT_TRUE(renameObjectPromptBox("Pipe-1", "Rename Object", "New Name", result));
    EXPECT_EQ(result, "Pipe-1 (copy)");
    shellToolkit().renamePrompt = nullptr;
}

TEST(BrowserServicesWithoutWidgets, ALiveObjectIsFoundByItsAddressUntilItGoes)
{
    int object = 0;
    const auto address = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&object));
    EXPECT_EQ(findLiveObject(address), nullptr);
    registerLiveObject(&object);
    registerLiveObject(nullptr);
    EXPECT_EQ(static_cast<const void*>(findLiveObject(address)), &object);
    EXPECT_EQ(findLiveObject(0), nullptr);

    linkedConnectorOwner = findLiveObject(address);
    unregisterLiveObject(&object);
    EXPECT_EQ(findLiveObject(address), nullptr);
    EXPECT_EQ(linkedConnectorOwner, nullptr);
}

TEST(BrowserServicesWithoutWidgets, TheCurrentTaskIsTheEntrysUntilNullBringsTheOptionsBack)
{
    const std::string fromOptions = browserCurrentTask();
    const CurrentTaskEntry previous = setCurrentTaskEntry([] { return std::string("Registration"); });
    EXPECT_EQ(browserCurrentTask(), "Registration");
    setCurrentTaskEntry(nullptr);
    EXPECT_EQ(browserCurrentTask(), fromOptions);
    setCurrentTaskEntry(previous);
}

TEST(BrowserServicesWithoutWidgets, WithoutTheListsNothingIsMadeAndEveryCallAnswersNone)
{
    for (const SeamMember& slot : entityRowOps().members())
        EXPECT_FALSE(slot.isSet) << slot.name;
    int owner = 0;
    EXPECT_EQ(newListView(&owner, nullptr, viewpointRole, nullptr, "Viewpoint 1"), nullptr);
    EXPECT_EQ(newEntityRow(static_cast<GenericListView*>(nullptr), &owner, true, "Scan 1", 103, 0, true, true, true,
                           false, false, 0),
              nullptr);
    auto* list = reinterpret_cast<GenericListView*>(&owner);
    auto* row = reinterpret_cast<EntityListViewItem*>(&owner);
    EXPECT_EQ(listViewObject(list), nullptr);
    EXPECT_EQ(listParentWidget(list), nullptr);
    EXPECT_EQ(listCurrentItem(list), nullptr);
    // Nothing is done to a list or row that cannot be reached.
    setListParentWidget(list, nullptr);
    setListViewName(list, "Viewpoint 2");
    setListCurrentItem(list, row);
    clearListCurrentItem(list);
    makeCurrentListItem(list, row);
    clearCurrentListItem(list);
    detachListItem(row);
    appendTopListItem(list, row);
    reorderChildItems(row, std::vector<EntityListViewItem*>{row});
    deleteListView(list);

    EXPECT_FALSE(listViewPixmapsReady());
    EXPECT_EQ(listBasePixmap(picDefault), nullptr);
}

}  // namespace
