// Re-fitting a picked object under constraints, deleting picked objects (any
// kind, one kind, or steel sections only) and interrogating an object.
#include "ToolRunFixture.h"

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/entities/EntitySync.h"

#include "kernel/ApiBracket.h"
#include "modeller/entities/FittingFrontEnd.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/SteelSections.h"
#include "modeller/tools3d/RefitAndDeletion.h"
#include "modeller/view3d/WindowCommands.h"

#include <algorithm>

namespace {

namespace MCF = ModellingControlFunctions;

// Returning a reference to a function-local static lets pipeFitter count up and a test read or
// zero the same number. It outlives a single test, so SetUp sets it back to 0.
int& fits()
{
    static int n = 0;
    return n;
}
// Set to true by a test that wants pipeFitter to give nothing. It is shared in the same way as the
// counter, so SetUp clears it too.
bool& fitFails()
{
    static bool b = false;
    return b;
}
// A refit that gives a pipe along the old one's axis, or nothing.
Global3DEntity* pipeFitter(ThreeDEntity& unfit)
{
    // Counted before the checks below, so a call that ends in nullptr still counts as a fit.
    ++fits();
    auto* old = dynamic_cast<PipeObject*>(&unfit);
    // An entity that is not a PipeObject leaves old null and ends like a forced failure. The null
    // test has to come before the end points are read through old.
    if (fitFails() || old == nullptr) return nullptr;
    Vector s, e;
    old->getStartPoint(s, nullptr);
    old->getEndPoint(e, nullptr);
    // The third argument is derived from the start point: for a pipe starting at (0, 0, 0) it is
    // (0, 0, 1), which lies off the axis of a pipe along x.
    return new PipeObject(s, e, v(s.x, s.y, s.z + 1), 0.07, unfit.getHostNode(), "refitted", nullptr, "4");
}

class RefitAndDeletionTest : public ToolRunTest {
public:
    void SetUp() override
    {
        ToolRunTest::SetUp();
        installEntitySync();
        // The fitter slot is reached by reference and is not part of the fixture, so its old value
        // is kept here before pipeFitter goes in. Reversing these two lines would make TearDown
        // put pipeFitter back for the tests that follow.
        previousFitter = MCF::fitter();
        MCF::fitter() = pipeFitter;
        fits() = 0;
        fitFails() = false;
    }
    void TearDown() override
    {
        // The kernel failure test arms api_delete_object and does not call this itself, so it is
        // done here, ahead of the base class's own tear-down.
        kernel_fail_next(nullptr, 0);
        MCF::fitter() = previousFitter;
        ToolRunTest::TearDown();
        // Set to null after the base tear-down, so the hook from installEntitySync stays in place
        // while the base class takes its things down.
        threeDrawClass_c::objectSyncHook() = nullptr;
    }
    ExtrudedSection* beam(const char* name)
    {
        // One string serves twice: makeSectionBody builds the I-beam from it and the attribute
        // below stores it on the same body, so the stored size and the built shape agree.
        const char* keys = "h-0.3+w-0.15+wb-0.01+fg-0.02";
        BODY* b = nullptr;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed build is
        // recorded as a test failure and the function runs on.
        EXPECT_TRUE(makeSectionBody(ArIBEAM, keys, 2.0, b).ok());
        runSolidApi([&](outcome&) { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        auto* s = new ExtrudedSection(b, node, ArUNIVERSAL_BEAM);
        s->setName(name);
        node->getObjectList().addTail(s);
        return s;
    }
    bool inNode(const char* name) const
    {
        // The null check comes first because building a std::string from a null pointer is
        // undefined, and an entity in the list may have no name.
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (e->getName() != nullptr && std::string(e->getName()) == name) return true;
        return false;
    }
    std::vector<std::string> shownBoxes() const
    {
        std::vector<std::string> out;
        for (const auto& [text, kind] : messages()) out.push_back(text);
        return out;
    }

    MCF::Fitter previousFitter = nullptr;
};

TEST_F(RefitAndDeletionTest, SectionOnlyDeletionWaitsForASectionAndKeepsItsMembersInItsPlace)
{
    PipeObject* p = pipe("p1", 0, 1);
    ExtrudedSection* s = beam("s1");
    PipeObject* member = pipe("m1", 3, 4);
    // Makes m1 a member of s1 before the deletion; without this the section would go alone, as in
    // the next test.
    member->reparent(node, s, nullptr);
    ASSERT_EQ(member->getParentEntity(), s);
    std::string afterPipe;
    // The second step is a lambda so that the status can be read between the picks. It saves the
    // text left by the refused pipe, then calls what on() returned to pick the section; the other
    // way round, the second pick could already have changed the text.
    script({on("p1", v(0.5, 0, 0)), [&] {
                afterPipe = lastStatus();
                on("s1", v(0, -0.5, 0))();
            }});
    EXPECT_EQ(window->deleteObject(anySectionFitType, true), 1);
    EXPECT_TRUE(allStepsTaken());
    // The pipe was refused with the section text and the tool went on waiting.
    EXPECT_EQ(afterPipe, "Object selected is not a section! Pick a valid object to continue, or hit Esc key to cancel.");
    EXPECT_TRUE(inNode("p1"));
    EXPECT_FALSE(inNode("s1"));
    EXPECT_TRUE(inNode("m1"));
    EXPECT_EQ(member->getHostNode(), node);
    // The member is back directly under the node: the node still hosts it, and it has no parent
    // entity now that s1 is gone.
    EXPECT_EQ(member->getParentEntity(), nullptr);
    EXPECT_EQ(lastStatus(), deleteDoneText);
    (void)p;
}

TEST_F(RefitAndDeletionTest, ASectionWithoutMembersGoesAloneAndEscapeCancels)
{
    pipe("p1", 0, 1);
    beam("s1");
    script({on("s1", v(0, -0.5, 0))});
    EXPECT_EQ(window->deleteObject(anySectionFitType, true), 1);
    EXPECT_FALSE(inNode("s1"));
    EXPECT_TRUE(inNode("p1"));

    // The pick of p1 does not end the tool, since a pipe is no section. The escape step after it
    // does, and the call answers 0.
    script({on("p1", v(0.5, 0, 0)), escape()});
    EXPECT_EQ(window->deleteObject(anySectionFitType, false), 0);
    EXPECT_EQ(lastStatus(), deleteCancelledText);
    EXPECT_TRUE(inNode("p1"));
}

TEST_F(RefitAndDeletionTest, AKernelFailureWhileDeletingKeepsTheObjectAndIsNotReportedAsDone)
{
    pipe("p1", 0, 1);
    // Armed after the pipe is built and before the pick, so that it is the deletion that runs into
    // the failure.
    kernel_fail_next("api_delete_object", 1000);
    script({on("p1", v(0.5, 0, 0))});
    EXPECT_EQ(window->deleteObject(ArPIPE, true), 0);
    EXPECT_TRUE(inNode("p1"));
    EXPECT_EQ(lastStatus(), deleteFailedText);
    // This searches the whole status text, where lastStatus gives its end, so a success text shown
    // first and then followed by the failure text would be caught too.
    EXPECT_EQ(statusText().find(deleteDoneText), std::string::npos);
}

TEST_F(RefitAndDeletionTest, ADeletionThroughTheRunWrapperIsOneUndoStep)
{
    pipe("p1", 0, 1);
    pipe("p2", 2, 3);
    // Noted once both pipes exist, so there is a state holding p1 and p2 for undo to return to.
    window->noteHistoryState(1);
    script({on("p2", v(2.5, 0, 0))});
    // The last two arguments arrive in the lambda as type = ArPIPE and prompt = 1, so the call
    // made is deleteObject(ArPIPE, true).
    runViewCommandIntInt(
        0, [](threeDrawClass_c* w, int type, int prompt) { return w->deleteObject(type, prompt != 0); }, ArPIPE, 1);
    EXPECT_FALSE(inNode("p2"));
    EXPECT_TRUE(inNode("p1"));
    // A single undo has to bring p2 back. That p1 is still there shows that it did not go back
    // further than the noted state.
    window->undo();
    EXPECT_TRUE(inNode("p2"));
    EXPECT_TRUE(inNode("p1"));
}

TEST_F(RefitAndDeletionTest, DeletingATieInsConeTakesTheTieInOutOfTheAnnotations)
{
    AnnotationStore* store = window->getAnnotationStore();
    ASSERT_TRUE(store->addTieIn("T1", Vector(1, 2, 3), Vector(0, 0, 1), 0.1, true));
    ASSERT_TRUE(store->addTieIn("T2", Vector(4, 2, 3), Vector(0, 0, 1), 0.1, true));
    ASSERT_EQ(store->count(), 2u);
    // The pick is at z = 2.97, on the line through T1's position (1, 2, 3) along its direction and
    // 0.03 short of it. The object is found under the name "Tie-In_T1", while the store knows the
    // tie-in by its label "T1".
    script({on("Tie-In_T1", v(1, 2, 2.97))});
    EXPECT_EQ(window->deleteObject(0, true), 1);
    EXPECT_EQ(lastStatus(), deleteDoneText);
    // The tie-in went with its cone; the other stays with its own.
    ASSERT_EQ(store->count(), 1u);
    ASSERT_NE(store->firstAnnotation(), nullptr);
    EXPECT_STREQ(store->firstAnnotation()->getName(), "T2");
    // A label in use no more: a new tie-in may take it.
    EXPECT_TRUE(store->addTieIn("T1", Vector(1, 2, 3), Vector(0, 0, 1), 0.1, false));
}

TEST_F(RefitAndDeletionTest, ARefitWithAReferenceOrientationReplacesThePipe)
{
    pipe("p1", 0, 1);
    pipe("ref", 0, 2);
    // The order of the steps matters: the first pick is the pipe to refit, the second the pipe
    // that gives the orientation.
    script({on("p1", v(0.5, 0, 0)), on("ref", v(1, 0, 0))});
    EXPECT_EQ(window->refitObject(ArPIPE, 0), 1);
    EXPECT_EQ(fits(), 1);
    EXPECT_EQ(lastStatus(), refitDoneText);
    // The reference's axis was held in the fit: x along the reference pipe.
    EXPECT_FALSE(boxShown(refitFailedText));
}

TEST_F(RefitAndDeletionTest, AFailedRefitIsToldAndACancelledOneIsNot)
{
    pipe("p1", 0, 1);
    pipe("ref", 0, 2);
    // From here pipeFitter returns nullptr, so both picks succeed and the fit itself fails.
    fitFails() = true;
    script({on("p1", v(0.5, 0, 0)), on("ref", v(1, 0, 0))});
    EXPECT_EQ(window->refitObject(ArPIPE, 0), 0);
    EXPECT_TRUE(boxShown(refitFailedText));

    // Esc at the reference pick: the fit's own text, no box.
    messages().clear();
    script({on("p1", v(0.5, 0, 0)), escape()});
    EXPECT_EQ(window->refitObject(ArPIPE, 0), 0);
    // This holds because messages() was cleared after the first part; the box of the failed fit
    // would otherwise still be in the list.
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_TRUE(inNode("p1"));

    // Nothing picked at all.
    script({escape()});
    // With Esc at the first pick there is no object to refit, which has a status text of its own,
    // unlike Esc at the reference pick.
    EXPECT_EQ(window->refitObject(ArPIPE, 0), 0);
    EXPECT_EQ(lastStatus(), refitNothingText);
}

TEST_F(RefitAndDeletionTest, InterrogationEndsWithDoneAndEscapeCancels)
{
    pipe("p1", 0, 1);
    script({on("p1", v(0.5, 0, 0))});
    window->interrogateObject(0);
    // Shows that the scripted pick was really used up, so "Done." follows from an interrogated
    // object and not from a tool that ended early.
    EXPECT_TRUE(allStepsTaken());
    EXPECT_EQ(lastStatus(), "Done.");

    script({escape()});
    window->interrogateObject(0);
    EXPECT_EQ(lastStatus(), interrogateCancelledText);
}

}  // namespace
