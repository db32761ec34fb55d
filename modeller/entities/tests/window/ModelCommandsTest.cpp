/*
 * Tests commands that work on a whole window or node, such as search and replace, the cloud
 * basket, upgrade, undo and redo, and then the group menu, fitting, cloning, placement and
 * pipework dialogs. The fixture feeds the text prompt from a queue, swallows catalogue warnings
 * and empties the shared SearchAndReplace object around each test. Results are read mainly from
 * the status field, the objects and the window's count of named states. The fitting front end and
 * the prompt answerer are not saved by the fixture, so the tests that replace them put them back.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/NodeCommands.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/UnFit.h"
#include "modeller/components/Forge.h"
#include "modeller/pipework/SearchAndReplace.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/entities/Cloud.h"
#include "modeller/shell/ListViewIcons.h"
#include "modeller/shell/MainWindowWidgets.h"

#include "modeller/dialogs/EntityPromptBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTextEdit>

#include <deque>
#include <memory>

namespace {

// Answers of the text prompt, taken in turn (cancel when none is left).
std::deque<std::string>& textAnswers()
{
    static std::deque<std::string> answers;
    return answers;
}

class ModelCommands : public EntityTest {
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
        saved = entityPrompts();
        textAnswers().clear();
        entityPrompts().stringPrompt = [](std::string& text, const char*, const char*, const char*, const char*, int,
                                          int) {
            // Search and replace prompts twice, first for the search and then for the replacement.
            // A queue of one therefore accepts the first prompt and cancels the second.
            if (textAnswers().empty())
                return -1;
            text = textAnswers().front();
            textAnswers().pop_front();
            return 0;
        };
        // One object serves the whole process, so terms or matches of an earlier test would
        // otherwise take part in the next search.
        SearchAndReplace::getSearchAndReplace().clear();
        // Regeneration asks the engine, which finds no catalogues here: its warnings are not shown.
        previousWarning = setCatalogueWarningEntry([](const std::string&, const std::string&) {});
    }
    void TearDown() override
    {
        setCatalogueWarningEntry(previousWarning);
        SearchAndReplace::getSearchAndReplace().clear();
        entityPrompts() = saved;
        delete node;
        delete window;
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        EntityTest::TearDown();
    }
    std::string lastStatus()
    {
        const QStringList lines = status->toPlainText().split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? std::string() : lines.last().toStdString();
    }
    // Builds a component from a key string, where + separates the pairs and - joins key and value.
    // Search texts write the same pair with an equals sign: cn-BAC is found by cn=BAC.
    StandardComponent* addComponent(const char* keyString)
    {
        BODY* b = makeCube();
        inBracket([&] {
            ACIS_NEW ATTRIB_KEY_STRING(b, keyString, nullptr);
            ACIS_NEW ATTRIB_NODE_PTR(b, nullptr, ArSTANDARD_COMPONENT, "component", nullptr);
        });
        auto* c = new StandardComponent(b, node);
        node->getObjectList().addTail(c);
        return c;
    }
    std::unique_ptr<QTextEdit> status;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    EntityPrompts saved;
    CatalogueWarningEntry previousWarning = nullptr;
};

TEST_F(ModelCommands, NullWindowsDoNothing)
{
    EXPECT_EQ(undoInWindow(nullptr), 0);
    EXPECT_EQ(redoInWindow(nullptr), 0);
    EXPECT_EQ(upgradeObjectsOfModel(nullptr), 0);
    EXPECT_EQ(emptyHoldingNode(nullptr, node), 0);
    moveAllCloudsOfModelToBasket(nullptr);
    moveUnusedCloudsOfModelToBasket(nullptr);
    deactivateAllCloudsOfModel(nullptr);
    saveSelectedGroupsOfModel(nullptr);
    textAnswers() = {"cn=A", "cn=B"};
    searchAndReplaceInModel(nullptr);
    // Both answers are still queued, which shows that the null window is noticed before the first
    // prompt.
    EXPECT_EQ(textAnswers().size(), 2u);
    EXPECT_EQ(status->toPlainText().toStdString(), "");
}

TEST_F(ModelCommands, SearchAndReplaceTerms)
{
    SearchAndReplace& search = SearchAndReplace::getSearchAndReplace();
    // Replacements go to search terms by key: cn gets B, while an has none and serves as a
    // condition.
    ASSERT_TRUE(buildSearchAndReplaceTerms("cn=A an=45", "cn=B"));
    ASSERT_EQ(search.terms().size(), 2u);
    // Terms come in key order: "an" before "cn".
    const auto* number = dynamic_cast<const SearchParameterDouble*>(search.terms()[0].get());
    const auto* text = dynamic_cast<const SearchParameterString*>(search.terms()[1].get());
    ASSERT_NE(number, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(number->value(), 45.0);
    EXPECT_EQ(text->pattern(), "A");
    // Partial means that the pattern may be a part of the value, as A is in BAC.
    EXPECT_TRUE(text->isPartial());
    EXPECT_EQ(text->replacement(), "B");
    search.clear();
    // Turned round: cn has no replacement now, which is kept as an empty text. The replacing code
    // must not take that for a wish to cut the match out.
    ASSERT_TRUE(buildSearchAndReplaceTerms("cn=A an=45", "an=1"));
    EXPECT_EQ(dynamic_cast<const SearchParameterString*>(search.terms()[1].get())->replacement(), "");
    search.clear();
    // The key foo yields no term and does not make the text refused, so one term remains.
    ASSERT_TRUE(buildSearchAndReplaceTerms("cn=A foo=1", "cn=B"));
    EXPECT_EQ(search.terms().size(), 1u);
    search.clear();

    // Pairs are split by exactly one space and hold exactly one equals sign. The cases break this
    // in turn: an empty text, a double space, a trailing space, no equals sign, two of them, and
    // last a good search with an empty replacement.
    const struct {
        const char* search;
        const char* replace;
        const char* message;
    } refused[] = {
        {"", "cn=B",
         "Search criteria not in the correct format.  Please use space delimited key value pairs (i.e cn=SAMPLE "
         "an=45 )."},
        {"cn=A  an=45", "cn=B",
         "Search criteria not in the correct format.  Please use space delimited key value pairs (i.e cn=SAMPLE "
         "an=45 )."},
        {"cn=A ", "cn=B",
         "Search criteria not in the correct format.  Please use space delimited key value pairs (i.e cn=SAMPLE "
         "an=45 )."},
        {"cn", "cn=B",
         "Search criteria not in the correct format.  Please use space delimited key value pairs (i.e cn=SAMPLE "
         "an=45 )."},
        {"cn=A=B", "cn=B",
         "Search criteria not in the correct format.  Please use space delimited key value pairs (i.e cn=SAMPLE "
         "an=45 )."},
        {"cn=A", "",
         "Replacement criteria not in the correct format.  Please use space delimited key value pairs (i.e "
         "cn=SAMPLE an=45)"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(buildSearchAndReplaceTerms(c.search, c.replace)) << c.search;
        // The status field shows runs of spaces as one.
        EXPECT_EQ(lastStatus(), QString(c.message).simplified().toStdString()) << c.search;
        // In the last case the search text was well formed, yet its terms must not stay behind
        // either.
        EXPECT_TRUE(search.terms().empty()) << c.search;
    }
}

TEST_F(ModelCommands, SearchAndReplaceInTheModel)
{
    StandardComponent* valve = addComponent("cn-BAC+st-ANSI+an-45");
    StandardComponent* other = addComponent("cn-XYZ+st-ANSI+an-45");
    StandardComponent* angled = addComponent("cn-ABC+st-ANSI+an-90");
    // valve meets both conditions. other fails on cn, which has no A in it, and angled fails on
    // an, 90 instead of 45.
    textAnswers() = {"cn=A an=45", "cn=Q"};
    searchAndReplaceInModel(window);
    EXPECT_EQ(lastStatus(), "Search and replace: Updated 1 objects");
    // Just the matched letter is exchanged: BAC becomes BQC.
    EXPECT_EQ(valve->getKeyStringCn(), "BQC");
    EXPECT_EQ(other->getKeyStringCn(), "XYZ");
    EXPECT_EQ(angled->getKeyStringCn(), "ABC");
    EXPECT_TRUE(SearchAndReplace::getSearchAndReplace().terms().empty());
    EXPECT_TRUE(SearchAndReplace::getSearchAndReplace().matches().empty());

    // Nothing matches: the count is 0 and a history state is still noted.
    const int states = window->getNamedStateCount();
    // The rename is made after the count was taken and is not noted by itself; rename and search
    // together end in one new state.
    inBracket([&] { valve->setName("touched"); });
    textAnswers() = {"cn=NONE", "cn=Q"};
    searchAndReplaceInModel(window);
    EXPECT_EQ(lastStatus(), "Search and replace: Updated 0 objects");
    EXPECT_EQ(window->getNamedStateCount(), states + 1);

    // A malformed replacement searches nothing; a cancelled prompt says nothing.
    textAnswers() = {"cn=B", ""};
    searchAndReplaceInModel(window);
    EXPECT_EQ(lastStatus().rfind("Replacement criteria not in the correct format.", 0), 0u);
    status->clear();
    textAnswers() = {"cn=B"};
    searchAndReplaceInModel(window);
    EXPECT_EQ(status->toPlainText().toStdString(), "");
    EXPECT_EQ(valve->getKeyStringCn(), "BQC");

    // A match without a replacement text keeps its name (an empty
    // replacement would otherwise cut the matched text out of it).
    textAnswers() = {"cn=Q an=45", "an=1"};
    // valve still has cn BQC and an 45, so both terms match and it is counted. A replacement is
    // given for an alone, and cn must come out unchanged.
    searchAndReplaceInModel(window);
    EXPECT_EQ(lastStatus(), "Search and replace: Updated 1 objects");
    EXPECT_EQ(valve->getKeyStringCn(), "BQC");
}

TEST_F(ModelCommands, CloudsOfTheModelGoToTheBasket)
{
    moveUnusedCloudsOfModelToBasket(window);
    EXPECT_EQ(lastStatus(), "No clouds to move to the Cloud Basket.");
    // The clouds sit below this entity and not in the node's own list, so the command has to look
    // into children to find them.
    auto* unfit = new UnFit(node, nullptr, 0, ArPIPE, "pipe0");
    node->getObjectList().addTail(unfit);
    for (const char* name : {"c1", "c2", "c3"}) {
        auto* c = new Cloud(node, unfit, name);
        unfit->getChildren().addTail(c);
    }
    const int states = window->getNamedStateCount();
    moveUnusedCloudsOfModelToBasket(window);
    EXPECT_EQ(lastStatus(), "3 clouds moved to the Cloud Basket.");
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    EXPECT_EQ(window->getCloudBasket()->getObjectList().count, 3);
}

// One cloud is in the node's list and one inside a group, so both levels have to be visited.
TEST_F(ModelCommands, DeactivatingAllClouds)
{
    auto* a = new Cloud(node, nullptr, "a");
    node->getObjectList().addTail(a);
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* b = new Cloud(node, group, "b");
    group->getChildren().addTail(b);
    a->setSelected(true);
    b->setSelected(true);
    deactivateAllCloudsOfModel(window);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
}

TEST_F(ModelCommands, EmptyingAHoldingNode)
{
    RotVkNode* basket = window->getCloudBasket();
    const int states = window->getNamedStateCount();
    // Emptying an empty basket returns 0 and notes no state, so it adds no undo step.
    EXPECT_EQ(emptyHoldingNode(window, basket), 0);
    EXPECT_EQ(window->getNamedStateCount(), states);
    auto* c = new Cloud(basket, nullptr, "c");
    basket->getObjectList().addTail(c);
    EXPECT_EQ(emptyHoldingNode(window, basket), 1);
    EXPECT_EQ(basket->getObjectList().count, 0);
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
}

TEST_F(ModelCommands, UpgradeNotesAStateAndUndoRedoRoll)
{
    auto* object = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(object);
    // Ends the step that holds the new object; the rename below then belongs to the state the
    // upgrade notes.
    window->noteHistoryState(1);
    inBracket([&] { object->setName("renamed"); });
    const int states = window->getNamedStateCount();
    EXPECT_EQ(upgradeObjectsOfModel(window), 1);
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    EXPECT_NE(undoInWindow(window), 0);
    EXPECT_NE(redoInWindow(window), 0);
    // The redo before took the one step that was undone, so nothing lies ahead and the result is
    // 0.
    EXPECT_EQ(redoInWindow(window), 0);
}

TEST_F(ModelCommands, DisplayOfTypeIsDisabled)
{
    displayObjectsOfTypeOfNode(node, 1);
    EXPECT_EQ(lastStatus(), "(This action disabled in this version.)");
}

}  // namespace

namespace {

TEST_F(ModelCommands, GroupKindEntriesShowTheirGroupPictures)
{
    ASSERT_TRUE(setupListViewPixmaps(QColor(Qt::white)));
    const PopFunctionList& entries = menuEntryList();
    auto entry = entries.begin();
    // The enum value serves as a position in the list, so the order of the entries has to follow
    // the enum.
    std::advance(entry, MeCREATE_NEW_GROUP);
    ASSERT_NE(entry->submenu, nullptr);
    getMenuTable(0);
    ASSERT_EQ(entry->submenu->size(), 4u);
    // QIcon has no equality operator, so each icon is rendered at 12 by 12 pixels and compared as
    // an image. Four images make six pairs, each visited once because j starts at i + 1.
    std::vector<QImage> images;
    for (const PopFunction& kind : *entry->submenu) {
        ASSERT_NE(kind.icon, nullptr) << kind.text;
        EXPECT_FALSE(kind.icon->isNull()) << kind.text;
        images.push_back(kind.icon->pixmap(12, 12).toImage());
    }
    // Each kind has a picture of its own.
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << i << " " << j;
}

}  // namespace

namespace {

int& fitCalls()
{
    static int calls = 0;
    return calls;
}

TEST_F(ModelCommands, FittingGoesToTheFrontEndAndClonePlaneMakesOneCopy)
{
    installNodeMenuActions();
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* object = new PlainObject(makeCube(), node);
    object->setName("Plate");
    object->setParentEntity(group);
    group->getChildren().addTail(object);

    // Without a front-end nothing is fitted.
    EXPECT_FALSE(object->fitCallback());
    EXPECT_FALSE(object->constrainedFitCallback());
    // A copy, since the front end is shared and ModelCommands does not save it. It is assigned
    // back once the fitting checks are done.
    const FittingFrontEnd savedFrontEnd = fittingFrontEnd();
    // The first call returns 1, which serves as count and as success at once.
    fittingFrontEnd().confirmRefit = [](ThreeDEntity*) { return ++fitCalls(); };
    fittingFrontEnd().fitWithReferenceOrientation = [](ThreeDEntity*) { return -1; };
    fitCalls() = 0;
    int done = 0;
    linkCallModCtrl(object, MeFIT, &done, -1);
    EXPECT_EQ(fitCalls(), 1);
    EXPECT_EQ(done, 1);
    // The reference pick answering -1 (nothing or the same object) is no fit.
    EXPECT_FALSE(object->constrainedFitCallback());
    fittingFrontEnd() = savedFrontEnd;

    // The copy joins its source in the same group, at the end of the children, with a number added
    // to the name: Plate gives Plate1.
    linkCallModCtrl(object, MeCLONE_PLANE, &done, -1);
    ASSERT_EQ(group->getChildren().count, 2);
    ThreeDEntity* copy = group->getChildren().tail->element;
    EXPECT_STREQ(copy->getName(), "Plate1");
    EXPECT_EQ(copy->getParentEntity(), group);
}

}  // namespace

namespace {

// Walks through the outcomes of the placement dialog. A missing entry is told like a result of -2,
// as a failure to fill the dialog; -1 is told as a failure to show it, and 0 prints no complaint.
TEST_F(ModelCommands, PlacementDialogFailuresAreTold)
{
    auto* object = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(object);
    const struct {
        int (*show)(ThreeDEntity*);
        const char* line;
    } cases[] = {
        {nullptr, "ThreeDEntity::changeTransformCallback ==> Error populating Object Placement pop-up dialogue !!\n"},
        {[](ThreeDEntity*) { return -2; },
         "ThreeDEntity::changeTransformCallback ==> Error populating Object Placement pop-up dialogue !!\n"},
        {[](ThreeDEntity*) { return -1; },
         "ThreeDEntity::changeTransformCallback ==> Error showing Object Placement pop-up dialogue !!\n"},
        {[](ThreeDEntity*) { return 0; }, ""},
    };
    for (const auto& c : cases) {
        entityPrompts().showObjectPlacement = c.show;
        ::testing::internal::CaptureStdout();
        object->changeTransformCallback();
        const std::string out = ::testing::internal::GetCapturedStdout();
        // The entity is highlighted first whatever the dialog does.
        EXPECT_TRUE(object->isHighlighted());
        EXPECT_NE(out.find(c.line), std::string::npos) << c.line;
        // find() with an empty text succeeds at position 0 whatever was printed, so the quiet case
        // needs a check of its own.
        if (*c.line == '\0') {
            EXPECT_EQ(out.find("changeTransformCallback"), std::string::npos);
        }
    }
}

}  // namespace

namespace {

// Types the queued names into the pipework details dialog's name field.
std::deque<std::string>& pipeworkNames()
{
    // Holds one name for each time the dialog opens. When none is left the dialog is rejected, so
    // repeated prompting comes to an end.
    static std::deque<std::string> names;
    return names;
}

std::string& chosenPipeDiameter()
{
    static std::string text;
    return text;
}

// The widgets are found by object name. Without a nameEdit the dialog is rejected, while a missing
// pipeDiamCombo just leaves the diameter text as it was.
int typePipeworkName(QDialog& dialog)
{
    auto* name = dialog.findChild<QLineEdit*>("nameEdit");
    if (name == nullptr || pipeworkNames().empty())
        return QDialog::Rejected;
    name->setText(QString::fromStdString(pipeworkNames().front()));
    pipeworkNames().pop_front();
    // The diameter is read, not chosen; the test works with whatever the combo box has
    // preselected.
    if (auto* d = dialog.findChild<QComboBox*>("pipeDiamCombo"))
        chosenPipeDiameter() = d->currentText().toStdString();
    return QDialog::Accepted;
}

TEST_F(ModelCommands, PipeworkGroupsThroughTheirDetailsDialog)
{
    setPromptAnswerer(typePipeworkName);
    pipeworkNames() = {"Line-1"};
    ThreeDEntity* made = nullptr;
    ASSERT_TRUE(createNewGroup(nullptr, ArCOMPOSITE_GROUP, window->getRootNode(), 0, &made, ""));
    EXPECT_STREQ(made->getName(), "Line-1");
    EXPECT_EQ(made->getGroupCategory(), GcPIPEWORK);
    // Guards the next check, which two empty texts would pass as well.
    EXPECT_FALSE(chosenPipeDiameter().empty());
    EXPECT_EQ(made->getAttribute("PipeD"), chosenPipeDiameter());
    EXPECT_EQ(window->getActiveGroup(GcPIPEWORK), made);

    // Names are free or taken among the world view's groups.
    // Renaming edits the properties: a taken name is refused, the group's own is accepted.
    ThreeDEntity* other = nullptr;
    pipeworkNames() = {"Line-2"};
    ASSERT_TRUE(createNewGroup(nullptr, ArCOMPOSITE_GROUP, window->getRootNode(), 0, &other, ""));
    // Line-1 belongs to the first group and is refused with a message; the dialog then opens again
    // and takes Line-2b.
    pipeworkNames() = {"Line-1", "Line-2b"};
    other->renameCallback();
    EXPECT_STREQ(other->getName(), "Line-2b");
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "That name is already in use, please use a unique name");
    messages().clear();
    pipeworkNames() = {"Line-2b"};
    other->renameCallback();
    EXPECT_STREQ(other->getName(), "Line-2b");
    EXPECT_TRUE(messages().empty());
    // ModelCommands::TearDown() does not reset the answerer, so it is removed here.
    setPromptAnswerer(nullptr);
}

}  // namespace
