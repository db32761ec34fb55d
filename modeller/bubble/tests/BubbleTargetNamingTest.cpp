// The viewpoint's registration against the open model when its scans hold
// too few named targets (the unnamed ones named after the model's and the
// registration tried again), and the browser rows of the predictions.

#include "modeller/bubble/BubbleTargetGrades.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/model/ModelItems.h"
#include "modeller/model/ScanRegistration.h"
#include "modeller/model/tests/window/RegistrationTestModel.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/ListEntityHooks.h"

#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/targets/CompBrowserEntry.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// These tests register a scanned viewpoint against the open model and check which targets get
// named, which are predicted, and which browser rows follow. The fixture builds one scan of a
// sphere and places the model's targets by carrying scan pixels through intoModel, so the right
// placement is known beforehand. Each test marks pixels as identified with identify, calls
// predictViewpointReferenceTargets, and then reads the scan's target tables or the rows. The code
// under test reads process-wide state (TEMP, pyxFnc, the bundle flag, the row hooks), which SetUp
// or showRows replaces and TearDown puts back.
QApplication& namingApplication()
{
    static int argc = 1;
    static char name[] = "bubble_target_naming_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// The viewpoint stands in the model tilted by 0.4 about x (after a turn of
// 0.3 about z) and shifted: two targets and the scanner's up direction do
// not register it.
Vector intoModel(const Vector& p)
{
    // The order matters: first the turn about z, then the tilt about x, then the shift. The point
    // (1, 0, 0) turns to about (0.955, 0.296, 0), tilts to (0.955, 0.272, 0.115) and lands at
    // (5.955, -1.728, 1.115).
    const double c = std::cos(0.3), s = std::sin(0.3);
    const Vector turned(c * p.x - s * p.y, s * p.x + c * p.y, p.z);
    const double ct = std::cos(0.4), st = std::sin(0.4);
    return Vector(turned.x, ct * turned.y - st * turned.z, st * turned.y + ct * turned.z) + Vector(5, -2, 1);
}

class BubbleTargetNaming : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        namingApplication();
        // The value is copied into a string because setenv below may invalidate the pointer getenv
        // returned. hadTemp keeps an unset variable apart from an empty one.
        const char* saved = std::getenv("TEMP");
        hadTemp = saved != nullptr;
        if (hadTemp) savedTemp = saved;
        setenv("TEMP", (temp.path().toStdString() + "/").c_str(), 1);
        // Registration data is kept outside the fixture, so it is dropped here and again in
        // TearDown; otherwise one test's placement could answer for another's.
        forgetRegistrationData();
        RegistrationModelTest::SetUp();
        options = std::make_unique<GlobalVariables>(std::string("/nonexistent"));
        commands = std::make_unique<OptionsCommands>(options.get());
        // pyxFnc is a global pointer. It refers to this fixture's commands until TearDown restores
        // it, which has to happen before the commands member is destroyed.
        savedCommands = pyxFnc;
        pyxFnc = commands.get();
        window->setHolderName("/models/plant.sat");
        viewpoint = addViewpointAt("V1", Vector(), Vector());
        // The scan has to exist before the model targets are added, since pixelPoint computes
        // their places from its image.
        scan = sphereScan("Scans\\a.wzc");
        // Three targets 11 to 16.7 apart (a triangle the naming can
        // tell), a fourth one to predict, and far targets around them.
        pixels = {{"A", {4, 38}}, {"B", {36, 70}}, {"C", {56, 62}}, {"D", {20, 50}}};
        for (const auto& [name, pixel] : pixels)
            addTargetPoint(world(), name.c_str(), intoModel(pixelPoint(pixel.first, pixel.second)), Vector(0, 0, 1));
        // These six are given in model coordinates and lie about 85 to 95 from the scanner. The
        // tests expect D alone to be predicted, so none of them may turn up among the predictions.
        const Vector far[] = {Vector(-90, 1, 2), Vector(90, 2, 3), Vector(1, -90, 4),
                              Vector(2, 90, 5), Vector(3, 1, -90), Vector(4, 2, 90)};
        for (int i = 0; i < 6; ++i) addTargetPoint(world(), ("F" + std::to_string(i)).c_str(), far[i], Vector(0, 0, 1));
    }
    void TearDown() override
    {
        // An ASSERT that fails in the middle of a case returns from the test with the flag still
        // set, so it is cleared here as well.
        creatingBundle() = false;
        pyxFnc = savedCommands;
        RegistrationModelTest::TearDown();
        // The rows go with the window's nodes, then the list; the hooks
        // that made them go last.
        list.reset();
        // The saved hooks are filled in by showRows alone. Without this check, a test that shows
        // no rows would overwrite the program's hooks with default ones.
        if (browserHooksInstalled) {
            compBrowserHooks() = savedBrowserHooks;
            listEntityHooks() = savedListHooks;
        }
        forgetRegistrationData();
        if (hadTemp)
            setenv("TEMP", savedTemp.c_str(), 1);
        else
            unsetenv("TEMP");
    }

    // A full turn of 120 columns, 3 degrees apart, rows half a degree apart:
    // a cap of a sphere of 20 m round the scanner.
    ImageNode* sphereScan(const char* text)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(text);
        auto* image = new WZCImage;
        makeScan(*image, 120, 80);
        image->rowStepValue = 28;
        // Encoder values rise by 300 a column, so 120 columns make 36000 for the full turn.
        for (size_t x = 0; x < image->encoderList().size(); ++x) image->encoderList()[x].w2 = int32_t(300 * x);
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 80; ++y) {
                // Every pixel gets the same range and a zero fine part, so a point's direction
                // depends on its pixel alone and its distance does not vary.
                image->rangeImageRef().setPixel(x, y, 20000);
                image->fineRangeImageRef().setPixel(x, y, 0);
            }
        image->clearTargets();
        image->setImageType(1);
        node->adoptImage(image);
        return node;
    }
    // The cast is dereferenced unchecked, so the node must hold a WZCImage, as sphereScan gives
    // it.
    WZCImage& image() const { return *dynamic_cast<WZCImage*>(scan->getImage()); }
    // The point is in the scanner's own frame. A failed computation is recorded by EXPECT and the
    // function still returns, because ASSERT cannot be used in a function that returns a value.
    Vector pixelPoint(int c, int r)
    {
        float p[3] = {0, 0, 0};
        EXPECT_TRUE(image().computePoint(c, r, p));
        return Vector(p[0], p[1], p[2]);
    }
    // A target identified in the scan at the pixel of the model target
    // (named after it, or left unnamed), its range by the factor; its name
    // in the scan.
    std::string identify(const std::string& modelName, bool named, double factor = 1.0)
    {
        const auto [c, r] = pixels.at(modelName);
        TargetPos t;
        if (named) t.name = modelName;
        // The scanner is at the origin, so scaling the point moves it along its line of sight
        // while its pixel stays the same. A factor of 1.0075 takes it from 20 to 20.15.
        t.position = FloatVector(pixelPoint(c, r) * factor);
        t.hasOrientation = 0;
        t.x = float(c);
        t.y = float(r);
        EXPECT_NE(image().insertTarget(t, false), nullptr);
        // The node has a target map of its own beside the image's table; this brings the inserted
        // target into it.
        scan->refreshTargets();
        // The name is read after the insertion, so a name given to an unnamed target there is the
        // one returned.
        return t.name;
    }
    std::vector<std::string> names(const TargetTable& table) const
    {
        std::vector<std::string> out;
        for (const auto& entry : table) out.push_back(entry.first);
        return out;
    }
    // The browser's rows as the program makes them, for the window's nodes.
    void showRows()
    {
        // The hooks in force are saved before the install calls replace them, and the flag tells
        // TearDown that there is something to restore.
        savedBrowserHooks = compBrowserHooks();
        savedListHooks = listEntityHooks();
        browserHooksInstalled = true;
        installBrowserEntryHooks();
        installNodeListHooks();
        list = std::make_unique<GenericListView>(nullptr, nullptr, 0, nullptr, "model page");
        window->setBrowserList(list.get());
        world()->idItem();
        for (int i = 0; i < world()->getChildCount(); ++i) world()->getChildNode(i)->idItem();
        // The scan hangs under the viewpoint and not directly under the world, so the loop above
        // does not reach it.
        scan->idItem();
    }
    // Direct children only, with repeated texts kept, so a doubled row shows up as a longer list.
    // A null item gives an empty list.
    static std::vector<std::string> rowsUnder(QTreeWidgetItem* item)
    {
        std::vector<std::string> rows;
        for (int i = 0; item != nullptr && i < item->childCount(); ++i)
            rows.push_back(item->child(i)->text(0).toStdString());
        // Sorting makes the comparison independent of the order in which the rows were added.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QTemporaryDir temp;
    bool hadTemp = false;
    std::string savedTemp;
    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    PyxFunctionality* savedCommands = nullptr;
    RotVkNode* viewpoint = nullptr;
    ImageNode* scan = nullptr;
    std::map<std::string, std::pair<int, int>> pixels;
    std::unique_ptr<GenericListView> list;
    bool browserHooksInstalled = false;
    CompBrowserHooks savedBrowserHooks;
    ListEntityHooks savedListHooks;
};

}  // namespace

