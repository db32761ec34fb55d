// Pictures placed on a hooked plan: their kernel attributes written,
// relocated through the picture dialog, removed, and their windows opened
// once through the window hooks.

#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/model/DXFHookedData.h"
#include "modeller/model/DXFPictureData.h"
#include "PlanPlacementTargets.h"

#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_GIFIMAGE.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/solids/SolidRegistry.h"

#include "kernel/ATTRIB.h"

#include <QDialog>
#include <QLineEdit>

namespace {

// Checks that a DXFPictureData and its ATTRIB_GIFIMAGE on a floor plan entity stay in step while
// the picture is added, moved, shown and removed. SetUp builds the entity; picture() creates a
// picture and adds it to the shared bag, which writes the attribute. Dialogs, message boxes and
// picture windows are reached through replaceable program-wide callbacks, so a test that swaps one
// keeps the previous value and puts it back at its end. The last test uses only the plan dialog
// and a plain record.
class PlanPictures : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        // A failed bracket is fatal here, and GoogleTest then skips the test body, so no test runs
        // on a null plan.
        ASSERT_TRUE(inBracket([&] {
                        plan = ACIS_NEW ENTITY_FLOORPLAN(2, 1, "plans\\floor.dxf", SPAposition(0, 0, 0), 0.0f, 1.0f, 0,
                                                         SPAposition(), SPAposition(), -5.0f, 5.0f, 1.5f, 0, 0, 0, 0);
                    }).ok());
    }
    // The pictures go while the kernel that holds their attributes is up.
    void TearDown() override
    {
        owned.reset();
        EntityTest::TearDown();
    }
    int attributeCount() const
    {
        int n = 0;
        // Walks only attributes of the picture type, so others on the plan do not disturb the
        // count.
        for (ATTRIB* a = find_leaf_attrib(plan, ATTRIB_GIFIMAGE_TYPE); a; a = find_next_leaf_attrib(a))
            ++n;
        return n;
    }
    DXFPictureData* picture(const char* file, float x, float y, float direction, bool standalone)
    {
        auto* p = new DXFPictureData;
        p->setFilename(file);
        // The height of 7 is there to be dropped: a position of (10, 20, 7) must reach the
        // attribute as (10, 20, 0).
        p->setPosition(FloatVector(x, y, 7.0f));
        p->setDirection(direction);
        p->setStandalone(standalone);
        ATTRIB_GIFIMAGE* attrib = nullptr;
        // A helper that returns a value cannot use ASSERT, so a failure here is recorded and the
        // test goes on.
        EXPECT_EQ(data.addPictureData(p, plan, attrib), 0);
        EXPECT_EQ(attrib, p->getAcisAttrib());
        return p;
    }
    ENTITY_FLOORPLAN* plan = nullptr;
    std::unique_ptr<DXFHookedData> owned = std::make_unique<DXFHookedData>();
    // Bound to *owned, so it must stay declared after it, and it dangles once TearDown has reset
    // owned.
    DXFHookedData& data = *owned;
};

// Replaces the real picture windows with counters. They are static because the hooks are plain
// functions without an object, so they keep their values between tests and need resetting before
// use.
struct Windows {
    static inline int opened = 0, forward = 0, closed = 0;
    static inline int token = 0;
    static Picture* open(const char*, const char*, DXFPictureData*, int)
    {
        ++opened;
        // The address of token is merely a non-null handle; nothing may dereference it as a
        // Picture.
        return reinterpret_cast<Picture*>(&token);
    }
    static void bringForward(Picture*) { ++forward; }
    static void close(Picture*) { ++closed; }
};

}  // namespace

