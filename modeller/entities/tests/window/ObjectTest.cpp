/*
 * Checks single model objects against real ACIS bodies. A typical test builds a small cube, hangs
 * the attributes it needs on it, wraps it in a PlainObject and then reads the result back through
 * the object or through the body's own attributes. Connectors and key strings are put on the body
 * before the object is asked about them; for key strings this order matters, because the first
 * parse is kept. Returned flags are checked together with output arguments, so that a failed query
 * is also shown to leave its arguments alone. Output to stdout, the message list and the display
 * list deleter are captured to observe side effects.
 */
#include "EntityFixture.h"

#include "modeller/entities/DisplayLists.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/ObjectFactory.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/PrimitiveObjects.h"

#include <cmath>
#include <numbers>
#include <random>
#include <typeinfo>

namespace {

using Objects = EntityTest;
constexpr double pi = std::numbers::pi;

// Gives a cube whose key string attribute holds the text. The attribute takes the body as its
// owner on construction, so the body carries it from then on and the new pointer need not be kept.
// The creation runs inside inBracket because it changes the ACIS model.
BODY* keyedCube(const char* text)
{
    BODY* b = makeCube();
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, text, nullptr); });
    return b;
}

TEST_F(Objects, ParametersOutsideTheirRangeAreIgnored)
{
    PlainObject o(makeCube(), nullptr);
    // Parameter indices run from 0 to 9, so 10 is refused. A vector takes three slots: starting at
    // 8 it would need 8, 9 and 10, and the whole write is dropped rather than cut short.
    o.setParameter(10, 1.5);
    o.setVectorParameter(8, Vector(1, 2, 3));
    // A refused write must not create the attribute as a side effect.
    EXPECT_EQ(findFeaturesAttrib(o.getBody()), nullptr);
    EXPECT_EQ(o.getParameter(4), 0.0);
    EXPECT_FALSE(o.hasParameter(4));
    // 7 is the last start index that fits, filling slots 7, 8 and 9.
    o.setVectorParameter(7, Vector(1, 2, 3));
    EXPECT_EQ(o.getParameter(7), 1.0);
    EXPECT_EQ(o.getParameter(8), 2.0);
    EXPECT_EQ(o.getParameter(9), 3.0);
    EXPECT_FALSE(o.hasParameter(6));
    // An unset parameter reads as 0.0, the same as a stored zero; only hasParameter tells the two
    // apart.
    EXPECT_EQ(o.getParameter(6), 0.0);
    o.clearParameters();
    EXPECT_FALSE(o.hasParameter(7));
}

TEST_F(Objects, ColourCreatesTheFeaturesAttribute)
{
    PlainObject o(makeCube(), nullptr);
    EXPECT_FALSE(o.hasColour());
    o.setColour({1.0, 0.5, 0.25});
    ATTRIB_FT* ft = findFeaturesAttrib(o.getBody());
    ASSERT_NE(ft, nullptr);
    // A colour alone sets the three lowest flag bits. The loop below makes sure that these bits
    // are not taken for any of the ten parameters.
    EXPECT_EQ(ft->getFlags(), 0x7);
    EXPECT_TRUE(o.hasColour());
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(o.hasParameter(i));
    RGBColour c;
    EXPECT_TRUE(o.getColour(c));
    EXPECT_EQ(c.green, 0.5);
    EXPECT_FLOAT_EQ(o.getDisplayColour()[3], 1.0f);
    o.clearColour();
    EXPECT_FALSE(o.hasColour());
    // The odd start value proves that a failed getColour writes nothing to its argument.
    RGBColour untouched{9, 9, 9};
    EXPECT_FALSE(o.getColour(untouched));
    EXPECT_EQ(untouched.red, 9);
}

