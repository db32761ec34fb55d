/*
 * Checks how targets and other browser entries act on menu choices and renames, with the browser
 * and model tree replaced by hooks that write each request into one list of strings. A test
 * installs the fake, acts on an entry and compares that list, so both the requests and their order
 * count. The hooks, the list and the fake's answers are global: the fake's constructor resets them
 * and its destructor puts the default hooks back, so it is declared before the entries that call
 * it. Boundary points, random numbers and use from several threads are checked without the fake.
 */
#include "scan/regions/BoundaryPoint.h"
#include "scan/support/RandomUnit.h"
#include "scan/targets/CompBrowserEntry.h"
#include "scan/targets/TargetPos.h"

#include "core/BuildFlavour.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fakes of the browser and model-tree steps, recording what they were asked.
struct FakeBrowser {
    // Static because the hook lambdas capture nothing and reach this state by name. It therefore
    // outlives a test, so the constructor has to clear all of it.
    static inline std::vector<std::string> calls;
    static inline bool scanLoaded = true;
    static inline std::string promptAnswer;
    static inline int messageAnswer = 0;
    // When set, the tree-rename hook calls setName on this target from inside its own rename, so
    // it must point at a live target whenever that hook can run.
    static inline TargetPos* renaming = nullptr;

    static std::string address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

    FakeBrowser()
    {
        calls.clear();
        scanLoaded = true;
        promptAnswer.clear();
        messageAnswer = 0;
        renaming = nullptr;
        CompBrowserHooks& h = compBrowserHooks();
        h = CompBrowserHooks();
        h.deleteTreeItem = [](EntityListViewItem* item) { calls.push_back("delete item " + address(item)); };
        h.setItemText = [](EntityListViewItem*, const char* text) { calls.push_back(std::string("item text ") + text); };
        h.rebuildItemIcon = [](CompBrowserEntry*, int flag) { calls.push_back("icon " + std::to_string(flag)); };
        h.refreshParentNode = [](CompBrowserEntry*) { calls.push_back("refresh node"); };
        h.removeFromViews = [](CompBrowserEntry*) {
            calls.push_back("remove from views");
            // The address only serves as a non-null node. No RotVkNode lies there, so a hook may
            // pass it on but must not read through it.
            return reinterpret_cast<RotVkNode*>(&scanLoaded);
        };
        h.displayNodeImage = [](RotVkNode*) { calls.push_back("display node"); };
        h.renamePrompt = [](const std::string& current, const char* title, const char* label, std::string& out) {
            calls.push_back("prompt " + current + " " + title + " " + label);
            out = promptAnswer;
            return !promptAnswer.empty();
        };
        h.showInScanView = [](CompBrowserEntry*) { calls.push_back("show in view"); };
        h.showMessage = [](const char* text, int kind) {
            calls.push_back(std::string("message ") + text + " " + std::to_string(kind));
            return messageAnswer;
        };
        h.renameTargetInView = [](RotVkNode*, const char* from, const char* to) {
            // The target refuses renames while the node renames it.
            if (renaming)
                calls.push_back(renaming->setName("nested", 1) ? "nested rename taken" : "nested rename refused");
            calls.push_back(std::string("tree rename ") + from + " " + to);
        };
        h.setTargetUse = [](RotVkNode*, const char* name, bool used) {
            calls.push_back(std::string("use ") + name + (used ? " yes" : " no"));
        };
        h.nodeHasScanView = [](RotVkNode*) { return scanLoaded; };
    }
    ~FakeBrowser()
    {
        // Hooks, tracing and the icon callback are process-wide, so each is put back; entries used
        // by a later test would otherwise still report to this fake.
        compBrowserHooks() = CompBrowserHooks();
        setCompBrowserTracing(false);
        entryIconCallback = nullptr;
    }
};

RotVkNode* fakeNode()
{
    static int node;
    return reinterpret_cast<RotVkNode*>(&node);
}

EntityListViewItem* fakeItem(int k)
{
    static int items[4];
    return reinterpret_cast<EntityListViewItem*>(&items[k]);
}

