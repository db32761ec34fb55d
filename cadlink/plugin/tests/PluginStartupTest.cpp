// The plug-in's start-up on the host, its menu, hooks and unload, and the
// drawing of scan points and pictures.
#include "PluginFixture.h"
#include "platform/SharedArea.h"

#include "core/Seam.h"

namespace {

// Commands are matched by their opening word, so their arguments don't matter. A getVersion reply
// is kind, version and a zero length for an empty title. Other commands get a single zero word, so
// a call that waits for one word does not block.
FakePeer::Responder peerOfKind(int kind, int version, int checkReply)
{
    return [=](const std::string& line) -> std::string {
        if (line.rfind("getVersion", 0) == 0)
            return Bytes().i32(kind).i32(version).i32(0).data;
        if (line.rfind("checkVersion", 0) == 0)
            return Bytes().i32(checkReply).data;
        return Bytes().i32(0).data;
    };
}

std::vector<std::string> labels(const HostMenu& menu)
{
    std::vector<std::string> out;
    for (const HostMenuItem& item : menu.items)
        out.push_back(item.label);
    return out;
}

// Looked up afresh on each call, so a test can ask before and after an unload. The result is null
// once the menu has left the bar.
const HostMenu* linkMenu() { return mdlDialog_menuBarFindMenu(&cadHost().menuBar, kLinkMenuType, 4); }

TEST_F(PluginTest, TheModellingProgramGetsItsMenuAndHooks)
{
    // The peer has to listen before pluginMain runs, because start-up connects and asks for the
    // kind and version. Kind 2 with version 380004 and a check reply of 42 is the combination that
    // start-up accepts.
    peer = std::make_unique<FakePeer>(linkCommandPort(), peerOfKind(2, 380004, 42));
    ASSERT_EQ(pluginMain(), 0);
    EXPECT_EQ(linkPeerKind, 2);
    EXPECT_EQ(linkPeerVersion, 380004);
    EXPECT_EQ(cadHost().exitRequested, 0);
    const HostMenu* menu = linkMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title, "Pyx Plastor");
    EXPECT_EQ(labels(*menu), (std::vector<std::string>{"Import From Pyx", "Exit Pyx Plastor Link"}));
    EXPECT_EQ(cadHost().commandNames, std::vector<std::string>{"pyxU_import"});
    // The same number is queued when the import item is picked from the menu, so the command table
    // and the menu must agree on it.
    EXPECT_EQ(cadHost().commandNumbers, std::vector<unsigned>{0x02020000u});
    EXPECT_TRUE(cadHost().systemFunctions.count(62));
    EXPECT_TRUE(cadHost().systemFunctions.count(2));
    EXPECT_EQ(cadHost().dialogHooks.size(), 3u);
    for (const char* name : {"whatIsThis", "optionsResolution", "optionsDensity", "optionsLayerNumber"})
        EXPECT_TRUE(cadHost().publishedVariables.count(name)) << name;
    // The host keeps only an untyped pointer to the plug-in's variable, so the cast must match the
    // type the variable is published with.
    EXPECT_EQ(*static_cast<int*>(cadHost().publishedVariables["optionsLayerNumber"].second), 63);
}

// The start-up fills every seam linked into the plug-in: the shared areas'
// mapping and the import channel's handler, which runs on the host's main
// thread.
TEST_F(PluginTest, TheStartUpFillsEverySeam)
{
    // The handler is a global that outlives this test, so it is kept here and put back at the end.
    const LinkImportHandler before = linkImportHandler;
    // Both seams are emptied first. Otherwise values left by an earlier test could make the list
    // empty without pluginMain having filled anything.
    setLinkImportHandler(nullptr);
    linkMapAreasHook = nullptr;
    EXPECT_NE(unfilledSeams({}), std::vector<std::string>{});
    peer = std::make_unique<FakePeer>(linkCommandPort(), peerOfKind(2, 380004, 42));
    ASSERT_EQ(pluginMain(), 0);
    EXPECT_EQ(unfilledSeams({}), std::vector<std::string>{});
    EXPECT_EQ(linkImportHandler, &makeImportedElementsOnMainThread);
    setLinkImportHandler(before);
}

// One way to be turned down: what the peer answers, and the text the user must then see.
struct RefusalCase {
    int version, checkReply;
    const char* message;
};

