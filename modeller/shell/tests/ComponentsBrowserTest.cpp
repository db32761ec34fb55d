/*
 * Exercises the components browser at two levels: single entries placed straight into a list view,
 * and a whole browser window with its tabs. The fixture swaps process-wide hooks before a test
 * (rename prompt, current task, command object) and restores or clears them afterwards, so tests
 * steer the code through hooks instead of dialogs. A top-level entry is constructed, given a list
 * with setListView and then asked for its row with idItem, after which getTreeItem returns that
 * row. The tests read rows, menus, message records and the clipboard back to judge the result.
 */
#include "BrowserEntries.h"
#include "ComponentsBrowser.h"
#include "DebugFlags.h"
#include "EntityListViewItem.h"
#include "ListFixtures.h"
#include "RecordingCommands.h"
#include "RunLog.h"

#include <QAction>
#include <QClipboard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>

#include <gtest/gtest.h>

namespace {

// An entry of a given kind and type, counting what is done to it.
class KindEntry : public CompBrowserEntry {
public:
    // With no parent the entry is a top-level one. An entry built with another as its parent takes
    // its place in the list from that parent, so it needs no setListView call of its own.
    KindEntry(int kind, int type, std::string name = "entry", CompBrowserEntry* parent = nullptr)
        : CompBrowserEntry(parent), kind_(kind), type_(type), name_(std::move(name))
    {
    }
    // The pointer leads into name_ and may go stale at the next setName, so a caller that needs
    // the text for longer has to copy it.
    const char* getName() const override { return name_.c_str(); }
    int getKind() const override { return kind_; }
    int getEntryType() const override { return type_; }
    // Accepts whatever name it is given and ignores the second argument. Returning true is what
    // lets a rename go through to the row's text.
    bool setName(const char* name, int) override
    {
        name_ = name;
        return true;
    }
    // Counts the call and leaves the object alive, so a test can still read removed after a delete
    // choice.
    void removeFromOwner() override { ++removed; }
    int removed = 0;

private:
    int kind_, type_;
    std::string name_;
};

// A command object that names "sat" the model extension.
class ModelCommands : public RecordingCommands {
public:
    // Looks at codeB alone: 13 yields the extension and returns 0, and other values return 1 with
    // out untouched. The result points at a member of this object, so the caller doesn't own it
    // and it must not be used once the object is gone.
    int getGlobalVariable(unionType* out, int codeB, int, int) override
    {
        if (codeB != 13)
            return 1;
        out->p = &extension;
        return 0;
    }
    std::string extension = "sat";
};

int prompts = 0;
// Answers the rename prompt at once, without a dialog. The name carries the running count, so the
// third prompt gives "renamed3" and a test can tell which row received which answer.
bool countPrompt(const std::string&, const char*, const char*, std::string& result)
{
    ++prompts;
    result = "renamed" + std::to_string(prompts);
    return true;
}

// The fixture installs this task by default; under it a target gets a row of its own below its
// scan.
std::string registrationTask() { return "Registration"; }
// Under this task a target gets no row, and the scan's existing rows are sorted instead.
std::string pipeworkTask() { return "Pipework"; }
// Installed as the hook, this goes with the 133 row standing before the 132 row. A null hook goes
// with the opposite order.
bool northingFirst() { return true; }

class BrowserTest : public ListTest {
protected:
    // The two setters hand back the entry they replace, which is kept so that TearDown can put it
    // back. The prompt count restarts here because it is a global that outlives a single test.
    void SetUp() override
    {
        ListTest::SetUp();
        installBrowserEntryHooks();
        prompts = 0;
        previousPrompt = setRenamePromptEntry(countPrompt);
        previousTask = setCurrentTaskEntry(registrationTask);
        pyxFnc = &commands;
    }
    // pyxFnc must be cleared because it points at a member of this fixture, which is destroyed
    // after the test. The northing hook goes back to null, since one of the tests sets it and
    // nothing stores an earlier value.
    void TearDown() override
    {
        pyxFnc = nullptr;
        setRenamePromptEntry(previousPrompt);
        setCurrentTaskEntry(previousTask);
        setNorthingEastingEntry(nullptr);
        ListTest::TearDown();
    }
    static std::vector<std::string> headers(GenericListView* list)
    {
        std::vector<std::string> texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts.push_back(list->headerItem()->text(c).toStdString());
        return texts;
    }
    ModelCommands commands;
    RenamePromptEntry previousPrompt = nullptr;
    CurrentTaskEntry previousTask = nullptr;
    // Member initialisers run before SetUp, and a QWidget can't be made without an application
    // object. The comma expression therefore calls listTestApplication() first and then makes the
    // widget.
    std::unique_ptr<QWidget> mainWidget{(listTestApplication(), new QWidget)};
    // Has to stay below mainWidget: members are initialised in declaration order, and this one
    // dereferences that pointer.
    QWidget& mainWindow = *mainWidget;
};

TEST_F(BrowserTest, BaseEntryAnswersUnknownAndIndexFunctionsServeTheirKinds)
{
    CompBrowserEntry base;
    EXPECT_STREQ(base.getName(), "(unknown)");
    // Asking three times shows that the columns are not appended to between calls: one text comes
    // back each time.
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(base.getColumnTexts(), std::vector<std::string>{"(unknown)"});
    KindEntry generic(104, 999), annotation(110, 4), point(151, 1);
    // The index functions separate two failures: -1 means there is no entry, and -2 means an entry
    // of a kind the function doesn't serve. Kind 104 gives 4, the position of the menu that the
    // selection test below expects for such entries.
    EXPECT_EQ(getIndexCmpBrsrStandAlones(nullptr), -1);
    EXPECT_EQ(getIndexCmpBrsrStandAlones(&generic), 4);
    EXPECT_EQ(getIndexCmpBrsrStandAlones(&annotation), -2);
    EXPECT_EQ(getIndexCmpBrsrTargets(&point), -2);
    EXPECT_EQ(getEntryTypeOf(nullptr), 999);
}

// The entries' trace lines reach the run log with the browser's debug flag
// set when the hooks are installed, and only then.
TEST_F(BrowserTest, EntryTraceLinesFollowTheDebugFlag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug flag set" : "debug flag cleared");
        const std::string path = dir.filePath(debug ? "on.log" : "off.log").toStdString();
        ASSERT_TRUE(openRunLog(path));
        componentsBrowserDebug = debug;
        installBrowserEntryHooks();
        {
            // The copy runs the base class's copy constructor, and the closing brace destroys both
            // objects, so all three trace lines have had their chance before the log is read.
            KindEntry entry(104, 999);
            KindEntry copy(entry);
        }
        // Closing first makes sure that buffered lines are in the file when it is read back.
        runLog.close();
        // The flag is global, so it is cleared and the hooks installed again before any check can
        // leave the test. Otherwise later tests would run with tracing on.
        componentsBrowserDebug = false;
        installBrowserEntryHooks();
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The constructor's line must be the very first text in the log. The other two are
        // searched with a leading newline, so they must begin a line of their own.
        const bool made = text.find("CompBrowserEntry::CompBrowserEntry(CompBrowserEntry *parentEnt) 0x") == 0;
        const bool copied = text.find("\nCompBrowserEntry::CompBrowserEntry( const CompBrowserEntry &right ) 0x") !=
                            std::string::npos;
        const bool destroyed = text.find("\nCompBrowserEntry::~CompBrowserEntry( void ) 0x") != std::string::npos;
        EXPECT_EQ(made, debug);
        EXPECT_EQ(copied, debug);
        EXPECT_EQ(destroyed, debug);
        if (!debug) {
            EXPECT_EQ(text, "");
        }
    }
}