// A table of targets A and B, both under the fake node.
struct TargetTableFixture {
    // The targets in it point back at this member through ownerList, so the targets of a copied
    // fixture would still belong to the first one's table.
    TargetTable table;
    TargetTableFixture()
    {
        for (const char* n : {"A", "B"}) {
            TargetPos t;
            t.name = n;
            t.symbol = 114;
            table[n] = t;
        }
        for (auto& [key, t] : table) {
            t.ownerList = &table;
            t.setParentNode(fakeNode());
        }
    }
};

// Turns the flags into the indexes of the items still shown; a non-zero flag leaves an item out.
// Flags 0 1 0 0 1 with count 5 give "023". Each index is one character, so count must not exceed
// ten.
std::string shownItems(const char* filter, int count)
{
    std::string shown;
    for (int i = 0; i < count; ++i)
        if (!filter[i])
            shown += char('0' + i);
    return shown;
}

}  // namespace

TEST(TargetEntryMenu, ItemsLeftOutByPlaceStateAndSymbol)
{
    FakeBrowser fake;
    struct Case {
        bool underNode;
        bool loaded;
        int symbol;
        bool used;
        // The survey symbols 150 and 151 use a menu of four items, the others one of five, and
        // only that many flags are compared.
        int menuLength;
        const char* shown;
    } cases[] = {
        {true, true, 114, true, 5, "023"},  // "&Do not use", delete, rename
        {true, true, 114, false, 5, "123"},
        {true, true, 150, true, 4, "0"},  // survey point: only the registration choice
        {true, true, 151, false, 4, "1"},
        {true, false, 114, true, 5, "4"},  // scan not loaded: only "Image not Loaded"
        {false, false, 114, true, 5, "0234"},
        {false, false, 114, false, 5, "1234"},
    };
    for (const Case& c : cases) {
        TargetPos t;
        if (c.underNode)
            t.setParentNode(fakeNode());
        FakeBrowser::scanLoaded = c.loaded;
        t.symbol = c.symbol;
        t.usedForRegistration = c.used;
        char filter[5] = {};
        char* flags = filter;
        t.setMenuFilter(&flags);
        EXPECT_EQ(shownItems(filter, c.menuLength), c.shown) << c.symbol << " loaded " << c.loaded;
    }
    // -1 answers a null entry and -2 an entry without a menu on this page. Other results are table
    // numbers, the same 3 and 8 that menuAction gets as its first argument in the tests below.
    EXPECT_EQ(getIndexCmpBrsrTargets(nullptr), -1);
    TargetPos survey;
    survey.symbol = 150;
    EXPECT_EQ(getIndexCmpBrsrTargets(&survey), 8);
    EXPECT_EQ(modelTargetMenu().entries.size(), 4u);
    survey.symbol = 151;
    EXPECT_EQ(getIndexCmpBrsrTargets(&survey), -2);
    survey.symbol = 120;
    EXPECT_EQ(getIndexCmpBrsrTargets(&survey), 3);
    EXPECT_EQ(registrationTargetMenu().entries[4], "Image not Loaded");
    EXPECT_EQ(registrationTargetMenu().entries[0], "&Do not use for registration");
}

TEST(TargetEntryMenu, RegistrationChoicesTellIconNodeAndTree)
{
    FakeBrowser fake;
    TargetTableFixture f;
    TargetPos& a = f.table.at("A");
    a.setTreeItem(fakeItem(0));
    a.registrationStatus1 = 2;
    a.registrationStatus2 = 1;
    ASSERT_EQ(a.idItem(), 0);  // no browser to make the item: none made
    ASSERT_EQ(entryIconCallback, &refreshEntryItemIcon);
    EXPECT_EQ(a.menuAction(3, 0, 0), 1);
    EXPECT_FALSE(a.isUsedForRegistration());
    EXPECT_EQ(a.getRegistrationStatus(1), -1);
    EXPECT_EQ(a.getRegistrationStatus(2), -1);
    EXPECT_EQ(FakeBrowser::calls, (std::vector<std::string>{"icon 0", "refresh node", "use A no"}));
    FakeBrowser::calls.clear();
    a.registrationStatus1 = 0;
    // Table 8 is the survey points' menu; its item 1 works on this ordinary target too, so the
    // action goes by the numbers passed, not by the symbol.
    EXPECT_EQ(a.menuAction(8, 1, 0), 1);
    EXPECT_TRUE(a.itemIconFlagC());
    EXPECT_EQ(a.getRegistrationStatus(1), 0);
    EXPECT_EQ(FakeBrowser::calls, (std::vector<std::string>{"icon 1", "refresh node", "use A yes"}));
    FakeBrowser::calls.clear();
    EXPECT_EQ(a.menuAction(3, 4, 0), 1);  // "Image not Loaded" does nothing
    EXPECT_EQ(a.menuAction(5, 0, 0), 1);
    EXPECT_TRUE(FakeBrowser::calls.empty());
    a.setTreeItem(nullptr);
}