TEST_F(PlanPictures, AttributeHoldsTheLastTwoPathComponentsAndThePlacement)
{
    struct Case {
        const char* file;
        const char* stored;
        bool standalone;
    };
    // The first path keeps its last directory, giving "site1\p1.jpg"; the second has only a drive
    // before the name, so "." fills the directory's place.
    for (const Case& c : {Case{"c:\\photos\\site1\\p1.jpg", "site1\\p1.jpg", true}, Case{"c:\\p2.jpg", ".\\p2.jpg", false}}) {
        DXFPictureData* p = picture(c.file, 10, 20, 45, c.standalone);
        ATTRIB_GIFIMAGE* a = p->getAcisAttrib();
        ASSERT_NE(a, nullptr) << c.file;
        EXPECT_STREQ(a->getFileName(), c.stored);
        EXPECT_EQ(a->getPosition(), SPAposition(10, 20, 0)) << "z is always 0";
        EXPECT_FLOAT_EQ(a->getDirection(), 45.0f);
        EXPECT_EQ(a->getViewerShown(), c.standalone ? 1 : 0);
        EXPECT_EQ(p->getParentBag(), &data);
    }
    EXPECT_EQ(attributeCount(), 2);
    // The lookup ignores directories: a path on another drive still finds the picture added from
    // c:\photos\site1.
    EXPECT_EQ(data.findPictureByName("d:\\other\\p1.jpg"), data.pictureAt(0));
    EXPECT_EQ(data.findPictureByName("P1.jpg"), nullptr) << "case counts";
    // Writing again updates the one attribute.
    data.pictureAt(0)->setDirection(5);
    data.pictureAt(0)->updateAcisAttrib(plan);
    EXPECT_EQ(attributeCount(), 2);
    EXPECT_FLOAT_EQ(data.pictureAt(0)->getAcisAttrib()->getDirection(), 5.0f);
}

TEST_F(PlanPictures, LongNamesAreCutNotOverrun)
{
    const std::string longName = "c:\\" + std::string(400, 'a') + ".jpg";
    DXFPictureData p;
    const char* next = p.setFilename(longName.c_str());
    // The result points past the terminator of the whole input, not of the cut copy: 3 + 400 + 4 =
    // 407 characters, so offset 408, though only 255 are kept.
    EXPECT_EQ(next, longName.c_str() + longName.size() + 1);
    EXPECT_EQ(std::strlen(p.getFileName()), 255u);
    DXFHookedData d;
    d.setFilename(longName);
    EXPECT_EQ(std::strlen(d.getFileName()), 255u);
}

TEST_F(PlanPictures, RelocateThroughTheDialogKeepsTheStandaloneFlag)
{
    DXFPictureData* p = picture("c:\\photos\\site1\\p1.jpg", 1, 2, 0, true);
    // Plays the user: the new values are typed as text and accepted, replacing the start position
    // (1, 2) and direction 0.
    const PromptAnswerer previous = setPromptAnswerer([](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("picFilenameTextBox")->text(), QStringLiteral("p1.jpg"));
        d.findChild<QLineEdit*>("picOrientationTextBox")->setText(QStringLiteral("90"));
        d.findChild<QLineEdit*>("placementXPosTextField")->setText(QStringLiteral("10"));
        d.findChild<QLineEdit*>("placementYPosTextField")->setText(QStringLiteral("20"));
        d.accept();
        return d.result();
    });
    EXPECT_EQ(p->relocate(), 0);
    EXPECT_EQ(p->getAcisAttrib()->getPosition(), SPAposition(10, 20, 0));
    EXPECT_FLOAT_EQ(p->getAcisAttrib()->getDirection(), 90.0f);
    EXPECT_EQ(p->getAcisAttrib()->getViewerShown(), 1);
    // The returned answerer is dropped on purpose, since previous already holds the one to
    // restore.
    setPromptAnswerer([](QDialog& d) {
        d.reject();
        return d.result();
    });
    EXPECT_EQ(p->relocate(), 3);
    // Cancelling gives 3 and leaves the values of the first relocation, x = 10, in place.
    EXPECT_FLOAT_EQ(p->getPosition().x, 10.0f);
    setPromptAnswerer(previous);
    DXFPictureData loose;
    // A picture with neither attribute nor bag is turned down with 1 by both calls.
    EXPECT_EQ(loose.relocate(), 1);
    EXPECT_EQ(loose.remove(false), 1);
}