TEST_F(BrowserTest, DeleteOnATargetAsksNothingAndOnAScanAsksFirst)
{
    GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "scans");
    auto* scan = new KindEntry(106, 3, "scan.wzc");
    scan->setListView(&list);
    ASSERT_EQ(scan->idItem(), 1);
    // Only the scan was given the list. The target finds it through its parent, and its row hangs
    // below the scan's row.
    KindEntry target(114, 1, "T1", scan);
    ASSERT_EQ(target.idItem(), 1);
    ASSERT_NE(target.getTreeItem(), nullptr);
    EXPECT_EQ(target.getTreeItem()->parent(), scan->getTreeItem());

    // On a target the choice at index 0 calls removeFromOwner directly and leaves no message
    // record.
    callLinkCallCmpBrsr(&target, 0, 0);
    EXPECT_EQ(target.removed, 1);
    EXPECT_TRUE(MessageRecord::all().empty());

    // The recorded message box returns this value: 0 declines and keeps the scan's row, while 1
    // confirms and the same choice then takes the row away.
    MessageRecord::answer = 0;
    callLinkCallCmpBrsr(scan, 1, 0);
    ASSERT_EQ(MessageRecord::all().size(), 1u);
    EXPECT_EQ(MessageRecord::all()[0].first, "Are you sure you wish to\ndelete 'scan.wzc'?");
    EXPECT_EQ(MessageRecord::all()[0].second, 2);
    EXPECT_EQ(list.topLevelItemCount(), 1);  // kept on No
    MessageRecord::answer = 1;
    callLinkCallCmpBrsr(scan, 1, 0);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST_F(BrowserTest, EntriesOutlivingTheirListForgetTheirRows)
{
    // The entries are made outside the inner block so that the list dies first. Their row pointers
    // have to become null at that moment, or a later use would reach items that were deleted with
    // the list.
    auto scan = std::make_unique<KindEntry>(106, 3, "scan");
    auto info = std::make_unique<CompBrowserInfoItem>(std::vector<std::string>{"Name", "pipe"}, 130);
    {
        GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "scans");
        // The casts give both elements one pointer type, which the braced list needs because the
        // two classes differ.
        for (CompBrowserEntry* entry : {static_cast<CompBrowserEntry*>(scan.get()),
                                        static_cast<CompBrowserEntry*>(info.get())}) {
            entry->setListView(&list);
            entry->idItem();
            ASSERT_NE(entry->getTreeItem(), nullptr);
        }
    }
    EXPECT_EQ(scan->getTreeItem(), nullptr);
    EXPECT_EQ(info->getTreeItem(), nullptr);
}