TEST_F(Objects, CollectSelectedSkipsHiddenDisabledAndOtherTypes)
{
    // Nothing selects these objects explicitly: they start out selected and enabled, and the test
    // switches off one property on each of the last two.
    PlainObject pipe(makeCube(), nullptr, ArPIPE);
    PlainObject cone(makeCube(), nullptr, ArCONE);
    PlainObject hidden(makeCube(), nullptr, ArPIPE);
    hidden.deselect();
    PlainObject off(makeCube(), nullptr, ArPIPE);
    off.disable();
    int count = 0;
    // With a null array the count is not advanced, even for objects that match. The match then
    // shows only in the return value, which is 1 each for the pipe and the cone, since type 0
    // accepts both.
    for (PlainObject* o : {&pipe, &cone, &hidden, &off})
        o->collectSelected(0, nullptr, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pipe.collectSelected(0, nullptr, count) + cone.collectSelected(0, nullptr, count), 2);
    ThreeDEntity* found[4] = {};
    // The count has to start at 0 again, because the first hit is expected in found[0].
    count = 0;
    for (PlainObject* o : {&pipe, &cone, &hidden, &off})
        o->collectSelected(ArPIPE, found, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(found[0], &pipe);
}

TEST_F(Objects, MenuCodeByFitType)
{
    // Pairs of fit type and expected menu code. Several types share a code: 11, 31 and 32 all give
    // 9, and 24 and 25 both give 15. The mapping can therefore not be turned round to get a type
    // from a code.
    const std::pair<int, int> table[] = {{1, 16}, {2, 8}, {3, 3}, {4, 4}, {5, 6}, {6, 7}, {7, 2}, {8, 5}, {9, 1}, {10, 10}, {33, 10}, {11, 9}, {31, 9}, {32, 9}, {12, 11}, {34, 11}, {13, 12}, {14, 13}, {15, 14}, {24, 15}, {25, 15}, {35, 17}};
    PlainObject o;
    for (auto [type, code] : table) {
        o.setType(type);
        EXPECT_EQ(o.getPopUpMenuCode(), code) << type;
    }
    o.setType(ArSTANDARD_COMPONENT);
    // The capture has to start before the call, since the unexpected type is reported on stdout as
    // well as by the result -1.
    testing::internal::CaptureStdout();
    EXPECT_EQ(o.getPopUpMenuCode(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  " Global3DEntity::getPopUpMenuCode ==> !!!!UNEXPECTED ENTRY INTO THIS FUNCTION!!!!!!!"),
              std::string::npos);
    // The cast gives the null pointer a type, so that the constructor taking a RotVkNode is
    // chosen. The component answers 16 itself, where a plain object of that type gave -1.
    StandardComponent component(static_cast<RotVkNode*>(nullptr), nullptr);
    EXPECT_EQ(component.getPopUpMenuCode(), 16);
}

TEST_F(Objects, NullBodyIsReportedWhenAskedFor)
{
    PlainObject o;
    EXPECT_EQ(o.getAcisEntity(), nullptr);
    // This has to be an ASSERT: calling back() on an empty list would be undefined.
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "Global3DEntity Points to NULL acis Body\nPlease Contact Support!!");
    EXPECT_EQ(messages().back().second, 0);
}

TEST_F(Objects, NodePointerFollowsNameTypeAndNode)
{
    // The nodes are declared before the objects that point to them, so they are destroyed after
    // them.
    RotVkNode world(nullptr, nullptr, "baseNode");
    RotVkNode viewpoint(nullptr, &world, "ViewNode");
    PlainObject o(makeCube(), &viewpoint, ArCONE);
    o.setName("cone1");
    ATTRIB_NODE_PTR* a = findNodePtrAttrib(o.getBody());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objectType, ArCONE);
    EXPECT_STREQ(a->getName(), "cone1");
    // The attribute keeps the node under the type ENTITY*, so the node's pointer has to be cast
    // before the two can be compared.
    EXPECT_EQ(a->node, reinterpret_cast<ENTITY*>(viewpoint.getAcisNode()));
    // Rebuilt from the stored body: name, type and disabled state come back.
    o.disable();
    BODY* body = o.getBody();
    // A second object around the same body can know the disabled state only from what the first
    // one stored there. Both objects now refer to a single body.
    PlainObject rebuilt(body, &viewpoint, ArCONE);
    EXPECT_EQ(rebuilt.getType(), ArCONE);
    EXPECT_FALSE(rebuilt.isEnabled());
    // Only one of the two may own the body.
    rebuilt.deleteBody();
    o.deleteBody();
}