TEST(TargetEntryMenu, DeleteTakesTheTargetOutOfItsTable)
{
    FakeBrowser fake;
    TargetTableFixture f;
    TargetPos& b = f.table.at("B");
    b.setTreeItem(fakeItem(1));
    // The action erases b from the map that holds it, so the reference is dead from here on. The
    // views let go first, then the tree item goes, and the node is redrawn last, without the
    // target.
    EXPECT_EQ(b.menuAction(3, 2, 0), 1);
    EXPECT_EQ(f.table.count("B"), 0u);
    EXPECT_EQ(f.table.size(), 1u);
    EXPECT_EQ(FakeBrowser::calls,
              (std::vector<std::string>{"remove from views", "delete item " + FakeBrowser::address(fakeItem(1)),
                                        "display node"}));
    // The stand-alones page's "&Delete" asks nothing either.
    FakeBrowser::calls.clear();
    TargetPos& a = f.table.at("A");
    a.setTreeItem(fakeItem(0));
    EXPECT_EQ(a.linkCallCmpBrsr(0, 0), 1);
    EXPECT_TRUE(f.table.empty());
    EXPECT_EQ(FakeBrowser::calls.front(), "remove from views");
}

TEST(TargetEntryRename, RefusedTakenForcedAndTold)
{
    FakeBrowser fake;
    TargetTableFixture f;
    TargetPos& a = f.table.at("A");
    EXPECT_FALSE(a.setName("B", 0));
    EXPECT_EQ(a.name, "A");
    // The tree hook now asks for another rename in the middle of this one. Even a forced one is
    // refused while busy is set; otherwise the inner call would change the name under the outer
    // one.
    FakeBrowser::renaming = &a;
    EXPECT_TRUE(a.setName("C", 0));
    EXPECT_EQ(a.name, "C");
    EXPECT_EQ(a.busy, 0);
    EXPECT_EQ(FakeBrowser::calls, (std::vector<std::string>{"nested rename refused", "tree rename A C"}));
    EXPECT_EQ(f.table.count("A"), 1u);  // the key stays until the caller re-keys
    FakeBrowser::calls.clear();
    EXPECT_TRUE(a.setName("B", 1));  // forced: taken, the tree is not told
    EXPECT_TRUE(FakeBrowser::calls.empty());
    // Key "A" now holds a target named B, key "B" another one: removing the
    // renamed one takes out only itself.
    a.removeFromOwner();
    ASSERT_EQ(f.table.size(), 1u);
    EXPECT_EQ(f.table.begin()->first, "B");
    EXPECT_EQ(f.table.begin()->second.name, "B");
    // Without an owner list there are no names to clash with, so the name is taken unforced. With
    // a list that does not hold the target, removal must compare the object itself and leave the
    // table alone.
    TargetPos loose;
    EXPECT_TRUE(loose.setName("anything", 0));
    loose.ownerList = &f.table;
    loose.removeFromOwner();  // not held by the table: nothing
    EXPECT_EQ(f.table.size(), 1u);
}