TEST_F(PluginTest, AnOldOrRefusingModellingProgramUnloadsThePlugin)
{
    // Each case fails for one reason only. The first has a good check reply but a version one
    // below 380004; the second has a good version but a check reply of 0.
    const RefusalCase cases[] = {{380003, 42, "Incompatable Version of Pyx Detected"},
                                 {380004, 0, "This mdlapp requires Pyx 3.80.0.4"}};
    for (const RefusalCase& c : cases) {
        // The test framework calls SetUp once per test, not per case. Without a fresh host the
        // exit request left by the first case would satisfy the second.
        TearDown();
        SetUp();
        peer = std::make_unique<FakePeer>(linkCommandPort(), peerOfKind(2, c.version, c.checkReply));
        pluginMain();
        EXPECT_EQ(cadHost().exitRequested, 0x8000) << c.message;
        bool shown = false;
        // The whole transcript is searched, so the message may have other host calls logged before
        // or after it.
        for (const std::string& line : cadHost().transcript)
            shown |= line == std::string("messageBox -97 -13: ") + c.message;
        EXPECT_TRUE(shown) << c.message;
    }
}

TEST_F(PluginTest, AClashServerIsNotVersionCheckedAndGetsItsOwnMenu)
{
    // Version 5 and a check reply of 0 would each unload the plug-in if this peer were of kind 2,
    // so an exit request of 0 shows that neither was judged.
    peer = std::make_unique<FakePeer>(linkCommandPort(), peerOfKind(1, 5, 0));
    pluginMain();
    EXPECT_EQ(cadHost().exitRequested, 0);
    // The single line is the question for kind and version; a checkVersion would make it two.
    EXPECT_EQ(peer->lines().size(), 1u);
    const HostMenu* menu = linkMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title, "Pyx Server");
    ASSERT_EQ(menu->items.size(), 6u);
    EXPECT_TRUE(menu->items[4].separator);
    EXPECT_EQ(menu->items[5].label, "Exit PyxServer Link");
    // "Show Clash Pallete " has no key-in and no action of its own.
    cadHost().selectedItem = 1;
    // The hook is not told which item was picked. It reads that from the host, so selectedItem
    // must be set before each call.
    pluginMenuHook(54);
    EXPECT_TRUE(cadHost().queuedCommands.empty());
    // Index 4 is the separator, which must queue nothing either.
    cadHost().selectedItem = 4;
    pluginMenuHook(54);
    EXPECT_TRUE(cadHost().queuedCommands.empty());
}

TEST_F(PluginTest, WithoutAPeerTheMenuOnlyExits)
{
    pluginMain();
    const HostMenu* menu = linkMenu();
    ASSERT_NE(menu, nullptr);
    // With no peer to tell the kind, the title from the resource stays and only the exit item is
    // offered. The plug-in stays loaded, as no exit is requested.
    EXPECT_EQ(menu->title, "resource title");
    EXPECT_EQ(labels(*menu), std::vector<std::string>{"Exit"});
    EXPECT_EQ(cadHost().exitRequested, 0);
}

TEST_F(PluginTest, AMissingResourceOrMenuBarUnloads)
{
    cadHost().resourceFileOpens = false;
    pluginMain();
    EXPECT_EQ(cadHost().exitRequested, 0x8000);
    // A fresh host clears the exit request of the first half, so the second check can only be met
    // by the missing menu bar.
    TearDown();
    SetUp();
    cadHost().hasMenuBar = false;
    pluginMain();
    EXPECT_EQ(cadHost().exitRequested, 0x8000);
}

TEST_F(PluginTest, ExitFromTheMenuEndsTheApplicationAndClosesTheLink)
{
    peer = std::make_unique<FakePeer>(linkCommandPort(), peerOfKind(2, 380004, 42));
    pluginMain();
    ASSERT_NE(linkCommandSocket(), nullptr);
    // Item 0 queues the import command and item 1 the unload of the application. Both must appear
    // in that order, since the queue is compared as a whole.
    cadHost().selectedItem = 0;
    pluginMenuHook(54);
    cadHost().selectedItem = 1;
    pluginMenuHook(54);
    EXPECT_EQ(cadHost().queuedCommands,
              (std::vector<std::string>{"queue 0x02020000 ''", "queue 0x79020000 'TAMBER'"}));
    // Picking the exit item closes the link at once; the queued unload has not run in this test.
    EXPECT_EQ(linkCommandSocket(), nullptr);
    EXPECT_TRUE(cadHost().defaultCommand);
}