TEST_F(Objects, CopyIntoGivesTheCopyDefaultConnectors)
{
    RotVkNode world(nullptr, nullptr, "baseNode");
    GenericGroupObjectL group(&world, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    // A wire body has no solid part, which is the case in which the copy builds default
    // connectors.
    PlainObject source(makeWireBody(), &world);
    source.setName("pipe7");
    source.setLength(2.5f);
    // Name, length and selection are all moved away from their defaults, so that a copy that
    // forgot one of them would show.
    source.deselect();
    PlainObject target(&world, nullptr);
    source.copyInto(&target);
    EXPECT_STREQ(target.getName(), "pipe7");
    EXPECT_EQ(target.getType(), ArPIPE);
    EXPECT_EQ(target.getLength(), 2.5f);
    EXPECT_FALSE(target.isSelected());
    ASSERT_NE(target.getBody(), nullptr);
    // The copy has a body of its own, so changing or deleting one leaves the other in place.
    EXPECT_NE(target.getBody(), source.getBody());
    // The body has no solid: the copy gets its defaults, the source is left as it was.
    EXPECT_EQ(target.defaultConnectorCalls, 1);
    EXPECT_EQ(source.defaultConnectorCalls, 0);
    // Without a parent the copy's node pointer has no parent entity.
    ATTRIB_NODE_PTR* a = findNodePtrAttrib(target.getBody());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getParentEntity(), nullptr);
    // The parent is given to the target before the copy, and copyInto then writes the group's
    // entity into the node pointer of the new body.
    PlainObject inGroup(&world, &group);
    source.copyInto(&inGroup);
    EXPECT_EQ(findNodePtrAttrib(inGroup.getBody())->getParentEntity(), group.getAcisEntity());
}

TEST_F(Objects, ReplaceBodyCarriesPlacementOnlyWhenAsked)
{
    PlainObject o(makeCube(), nullptr);
    o.setColour({0.1, 0.2, 0.3});
    // The old body is shifted first; without that, dropping the placement and carrying it over
    // would look the same.
    o.applyTransform(translate_transf(SPAvector(3, 0, 0)));
    BODY* fresh = makeCube();
    o.replaceBody(fresh, false);
    EXPECT_EQ(o.getBody(), fresh);
    EXPECT_EQ(fresh->transform(), nullptr);
    EXPECT_TRUE(o.hasColour());  // the features moved with it
    // The fresh body started without a transform, so the placement to carry over is just (0, 4,
    // 0), with nothing left of the earlier 3 along x.
    o.applyTransform(translate_transf(SPAvector(0, 4, 0)));
    BODY* second = makeCube();
    o.replaceBody(second, true);
    ASSERT_NE(second->transform(), nullptr);
    EXPECT_EQ(second->transform()->transform().translation().y(), 4.0);
    EXPECT_TRUE(o.getHasTransform());
    // The matrix holds the translation in elements 12, 13 and 14, so 13 is the y shift. The
    // object's own matrix has to follow the body's transform.
    EXPECT_EQ(o.matrixData()[13], 4.0);
}

// ---- the factory -------------------------------------------------------------

TEST_F(Objects, FactoryByFitType)
{
    // The factory's results are plain pointers that the caller deletes, as is done after each
    // check below.
    auto make = [](int type) { return createObjectForBody(makeCube(), nullptr, type); };
    ThreeDEntity* unknown = make(ArPIPE_FLOW);
    EXPECT_NE(dynamic_cast<UnknownObject*>(unknown), nullptr);
    // A type without a class of its own is also rewritten: the object reports ArUNKNOWN, not the
    // type that was asked for.
    EXPECT_EQ(unknown->getType(), ArUNKNOWN);
    delete unknown;
    // Types 24 and 25 share MeshObject, so the type number has to survive creation; the class
    // alone does not tell them apart.
    ThreeDEntity* mesh25 = make(ArDMESH);
    EXPECT_NE(dynamic_cast<MeshObject*>(mesh25), nullptr);
    EXPECT_EQ(mesh25->getType(), 25);
    delete mesh25;
    ThreeDEntity* mesh24 = make(ArMESH);
    EXPECT_EQ(mesh24->getType(), 24);
    delete mesh24;
    // All eleven section types are served by one class, and again only getType keeps them
    // distinct.
    for (int type : {10, 11, 12, 13, 14, 15, 31, 32, 33, 34, 35}) {
        ThreeDEntity* s = make(type);
        EXPECT_NE(dynamic_cast<ExtrudedSection*>(s), nullptr) << type;
        EXPECT_EQ(s->getType(), type);
        delete s;
    }
    // Comparing typeid demands the exact class, where dynamic_cast would also accept a derived
    // one. The table holds pointers because type_info cannot be copied.
    const std::pair<int, const std::type_info*> classes[] = {
        {2, &typeid(DishedEndObject)}, {3, &typeid(ConeObject)}, {4, &typeid(SphereObject)}, {5, &typeid(FlangeObject)}, {6, &typeid(BendObject)}, {7, &typeid(PipeObject)}, {8, &typeid(PointObject)}, {9, &typeid(PlaneObject)}, {27, &typeid(StandardComponent)}, {0, &typeid(UnknownObject)}, {-1, &typeid(UnknownObject)}, {26, &typeid(UnknownObject)}};
    for (auto [type, info] : classes) {
        ThreeDEntity* o = make(type);
        // typeid on a dereferenced null pointer throws, so the null check has to come first and
        // stop the test.
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(typeid(*o), *info) << type;
        delete o;
    }
    EXPECT_FALSE(isGroupOrSectionType(16));
    EXPECT_FALSE(isGroupOrSectionType(22));
    EXPECT_FALSE(isGroupOrSectionType(37));
    EXPECT_TRUE(isGroupOrSectionType(20));
    EXPECT_TRUE(isGroupOrSectionType(35));
    EXPECT_STREQ(arTypeCategoryWord(ArPIPE), "Pipe");
    // A cone has no category word and gets the fallback, although the factory does have a class
    // for it.
    EXPECT_STREQ(arTypeCategoryWord(ArCONE), "ArUNKNOWN");
}

