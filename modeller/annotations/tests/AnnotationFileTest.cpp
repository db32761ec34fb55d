#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationFile.h"
#include "modeller/annotations/AnnotationStatus.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/AnnotationWindow.h"
#include "modeller/solids/SolidRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Backslashes count as escapes just in front of a comma, where a pair stands for one backslash and
// an odd one left over makes the comma part of the text. Three backslashes and a comma thus give a
// backslash and a comma in one token, while two give a backslash and then a split. Elsewhere, as
// in a Windows path, they stay as they are. Carriage returns go at the line's end but not inside
// it.
TEST(AnnotationLines, SplittingDropsEmptyRunsAndUndoesEscapes)
{
    const std::pair<const char*, Tokens> cases[] = {
        {"Type,110", {"Type", "110"}},
        {",,Type,,110,", {"Type", "110"}},
        {"Label,", {"Label"}},
        {"Label,a,b", {"Label", "a", "b"}},
        {"Label,a\\,b", {"Label", "a,b"}},
        {"Label,C:\\scans\\a", {"Label", "C:\\scans\\a"}},
        {"Label,a\\\\,b", {"Label", "a\\", "b"}},
        {"Label,a\\\\\\,b", {"Label", "a\\,b"}},
        {"Label,\\", {"Label", "\\"}},
        {"EndAnnotation\r", {"EndAnnotation"}},
        {"Label,a\rb\r\r\r", {"Label", "a\rb"}},
    };
    for (const auto& [line, tokens] : cases)
        EXPECT_EQ(splitAnnotationLine(line), tokens) << line;
}

// Escaping depends on where the text stands: the flag is false when it ends the line and true when
// a comma and another field follow. A text ending in a backslash shows why, as that backslash
// would otherwise swallow the separating comma.
TEST(AnnotationLines, EveryTextComesBackWhereverItStands)
{
    for (const std::string text : {"plain", "a,b", ",lead", "trail,", "a\\b", "end\\", "\\,", "a\\\\,\\", "x y"}) {
        EXPECT_EQ(splitAnnotationLine("Label," + escapeAnnotationText(text, false)), (Tokens{"Label", text})) << text;
        EXPECT_EQ(splitAnnotationLine("TextData,1," + escapeAnnotationText(text, true) + ",2"),
                  (Tokens{"TextData", "1", text, "2"}))
            << text;
    }
}

// Scans stand where the test puts them.
class PlacedScans : public AnnotationWindow {
public:
    std::map<std::string, Vector> positions;
    std::vector<std::string> loaded;
    // Labels in the order the store asked for their markers to go, for the test to compare.
    std::vector<std::string> removedMarkers;
    // An unlisted scan gets the origin and false, as in the base class, so sorting by distance
    // still has a position to work with.
    bool scanPosition(const std::string& name, Vector& position) override
    {
        const auto found = positions.find(name);
        position = found == positions.end() ? Vector() : found->second;
        return found != positions.end();
    }
    std::vector<std::string> loadedScanNames() override { return loaded; }
    void removeTieInMarker(const std::string& label) override { removedMarkers.push_back(label); }
};

std::vector<std::string> parentNames(const Annotation& annotation)
{
    std::vector<std::string> names;
    for (const AnnotationParent& parent : annotation.parents())
        names.push_back(parent.scanName);
    return names;
}

// Parents are ordered by their scan's distance from the first end's point: missing 0, near 1,
// alsoNear 1, far 10. Equal distances keep the order of adding.
TEST(AnnotationEntries, ParentsAreKeptNearestFirst)
{
    PlacedScans window;
    window.positions = {{"far", Vector(10, 0, 0)}, {"near", Vector(1, 0, 0)}, {"alsoNear", Vector(0, 1, 0)}};
    Annotation annotation;
    // Comes before the parents are added, because their scans' positions are looked up through the
    // window.
    annotation.setWindow(&window, nullptr);
    annotation.end1.point = Vector(0, 0, 0);
    annotation.addParent2D("far", std::make_unique<AnnotationScan>("far", &annotation, &window), false);
    annotation.addParent2D("near", std::make_unique<AnnotationScan>("near", &annotation, &window), true);
    // The same distance as "near": after it. A scan the model lacks stands at the origin.
    annotation.addParent2D("alsoNear", std::make_unique<AnnotationScan>("alsoNear", &annotation, &window), false);
    annotation.addParent2D("missing", std::make_unique<AnnotationScan>("missing", &annotation, &window), false);
    EXPECT_EQ(parentNames(annotation), (std::vector<std::string>{"missing", "near", "alsoNear", "far"}));
    bool verified = false;
    EXPECT_TRUE(annotation.findParent2D("near", verified));
    EXPECT_TRUE(verified);
    EXPECT_FALSE(annotation.findParent2D("none", verified));
    // Start values no lookup would give, to show what an unknown parent changes: the column
    // becomes -1 and the font name stays as it was.
    int32_t column = 5, row = 5, size = 5;
    std::string font = "kept";
    uint32_t colour = 9;
    annotation.getParentTextData("none", column, row, size, font, colour);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(font, "kept");
    annotation.setParentTextData("far", 3, 4, 12, "Sans", 7, 75, true);
    annotation.getParentTextData("far", column, row, size, font, colour);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(font, "Sans");
    annotation.removeParent2D("near");
    // Removing a name that is not there must leave the list alone.
    annotation.removeParent2D("none");
    EXPECT_EQ(parentNames(annotation), (std::vector<std::string>{"missing", "alsoNear", "far"}));
}