TEST_F(BrowserTest, OutsideRegistrationATargetGetsNoRowAndTheScanIsSorted)
{
    setCurrentTaskEntry(pipeworkTask);
    GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "scans");
    KindEntry scan(106, 3, "scan");
    scan.setListView(&list);
    scan.idItem();
    // The rows are added as "b" then "a", so finding "a" first afterwards proves that the target's
    // idItem call sorted them.
    new EntityListViewItem(scan.getTreeItem(), nullptr, false, "b", 104, 0, true, true, false, false, true, false, 0);
    new EntityListViewItem(scan.getTreeItem(), nullptr, false, "a", 104, 0, true, true, false, false, true, false, 0);
    KindEntry target(114, 1, "T", &scan);
    // A return of 1 doesn't promise a row: here the call succeeds and getTreeItem stays null.
    EXPECT_EQ(target.idItem(), 1);
    EXPECT_EQ(target.getTreeItem(), nullptr);
    EXPECT_EQ(scan.getTreeItem()->child(0)->text(0), "a");
}

TEST_F(BrowserTest, ConnectorRowsBelongToTheObjectTheirFirstRowNames)
{
    GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "info");
    KindEntry object(110, 4, "pipe");
    // The address text can be turned back into an entry only while the object is registered as
    // live.
    registerLiveObject(&object);
    // A 64-bit address takes at most 16 hexadecimal digits, so 32 characters leave ample room for
    // the terminating null.
    char address[32];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&object)));
    CompBrowserInfoItem owner({"Object", address}, 135);
    CompBrowserInfoItem connector({"Connector", ""}, 136);
    CompBrowserInfoItem id({"Id", "4"}, 137);
    EXPECT_EQ(owner.getLinkedEntry(), &object);
    // The order of the three rows matters. The object row supplies the entity, the connector row
    // becomes the list item, and the id row is stored on that item as an attribute. All three
    // calls return 1, yet just one top-level row appears.
    for (CompBrowserInfoItem* row : {&owner, &connector, &id}) {
        row->setListView(&list);
        EXPECT_EQ(row->idItem(), 1);
    }
    ASSERT_EQ(list.topLevelItemCount(), 1);
    auto* item = dynamic_cast<EntityListViewItem*>(list.topLevelItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->entity, &object);
    EXPECT_EQ(item->text(0), "Connector");
    EXPECT_EQ(item->getAttribute("Id"), "4");

    // Unknown or dead addresses name nothing: the text is never taken as a pointer.
    CompBrowserInfoItem unknown({"Object", "deadbeef"}, 135), garbage({"Object", "zz"}, 135);
    EXPECT_EQ(unknown.getLinkedEntry(), nullptr);
    EXPECT_EQ(garbage.getLinkedEntry(), nullptr);
    // The object still exists here and only its registration is gone, which is already enough for
    // the same address text to find nothing.
    unregisterLiveObject(&object);
    EXPECT_EQ(owner.getLinkedEntry(), nullptr);
}