// ---- key strings -------------------------------------------------------------

TEST_F(Objects, KeyStringTexts)
{
    // Entries are separated by a plus sign, and a hyphen parts key from value, so this text has
    // the two entries oc = 104 and sz = 4.
    PlainObject two(keyedCube("oc-104+sz-4"), nullptr);
    EXPECT_TRUE(two.parseKeyValues());
    EXPECT_EQ(two.countKeyValues(), 2);
    int oc = 0;
    // Starts as true so that the false expected below must have been written by the call.
    bool prefixed = true;
    EXPECT_TRUE(two.getKeyInt("oc", oc, prefixed));
    EXPECT_EQ(oc, 104);
    EXPECT_FALSE(prefixed);

    // One entry without a value spoils the whole string: even the well-formed oc entry is not
    // available afterwards.
    PlainObject odd(keyedCube("oc-104+sz"), nullptr);
    EXPECT_FALSE(odd.parseKeyValues());
    EXPECT_EQ(odd.countKeyValues(), 0);
    // The value -7 is still there after the failed lookup, so a caller may preset a default.
    oc = -7;
    EXPECT_FALSE(odd.getKeyInt("oc", oc, prefixed));
    EXPECT_EQ(oc, -7);

    // A backslash makes the following separator part of the value. The stored 1\-1/2 thus reads as
    // 1-1/2, and as a nominal size it becomes 1 + 1/2 = 1.5.
    PlainObject escaped(keyedCube("sz-1\\-1/2+cn-ELL\\+90"), nullptr);
    std::string text;
    EXPECT_TRUE(escaped.getKeyString("sz", text, prefixed));
    EXPECT_EQ(text, "1-1/2");
    float size = 0;
    EXPECT_TRUE(escaped.getKeyNominalSize("sz", size, prefixed));
    EXPECT_FLOAT_EQ(size, 1.5f);
    EXPECT_EQ(escaped.getKeyStringCn(), "ELL+90");
    escaped.writeKeyValues();
    // Writing builds the text anew from the parsed entries: cn now stands before sz, and the
    // separators inside values are escaped again. Code must not rely on the original order of
    // entries.
    EXPECT_STREQ(escaped.getKeyStringText(), "cn-ELL\\+90+sz-1\\-1/2");
}

TEST_F(Objects, UserValuesUnderTheMPrefix)
{
    PlainObject onlyUser(keyedCube("m_st-ANSI+oc-100"), nullptr);
    std::string text;
    bool prefixed = false;
    // There is no plain st here, so the lookup falls back to m_st and reports that through the
    // flag.
    EXPECT_TRUE(onlyUser.getKeyString("st", text, prefixed));
    EXPECT_EQ(text, "ANSI");
    EXPECT_TRUE(prefixed);
    PlainObject both(keyedCube("st-DIN+m_st-ANSI"), nullptr);
    EXPECT_TRUE(both.getKeyString("st", text, prefixed));
    // With both present the plain key wins in getKeyString.
    EXPECT_EQ(text, "DIN");
    EXPECT_FALSE(prefixed);
    // getKeyStringSt prefers the other way round and returns the m_ value.
    EXPECT_EQ(both.getKeyStringSt(), "ANSI");

    // Setting a key that is not in the string adds nothing; setKeyValue only replaces values of
    // existing entries.
    both.setKeyValue("zz", "1");
    EXPECT_EQ(both.countKeyValues(), 2);
    both.setKeyValue("st", "BS");
    EXPECT_TRUE(both.getKeyString("st", text, prefixed));
    EXPECT_EQ(text, "BS");

    // The first parse stays: later changes of the stored text are not seen.
    api_key_string_set_text("st-JIS", findKeyStringAttrib(both.getBody()));
    EXPECT_TRUE(both.getKeyString("st", text, prefixed));
    EXPECT_EQ(text, "BS");
}