// The kind is part of the answer, so 42 for kind 2 proves both that this function was asked and
// that the kind reached it.
int installedAnswer(const char*, int kind) { return 40 + kind; }

// Without a callback of their own the annotations ask the program's message
// box that start-up installs in the solid-model registry.
TEST(AnnotationEntries, MessagesReachTheInstalledMessageBox)
{
    // Clears the annotations' own callback, which would otherwise be asked instead of the
    // installed function.
    setAnnotationMessageCallback(nullptr);
    setAnnotationMessageFunction(&installedAnswer);
    EXPECT_EQ(annotationMessage("Are you sure?", 2), 42);
    setAnnotationMessageFunction(nullptr);
    // With neither a callback nor a message function the answer is 0.
    EXPECT_EQ(annotationMessage("Are you sure?", 2), 0);
}

// One differing field is enough to make another annotation, and labels are compared with case:
// "Valve" is not "valve".
TEST(AnnotationEntries, IdentityIsTypeLabelAndCategory)
{
    auto make = [](int32_t type, const char* label, const char* category) {
        auto a = std::make_unique<Annotation>();
        a->type = type;
        a->label = label;
        a->category = category;
        return a;
    };
    const auto base = make(112, "valve", "pipes");
    EXPECT_TRUE(base->isSameAs(*make(112, "valve", "pipes")));
    EXPECT_FALSE(base->isSameAs(*make(112, "valve", "steel")));
    EXPECT_FALSE(base->isSameAs(*make(110, "valve", "pipes")));
    EXPECT_FALSE(base->isSameAs(*make(112, "Valve", "pipes")));
}

// Holds values that are easily damaged on the way through a file: commas in the label, a font and
// a scan name, a font name ending in a backslash, and a colour of 4000000000, above the largest
// signed 32-bit number, 2147483647. The second end gets no text position, which the reading test
// relies on.
std::unique_ptr<Annotation> sampleMeasurement()
{
    auto a = std::make_unique<Annotation>();
    a->type = AnnotationMeasurement;
    a->label = "pump, north side";
    a->category = "none";
    a->end1.scanName = "Scan 01";
    a->end1.scanColumn = 120;
    a->end1.scanRow = 40;
    a->end1.point = Vector(1.23456789, -2.5, 1234567.0);
    a->end1.textColumn = 130;
    a->end1.textRow = 45;
    a->end1.fontName = "Sans, bold";
    a->end1.fontColour = 0xff00ff;
    a->end1.fontItalic = true;
    a->end2.scanName = "Scan 02";
    a->end2.scanColumn = 7;
    a->end2.scanRow = 8;
    a->end2.point = Vector(0.0001, 0, 3);
    for (const char* name : {"Scan 03", "Scan,04"}) {
        auto entry = std::make_unique<AnnotationScan>(name, a.get(), nullptr);
        entry->textColumn = 11;
        entry->textRow = 12;
        entry->fontSize = 14;
        entry->fontName = "Mono\\";
        entry->fontWeight = 75;
        entry->fontColour = 4000000000u;
        // Pushed straight into the list instead of through addParent2D, so the order is the one
        // given here and no window is needed.
        a->parents().push_back({name, std::string(name) == "Scan 03", std::move(entry)});
    }
    return a;
}