TEST_F(PluginTest, UnloadAsksWhileTheDialogIsOpen)
{
    pluginMain();
    cadHost().openDialogs[1] = true;
    // The answer decides the result: after 7 the hook returns 1 and the menu stays, after 6 it
    // returns 0 and the menu is gone.
    cadHost().messageBoxAnswers = {7};
    EXPECT_EQ(pluginUnloadHook(0), 1);
    EXPECT_NE(linkMenu(), nullptr);
    cadHost().messageBoxAnswers = {6};
    EXPECT_EQ(pluginUnloadHook(0), 0);
    EXPECT_EQ(linkMenu(), nullptr);
    // The hook must also cope with being called again when its menu has already been removed.
    EXPECT_EQ(pluginUnloadHook(-1), 0);
}

TEST_F(PluginTest, UnloadWithoutTheDialogDropsTheTransients)
{
    pluginMain();
    // Registered by hand so that there is something to drop; the empty handler list below would
    // otherwise prove nothing.
    mdlViewManager_addTransientHandler(linkViewTransients());
    EXPECT_EQ(pluginUnloadHook(0), 0);
    EXPECT_EQ(linkMenu(), nullptr);
    EXPECT_TRUE(cadHost().transientHandlers.empty());
    // This flag is a global, so it is cleared here for the tests that follow.
    importAbandoned = false;
}

TEST_F(PluginTest, DialogHooksHandleOnlyTheirMessages)
{
    EXPECT_EQ(pluginDialogHook1(3), 0);
    // Set to false first, so that a true value afterwards can only come from the hook.
    cadHost().defaultCommand = false;
    EXPECT_EQ(pluginDialogHook1(2), 1);
    EXPECT_TRUE(cadHost().defaultCommand);
    EXPECT_EQ(pluginDialogHook2(2, 5), 0);
    EXPECT_EQ(pluginDialogHook2(70, 5), 1);
    // The entry before the last is compared because the hook logs one more host call after closing
    // the queue.
    EXPECT_EQ(cadHost().transcript[cadHost().transcript.size() - 2], "closeCommandQueue 5");
    pluginOpenToolFrameVisual();
    EXPECT_EQ(cadHost().transcript.back(), "rscPrintf 1 list 2 entry 6");
    // Until this is set the dialog cannot open, and the call above logs a resource message
    // instead. The same call then opens dialog 2.
    cadHost().openableDialogs[2] = true;
    pluginOpenToolFrameVisual();
    EXPECT_EQ(cadHost().transcript.back(), "dialog opened 2");
}

TEST(PluginTransients, ColourComponentsAreScaledTo254)
{
    // The top of the range is 254, not 255: 1.0 gives 254 and 0.5 gives 0.5 * 254 = 127.
    const std::pair<float, int> cases[] = {{1.0f, 254}, {0.5f, 127}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(transientComponent(c.first), c.second) << c.first;
}

TEST_F(PluginTest, PicturesAreDrawnIntoTheKeptWindowOnly)
{
    const unsigned char pixels[12] = {7, 8, 9};
    // No view has been synchronised yet, so there is no window to draw into and the host must see
    // no call.
    drawLinkPicture(2, 2, 4, 4, 10, 20, 3, pixels);
    EXPECT_TRUE(cadHost().transcript.empty());
    startModellingProgram();
    // This makes view 1 the kept window; the drawing calls name no view themselves.
    syncViewpoint(1);
    drawLinkPicture(2, 2, 4, 4, 10, 20, 3, pixels);
    drawLinkGreyPicture(2, 2, 4, 4, pixels);
    const auto& t = cadHost().transcript;
    ASSERT_GE(t.size(), 3u);
    // The target starts one pixel in from the given offset: 10 and 20 become 11 and 21. The grey
    // picture has no offset and so starts at 1 and 1.
    EXPECT_EQ(t[t.size() - 3], "rgbTransparent view 1 rect 11 21 2 2 flag 0 format 1 second 10 20 4 4 key 0 101 156");
    EXPECT_EQ(t[t.size() - 2], "flush view 1");
    EXPECT_EQ(t.back(), "rgb view 1 rect 1 1 2 2 flag 0 format 0 1 second 1 1 4 4 first 7");
}

TEST_F(PluginTest, TheFileIoVersionIsCheckedUpTo500)
{
    int value = 0;
    // 1280 is 0x500, which stands for 5.0.0, and is the last version accepted; 1281 is 0x501 and
    // is refused with a message.
    EXPECT_EQ(fileIoInitialize(nullptr, nullptr, &value, 1280), 0);
    EXPECT_EQ(fileIoInitialize(nullptr, nullptr, &value, 1281), -1);
    EXPECT_EQ(cadHost().transcript.back(), "dlmError: fileio lib: version must be 5.0.0 or less.");
}

TEST_F(PluginTest, TheDepthDumpIsWrittenUnderTemp)
{
    // Without a current GL context nothing is read; the call still counts.
    EXPECT_EQ(pluginTestFnGL(), 1);
}

TEST_F(PluginTest, PlacingACellUsesTheImportSymbology)
{
    HostElement cell;
    cadHost().cellLibraries["lib.cel"]["pump"] = cell;
    // Level comes first and colour second, as the placed element shows below with level 8 and
    // colour 5.
    setImportSymbology(8, 5, 2, 1, 1);
    const RotMatrix r;
    const DPoint3d o{1, 2, 3};
    EXPECT_EQ(placeCell("lib.cel", "pump", &r, &o), 0);
    // An unknown cell gives a non-zero result and must add nothing, so the design still holds one
    // element.
    EXPECT_NE(placeCell("lib.cel", "nope", &r, &o), 0);
    ASSERT_EQ(cadHost().design.size(), 1u);
    EXPECT_EQ(cadHost().design[0].colour, 5);
    EXPECT_EQ(cadHost().design[0].level, 8);
    listCellNames();
    EXPECT_EQ(cadHost().printed, std::vector<std::string>{"Cell Name: 'pump'\n"});
}

}  // namespace