TEST_F(Objects, ManipulatorSizeByObjectCode)
{
    // The size depends on the oc value. For 101 it is ro + ri, here 0.3 + 0.1 = 0.4, and if either
    // part is missing, as in the next object, the result is 0.
    PlainObject elbow(keyedCube("oc-101+ro-0.3+ri-0.1"), nullptr);
    EXPECT_NEAR(elbow.getManipulatorSize(), 0.4, 1e-12);
    PlainObject noInner(keyedCube("oc-101+ro-0.3"), nullptr);
    EXPECT_EQ(noInner.getManipulatorSize(), 0.0);
    PlainObject actuator(keyedCube("oc-106"), nullptr);
    // For 106 the size is fixed and needs no further key.
    EXPECT_EQ(actuator.getManipulatorSize(), 0.6);
    // For 112 the size is twice da1, 2 * 0.05 = 0.1, and for 102 it is twice da, 2 * 0.2 = 0.4.
    PlainObject spacer(keyedCube("oc-112+da1-0.05"), nullptr);
    EXPECT_NEAR(spacer.getManipulatorSize(), 0.1, 1e-12);
    PlainObject valve(keyedCube("oc-102+da-0.2"), nullptr);
    EXPECT_NEAR(valve.getManipulatorSize(), 0.4, 1e-12);
}

TEST_F(Objects, PropertiesTakeTheUserKeys)
{
    PlainObject o(keyedCube("oc-102+ds-Gate valve+m_rt-150+m_st-ANSI"), nullptr);
    o.setName("V1");
    AttributeMap map;
    std::string objectName, description;
    EXPECT_TRUE(o.getProperties(map, objectName, description));
    EXPECT_EQ(objectName, "V1");
    EXPECT_EQ(description, "Gate valve");
    // Only the two m_ entries reach the map, with the prefix kept in the key; oc and ds do not.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map["m_rt"], "150");
    // For this oc value the call still returns true but leaves the map as it was, so the result
    // alone does not say that the map was filled.
    PlainObject unclassified(keyedCube("oc-99+m_rt-1"), nullptr);
    AttributeMap untouched{{"a", "b"}};
    EXPECT_TRUE(unclassified.getProperties(untouched, objectName, description));
    EXPECT_EQ(untouched.size(), 1u);
}

TEST_F(Objects, MalformedKeyStringsGiveNoEntries)
{
    // A fixed seed gives the same 300 strings on each run, so a failing round can be repeated.
    std::mt19937 random(20);
    // Rich in separators, escapes and digits, and containing a and b, the two keys looked up
    // below.
    const std::string alphabet = "ab-+\\,=0123456789 m_/";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Lengths go up to 599, beyond the 511 characters that a stored text may have.
        const int n = static_cast<int>(random() % 600);
        for (int i = 0; i < n; ++i)
            text += alphabet[random() % alphabet.size()];
        PlainObject o(keyedCube(text.c_str()), nullptr);
        std::string value;
        bool prefixed = false;
        float f = 0;
        // The results do not matter here; the calls only have to cope with whatever text they
        // meet.
        o.getKeyString("a", value, prefixed);
        o.getKeyNominalSize("b", f, prefixed);
        o.getManipulatorSize();
        o.writeKeyValues();
        const char* stored = o.getKeyStringText();
        ASSERT_NE(stored, nullptr);
        EXPECT_LE(std::strlen(stored), 511u);
    }
}

TEST_F(Objects, LongKeyStringsAreNotCutMidEntry)
{
    std::string text = "cn-C1";
    for (int i = 0; i < 60; ++i)
        text += "+k" + std::to_string(i) + "-v";
    // The text has 5 + 10 * 5 + 50 * 6 = 355 characters, so it fits to begin with.
    ASSERT_LT(text.size(), 511u);
    PlainObject o(keyedCube(text.c_str()), nullptr);
    ASSERT_TRUE(o.parseKeyValues());
    // Replacing C1 by 300 characters would give 355 - 2 + 300 = 653, above the limit of 511.
    o.setKeyValue("cn", std::string(300, 'x'));
    o.writeKeyValues();
    // A text that is too long is not written at all: the old one stays complete and the log tells
    // why.
    EXPECT_EQ(std::string(o.getKeyStringText()), text);
    EXPECT_NE(runLogText().find("too long"), std::string::npos);
}