TEST(AnnotationBlocks, WrittenBlocksReadBackWholeWithCommas)
{
    const auto written = sampleMeasurement();
    std::stringstream file;
    ASSERT_EQ(written->writeToFile(file), FileSavedSuccessfully);
    ASSERT_EQ(file.str().rfind("StartAnnotation\nType,110\nCategory,none\nLabel,pump\\, north side\n", 0), 0u);
    EXPECT_NE(file.str().find("Point1,1.23457,-2.5,1.23457e+06\n"), std::string::npos);
    EXPECT_NE(file.str().find("Point2,0.0001,0,3\n"), std::string::npos);
    std::string first;
    // readFromFile expects the stream to stand behind the StartAnnotation line, so that line is
    // taken off first.
    std::getline(file, first);
    Annotation read;
    ASSERT_EQ(read.readFromFile(file), FileReadSuccessfully);
    EXPECT_TRUE(read.isSameAs(*written));
    EXPECT_EQ(read.end1.scanName, "Scan 01");
    EXPECT_EQ(read.end1.scanEntry.scanName, "Scan 01");
    EXPECT_EQ(read.end1.textColumn, 130);
    EXPECT_EQ(read.end1.fontName, "Sans, bold");
    EXPECT_EQ(read.end1.fontColour, 0xff00ffu);
    EXPECT_TRUE(read.end1.fontItalic);
    EXPECT_DOUBLE_EQ(read.end1.point.x, 1.23457);
    EXPECT_DOUBLE_EQ(read.end1.point.z, 1.23457e6);
    // Unset text positions take the picked pixel.
    EXPECT_EQ(read.end2.textColumn, 7);
    EXPECT_EQ(read.end2.textRow, 8);
    // The comma in the second name has to survive, or the name would break into two tokens.
    ASSERT_EQ(parentNames(read), (std::vector<std::string>{"Scan 03", "Scan,04"}));
    EXPECT_TRUE(read.parents()[0].verified);
    EXPECT_FALSE(read.parents()[1].verified);
    const AnnotationScan& entry = *read.parents()[1].entry;
    EXPECT_EQ(entry.fontName, "Mono\\");
    EXPECT_EQ(entry.fontSize, 14);
    EXPECT_EQ(entry.fontWeight, 75);
    EXPECT_EQ(entry.fontColour, 4000000000u);
    // The owner is not in the file; reading must set it to the annotation that now holds the
    // entry.
    EXPECT_EQ(entry.owner, &read);
}

// A block without its StartAnnotation line, with the status and the number of parents that reading
// it must give.
struct ReadCase {
    const char* name;
    std::string body;
    int status;
    size_t parents;
};

// Just a missing or zero type makes a block incomplete; a missing end line does not. The parent
// count in the file is a limit and not a promise: two billion with one parent listed gives one, a
// negative count gives none, and lines beyond the count are dropped.
TEST(AnnotationBlocks, DamagedBlocksReadWhatTheyCan)
{
    const ReadCase cases[] = {
        {"no type", "Label,x\nEndAnnotation\n", IncompleteAnnotation, 0},
        {"type zero", "Type,0\nEndAnnotation\n", IncompleteAnnotation, 0},
        {"no end", "Type,112\nLabel,x\n", FileReadSuccessfully, 0},
        {"huge count", "Type,112\nNum2DParents,2000000000\nParent2D,a\nVerified,1\nEndAnnotation\n",
         FileReadSuccessfully, 1},
        {"negative count", "Type,112\nNum2DParents,-5\nParent2D,a\nVerified,1\nEndAnnotation\n",
         FileReadSuccessfully, 0},
        {"lines beyond the count", "Type,112\nNum2DParents,1\nParent2D,a\nVerified,1\nParent2D,b\nVerified,1\n",
         FileReadSuccessfully, 1},
        {"verified first", "Type,112\nNum2DParents,2\nVerified,1\nParent2D,a\nParent2D,b\nEndAnnotation\n",
         FileReadSuccessfully, 1},
        {"garbage", "Type,112\n\x01\x02,,,\nPoint1,x,y\nPoint1,1,2,3,4\nScanX1,99999999999\nEndAnnotation\n",
         FileReadSuccessfully, 0},
    };
    for (const ReadCase& c : cases) {
        std::istringstream in(c.body);
        Annotation read;
        EXPECT_EQ(read.readFromFile(in), c.status) << c.name;
        EXPECT_EQ(read.parents().size(), c.parents) << c.name;
        // ScanX1 in the last case does not fit 32 bits and must leave the column at 0; the other
        // blocks never set it.
        EXPECT_EQ(read.end1.scanColumn, 0) << c.name;
    }
}