TEST_F(BubbleTargetNaming, TooFewNamedTargetsAreNamedAfterTheModelAndRegisteredAgain)
{
    // The three pairs close the triangle A, B, C. Its sides are checked first, so that a change to
    // the pixels fails here and not as a puzzling registration result.
    for (const auto& [name, other] : std::vector<std::pair<std::string, std::string>>{{"A", "B"}, {"B", "C"}, {"C", "A"}}) {
        const double d = vectorLength(intoModel(pixelPoint(pixels[name].first, pixels[name].second)) - intoModel(pixelPoint(pixels[other].first, pixels[other].second)));
        ASSERT_TRUE(d > 10 && d < 18) << name << other << " " << d;
    }
    // The unnamed target seen off by a little along its line of sight
    // matches only within the looser tolerance of a bundle being made.
    struct Case {
        const char* what;
        bool option;
        const char* modelName;
        // The distance the unnamed target is moved outwards, in the units of the 20 range.
        double off;
        bool bundle;
        bool registered;
    };
    // The second, third and fourth cases each change one setting of the first. The last two differ
    // in the bundle flag alone, so that flag decides whether 0.15 off still matches.
    for (const Case c : {Case{"option on", true, "/models/plant.sat", 0, false, true},
                         Case{"option off", false, "/models/plant.sat", 0, false, false},
                         Case{"no model name", true, "", 0, false, false},
                         Case{"seen off", true, "/models/plant.sat", 0.15, false, false},
                         Case{"seen off, bundle", true, "/models/plant.sat", 0.15, true, true}}) {
        // All cases share one scan. The prediction table is not emptied here: D from the first
        // case must be gone in the second through the prediction call itself.
        image().clearTargets();
        forgetRegistrationData();
        options->NameUnnamedTargets = c.option ? 1 : 0;
        window->setHolderName(c.modelName);
        creatingBundle() = c.bundle;
        identify("A", true);
        identify("B", true);
        // An offset of 0.15 over the range of 20 gives the factor 1.0075.
        const std::string unnamed = identify("C", false, 1.0 + c.off / 20.0);
        ASSERT_NE(unnamed, "C");
        predictViewpointReferenceTargets({scan}, "B");
        // The flag covers just the one call, so the looser tolerance cannot reach the next case.
        creatingBundle() = false;
        if (c.registered) {
            EXPECT_EQ(names(image().getTargets()), (std::vector<std::string>{"A", "B", "C"})) << c.what;
            EXPECT_EQ(scan->getTargets().count("C"), 1u) << c.what << ": the node's map takes the name too";
            // A, B and C are identified and the F targets are far off, which leaves D.
            EXPECT_EQ(names(image().getReferenceTargets()), std::vector<std::string>{"D"}) << c.what;
            const TargetPos& d = image().getReferenceTargets().at("D");
            // Half a pixel is allowed because in the last case C was seen off its true place,
            // which may shift the placement slightly.
            EXPECT_NEAR(d.x, 20.0, 0.5) << c.what;
            EXPECT_NEAR(d.y, 50.0, 0.5) << c.what;
            // The directory and the extension are dropped from /models/plant.sat, leaving plant,
            // and the file is found in the folder TEMP names.
            EXPECT_TRUE(fileExists(temp.path().toStdString() + "/plant1"))
                << c.what << ": the caches go by the model's bare name";
        } else {
            EXPECT_EQ(image().getTargets().count(unnamed), 1u) << c.what << ": nothing is named";
            EXPECT_TRUE(image().getReferenceTargets().empty()) << c.what << ": no placement, no prediction";
        }
    }
}