TEST_F(BrowserTest, CopyOfACoordinateRowJoinsTheThreeValues)
{
    struct Case {
        bool northingFirst;
        std::vector<std::pair<const char*, int>> rows;
        const char* copied;
    } cases[] = {
        {false, {{"1.5", 132}, {"2", 133}, {"3", 134}}, "1.5,2,3"},
        {true, {{"2", 133}, {"1.5", 132}, {"3", 134}}, "2,1.5,3"},
    };
    for (const Case& c : cases) {
        setNorthingEastingEntry(c.northingFirst ? northingFirst : nullptr);
        GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "info");
        std::vector<std::unique_ptr<CompBrowserInfoItem>> rows;
        for (const auto& [value, kind] : c.rows) {
            rows.push_back(std::make_unique<CompBrowserInfoItem>(std::vector<std::string>{"axis", value}, kind));
            rows.back()->setListView(&list);
            rows.back()->idItem();
        }
        // Emptying the clipboard keeps the text of the case before from satisfying the comparison.
        QGuiApplication::clipboard()->clear();
        // The action runs on the last row alone, yet it gathers the values of all three in list
        // order, so rows 2, 1.5 and 3 give "2,1.5,3".
        EXPECT_EQ(rows.back()->infoMenuAction(0, 0), 1);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied);
        rows.clear();
    }
}

TEST_F(BrowserTest, AChoiceOverThreeSelectedRowsRunsOnceForEach)
{
    GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "scans");
    // The list needs a real size and must be shown, because the click position is taken from the
    // row's rectangle on screen.
    list.resize(300, 300);
    list.show();
    std::vector<std::unique_ptr<KindEntry>> entries;
    for (int i = 0; i < 3; ++i) {
        entries.push_back(std::make_unique<KindEntry>(104, 999, "generic" + std::to_string(i)));
        entries.back()->setListView(&list);
        entries.back()->idItem();
    }
    ASSERT_EQ(list.getPopupMenus().size(), 5u);
    for (auto& e : entries)
        e->getTreeItem()->setSelected(true);
    ASSERT_EQ(listSelectionCount(), 3);
    EntityListViewItem* last = entries.back()->getTreeItem();
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, list.visualItemRect(last).center());
    GenericPopupMenu* shown = list.lastShownMenu();
    ASSERT_EQ(shown, list.getPopupMenus()[4]);
    QAction* rename = nullptr;
    for (QAction* action : shown->actions())
        if (action->text() == "&Rename")
            rename = action;
    ASSERT_NE(rename, nullptr);
    // QAction::trigger() doesn't emit hovered by itself, so the test sends it first, as moving
    // onto the entry would.
    emit shown->hovered(rename);
    rename->trigger();
    EXPECT_EQ(prompts, 3);
    // The numbered names also show the order of the runs: the first entry took the first answer
    // and the third took the last.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(entries[static_cast<std::size_t>(i)]->getTreeItem()->text(0).toStdString(),
                  "renamed" + std::to_string(i + 1));
    shown->hide();
    entries.clear();
}

TEST_F(BrowserTest, AFreshBrowserHasTheObjectInfoTab)
{
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    EXPECT_EQ(browser.windowTitle(), "Model Components Browser");
    ASSERT_EQ(browser.tabWidget()->count(), 1);
    EXPECT_EQ(browser.tabWidget()->tabText(0), "Object Info");
    EXPECT_EQ(browser.tabWidget()->tabPosition(), QTabWidget::South);
    EXPECT_EQ(browser.tabWidget()->tabShape(), QTabWidget::Triangular);
    EXPECT_EQ(headers(browser.getInfoPage()->getListView()), (std::vector<std::string>{"Attribute", "Value"}));
    // A null argument is accepted, and the frame is white with the Object Info tab in front.
    browser.clickedTab(nullptr);
    EXPECT_EQ(browser.frameBackground(), QColor(Qt::white));
}