// The first TextData line stands between a parent's name and its Verified line and has no effect,
// hence column 0. The second follows a name beyond the count of one and must not land on the
// parent already made, or the column would be 9.
TEST(AnnotationBlocks, TextDataOfAParentNotYetMadeIsIgnored)
{
    std::istringstream in("Type,110\nNum2DParents,1\nParent2D,a\nTextData,5,6,7,F,50,0,1\nVerified,1\n"
                          "Parent2D,ignored\nTextData,9,9,9,G,50,0,1\nEndAnnotation\n");
    Annotation read;
    ASSERT_EQ(read.readFromFile(in), FileReadSuccessfully);
    ASSERT_EQ(read.parents().size(), 1u);
    EXPECT_EQ(read.parents()[0].entry->textColumn, 0);
    EXPECT_TRUE(read.parents()[0].verified);
}

TEST(AnnotationStoreFile, TieInsWithoutDirectionPointUpAndFoldersFile)
{
    PlacedScans window;
    AnnotationStore store(&window);
    // Five blocks, of which the last has no type and is dropped, so four remain. T1 has a zero
    // direction, which becomes (0, 0, 1), and a stored 150, which reads as size 1.5.
    store.loadFile("AnnotationCount,4\n"
                   "StartAnnotation\nType,111\nCategory,none\nLabel,T1\nPoint1,1,2,3\nPoint2,0,0,0\nScanX2,150\n"
                   "EndAnnotation\n"
                   "StartAnnotation\nType,110\nLabel,M1\nEndAnnotation\n"
                   "StartAnnotation\nType,112\nLabel,L1\nCategory,None\nEndAnnotation\n"
                   "StartAnnotation\nType,112\nLabel,L2\nCategory,Valves\nEndAnnotation\n"
                   "StartAnnotation\nLabel,lost\nEndAnnotation\n");
    ASSERT_EQ(store.count(), 4u);
    Annotation* tieIn = store.firstAnnotation();
    EXPECT_DOUBLE_EQ(tieIn->end2.point.z, 1.0);
    EXPECT_DOUBLE_EQ(tieIn->end2.point.x, 0.0);
    EXPECT_DOUBLE_EQ(tieIn->tieInSize(), 1.5);
    // Written again, it reads back the same.
    EXPECT_EQ(tieIn->end2.textColumn, 150);
    EXPECT_EQ(tieIn->getParentEntry(), store.getTieInsFolder());
    Annotation* measurement = store.nextAnnotation();
    EXPECT_EQ(measurement->getParentEntry(), store.getMeasurementsFolder());
    EXPECT_EQ(store.getMeasurementsFolder()->label, "Measurements");
    // Category "None" means no folder, so this entry has no parent, unlike the next one under
    // "Valves".
    EXPECT_EQ(store.nextAnnotation()->getParentEntry(), nullptr);
    EXPECT_EQ(store.nextAnnotation()->getParentEntry(), store.findOrAddCategory("Valves"));
    EXPECT_EQ(store.nextAnnotation(), nullptr);
    std::vector<std::string> names;
    store.getCategoryNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Valves"});
    // Asking for "None" still yields a folder entry, though of no annotation type. It comes after
    // the category names were compared, so it can't affect them.
    EXPECT_EQ(store.findOrAddCategory("None")->type, AnnotationNotSet);
    EXPECT_TRUE(store.isFolder(store.findOrAddCategory("None")));
    EXPECT_FALSE(store.isFolder(tieIn));

    std::ostringstream pxo;
    store.exportToPxo(pxo, false);
    // Each annotation becomes a TieIn line of point, direction, a fixed 0.02 and label; a
    // measurement becomes two, one for each end. The size 1.5 of T1 does not show up here.
    EXPECT_EQ(pxo.str(),
              "TieIn,1.00000000,2.00000000,3.00000000,0.00000000,0.00000000,1.00000000,0.02000000,T1\n"
              "TieIn,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000,0.02000000,M1 start\n"
              "TieIn,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000,0.02000000,M1 end\n"
              "TieIn,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000,0.02000000,L1\n"
              "TieIn,0.00000000,0.00000000,0.00000000,0.00000000,0.00000000,1.00000000,0.02000000,L2\n");

    // The marker in the 3D view has to go with its tie-in, which the window's record confirms.
    store.removeAnnotation(tieIn);
    EXPECT_EQ(window.removedMarkers, std::vector<std::string>{"T1"});
    EXPECT_EQ(store.count(), 3u);
}