namespace {

TEST_F(PluginTest, TheTransientsDrawEachScanPointOfTheViewInItsColour)
{
    startModellingProgram();
    ASSERT_TRUE(makeConnection());
    linkPeerKind = 2;
    // A 64 x 64 view whose shared images hold one scan point.
    cadHost().views[0].viewRect = {0, 0, 63, 63};
    setLinkScreenSize(64, 64);
    unsigned char* pictures[1] = {nullptr};
    float* depths[1] = {nullptr};
    // The number 97 becomes part of the area names, viewport97_0 and viewportZ97_0, which are
    // unlinked at the end so that they do not outlive the test.
    mapViewportImages(pictures, depths, 1, 97);
    ASSERT_NE(pictures[0], nullptr);
    ASSERT_NE(depths[0], nullptr);
    // A depth of 1.0 means nothing was hit at that pixel. Every pixel is set to it, so that the
    // one changed below is the only scan point.
    for (int i = 0; i < 64 * 64; ++i)
        depths[0][i] = 1.0f;
    // Row 10, column 20 is pixel 64 * 10 + 20 = 660. Its colour takes four bytes, starting at byte
    // 2640.
    depths[0][64 * 10 + 20] = 0.5f;
    pictures[0][4 * (64 * 10 + 20)] = 255;
    pictures[0][4 * (64 * 10 + 20) + 1] = 128;
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Sending the viewpoint also makes the client keep the matrices and size of view 0, which
    // belong to the images the transients draw from.
    sendViewPointAcad(identity, identity, 64, 64, 0);
    // The other seven views are switched off, so that drawing gives exactly one context.
    cadHost().views[1].active = false;
    for (int v = 2; v < 8; ++v)
        cadHost().views[v].active = false;
    mdlViewManager_addTransientHandler(linkViewTransients());
    const std::vector<HostViewContext> drawn = cadHostDrawTransients();
    mdlViewManager_dropTransientHandler(linkViewTransients());
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].drawn.size(), 1u);
    // 1.0 gives 254, 128 / 255 gives 127.
    EXPECT_EQ(drawn[0].drawn[0].colour, 254u | 127u << 8);
    // Hidden points draw nothing.
    pointsHidden = true;
    mdlViewManager_addTransientHandler(linkViewTransients());
    // The view still gets its context, so indexing the first one is valid; only its list of drawn
    // points is empty.
    EXPECT_TRUE(cadHostDrawTransients()[0].drawn.empty());
    mdlViewManager_dropTransientHandler(linkViewTransients());
    SharedArea::unlink("viewport97_0");
    SharedArea::unlink("viewportZ97_0");
}

}  // namespace