// ---- frames and display lists ---------------------------------------------------

TEST_F(Objects, BodyTransformAndItsCache)
{
    PlainObject o(makeCube(), nullptr);
    double m[16];
    // Without a transform the result is 0, but the array is filled all the same; it was not
    // initialised before the call.
    EXPECT_EQ(o.getMatrix(m), 0);
    EXPECT_EQ(m[12], 0.0);
    EXPECT_EQ(o.refreshTransformCache(), 0);
    // Transforms add up instead of replacing each other: x is 1 + 0.5 = 1.5, y is 2 + 0 and z is 0
    // + 3. These numbers are exact in binary, so they can be compared with EXPECT_EQ.
    o.applyTransform(translate_transf(SPAvector(1, 2, 0)));
    o.applyTransform(translate_transf(SPAvector(0.5, 0, 3)));
    EXPECT_EQ(o.getMatrix(m), 1);
    EXPECT_EQ(m[12], 1.5);
    EXPECT_EQ(m[13], 2.0);
    EXPECT_EQ(m[14], 3.0);
    EXPECT_TRUE(o.getHasTransform());
    Vector p;
    // The point equals the total shift, so in the body's own frame it is the origin.
    o.worldToBodyFrame(p, Vector(1.5, 2, 3));
    EXPECT_NEAR(vectorLength(p), 0.0, 1e-12);
    o.bodyToWorldFrame(p, Vector(0, 0, 0));
    EXPECT_NEAR(p.x, 1.5, 1e-12);
}

TEST_F(Objects, GroupFrameOfMembers)
{
    PlainObject alone(makeCube(), nullptr);
    Vector out;
    // An object without a parent has no group frame, and the point comes back unchanged.
    Global3DEntity::worldToGroupFrame(&alone, out, Vector(1, 2, 3), false);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.z, 3);
    GenericGroupObjectL group(nullptr, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    group.rotateTranslate(Vector(), Vector(10, 0, 0));
    auto* member = new PlainObject(makeCube(), nullptr);
    // The link is made in both directions, from the member to its group and from the group's list
    // to the member.
    member->setParentEntity(&group);
    group.getChildren().addTail(member);
    // The group sits 10 along x, so world x = 11 becomes 11 - 10 = 1, and the call after it adds
    // the 10 back.
    Global3DEntity::worldToGroupFrame(member, out, Vector(11, 2, 3), false);
    EXPECT_NEAR(out.x, 1, 1e-12);
    EXPECT_NEAR(out.y, 2, 1e-12);
    member->groupToWorldFrame(out, Vector(1, 2, 3), false);
    EXPECT_NEAR(out.x, 11, 1e-12);
}