// The blocks load without an AnnotationCount line in front.
TEST(AnnotationStoreFile, MenusOfFoldersEntriesAndScans)
{
    PlacedScans window;
    AnnotationStore store(&window);
    store.loadFile("StartAnnotation\nType,110\nLabel,M1\nScan1,s1\nEndAnnotation\n"
                   "StartAnnotation\nType,112\nLabel,L1\nCategory,c\nScan1,s1\nEndAnnotation\n");
    // One hide flag an item, as the browser hands them.
    char storage[8] = {};
    char* flags = storage;
    auto filter = [&](CompBrowserEntry& entry) {
        // Filled with 9 before each call, so a 9 in the result is a slot the filter did not write;
        // 1 hides an item and 0 shows it.
        for (char& f : storage)
            f = 9;
        entry.setMenuFilter(&flags);
        std::string hidden;
        for (char f : storage)
            hidden += static_cast<char>('0' + f);
        return hidden;
    };
    Annotation* measurement = store.firstAnnotation();
    // Delete, Rename, Go To, Add Active, Show, Hide, Refresh from database, Export.
    EXPECT_EQ(filter(*store.getMeasurementsFolder()), "11101010");
    EXPECT_EQ(filter(*measurement), "00011010");
    EXPECT_EQ(filter(*store.nextAnnotation()), "00010109");
    // The fifth item of a scan entry removes the scan from its tie-in, so it is hidden here, where
    // the owner is a measurement, and shown below, where it is a tie-in.
    EXPECT_EQ(filter(measurement->end1.scanEntry).substr(4, 1), "1");
    Annotation tieIn;
    tieIn.type = AnnotationTieIn;
    AnnotationScan scanOfTieIn("s", &tieIn, &window);
    EXPECT_EQ(filter(scanOfTieIn).substr(4, 1), "0");
}

// The scan entries' Load, Unload, View 2D and View Bubble go to the window,
// shown by whether the scan is loaded; the export item exports the model's nodes.
class ScanMenuWindow : public AnnotationWindow {
public:
    std::vector<std::string> calls;
    bool loaded = false, bubble = true;
    bool isScanLoaded(const std::string&) override { return loaded; }
    // An unloaded scan has no bubble view to offer, whatever the bubble flag says.
    bool scanHasBubbleView(const std::string&) override { return loaded && bubble; }
    void loadScan(const std::string& name) override { calls.push_back("load " + name); }
    void unloadScan(const std::string& name) override { calls.push_back("unload " + name); }
    void showScan(const std::string& name, int view) override
    {
        calls.push_back((view == 0 ? "2D " : "bubble ") + name);
    }
    void exportNodesAndTargets() override { calls.push_back("export"); }
};

TEST(AnnotationStoreFile, ScanEntriesLoadUnloadAndShowTheirScans)
{
    ScanMenuWindow window;
    Annotation tieIn;
    tieIn.type = AnnotationTieIn;
    // The name must reach the window unchanged, folder and backslash included.
    AnnotationScan entry("scans\\s1.wzc", &tieIn, &window);
    char storage[5] = {};
    char* flags = storage;
    auto hidden = [&]() {
        entry.setMenuFilter(&flags);
        std::string text;
        for (char f : storage)
            text += static_cast<char>('0' + f);
        return text;
    };
    // Load, Unload, View 2D, View Bubble, Remove scan from tie-in.
    EXPECT_EQ(hidden(), "01110");
    window.loaded = true;
    EXPECT_EQ(hidden(), "10000");
    window.bubble = false;
    EXPECT_EQ(hidden(), "10010") << "a scan without a bubble view offers none";
    for (int item = 0; item < 4; ++item)
        entry.menuAction(7, item, 0);
    // Another menu number must do nothing, so the list below stays at four calls.
    entry.menuAction(6, 0, 0);
    const std::vector<std::string> expected = {"load scans\\s1.wzc", "unload scans\\s1.wzc", "2D scans\\s1.wzc",
                                               "bubble scans\\s1.wzc"};
    EXPECT_EQ(window.calls, expected);

    AnnotationStore store(&window);
    store.loadFile("StartAnnotation\nType,110\nLabel,M1\nScan1,s1\nEndAnnotation\n");
    // Leaves the list to what the export item adds.
    window.calls.clear();
    // Index 7 is the eighth item, Export, in an annotation's own menu.
    store.firstAnnotation()->menuAction(4, 7, 0);
    EXPECT_EQ(window.calls, std::vector<std::string>{"export"});
}

}