TEST(TargetEntryRename, DialogOutcomes)
{
    FakeBrowser fake;
    TargetTableFixture f;
    TargetPos& a = f.table.at("A");
    a.setTreeItem(fakeItem(0));
    // Name B is taken, so the dialog shows a message and keeps the old name. Each of the three
    // outcomes, the cancelled one too, ends by showing the target in the view.
    FakeBrowser::promptAnswer = "B";
    a.renameDialog();
    EXPECT_EQ(FakeBrowser::calls,
              (std::vector<std::string>{"prompt A Enter New Name New Name", "message A target of this name already exists 1",
                                        "show in view"}));
    FakeBrowser::calls.clear();
    FakeBrowser::promptAnswer = "Z";
    a.renameDialog();
    EXPECT_EQ(FakeBrowser::calls, (std::vector<std::string>{"prompt A Enter New Name New Name", "tree rename A Z",
                                                            "item text Z", "show in view"}));
    FakeBrowser::calls.clear();
    FakeBrowser::promptAnswer.clear();  // cancelled
    a.renameDialog();
    EXPECT_EQ(a.name, "Z");
    EXPECT_EQ(FakeBrowser::calls.back(), "show in view");
    a.setTreeItem(nullptr);
}

TEST(TargetEntry, AnswersTheBrowserAsATarget)
{
    FakeBrowser fake;
    TargetPos t;
    t.symbol = 126;
    EXPECT_EQ(t.getKind(), 126);
    EXPECT_EQ(getEntryTypeOf(&t), 1);
    EXPECT_EQ(getIndexCmpBrsrStandAlones(&t), 0);
    // The flavour is global to the process, so it is set back right after the check; later tests
    // would otherwise run as the scan processor.
    setBuildFlavour(BuildFlavour::ScanProcessor);
    EXPECT_EQ(t.getEntryType(), 0);
    setBuildFlavour(BuildFlavour::ModellingProgram);
    // Copies never take the item.
    t.setTreeItem(fakeItem(2));
    t.setParentNode(fakeNode());
    // A constructed copy keeps the parent node. Neither way of copying takes the tree item, since
    // two entries would then claim one item.
    TargetPos copy(t);
    EXPECT_EQ(copy.getTreeItem(), nullptr);
    EXPECT_EQ(copy.getParentNode(), fakeNode());
    TargetPos assigned;
    assigned = t;
    EXPECT_EQ(assigned.getTreeItem(), nullptr);
    EXPECT_EQ(assigned.getParentKind(), 0);
    // Forgetting is tied to the item named: a call for item 3 leaves item 2 in place, and only the
    // matching one clears it.
    forgetTreeItem(&t, fakeItem(3));
    EXPECT_EQ(t.getTreeItem(), fakeItem(2));
    forgetTreeItem(&t, fakeItem(2));
    EXPECT_EQ(t.getTreeItem(), nullptr);
}

namespace {

struct CountedEntry : CompBrowserEntry {
    static inline int destroyed = 0;
    int kind = 104;
    bool stops = false;
    int actions = 0;
    ~CountedEntry() override { ++destroyed; }
    int getKind() const override { return kind; }
    const char* getName() const override { return "scan 1"; }
    int menuAction(int, int, int) override
    {
        ++actions;
        if (stops)
            menuStopFlag = true;
        return 1;
    }
};

}  // namespace

TEST(BrowserEntry, BaseAnswersAndMenuIndexes)
{
    FakeBrowser fake;
    CompBrowserEntry base;
    base.getColumnTexts();
    // The returned list is rebuilt on each call: the text pushed here is gone at the next one.
    base.getColumnTexts().push_back("extra");
    EXPECT_EQ(base.getColumnTexts(), (std::vector<std::string>{"(unknown)"}));
    EXPECT_STREQ(base.getName(), "(unknown)");
    EXPECT_EQ(base.getEntryType(), 999);
    EXPECT_EQ(getEntryTypeOf(nullptr), 999);
    EXPECT_FALSE(base.setName("x", 0));
    EXPECT_EQ(getIndexCmpBrsrStandAlones(nullptr), -1);
    EXPECT_EQ(getIndexCmpBrsrStandAlones(&base), 4);
    CountedEntry e;
    // Each row gives a kind and its table number on the stand-alones, targets and infos pages,
    // with -2 for no menu there. Kind 106 is table 1 of the stand-alones and has none on the other
    // two; kind 135 has none at all.
    for (auto [kind, standalone, targets, infos] :
         {std::tuple{106, 1, -2, -2}, {107, 2, -2, -2}, {108, 3, -2, -2}, {110, -2, 4, -2}, {113, -2, 7, -2}, {132, -2, -2, 0}, {136, -2, -2, 1}, {135, -2, -2, -2}}) {
        e.kind = kind;
        EXPECT_EQ(getIndexCmpBrsrStandAlones(&e), standalone) << kind;
        EXPECT_EQ(getIndexCmpBrsrTargets(&e), targets) << kind;
        EXPECT_EQ(getIndexCmpBrsrInfos(&e), infos) << kind;
    }
    EXPECT_EQ(getStandaloneMenus().size(), 5u);
    // Table 8 of the targets page sits at index 5 of this list, so a table number cannot index it
    // directly.
    EXPECT_EQ(getModelPageEntryMenus()[5], &modelTargetMenu());
    EXPECT_EQ(getInfoMenus()[1]->entries, (std::vector<std::string>{"&Break Connection", "&Add Actuator"}));
    EXPECT_EQ(callMenuAction(nullptr, 3, 0, 0), 0);
}