TEST_F(Objects, ExportSkipsProblemsDisabledAndShortPipes)
{
    ENTITY_LIST list;
    PlainObject problem(makeCube(), nullptr, ArCONE);
    problem.setProblem(true);
    // The result 1 means that the object was left out and 0 that its body was added to the list.
    EXPECT_EQ(problem.collectExportBody(list), 1);
    PlainObject off(makeCube(), nullptr, ArCONE);
    off.disable();
    EXPECT_EQ(off.collectExportBody(list), 1);
    PlainObject shortPipe(makeCube(), nullptr, ArPIPE);  // start and end points coincide
    testing::internal::CaptureStdout();
    shortPipe.setName("p0");
    EXPECT_EQ(shortPipe.collectExportBody(list), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Not exporting p0"), std::string::npos);
    EXPECT_EQ(list.count(), 0);
    PlainObject fine(makeCube(), nullptr, ArCONE);
    EXPECT_EQ(fine.collectExportBody(list), 0);
    ASSERT_EQ(list.count(), 1);
    ATTRIB_NODE_PTR* a = findNodePtrAttrib(list[0]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->node, nullptr);
    // An ENTITY_LIST only refers to its entities and does not delete them, so the exported body is
    // removed here.
    api_del_entity(list[0]);
}

// Log of the ids handed to the replaced deleter. The lambda that fills it captures nothing and
// reaches it through this function. Being static, it keeps its content, so a test has to clear it
// first.
std::vector<int>& deletedLists()
{
    static std::vector<int> deleted;
    return deleted;
}

TEST_F(Objects, DisplayListsOwnedOrNot)
{
    // The deleter is shared by the whole program, so it is saved here and put back at the end. The
    // checks between are EXPECTs, which do not leave the function early and skip the restore.
    DisplayListDeleter saved = displayListDeleter();
    displayListDeleter() = [](int id) { deletedLists().push_back(id); };
    deletedLists().clear();
    PlainObject o(makeCube(), nullptr);
    // A negative id is reset to 0 without reaching the deleter, while the positive 9 is passed on.
    o.setFacetListId(-5);
    o.setConnectorListId(9);
    o.deleteDisplayLists();
    EXPECT_EQ(deletedLists(), (std::vector<int>{9}));
    EXPECT_EQ(o.getFacetListId(), 0);
    EXPECT_EQ(o.getConnectorListId(), 0);
    o.setConnectorListId(4);
    o.deleteConnectorDisplayList();
    EXPECT_EQ(deletedLists(), (std::vector<int>{9, 4}));
    displayListDeleter() = saved;
}

TEST_F(Objects, SortBoxCorners)
{
    FloatVector a(1, 5, 3), b(4, 2, 3);
    // Sorts per component and puts the larger values into the first corner. Only x changes places
    // here: y is already in order and z is equal.
    sortBoxCorners(a, b);
    EXPECT_EQ(a.x, 4);
    EXPECT_EQ(a.y, 5);
    EXPECT_EQ(a.z, 3);
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.z, 3);
}

// ---- connectors -------------------------------------------------------------------

