// Patches whose components the engine builds from a catalogue file the
// test writes: the instance joins the pipework or, when the patch fails, is
// removed again while the model's shared reference body stays.
#include "modeller/components/tests/CatalogueFixture.h"
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/model/ModelReference.h"
#include "modeller/pipework/ComponentPatching.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace {

// The catalogue slots take plain functions without state, so the engine and the queued picks are
// reached through these two variables.
Forge* engineInUse = nullptr;
std::deque<std::string> picks;

bool buildWithTestEngine(RotVkNode* node, const std::string& name, const std::string& standard,
                         StandardComponent*& out)
{
    return makeStandardComponent(node, nullptr, out, name, standard, engineInUse);
}

// Hands out the queued names in order; once the queue is empty the name is empty too, which stands
// for a cancelled choice.
std::string pick(int, const PatchSizes&, std::string& standard)
{
    standard = "ANSI B16.5";
    if (picks.empty())
        return {};
    std::string name = picks.front();
    picks.pop_front();
    return name;
}

void ignoreConstraints(const KeyConstraints&, const ConnectionTypeSet&, const std::string&, const std::string&) {}

// Returns 1 without making any facets, so reference bodies can be set up here without real
// faceting.
int fakeFacet(threeDrawClass_c*, BODY*, int) { return 1; }

class CataloguePatching : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        useTestCipherKey();
        // The saved catalogue is a copy, while c below is a reference, so the assignments change
        // the global one and TearDown can put the old one back.
        saved = patchCatalogue();
        savedFacet = referenceFacetHook();
        referenceFacetHook() = &fakeFacet;
        PatchCatalogue& c = patchCatalogue();
        c.setConstraints = &ignoreConstraints;
        c.choose = &pick;
        c.build = &buildWithTestEngine;
        picks.clear();
    }
    void TearDown() override
    {
        patchCatalogue() = saved;
        referenceFacetHook() = savedFacet;
        // Cleared before the engine is destroyed, so the build function cannot be left with a
        // dangling pointer.
        engineInUse = nullptr;
        engine.reset();
        PipeRunTest::TearDown();
    }
    void connect(const CatalogueFixture& catalogue)
    {
        // Each catalogue in a program folder of its own.
        root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root->isValid());
        ASSERT_TRUE(QDir(root->path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root->path()).mkpath("standards"));
        ASSERT_TRUE(catalogue.write(fixturePath(root->filePath("standards").toStdString(), "c.sq")));
        setProgramDirectory(root->filePath("bin").toStdString() + "/");
        // A test may connect several times. The assignment below destroys the previous engine, so
        // the pointer is cleared first and set again only when the new engine has its catalogues.
        engineInUse = nullptr;
        engine = std::make_unique<Forge>();
        engine->connectCatalogues();
        setProgramDirectory("");
        engineInUse = engine.get();
    }
    int objectCount() const { return node->getObjectList().count; }
    int referenceCount() const
    {
        // The reference group is looked up in the world view, or in the node itself when it has
        // none; a missing group counts as zero references.
        RotVkNode* world = node->getWorldView() ? node->getWorldView() : node;
        ThreeDEntity* group = world->getReferenceGroup();
        return group ? group->getChildren().count : 0;
    }

    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<Forge> engine;
    PatchCatalogue saved;
    ReferenceFacetFunction savedFacet = nullptr;
};

TEST_F(CataloguePatching, ACatalogueFlangeMatesTheValvesFreeFlangedEnd)
{
    connect(CatalogueFixture::componentCatalogue());
    StandardComponent* valve = component("valve", "oc-102", 0, 0.3, 2, 0, 2, 1);
    StandardComponent* flange = nullptr;
    ASSERT_EQ(valve->patchMatingComponent("FLG", "ANSI B16.5", nullptr, flange), "");
    ASSERT_NE(flange, nullptr);
    EXPECT_EQ(flange->getKeyStringCn(), "FLG");
    // Both ends of the valve are flanged and free; the flange is expected on the first, (2,0).
    ATTRIB_CONNECT* end = valve->getConnector(2, 0);
    ASSERT_TRUE(end->isConnected());
    EXPECT_EQ(valve->ownerObjectOf(end->getConnectedPartner()), flange);
    // Building the instance also leaves one reference body in the model.
    EXPECT_EQ(referenceCount(), 1);
}

TEST_F(CataloguePatching, AFailedFlangePatchRemovesTheInstanceAndKeepsTheReference)
{
    CatalogueFixture withLength = CatalogueFixture::componentCatalogue();
    // This row adds the "bk" length of 0.05. Without it the patch stops at the flange length; with
    // it the patch gets one step further and fails at the connection.
    withLength.dimensions.push_back({40, 100, "bk", "0.05"});
    struct Case {
        CatalogueFixture catalogue;
        const char* message;
    };
    // The catalogue flange has no length, or has one but no end a pipe can meet.
    const Case cases[] = {
        {CatalogueFixture::componentCatalogue(), "Failed to get length of flange"},
        {withLength, "No free connector on this object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case gets a new node, so the reference count below starts from nothing and must
        // reach exactly one.
        freshNode();
        connect(c.catalogue);
        PipeObject* p = pipe("p", 0, 1);
        const int before = objectCount();
        picks = {"FLG"};
        StandardComponent* flange = nullptr;
        EXPECT_EQ(p->patchFlange(p->getConnector(0, 1), Vector(0.99, 0, 0), flange), c.message);
        EXPECT_EQ(flange, nullptr);
        // The instance was already built when the patch failed, so an unchanged count means that
        // it was taken out again.
        EXPECT_EQ(objectCount(), before);
        EXPECT_FALSE(p->getConnector(0, 1)->isConnected());
        EXPECT_EQ(referenceCount(), 1);
    }
}

}  // namespace
