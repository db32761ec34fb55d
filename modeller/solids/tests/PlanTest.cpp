// Floor plans, pictures, face markers and labels: records, the first plan
// layout, what undo restores, and the plan that a body copy takes along.

#include "SolidsFixture.h"

namespace {

// The tests here start from the plan that makePlan() builds, so its constants are the expected
// values: 10.5 as direction, 0.5 as scale, 7 as model reference x, 9 and 10 as plan reference x
// and y.
class Plan : public SolidsTest {
protected:
    ENTITY_FLOORPLAN* makePlan(const SPAposition& origin)
    {
        // Starts null because an assert cannot be used in a function that returns a value: a
        // failed bracket is recorded, and the caller still gets whatever pointer was set.
        ENTITY_FLOORPLAN* plan = nullptr;
        EXPECT_TRUE(inBracket([&] {
                        plan = ACIS_NEW ENTITY_FLOORPLAN(2, 1, "plans\\a.dxf", origin, 10.5f, 0.5f, 0, SPAposition(),
                                                         SPAposition(), -1.0e7f, 1.0e7f, 1.5f, 7, 8, 9, 10);
                    }).ok());
        return plan;
    }
};

// Closes the changes made so far into one state of the history, which is the unit that undo()
// takes back.
void note()
{
    DELTA_STATE* ds = nullptr;
    ASSERT_TRUE(api_note_state(ds).ok());
}
void undo()
{
    int n = 0;
    ASSERT_TRUE(api_roll_n_states(get_default_stream(), -1, n).ok());
}

// Edits the saved record token by token to imitate older layouts, then restores it. A version 1
// record ends before the reference points, so the plan reference becomes the origin (12.5, -3) and
// the model reference 0.
TEST_F(Plan, TheFirstLayoutTakesItsReferenceFromTheOrigin)
{
    ENTITY_FLOORPLAN* plan = makePlan(SPAposition(12.5, -3.0, 0));
    ENTITY_LIST list;
    list.add(plan);
    const std::string text = saveList(list, FileForm::Text);
    std::vector<std::string> t = recordTokens(text, "floorPlan-trv");
    ASSERT_EQ(t.size(), 24u);
    EXPECT_EQ(t[1], "2");
    struct Case {
        const char* version;
        // Number of leading tokens left in the record: 17 of 24 drops the last seven, and the
        // reference points with them.
        std::size_t keep;
        float modelX, planX, planY;
    };
    const Case cases[] = {{"1", 17, 0, 12.5f, -3.0f}, {"0", 17, 7, 9, 10}, {"2", 24, 7, 9, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::vector<std::string> v = t;
        v[1] = c.version;
        v.resize(c.keep);
        ENTITY_LIST back;
        ASSERT_TRUE(restoreList(replaceRecord(text, "floorPlan-trv", v), FileForm::Text, back).ok());
        auto* r = static_cast<ENTITY_FLOORPLAN*>(back[0]);
        // An old record is raised to version 2 while it is read, so the next save writes all 24
        // tokens again, as the end of the loop checks.
        EXPECT_EQ(r->getVersion(), 2);
        EXPECT_EQ(r->getPlanFileName(), std::string("plans\\a.dxf"));
        EXPECT_EQ(r->getDirection(), 10.5f);
        EXPECT_EQ(r->getScale(), 0.5f);
        if (std::string(c.version) == "0") {
            // Nothing after the corners: the defaults.
            EXPECT_EQ(r->getModelRefPntX(), 0);
            EXPECT_EQ(r->getPlanRefPntX(), 0);
        } else {
            EXPECT_EQ(r->getModelRefPntX(), c.modelX);
            EXPECT_EQ(r->getPlanRefPntX(), c.planX);
            EXPECT_EQ(r->getPlanRefPntY(), c.planY);
        }
        // Expected from the 17-token records too, so unlike the reference points these values must
        // not depend on the dropped tokens.
        EXPECT_EQ(r->getScanSitesLowerLimit(), -1.0e7f);
        EXPECT_EQ(r->getScanSitesUpperLimit(), 1.0e7f);
        EXPECT_EQ(r->getEyeHeightDbleClick(), 1.5f);
        const std::vector<std::string> again = recordTokens(saveList(back, FileForm::Text), "floorPlan-trv");
        ASSERT_EQ(again.size(), 24u);
        EXPECT_EQ(again[1], "2");
    }
}

TEST_F(Plan, CopiesEqualTheSource)
{
    ENTITY_FLOORPLAN* plan = makePlan(SPAposition(1, 2, 0));
    ENTITY_LIST list, copies;
    list.add(plan);
    ASSERT_TRUE(api_copy_entity_list(list, copies).ok());
    auto* c = static_cast<ENTITY_FLOORPLAN*>(copies[0]);
    ENTITY_FLOORPLAN* backup = nullptr;
    // Second copy route: make_copy() is called directly, so the test opens the bracket itself.
    // Both copies are held to the same values.
    ASSERT_TRUE(inBracket([&] { backup = static_cast<ENTITY_FLOORPLAN*>(plan->make_copy()); }).ok());
    for (const ENTITY_FLOORPLAN* p : {c, backup}) {
        EXPECT_STREQ(p->getPlanFileName(), "plans\\a.dxf");
        EXPECT_EQ(p->getOrigin().y(), 2);
        EXPECT_EQ(p->getPlanRefPntY(), 10);
        EXPECT_EQ(p->getScale(), 0.5f);
    }
}

TEST_F(Plan, UndoBringsBackPlanAndPictureChangesButNotTheViewer)
{
    ENTITY_FLOORPLAN* plan = makePlan(SPAposition(1, 2, 0));
    ATTRIB_GIFIMAGE* pic = nullptr;
    ASSERT_TRUE(inBracket([&] {
                    pic = ACIS_NEW ATTRIB_GIFIMAGE(1, plan, 0, "a\\b.jpg", SPAposition(1, 1, 0), 5.0f);
                }).ok());
    // Separates creation from the edits. Without this state, undo() would take back the plan and
    // the picture themselves, and the pointers read below would no longer stand for live entities.
    note();
    ASSERT_TRUE(inBracket([&] {
                    plan->setOrigin(SPAposition(5, 5, 0));
                    plan->setPlanFileName("plans\\other.dxf");
                    plan->setScale(3);
                    plan->setPlanRefPntX(99);
                    pic->setFileName("c\\d.jpg");
                    pic->setPosition(SPAposition(9, 9, 0));
                    pic->setDirection(90);
                    pic->setViewerShown(1);
                }).ok());
    note();
    undo();
    EXPECT_EQ(plan->getOrigin().x(), 1);
    EXPECT_STREQ(plan->getPlanFileName(), "plans\\a.dxf");
    EXPECT_EQ(plan->getScale(), 0.5f);
    EXPECT_EQ(plan->getPlanRefPntX(), 9);
    EXPECT_STREQ(pic->getFileName(), "a\\b.jpg");
    EXPECT_EQ(pic->getPosition().x(), 1);
    EXPECT_EQ(pic->getDirection(), 5.0f);
}

TEST_F(Plan, PictureNamesAreCutAndDirectionsKeepSinglePrecision)
{
    ENTITY_FLOORPLAN* plan = makePlan(SPAposition(1, 2, 0));
    ATTRIB_GIFIMAGE* pic = nullptr;
    ASSERT_TRUE(inBracket([&] {
                    pic = ACIS_NEW ATTRIB_GIFIMAGE(1, plan, 1, std::string(300, 'p').c_str(), SPAposition(1.25, -7, 0), 0.1f);
                }).ok());
    // The cut to 255 characters happens on construction, before any save.
    EXPECT_EQ(std::strlen(pic->getFileName()), 255u);
    ENTITY_LIST list;
    list.add(plan);
    for (FileForm form : allForms) {
        ENTITY_LIST back = roundTrip(list, form);
        // Only the plan was put in the list, so the picture must have been saved and restored as
        // an attribute hanging from it.
        auto* r = static_cast<ATTRIB_GIFIMAGE*>(find_leaf_attrib(back[0], ATTRIB_GIFIMAGE_TYPE));
        ASSERT_NE(r, nullptr);
        // 0.1f has no exact binary value and the comparison has no tolerance, so a text form that
        // writes too few digits for a float fails here.
        EXPECT_EQ(r->getDirection(), 0.1f);
        EXPECT_EQ(r->getPosition().y(), -7);
        EXPECT_EQ(r->getViewerShown(), 1);
        EXPECT_EQ(std::string(r->getFileName()), std::string(255, 'p'));
    }
}

TEST_F(Plan, ABodyCopyTakesItsPlanAlong)
{
    ENTITY_FLOORPLAN* plan = makePlan(SPAposition(1, 2, 0));
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    // No variable keeps the attribute, as its constructor attaches it to the body.
    ASSERT_TRUE(inBracket([&] { ACIS_NEW ATTRIB_FLOORPLANPTR(1, body, plan); }).ok());
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    auto* a = static_cast<ATTRIB_FLOORPLANPTR*>(find_leaf_attrib(copy, ATTRIB_FLOORPLANPTR_TYPE));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->getFloorPlan(), nullptr);
    // The copy must point to a plan of its own, equal in content but not the same entity, or an
    // edit to one body's plan would show in the other's.
    EXPECT_NE(a->getFloorPlan(), plan);
    EXPECT_EQ(a->getFloorPlan()->getOrigin().y(), 2);
    EXPECT_EQ(a->getVersion(), 1);
}

TEST_F(Plan, MarkersAndLabelsPrintAndRoundTrip)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    ATTRIB_LABEL* label = nullptr;
    ATTRIB_IDD* mark = nullptr;
    ASSERT_TRUE(inBracket([&] {
                    label = ACIS_NEW ATTRIB_LABEL(body, std::string(200, 'L').c_str(), nullptr);
                    mark = ACIS_NEW ATTRIB_IDD(facesOf(body)[0], 900);
                }).ok());
    EXPECT_EQ(std::strlen(label->label), 127u);
    EXPECT_EQ(findLabelAttrib(nullptr), nullptr);
    EXPECT_EQ(findIdentifyAttrib(nullptr), nullptr);
    char buffer[1024] = {};
    // The stream gets one byte less than the zeroed buffer, so a terminator remains however much
    // is printed. fclose() flushes the text, which is why the buffer is read only afterwards.
    FILE* f = fmemopen(buffer, sizeof buffer - 1, "w");
    mark->debug_ent(f);
    label->debug_ent(f);
    std::fclose(f);
    EXPECT_NE(std::string(buffer).find("\tReference is a 900\n"), std::string::npos) << buffer;
    EXPECT_NE(std::string(buffer).find("\tReference is a LLLL"), std::string::npos) << buffer;
    ENTITY_LIST list;
    list.add(body);
    for (FileForm form : allForms) {
        ENTITY_LIST back = roundTrip(list, form);
        // The mark was put on the first face, so this also relies on the face order surviving the
        // round trip.
        EXPECT_EQ(findIdentifyAttrib(facesOf(static_cast<BODY*>(back[0]))[0])->reference, 900);
        EXPECT_EQ(std::string(findLabelAttrib(back[0])->label), std::string(127, 'L'));
    }
}

}  // namespace