TEST(BrowserEntry, DeleteAsksFirstAndTargetTableRefusesOthers)
{
    FakeBrowser fake;
    CountedEntry::destroyed = 0;
    // On the heap because a confirmed deletion destroys the entry itself; the pointer must not be
    // used after that call.
    auto* scan = new CountedEntry;
    scan->kind = 106;
    FakeBrowser::messageAnswer = 0;
    EXPECT_EQ(callLinkCallCmpBrsr(scan, 1, 0), 1);
    EXPECT_EQ(CountedEntry::destroyed, 0);
    EXPECT_EQ(FakeBrowser::calls.back(), "message Are you sure you wish to\ndelete 'scan 1'? 2");
    // Table 0 is the targets' menu and this entry is no target, so it is answered with a warning
    // and nothing is deleted.
    EXPECT_EQ(callLinkCallCmpBrsr(scan, 0, 0), 1);
    EXPECT_EQ(FakeBrowser::calls.back(), "message Warning Please Identify This Operation 3");
    FakeBrowser::messageAnswer = 1;
    scan->setTreeItem(fakeItem(3));
    EXPECT_EQ(callLinkCallCmpBrsr(scan, 1, 0), 1);
    EXPECT_EQ(CountedEntry::destroyed, 1);
    EXPECT_EQ(FakeBrowser::calls.back(), "delete item " + FakeBrowser::address(fakeItem(3)));
    EXPECT_EQ(callLinkCallCmpBrsr(nullptr, 1, 0), 0);
}

TEST(BrowserEntry, SelectionActionsStopWhenAnEntryAsks)
{
    FakeBrowser fake;
    CountedEntry a, b, c;
    b.stops = true;
    // The null entry is passed over, a and b act, b raises the stop flag and c is not reached. The
    // result is 0 here and after a full run alike, so it does not tell them apart.
    EXPECT_EQ(menuActionAll({&a, nullptr, &b, &c}, 3, 0, 0), 0);
    EXPECT_EQ(a.actions, 1);
    EXPECT_EQ(b.actions, 1);
    EXPECT_EQ(c.actions, 0);
    EXPECT_EQ(menuActionAll({&c}, 3, 0, 0), 0);  // the flag starts clear again
    EXPECT_EQ(c.actions, 1);
}

TEST(BoundaryPointAssign, PositionOnlyKeepsTheTag)
{
    BoundaryPoint arc(Vector(1, 2, 3), 1);
    const BoundaryPoint moved = arc.assignPosition(Vector(4, 5, 6));
    EXPECT_EQ(arc.tag, 1);
    EXPECT_EQ(arc.position.x, 4.0);
    EXPECT_EQ(moved.tag, 1);
    BoundaryPoint plain;
    EXPECT_EQ(plain.tag, 0);
    const BoundaryPoint copied = plain.assign(arc);
    EXPECT_EQ(plain.tag, 1);
    EXPECT_EQ(copied.position.z, 6.0);
}

TEST(RandomUnit, StaysWithinZeroAndOne)
{
    seedRandomUnit(1);
    double low = 1.0, high = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double v = randomUnit();
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Of 200000 even draws about 200 fall below 0.001, so the ends of the range are well covered;
    // the fixed seed makes the outcome the same on each run.
    EXPECT_LT(low, 0.001);
    EXPECT_GT(high, 0.999);
    seedRandomUnit(7);
    const double first = randomUnit();
    seedRandomUnit(7);
    EXPECT_EQ(randomUnit(), first);
}

