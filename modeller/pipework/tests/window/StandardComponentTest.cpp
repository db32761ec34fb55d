// Catalogue components: their names from the catalogue keys, copies, and
// their place in export lists.
#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/entities/CatalogueComponentCheck.h"
#include "modeller/pipework/StandardComponent.h"

#include <memory>
#include <string>

namespace {

// The components here are built directly from bodies or with a null node, so no pipe run is
// needed.
class StandardComponentTest : public EntityTest {
protected:
    // A cube carrying the key string (none when keys is null).
    static BODY* keyedCube(const char* keys)
    {
        // With null keys the cube gets no key attribute at all, which is a different case from a
        // key string without names.
        BODY* b = makeCube();
        if (keys != nullptr)
            inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        return b;
    }
};

// The name is the cl value, a slash and the cn value. The slash stays when either part is missing,
// so a body without keys is named just "/".
TEST_F(StandardComponentTest, FreshBodyIsNamedFromItsCatalogueKeys)
{
    struct Case {
        const char* keys;
        const char* name;
    } cases[] = {
        {"oc-102+cl-valves+cn-gate150", "valves/gate150"},
        {"oc-102+cn-gate150", "/gate150"},
        {"oc-102+cl-valves", "valves/"},
        {"oc-102", "/"},
        {nullptr, "/"},
    };
    for (const Case& c : cases) {
        StandardComponent component(keyedCube(c.keys), nullptr);
        ASSERT_NE(component.getName(), nullptr);
        EXPECT_STREQ(component.getName(), c.name) << (c.keys ? c.keys : "(no key string)");
    }
}

// The objects below the class tell a component by its class, not by its fit
// type: a component made from a body keeps that body's fit type.
TEST_F(StandardComponentTest, ObjectsBelowTellAComponentByItsClass)
{
    StandardComponent component(keyedCube("oc-102+cl-valves+cn-gate150"), nullptr);
    // This object has the fit type of a catalogue component but another class, so a test by fit
    // type alone would accept it.
    PlainObject lookalike(makeCube(), nullptr, ArSTANDARD_COMPONENT);
    EXPECT_TRUE(isCatalogueComponent(&component));
    EXPECT_FALSE(isCatalogueComponent(&lookalike));
    EXPECT_FALSE(isCatalogueComponent(nullptr));
}

TEST_F(StandardComponentTest, ComponentWithoutBodyIsNamedNoBodyYet)
{
    // A bare nullptr would fit both the body and the node constructor, so the cast picks which one
    // is tested.
    StandardComponent a(static_cast<BODY*>(nullptr), nullptr);
    EXPECT_STREQ(a.getName(), "NoBodyYet");
    StandardComponent b(static_cast<RotVkNode*>(nullptr), nullptr);
    EXPECT_STREQ(b.getName(), "NoBodyYet");
}

TEST_F(StandardComponentTest, CopyKeepsTheChangedNameAndRestoresTheSourcesCatalogueName)
{
    StandardComponent source(keyedCube("oc-100+cl-flanges+cn-wn4"), nullptr);
    // Copying changes the source too: the copy takes "my flange", and the source falls back to
    // "flanges/wn4", built from its keys.
    source.setName("my flange");
    std::unique_ptr<ThreeDEntity> copy(source.copy(nullptr, nullptr, 0));
    ASSERT_NE(copy, nullptr);
    auto* component = dynamic_cast<StandardComponent*>(copy.get());
    ASSERT_NE(component, nullptr);
    EXPECT_STREQ(copy->getName(), "my flange");
    EXPECT_STREQ(source.getName(), "flanges/wn4");
    EXPECT_NE(component->getBody(), nullptr);
    // The copy must have a body of its own, not a second pointer to the source's.
    EXPECT_NE(component->getBody(), source.getBody());
    EXPECT_TRUE(component->isFlange());
}

TEST_F(StandardComponentTest, DeepCopyCopiesChildren)
{
    StandardComponent source(keyedCube("oc-106+cl-act+cn-a1"), nullptr);
    auto* child = new StandardComponent(keyedCube("oc-102+cl-valves+cn-v1"), nullptr);
    source.getChildren().addTail(child);
    // The last argument chooses the depth: 0 leaves the children out, 1 copies them as new objects
    // with their catalogue names.
    std::unique_ptr<ThreeDEntity> shallow(source.copy(nullptr, nullptr, 0));
    EXPECT_EQ(listElements(shallow->getChildren()).size(), 0u);
    std::unique_ptr<ThreeDEntity> deep(source.copy(nullptr, nullptr, 1));
    auto children = listElements(deep->getChildren());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(children[0], child);
    EXPECT_STREQ(children[0]->getName(), "valves/v1");
    // The copied children and the original child were made on the heap and are deleted here by
    // hand.
    for (ThreeDEntity* c : children)
        delete c;
    delete child;
}

TEST_F(StandardComponentTest, CollectForExportAppendsTheComponent)
{
    StandardComponent component(keyedCube("oc-101+cl-e+cn-90"), nullptr);
    List<ThreeDEntity> list;
    EXPECT_EQ(component.collectForExport(&list), 1);
    auto collected = listElements(list);
    ASSERT_EQ(collected.size(), 1u);
    // The list receives the component itself and not a copy; here it is a local object, so the
    // list must not delete it.
    EXPECT_EQ(collected[0], &component);
}

}  // namespace

namespace {

TEST_F(StandardComponentTest, ExportBodyIsNoneInsideTheReferenceGroup)
{
    // The group needs no body. Its fit type, set by hand, is what makes a component below it yield
    // no export body.
    StandardComponent group(static_cast<RotVkNode*>(nullptr), nullptr);
    group.setType(ArREFERENCE_GROUP);
    StandardComponent referenced(keyedCube("oc-102+cl-valves+cn-gate150"), nullptr);
    referenced.setParentEntity(&group);
    EXPECT_EQ(referenced.getExportBody(), nullptr);

    StandardComponent placed(keyedCube("oc-102+cl-valves+cn-gate150"), nullptr);
    BODY* body = placed.getExportBody();
    EXPECT_NE(body, nullptr);
    // Outside such a group the export body is a separate one, not the component's own, so the
    // caller has to delete it, as the bracket below does.
    EXPECT_NE(body, placed.getBody());

    inBracket([&] { api_del_entity(body); });
}

}  // namespace