TEST_F(PlanPictures, RemoveAsksAndLeavesThePictureToItsDetacher)
{
    DXFPictureData* p = picture("c:\\photos\\site1\\p1.jpg", 1, 2, 0, false);
    const MessageBoxEntry previous = setMessageBoxEntry([](const char* text, int kind) {
        EntityTest::messages().emplace_back(text, kind);
        return 0;  // No
    });
    // The answer No yields 3 and leaves the picture in the bag.
    EXPECT_EQ(p->remove(true), 3);
    EXPECT_EQ(messages().back(), std::make_pair(std::string("Are you sure you wish to remove \"p1.jpg\"?"), 3));
    EXPECT_EQ(data.pictureCount(), 1);
    setMessageBoxEntry(previous);
    EXPECT_EQ(p->remove(false), 0);
    EXPECT_EQ(data.pictureCount(), 0);
    EXPECT_EQ(p->getAcisAttrib(), nullptr);
    EXPECT_EQ(attributeCount(), 0);
    // Removal took the picture out of the bag and deleted its attribute but not the object itself,
    // so whoever removed it must delete it.
    delete p;

    DXFPictureData orphan;
    ATTRIB_GIFIMAGE* none = nullptr;
    ASSERT_TRUE(inBracket([&] { none = ACIS_NEW ATTRIB_GIFIMAGE(1, plan, 0, "a\\b.jpg", SPAposition(), 0.0f); }).ok());
    orphan.setAcisAttrib(none);
    // With an attribute but no parent bag the status is 2, distinct from the 1 given when the
    // attribute is missing as well.
    EXPECT_EQ(orphan.remove(false), 2);
}

TEST_F(PlanPictures, WindowOpensOnceAndGoesWithThePicture)
{
    const DXFPictureWindowHooks previous =
        setDXFPictureWindowHooks({&Windows::open, &Windows::bringForward, &Windows::close});
    Windows::opened = Windows::forward = Windows::closed = 0;
    DXFPictureData* p = picture("c:\\photos\\site1\\p1.jpg", 1, 2, 0, false);
    p->popUp("p1.jpg [model m]", 3);
    // The second call finds the window already open and brings it forward, hence one opening and
    // one forward.
    p->popUp("p1.jpg [model m]", 3);
    EXPECT_EQ(Windows::opened, 1);
    EXPECT_EQ(Windows::forward, 1);
    // The picture was created with the flag off, so the 1 comes from popUp; dismissViewer sets it
    // back to 0.
    EXPECT_EQ(p->getAcisAttrib()->getViewerShown(), 1);
    p->dismissViewer();
    EXPECT_EQ(p->getAcisAttrib()->getViewerShown(), 0);
    // Deleting the picture closes its window and deletes its attribute.
    DXFHookedData::removePictureData(&data, p);
    delete p;
    // Counts dismissal and deletion together: the window must be closed once over both, not once
    // for each.
    EXPECT_EQ(Windows::closed, 1);
    EXPECT_EQ(attributeCount(), 0);
    // Restored only after the delete, because closing the window has to reach the counting hook.
    setDXFPictureWindowHooks(previous);
}

TEST_F(PlanPictures, AttachRecordThroughThePlanDialog)
{
    PlanAttachParameters record;
    record.planName = "floor.dxf";
    // A size of 0 makes the dialog show the dimensions as unknown instead of a number.
    record.planSizeX = 0;
    const PromptAnswerer previous = setPromptAnswerer([](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("planFilenameTextBox")->text(), QStringLiteral("floor.dxf"));
        EXPECT_EQ(d.findChild<QLineEdit*>("planDimensionsTextBox")->text(), QStringLiteral("UNKNOWN: determine manually."));
        EXPECT_EQ(d.findChild<QLineEdit*>("planScaleTextBox")->text(), QStringLiteral("1000.000"));
        d.findChild<QLineEdit*>("planOrientationTextBox")->setText(QStringLiteral("30"));
        d.findChild<QLineEdit*>("planRefPointXTextField")->setText(QStringLiteral("4500"));
        d.accept();
        return d.result();
    });
    EXPECT_EQ(attachPlanPromptBox(record), 0);
    // The accepted texts are parsed back into the record: "30" becomes the direction and "4500"
    // the reference point's x.
    EXPECT_EQ(record.direction, 30);
    EXPECT_FLOAT_EQ(record.planRefPntX, 4500.0f);
    EXPECT_EQ(record.planSizeX, 0) << "shown only";
    EXPECT_STREQ(record.planName, "floor.dxf");
    setPromptAnswerer(previous);
}
