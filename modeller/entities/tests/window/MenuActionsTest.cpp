/*
 * Runs the menu callbacks of groups, pipes, components and plain objects in a real
 * threeDrawMulti_c window and checks what they tell the user and what they change. The prompts are
 * entries of entityPrompts() filled with lambdas that capture nothing, so answers go in and
 * records come out through statics. A test sets the answers first, calls the callback, then reads
 * the status field, messages(), the objects or the window's count of named states. TearDown puts
 * the saved prompts back, so a replaced entry does not outlive its test.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/solids/CylinderBuilders.h"

#include <QApplication>
#include <QTextEdit>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace {

// The diameter the length prompt hands back. SetUp resets promptResult() but not this value, so a
// test sets it before a prompt it means to accept.
double& promptAnswer()
{
    static double answer = 0;
    return answer;
}

// What the length prompt returns: 0 passes promptAnswer() on, anything else leaves the caller's
// value untouched. The cancel case uses -1.
int& promptResult()
{
    static int result = 0;
    return result;
}

class MenuActions : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        application();
        status = std::make_unique<QTextEdit>();
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        node->setName("VP");
        // The copy is taken before the first entry is replaced; taken later it would carry the
        // test's own lambda into TearDown.
        saved = entityPrompts();
        entityPrompts().lengthPrompt = [](double& value, const char*, const char*, const char*, const char*, int,
                                          int) {
            if (promptResult() == 0)
                value = promptAnswer();
            return promptResult();
        };
        promptResult() = 0;
    }
    void TearDown() override
    {
        entityPrompts() = saved;
        delete node;
        delete window;
        // Comes before status.reset(), or the registration would still point to a destroyed text
        // field.
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        EntityTest::TearDown();
    }
    // Empty lines are dropped first, so a message that ends in a line break still yields its text.
    // With nothing written the result is an empty string.
    std::string lastStatus()
    {
        const QString all = status->toPlainText();
        const QStringList lines = all.split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? std::string() : lines.last().toStdString();
    }
    GenericGroupObjectL* addGroup(const char* name, RotVkNode* where = nullptr)
    {
        RotVkNode* n = where ? where : node;
        auto* g = new GenericGroupObjectL(n, nullptr, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        n->getObjectList().addTail(g);
        return g;
    }
    // A pipe of radius r from (0, 0, 0) to (1, 0, 0) with its two run ends.
    PipeObject* addPipe(ThreeDEntity* parent, double r)
    {
        BODY* body = makeCylinder(SPAposition(0, 0, 0), SPAposition(1, 0, 0), r);
        addConnector(body, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        addConnector(body, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
        inBracket([&] { ACIS_NEW ATTRIB_NODE_PTR(body, nullptr, ArPIPE, "pipe", nullptr); });
        auto* pipe = new PipeObject(body, node);
        // With a parent the pipe goes into the parent's children and not into the node's list, so
        // it is reached through the group.
        pipe->setParentEntity(parent);
        if (parent)
            parent->getChildren().addTail(pipe);
        else
            node->getObjectList().addTail(pipe);
        return pipe;
    }
    std::unique_ptr<QTextEdit> status;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    EntityPrompts saved;
};

// The refusal also covers a group that merely contains the active one: inner is active, outer is
// the one to be deleted.
TEST_F(MenuActions, TheActiveGroupCannotBeDeleted)
{
    GenericGroupObjectL* outer = addGroup("Outer");
    auto* inner = new GenericGroupObjectL(node, outer, 0, ArCOMPOSITE_GROUP, "Inner", GbGROUP);
    outer->getChildren().addTail(inner);
    window->setActiveGroup(inner->getGroupCategory(), inner);
    int done = 0;
    linkCallModCtrl(outer, MeDELETE, &done, -1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), (std::pair<std::string, int>{"Cannot delete the active group", 0}));
    // inner sits among outer's children, so the node's list counts outer alone.
    EXPECT_EQ(node->getObjectList().count, 1);
    window->setActiveGroup(0, nullptr);
    // An uncategorised group goes without a question.
    GenericGroupObjectL* other = addGroup("Other");
    addConnector(makeCube(), SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    auto* member = new PlainObject(makeCube(), node);
    member->setParentEntity(other);
    other->getChildren().addTail(member);
    messages().clear();
    const int states = window->getNamedStateCount();
    other->deleteCallback();
    EXPECT_TRUE(messages().empty());
    // The list held outer and other; outer is left. Group and member together cost one history
    // state.
    EXPECT_EQ(node->getObjectList().count, 1);
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    // A categorised one (a collection of groups) asks first.
    outer->deleteCallback();
    // The count of 0 below shows that the answer given by the fixture's message function lets the
    // delete go on.
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), (std::pair<std::string, int>{"Do you really want to delete this group?", 5}));
    EXPECT_EQ(node->getObjectList().count, 0);
}

// The prompt takes a diameter while pipes report a radius, so an accepted value comes back halved:
// 2000 gives 1000 and 0.2 gives 0.1. The upper limit itself is allowed, 2000.001 is refused.
TEST_F(MenuActions, DiameterLimits)
{
    GenericGroupObjectL* g = addGroup("Line");
    PipeObject* pipe = addPipe(g, 0.05);
    EXPECT_NEAR(g->findPipeRadius(), 0.05, 1e-12);
    // The third value breaks no limit: the pipe's radius is 0.05, so 0.1 is the diameter it
    // already has, and a change that alters nothing is reported as failed.
    const std::pair<double, const char*> cases[] = {{2000.001, "Diameter too large!"},
                                                    {-1, "Diameter cannot be negative!"},
                                                    {0.1, "Failed to change diameter of pipe(s)."}};
    for (auto [value, text] : cases) {
        promptAnswer() = value;
        EXPECT_FALSE(g->changeDiameterCallback()) << value;
        EXPECT_EQ(lastStatus(), text) << value;
        EXPECT_NEAR(pipe->getRadius(), 0.05, 1e-12);
    }
    promptAnswer() = 2000;
    EXPECT_TRUE(g->changeDiameterCallback());
    EXPECT_EQ(lastStatus(), "Diameter successfully changed.");
    EXPECT_NEAR(pipe->getRadius(), 1000.0, 1e-9);
    promptAnswer() = 0.2;
    EXPECT_TRUE(g->changeDiameterCallback());
    EXPECT_NEAR(pipe->getRadius(), 0.1, 1e-12);
    promptResult() = -1;
    EXPECT_FALSE(g->changeDiameterCallback());
    EXPECT_EQ(lastStatus(), "Diameter change cancelled.");
}

TEST_F(MenuActions, DiameterOfFlangedPipesAndStandardPipes)
{
    PipeObject* pipe = addPipe(nullptr, 0.05);
    // The flange has a radius of its own, 0.08 against 0.05, so a change passed down from the pipe
    // would show.
    BODY* fb = makeCylinder(SPAposition(0, 0, 0), SPAposition(0.1, 0, 0), 0.08);
    addConnector(fb, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(fb, SPAposition(0.1, 0, 0), SPAvector(1, 0, 0), 0, 1);
    auto* flange = new FlangeObject(fb, node);
    flange->setParentEntity(pipe);
    pipe->getChildren().addTail(flange);
    promptAnswer() = 0.3;
    EXPECT_TRUE(pipe->changeDiameterCallback());
    EXPECT_NEAR(pipe->getRadius(), 0.15, 1e-12);
    EXPECT_NEAR(flange->getRadius(), 0.08, 1e-12);

    BODY* sb = makeCylinder(SPAposition(0, 0, 0), SPAposition(1, 0, 0), 0.05);
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(sb, "oc-107+da-0.1", nullptr); });
    PipeObject standard(sb, node);
    EXPECT_FALSE(standard.changeDiameterCallback());
    EXPECT_EQ(lastStatus(), "Change Diameter not possible with Standard Pipes");

    // The field is emptied because the next check is for silence: a group without pipes returns
    // false and writes no line.
    status->clear();
    GenericGroupObjectL* empty = addGroup("Empty");
    EXPECT_FALSE(empty->changeDiameterCallback());
    EXPECT_EQ(status->toPlainText().toStdString(), "");
}

TEST_F(MenuActions, RenamingGroupsAndObjects)
{
    auto* a = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "A", GbGROUP);
    window->getRootNode()->getObjectList().addTail(a);
    auto* b = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "B", GbGROUP);
    window->getRootNode()->getObjectList().addTail(b);
    auto* b2 = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "B", GbGROUP);
    window->getRootNode()->getObjectList().addTail(b2);
    // b2's name is taken: asked, a taken name repeats the prompt after the message.
    renameAnswers() = {"A", "C"};
    b2->renameCallback();
    // A belongs to the first group, so it costs one message and a second prompt; C is free and
    // ends the asking.
    EXPECT_EQ(renamePrompts, 2);
    EXPECT_STREQ(b2->getName(), "C");
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "That name is already in use, please choose another");
    // The unchanged name closes without a history state.
    renamePrompts = 0;
    const int states = window->getNamedStateCount();
    // b2 is called C by now, so B belongs to b alone.
    renameAnswers() = {"B"};
    b->renameCallback();
    EXPECT_STREQ(b->getName(), "B");

    // "Set Tag" on a component, rename on any other object.
    StandardComponent component(makeCube(), node);
    component.setName(":V-1");
    renameAnswers() = {"V-2"};
    // The tag is typed without its colon: V-2 is stored as :V-2.
    component.renameCallback();
    EXPECT_STREQ(component.getName(), ":V-2");
    PlainObject plain(makeCube(), node);
    renameAnswers() = {"Q"};
    plain.renameCallback();
    EXPECT_STREQ(plain.getName(), "Q");
    // The component and the plain object account for two states. The check is a lower bound and
    // accepts more.
    EXPECT_GE(window->getNamedStateCount(), states + 2);
}

TEST_F(MenuActions, ColourAsksOnlyWithConnections)
{
    static int paletteRuns = 0;
    // The initialiser of a static runs once in the process, so a repeated run needs the counter
    // set again.
    paletteRuns = 0;
    entityPrompts().colourPalette = [](ColourRecord& r) {
        ++paletteRuns;
        r.red = 1.0f;
        r.green = 0.0f;
        r.blue = 0.0f;
        return 0;
    };
    auto* lonely = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(lonely);
    lonely->colourCallback();
    EXPECT_EQ(paletteRuns, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(lonely->hasColour());

    auto* a = new PlainObject(makeCube(), node);
    auto* b = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(a);
    node->getObjectList().addTail(b);
    ATTRIB_CONNECT* ca = addConnector(a->getBody(), SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 0);
    ATTRIB_CONNECT* cb = addConnector(b->getBody(), SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    api_connect_attribs(ca, cb);
    setEntityMessageFunction([](const char* text, int kind) {
        EntityTest::messages().emplace_back(text, kind);
        return 0;  // No
    });
    a->colourCallback();
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), (std::pair<std::string, int>{"Apply colour to all connected objects?\n", 2}));
    EXPECT_TRUE(a->hasColour());
    // Answering no limits the colour to the object the action was called on; it does not cancel
    // the action.
    EXPECT_FALSE(b->hasColour());
}

TEST_F(MenuActions, AColourChangeIsOneUndoStepWhateverItColours)
{
    // One run of Colour: the object, the members of a group and the
    // connected objects the user agrees to all change in one step, which
    // one undo takes back whole.
    entityPrompts().colourPalette = [](ColourRecord& r) {
        r.red = 0.0f;
        r.green = 1.0f;
        r.blue = 0.0f;
        return 0;
    };
    auto* a = new PlainObject(makeCube(), node);
    auto* b = new PlainObject(makeCube(), node);
    auto* c = new PlainObject(makeCube(), node);
    for (PlainObject* o : {a, b, c})
        node->getObjectList().addTail(o);
    // The chain runs from a to b to c. No connector joins a with c, so colouring c means following
    // the connections through b.
    ATTRIB_CONNECT* ab = addConnector(a->getBody(), SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 0);
    ATTRIB_CONNECT* ba = addConnector(b->getBody(), SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    ATTRIB_CONNECT* bc = addConnector(b->getBody(), SPAposition(2, 0, 0), SPAvector(1, 0, 0), 0, 1);
    ATTRIB_CONNECT* cb = addConnector(c->getBody(), SPAposition(2, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    api_connect_attribs(ab, ba);
    api_connect_attribs(bc, cb);
    // Closes the setup in a step of its own, so that the undo below takes back the colours and not
    // the connectors.
    window->noteHistoryState(1);
    setEntityMessageFunction([](const char* text, int kind) {
        EntityTest::messages().emplace_back(text, kind);
        return 1;  // Yes
    });
    const int states = window->getNamedStateCount();
    a->colourCallback();
    for (PlainObject* o : {a, b, c})
        EXPECT_TRUE(o->hasColour());
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    ASSERT_NE(window->undo(), 0);
    for (PlainObject* o : {a, b, c})
        EXPECT_FALSE(o->hasColour()) << "one undo takes the whole colour change back";
}

TEST_F(MenuActions, SaveFolderIsPrivateToTheUser)
{
    const std::string base = ::testing::TempDir() + "entities_save_" + std::to_string(::getpid());
    ::mkdir(base.c_str(), 0777);
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied out of the environment at once, since setenv() below may change or free the string
    // oldTmp points to.
    const std::string kept = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", base.c_str(), 1);
    static std::string savedTo;
    savedTo.clear();
    // Records the folder and writes no file into it, so the plain rmdir() calls at the end can
    // remove it.
    entityPrompts().saveBranchBodies = [](ThreeDEntity*, const std::string& folder) {
        savedTo = folder;
        return 1;
    };
    PlainObject o(makeCube(), node);
    o.saveCallback();
    ASSERT_FALSE(savedTo.empty());
    struct stat st {};
    ASSERT_EQ(::stat(savedTo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // A folder others may enter is not used.
    ::chmod(savedTo.c_str(), 0755);
    savedTo.clear();
    o.saveCallback();
    EXPECT_TRUE(savedTo.empty());
    ::rmdir((base + "/saveDir-" + std::to_string(static_cast<long>(::getuid()))).c_str());
    ::rmdir(base.c_str());
    // A variable that was not set is unset again; leaving it as an empty string would be a
    // different state.
    if (oldTmp)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