TEST_F(BubbleTargetNaming, EachPredictionKeepsOneBrowserRow)
{
    if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
    showRows();
    ASSERT_NE(scan->getBrowserItem(), nullptr);
    // Three named targets are enough to register, so this test does not depend on unnamed ones
    // being named.
    identify("A", true);
    identify("B", true);
    identify("C", true);
    const std::vector<std::string> expected{"A", "B", "C", "D"};
    EXPECT_TRUE(predictViewpointReferenceTargets({scan}, "C"));
    EXPECT_EQ(rowsUnder(scan->getBrowserItem()), expected) << "the identified targets and the prediction";
    EXPECT_TRUE(predictViewpointReferenceTargets({scan}, "C"));
    EXPECT_EQ(rowsUnder(scan->getBrowserItem()), expected) << "predicted again: still one row each";
    const TargetPos& d = image().getReferenceTargets().at("D");
    ASSERT_NE(d.getTreeItem(), nullptr);
    EXPECT_EQ(d.getTreeItem()->parent(), scan->getBrowserItem());

    // With a holder the predictions go under its row instead.
    {
        // The holder lives in an inner scope so that it is destroyed before TearDown destroys the
        // list it points to.
        CompBrowserEntry holder;
        holder.setListView(list.get());
        holder.idItem();
        ASSERT_NE(holder.getTreeItem(), nullptr);
        EXPECT_TRUE(predictViewpointReferenceTargets({scan}, "C", &holder));
        EXPECT_EQ(rowsUnder(holder.getTreeItem()), std::vector<std::string>{"D"});
        // D's row has left the scan's item: a prediction has one row, wherever it is placed.
        EXPECT_EQ(rowsUnder(scan->getBrowserItem()), (std::vector<std::string>{"A", "B", "C"}));
        image().getReferenceTargets().clear();
        EXPECT_TRUE(rowsUnder(holder.getTreeItem()).empty()) << "a prediction's row goes with it";
    }
}