TEST(BrowserEntry, TraceLinesOnlyWhenWantedAndSomeoneListens)
{
    FakeBrowser fake;
    // Static so that the listeners below, which capture nothing, can reach them. They keep their
    // contents if the test runs again in one process, hence the clearing.
    static std::vector<std::string> lines;
    static int calls = 0;
    lines.clear();
    calls = 0;
    auto entriesMadeAndCopied = [] {
        CompBrowserEntry entry;
        CompBrowserEntry copy(entry);
        CompBrowserEntry assigned;
        assigned = copy;
        copy.linkCallCmpBrsr(4, 7);
        assigned.idItem();
    };
    // Wanted with no listener: nothing to call.
    setCompBrowserTracing(true);
    entriesMadeAndCopied();
    // A listener while tracing is off (the program with its debug flag
    // cleared) is not called at all.
    compBrowserHooks().trace = [](const std::string&) { ++calls; };
    setCompBrowserTracing(false);
    entriesMadeAndCopied();
    EXPECT_EQ(calls, 0);
    compBrowserHooks().trace = [](const std::string& line) { lines.push_back(line); };
    setCompBrowserTracing(true);
    {
        CompBrowserEntry entry;
        CompBrowserEntry copy(entry);
        copy.linkCallCmpBrsr(4, 7);
    }
    // Construction, copy, the link call and two destructions make five lines. The block has ended
    // by now, so the destructions are in: the copy goes first, and the last line is the
    // original's.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("CompBrowserEntry::CompBrowserEntry(CompBrowserEntry *parentEnt) 0x", 0), 0u);
    EXPECT_EQ(lines[1].rfind("CompBrowserEntry::CompBrowserEntry( const CompBrowserEntry &right ) 0x", 0), 0u);
    EXPECT_EQ(lines[2], "CompBrowserEntry::linkCallCmpBrsr ==> table = 4; item = 7");
    EXPECT_EQ(lines[4].rfind("CompBrowserEntry::~CompBrowserEntry( void ) 0x", 0), 0u);
}

// Targets are made on the batch's workers as their scans save: the first
// entries of the process, made on several threads at once, find the one set
// of menus built whole.
TEST(BrowserEntry, TargetsMadeOnSeveralThreadsAtOnceShareOneSetOfMenus)
{
    constexpr int threads = 8;
    // A start gate: each worker counts itself in and spins until all 8 are there, so that the
    // targets are made at the same time.
    std::atomic<int> ready = 0;
    // Sized beforehand with one slot for each thread: no two workers write the same element, so no
    // lock is needed, and the slots are read after the joins.
    std::vector<const BrowserMenu*> seen(threads, nullptr);
    std::vector<std::vector<std::string>> entries(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ++ready;
            while (ready < threads) std::this_thread::yield();
            for (int i = 0; i < 200; ++i) {
                TargetPos target;
                seen[t] = &targetMenu();
            }
            entries[t] = targetMenu().entries;
        });
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(seen[t], &targetMenu()) << t;
        EXPECT_EQ(entries[t], (std::vector<std::string>{"&Delete", "&Rename"})) << t;
    }
}

// The sequence is the thread's own: two threads drawing at once each draw
// what one thread alone draws from the same seed.
TEST(RandomUnit, ThreadsDrawingAtOnceEachDrawTheirOwnSequence)
{
    constexpr int draws = 200000;
    seedRandomUnit(7);
    std::vector<double> alone(draws);
    for (double& v : alone) v = randomUnit();
    std::vector<std::vector<double>> drawn(2, std::vector<double>(draws));
    std::atomic<int> ready = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t)
        workers.emplace_back([&, t] {
            // Seeded inside the worker, since the generator belongs to the thread and a seed set
            // on the main thread would not reach it. With one shared generator each thread would
            // get only part of the sequence and differ from alone.
            seedRandomUnit(7);
            ++ready;
            while (ready < 2) std::this_thread::yield();
            for (double& v : drawn[std::size_t(t)]) v = randomUnit();
        });
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(drawn[0], alone);
    EXPECT_EQ(drawn[1], alone);
}