TEST_F(BrowserTest, ModelPagesAreLabelledWithoutTheModelExtension)
{
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    ComponentsBrowserPage* plant = browser.addPage("plant.sat");
    // Both pages end up with the label "plant" but remain separate. The list header keeps the full
    // model name, so the two can still be told apart there.
    ComponentsBrowserPage* bare = browser.addPage("plant");
    EXPECT_EQ(browser.tabWidget()->tabText(1), "plant");
    EXPECT_EQ(headers(plant->getListView()), std::vector<std::string>{"plant.sat"});
    EXPECT_EQ(browser.tabWidget()->tabText(2), "plant");
    EXPECT_EQ(headers(bare->getListView()), std::vector<std::string>{"plant"});
    // Renaming the model relabels the existing tab, again without the extension, and adds no page.
    plant->setModelName("tower.sat");
    EXPECT_EQ(browser.tabWidget()->tabText(1), "tower");
    EXPECT_TRUE(browser.removePage(bare));
    EXPECT_EQ(browser.tabWidget()->count(), 2);
}

TEST_F(BrowserTest, ObjectInfoTextGivesOneRowPerTriple)
{
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    GenericListView* list = browser.getInfoPage()->getListView();
    // The text is read in groups of three: label, number, value. Six fields give two rows, a
    // trailing comma adds none, and two fields are too few for a row. A fill replaces what was
    // shown before, so the second case still counts 2 and not 4.
    struct Case {
        const char* text;
        int rows;
    } cases[] = {{"Name,130,pipe,Length,131,2.5", 2}, {"Name,130,pipe,Length,131,2.5,", 2}, {"Name,130", 0}};
    for (const Case& c : cases) {
        browser.getInfoPage()->fillObjectInfo(c.text);
        EXPECT_EQ(list->topLevelItemCount(), c.rows) << c.text;
    }
    // The C++ literal holds a single backslash before the comma. That escape keeps the comma
    // inside the value instead of starting a new field.
    browser.getInfoPage()->fillObjectInfo("Name,130,a\\,b");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "a,b");
    EXPECT_EQ(list->getPopupMenus().size(), 2u);
}

TEST_F(BrowserTest, ObjectInfoIsClearedForTheObjectItShows)
{
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    // The two entries share kind and type, so only the address can tell them apart when the page
    // is asked to clear.
    KindEntry shown(110, 4, "pipe"), other(110, 4, "vessel");
    registerLiveObject(&shown);
    registerLiveObject(&other);
    char address[32];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&shown)));
    // The address in the first row ties the page to the object. This free function takes no
    // browser argument and fills the one constructed above.
    showObjectInfoText(std::string("Address,130,") + address + ",Length,131,2.5", false);
    GenericListView* list = browser.getInfoPage()->getListView();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    clearObjectInfoFor(&other);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    clearObjectInfoFor(&shown);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    unregisterLiveObject(&shown);
    unregisterLiveObject(&other);
}

TEST_F(BrowserTest, FrameColourFollowsTheTabAndDoubleClickRaises)
{
    // A lambda without captures can still reach a static, which is why this is one. It keeps its
    // contents if the test is repeated, hence the clear that follows.
    static std::vector<bool> raises;
    raises.clear();
    browserWindowHooks().bringModelWindowIntoView = [](ComponentsBrowserPage*, bool raise) { raises.push_back(raise); };
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    browser.resize(248, 572);
    browser.show();
    ComponentsBrowserPage* scans = browser.getStandalonesPage();
    ASSERT_NE(scans, nullptr);
    // Asked for again, the scans page is the one made first, not a new tab.
    EXPECT_EQ(browser.getStandalonesPage(), scans);
    ASSERT_EQ(browser.tabWidget()->count(), 2);
    EXPECT_EQ(browser.tabWidget()->widget(1), scans->getPageWidget());
    // Changing the tab reports the page with raise false. The double-click further down reports
    // true, which makes the recorded sequence false, true.
    browser.tabWidget()->setCurrentIndex(1);
    EXPECT_EQ(browser.frameBackground(), QColor(Qt::black));
    EXPECT_EQ(raises, std::vector<bool>{false});
    QTabBar* bar = browser.tabWidget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(raises, (std::vector<bool>{false, true}));
    browser.tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(browser.frameBackground(), QColor(Qt::white));
    // The fixture doesn't touch these hooks, so the test empties them itself before the next test
    // builds a browser.
    browserWindowHooks() = {};
}

}  // namespace