TEST_F(Objects, CountingAndLookingUpConnectors)
{
    BODY* body = makeCube();
    // The last two arguments are type and subtype. These two are the run ends, type 0 with
    // subtypes 0 and 1.
    ATTRIB_CONNECT* e0 = addConnector(body, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    ATTRIB_CONNECT* e1 = addConnector(body, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
    PlainObject pipe(body, nullptr);
    EXPECT_EQ(pipe.countFreeConnectors(), 2);
    EXPECT_FALSE(pipe.isMostlyConnected());
    ATTRIB_CONNECT* branch = addConnector(body, SPAposition(0.5, 0.5, 0), SPAvector(0, 1, 0), 3, 0);
    // The branch has type 3 and does not enter the count of free connectors, which stays at 2.
    EXPECT_EQ(pipe.countFreeConnectors(), 2);
    // Subtypes 0 and 1 of type 0 are taken, so 2 is next; type 4 has none yet and starts at 0.
    EXPECT_EQ(pipe.nextConnectorSubtype(0), 2);
    EXPECT_EQ(pipe.nextConnectorSubtype(4), 0);
    EXPECT_EQ(pipe.getConnector(0, 1), e1);
    EXPECT_EQ(pipe.getConnectorByType(3), branch);
    EXPECT_EQ(pipe.getOtherConnector(e0, false), e1);
    EXPECT_EQ(pipe.findNearestConnector(Vector(0.5, 0, 0), 0), e0);  // equal distances: the first
    // The search has a limit on distance, so the result can be null even for an object that has
    // connectors.
    EXPECT_EQ(pipe.findNearestConnector(Vector(2e6, 0, 0), -1), nullptr);
    // The open branch state is worked out by this call and read afterwards.
    pipe.updateOpenBranchStatus();
    EXPECT_TRUE(pipe.hasOpenBranchConnection());

    // Two run ends joined to another object, the branch free: mostly connected.
    BODY* other = makeCube();
    ATTRIB_CONNECT* f0 = addConnector(other, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    ATTRIB_CONNECT* f1 = addConnector(other, SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 1);
    PlainObject neighbour(other, nullptr);
    api_connect_attribs(e0, f0);
    api_connect_attribs(e1, f1);
    EXPECT_TRUE(pipe.isMostlyConnected());
    EXPECT_TRUE(pipe.hasConnectedConnector());
    EXPECT_EQ(pipe.findFreeConnectorOfType(0), nullptr);
    ENTITY_LIST owners;
    pipe.getConnectors(owners);
    // Both joints lead to the same neighbour, and an ENTITY_LIST holds an entity only once.
    EXPECT_EQ(owners.count(), 1);
    pipe.disconnectAll();
    // Disconnecting from one side clears the joint on both, hence the look at a connector of the
    // neighbour.
    EXPECT_FALSE(e0->isConnected());
    EXPECT_FALSE(f1->isConnected());
}

TEST_F(Objects, ConnectorAngleLimits)
{
    const double deg = pi / 180;
    BODY* body = makeCube();
    ATTRIB_CONNECT* c = addConnector(body, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    PlainObject o(body, nullptr);
    EXPECT_FALSE(o.isPointAwayFromConnector(Vector(5, 0, 0), c));
    EXPECT_TRUE(o.isPointAwayFromConnector(Vector(0, 5, 0), c));
    // 59 and 61 degrees off the connector's direction enclose the limit, which lies at about 60.
    EXPECT_FALSE(o.isPointAwayFromConnector(Vector(std::cos(59 * deg), std::sin(59 * deg), 0), c));
    EXPECT_TRUE(o.isPointAwayFromConnector(Vector(std::cos(61 * deg), std::sin(61 * deg), 0), c));

    // Builds a body with one connector along x and a second turned by the given angle, and asks
    // whether the two are in line.
    auto inLine = [&](double degrees) {
        BODY* b = makeCube();
        ATTRIB_CONNECT* a = addConnector(b, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
        ATTRIB_CONNECT* d = addConnector(
            b, SPAposition(1, 0, 0), SPAvector(std::cos(degrees * deg), std::sin(degrees * deg), 0), 0, 1);
        PlainObject p(b, nullptr);
        return p.areConnectorsInLine(a, d);
    };
    EXPECT_TRUE(inLine(0.5));
    // Opposite directions count as in line just as equal ones do. The tolerance lies somewhere
    // between 0.5 and 2 degrees.
    EXPECT_TRUE(inLine(179.5));
    EXPECT_FALSE(inLine(2));
    EXPECT_FALSE(o.areConnectorsInLine(c, nullptr));
}

TEST_F(Objects, ConnectionValidity)
{
    BODY* body = makeCube();
    ATTRIB_CONNECT* a = addConnector(body, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    ATTRIB_CONNECT* b = addConnector(body, SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 1);
    PlainObject o(body, nullptr);
    EXPECT_TRUE(o.isConnectionValid(a));  // no partner
    api_connect_attribs(a, b);
    EXPECT_FALSE(o.isConnectionValid(a));  // partner on the same object
    // A null connector counts as valid, like one without a partner.
    EXPECT_TRUE(o.isConnectionValid(nullptr));
    PlainObject stranger(makeCube(), nullptr);
    // The connector belongs to another object and is still joined to b at this point.
    EXPECT_FALSE(stranger.isConnectionValid(a));
}

TEST_F(Objects, HighlightingAMissingConnectorClearsThePrevious)
{
    BODY* body = makeCube();
    ATTRIB_CONNECT* a = addConnector(body, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    PlainObject o(body, nullptr);
    highlightObjectConnector(&o, 0, 0, 0);
    EXPECT_EQ(o.getHighlightedConnector(), a);
    EXPECT_TRUE(a->isHighlighted());
    // There is no connector of type 7. The failed search does not keep the old highlight but
    // clears it, both in the object and on the connector itself.
    o.highlightConnector(7, 0, 0);
    EXPECT_EQ(o.getHighlightedConnector(), nullptr);
    EXPECT_FALSE(a->isHighlighted());
    // Without an object the call has to return quietly.
    highlightObjectConnector(nullptr, 0, 0, 0);
}

TEST_F(Objects, MateToConnectorBringsTheConnectorsTogether)
{
    BODY* mine = makeCube();
    ATTRIB_CONNECT* m = addConnector(mine, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 0);
    BODY* theirs = makeCube();
    ATTRIB_CONNECT* n = addConnector(theirs, SPAposition(5, 5, 0), SPAvector(0, 1, 0), 0, 0);
    PlainObject a(mine, nullptr), b(theirs, nullptr);
    // Object a is the one that moves. Its connector ends at the other's position (5, 5, 0) and
    // faces against it: the other points along +y, so this one has to point along -y.
    a.mateToConnector(m, &b, n);
    Vector p, d;
    a.getConnectorPosition(p, m);
    a.getConnectorDirection(d, m);
    EXPECT_NEAR(vectorLength(p - Vector(5, 5, 0)), 0.0, 1e-9);
    EXPECT_NEAR(vectorLength(d - Vector(0, -1, 0)), 0.0, 1e-9);
}

}  // namespace
