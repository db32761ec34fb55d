/*
 * Makes model objects from component geometry, either bends worked out from radii and an angle or
 * catalogue components that a Forge engine builds by name and standard. A custom bend is a torus
 * body with two connectors and a key string, and remakeCustomBend reads the angle and radii back
 * from those same keys. A catalogue body is divided in makeStandardComponent: the shape stays with
 * a shared reference, while the connectors and keys go to the instance. The root's display list
 * map, keyed by the "cl" and "cn" values, tells later placements that the reference exists.
 * remakeReferences starts from those references and rebuilds their bodies through the engine.
 */
#include "ForgeModelBuild.h"

#include "CatalogueModelHooks.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeComponent.h"
#include "modeller/components/ForgeConnector.h"
#include "modeller/components/ForgePrimitiveFamily.h"

#include "core/KeyValueText.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/ModelReference.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>

namespace {

constexpr int catalogueBendCode = 111;
constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

// The text is cut at 63 characters, as snprintf stays within the buffer. With "%.6lf" the value 90
// gives "90.000000".
std::string printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The pairs key+value joined by "-" in key order, "+" and "-" in the
// values escaped by a backslash.
std::string joinedKeyString(const std::map<std::string, std::string>& pairs)
{
    std::string text;
    // A std::map is walked in key order, so equal pairs give equal text whatever order they were
    // set in. The pairs an=90 and ri=-5 give "an+90-ri+\-5"; without the backslash the minus sign
    // would read as the start of another pair.
    for (const auto& [key, value] : pairs) {
        if (!text.empty())
            text += '-';
        text += key;
        text += '+';
        text += escapeCharacters(value, "+-", '\\');
    }
    return text;
}

// A stand-alone torus of the bend's radii and angle (degrees); null when
// none results.
BODY* torusBody(double radiusInternal, double radiusExternal, double angleDegrees)
{
    ForgeTorus torus(radiusInternal, radiusExternal, angleDegrees);
    return torus.makeBody();
}

}  // namespace

// A plain text search, without splitting the pairs: "cl+Elbow-m_an+90" becomes "cl+Elbow-an+90".
// Text without "m_an", the empty text included, comes back unchanged.
std::string instanceKeyString(const std::string& catalogueText)
{
    std::string text = catalogueText;
    if (const std::size_t at = text.find("m_an"); at != std::string::npos)
        text.replace(at, 4, "an");
    return text;
}

std::string customBendName(const std::string& name, double bendRadius, double angleRadians)
{
    char suffix[64];
    // The cast cuts toward zero and does not round. A radius of 152.4 and an angle of 0.5 radians
    // (28.6479 degrees) append "/152.4000/2864".
    std::snprintf(suffix, sizeof suffix, "/%.4f/%d", bendRadius,
                  static_cast<int>(angleRadians * degreesPerRadian * 100.0));
    return name + suffix;
}

// Nothing is added to the model before the torus exists, so a null return leaves the node as it
// was. On success the caller still has to put the bend in the node's object list.
StandardComponent* makeCustomBend(RotVkNode* node, double angle, double pipeRadius, double bendRadius,
                                  const std::string& size, const std::string& name, const std::string& standard,
                                  int category)
{
    const double degrees = angle * degreesPerRadian;
    // The keys "ri" and "ro" hold these two radii, not the pipe and bend radius. Bend radius 100
    // with pipe radius 25 stores 75 and 125; half their sum gives the bend radius back and half
    // their difference the pipe radius.
    const double inner = bendRadius - pipeRadius;
    const double outer = bendRadius + pipeRadius;
    BODY* body = torusBody(inner, outer, degrees);
    if (body == nullptr)
        return nullptr;

    const double start[3] = {0.0, 0.0, 0.0};
    const double startDirection[3] = {-1.0, 0.0, 0.0};
    const double startUp[3] = {0.0, 0.0, 1.0};
    // The run leaves the origin along +x and curves toward -z about the centre (0, 0,
    // -bendRadius). At a quarter turn with radius 100 the end lies at (100, 0, -100), faces (0, 0,
    // -1) and has its up vector along +x. These formulas take the angle in radians, while the
    // torus was given degrees.
    const double end[3] = {bendRadius * std::sin(angle), 0.0, -bendRadius * (1.0 - std::cos(angle))};
    const double endDirection[3] = {std::cos(angle), 0.0, -std::sin(angle)};
    const double endUp[3] = {std::sin(angle), 0.0, std::cos(angle)};
    ForgeConnector first(0, 0, 0, start, startDirection, startUp);
    ForgeConnector second(0, 1, 0, end, endDirection, endUp);
    runSolidApi([&](outcome&) {
        first.attachTo(body);
        second.attachTo(body);
    });

    auto* bend = new StandardComponent(body, node);
    bend->writeNodePointer();

    std::ostringstream description;
    description << degrees << " deg";
    std::map<std::string, std::string> pairs;
    // Only this category carries radius and angle in its name; in other categories bends of
    // different angles share the plain name. The same value becomes the object's name at the end.
    pairs["cn"] = category == catalogueBendCode ? customBendName(name, bendRadius, angle) : name;
    pairs["sz"] = size;
    pairs["oc"] = std::to_string(category);
    pairs["st"] = standard;
    pairs["cl"] = "Bend";
    pairs["dp"] = "Piping";
    pairs["ds"] = description.str();
    pairs["an"] = printed("%.6lf", degrees);
    pairs["ri"] = printed("%.6lf", inner);
    pairs["ro"] = printed("%.6lf", outer);
    // Two triples, (0,0,0) and (0,1,0), matching the numbers given to the two connectors above.
    // Global3DEntity::collectConnectorTypes reads them as type, subtype and a value for that pair,
    // so a change to the connectors has to be made here too.
    pairs["ct"] = "0,0,0,0,1,0";
    const std::string keyString = joinedKeyString(pairs);
    runSolidApi([&](outcome&) {
        // A key string already on the body is overwritten instead of joined by a second one, which
        // would leave two texts to choose between.
        ATTRIB_KEY_STRING* keys = findKeyStringAttrib(body);
        if (keys != nullptr)
            keys->setText(keyString.c_str());
        else
            keys = ACIS_NEW ATTRIB_KEY_STRING(body, keyString.c_str(), nullptr);
        // A custom bend's keys are its own geometry, saved plain.
        keys->setEncrypted(false);
    });
    bend->parseKeyValues();
    bend->updateConnectorSizes();
    bend->setName(pairs["cn"].c_str());
    return bend;
}

bool remakeCustomBend(Global3DEntity* object)
{
    if (object == nullptr)
        return false;
    double degrees = 0.0, inner = 0.0, outer = 0.0;
    bool prefixed = false;
    // All three keys are needed; with one missing the object keeps its body untouched.
    if (!object->getKeyReal("an", degrees, prefixed) || !object->getKeyReal("ri", inner, prefixed) ||
        !object->getKeyReal("ro", outer, prefixed))
        return false;
    // The angle goes in without conversion, since "an" is stored in degrees. The new torus is made
    // before the old body is given up, so a failure here loses nothing.
    BODY* body = torusBody(inner, outer, degrees);
    if (body == nullptr)
        return false;
    object->replaceBody(body, true);
    return true;
}

namespace {

// The plain key wins over its "m_" form, and a key present in neither form gives an empty string.
std::string pairValue(const std::map<std::string, std::string>& pairs, const std::string& key)
{
    auto found = pairs.find(key);
    if (found == pairs.end())
        found = pairs.find("m_" + key);
    return found == pairs.end() ? std::string() : found->second;
}

// The model's "Reference" group, made when it has none.
ThreeDEntity* referenceGroupOf(RotVkNode* root)
{
    // The root's own answer comes first, then a search by name. A group is made, and a history
    // state noted, only when both find nothing.
    if (ThreeDEntity* group = root->getReferenceGroup())
        return group;
    ThreeDEntity* group = findGroupByName(root, "Reference", nullptr);
    if (group == nullptr) {
        auto* made = new GenericGroupObjectL(root, nullptr, 0, ArREFERENCE_GROUP, "Reference", GbCOLLECTION);
        made->deselect();
        root->getObjectList().addTail(made);
        if (ModelDocument* document = root->getDocument())
            document->noteHistoryState(1);
        group = made;
    }
    // The root finds it again by its name.
    return group;
}

}  // namespace

bool makeStandardComponent(RotVkNode* node, ThreeDEntity*, StandardComponent*& out, const std::string& name,
                           const std::string& standard, Forge* engine)
{
    // Cleared before the first check, so the caller finds null after every false return.
    out = nullptr;
    Forge* forge = engine ? engine : getForge();
    BODY* body = nullptr;
    if (forge == nullptr || node == nullptr)
        return false;
    if (!forge->buildComponentBody(name, standard, body)) {
        std::cout << "err: " << forge->getMessage() << std::endl;
        return false;
    }
    if (body == nullptr)
        return false;
    // References belong to the world view where the node has one, so that its nodes share them;
    // the instance still goes on the node itself.
    RotVkNode* root = node->getWorldView() ? node->getWorldView() : node;
    threeDrawClass_c* window = node->getWindow();

    BODY* instanceBody = nullptr;
    if (body->lump() != nullptr) {
        ATTRIB_KEY_STRING* keys = findKeyStringAttrib(body);
        std::string key;
        std::string keyText;
        bool referenced = false;
        if (keys != nullptr) {
            keyText = keys->getText();
            std::map<std::string, std::string> pairs;
            splitKeyValuePairs(keyText, pairs);
            // A "cl" of Elbow and a "cn" of E90 give "Elbow_E90". A body without a key string
            // leaves the key empty and referenced false, so it gets a reference of its own that is
            // not entered in the map.
            key = pairValue(pairs, "cl") + "_" + pairValue(pairs, "cn");
            referenced = root->findDisplayList(key) != 0;
        }
        if (!referenced) {
            ThreeDEntity* group = referenceGroupOf(root);
            auto* reference = new StandardComponent(body, root);
            reference->setParentEntity(group);
            reference->writeNodePointer();
            runSolidApi([&](outcome&) {
                // The pointer attribute is looked up after writeNodePointer and given the group's
                // kernel entity as parent, in step with setParentEntity above.
                if (ATTRIB_NODE_PTR* pointer = findNodePtrAttrib(body))
                    pointer->setParentEntity(group->getAcisEntity());
            });
            group->getChildren().addTail(reference);
            const ReferenceFacetFunction facet = referenceFacetHook();
            const int id = facet != nullptr ? facet(window, body, 0) : 0;
            // The reference holds the list id negated, while the root's map holds it as it came:
            // an id of 12 is kept as -12 here and as 12 under the key. Without a facet hook the id
            // is 0.
            reference->setFacetListId(-id);
            if (body->transform() != nullptr)
                showMessage("Warning Reference Object With Transform", 0);
            if (keys != nullptr)
                root->getDisplayLists()[key] = id;
            if (ModelDocument* document = node->getDocument())
                document->noteHistoryState(1);
        }
        // The instance: an empty body with the catalogue body's connectors
        // and key string, the angle under its own name.
        const std::string instanceText = instanceKeyString(keyText);
        // The connectors are moved, not copied, so the catalogue body has none left afterwards.
        // They are listed before the first move, so the walk does not run over attributes that are
        // changing owner.
        runSolidApi([&](outcome&) {
            instanceBody = ACIS_NEW BODY(nullptr);
            ENTITY_LIST connections = listConnections(body);
            for (int i = 0; i < connections.count(); ++i)
                static_cast<ATTRIB_CONNECT*>(connections[i])->move(instanceBody);
            // Leaves only this lambda: the instance keeps its new body and connectors, just
            // without keys.
            if (keys == nullptr)
                return;
            // Catalogue key strings are saved enciphered, on the reference
            // and on every instance.
            keys->setEncrypted(true);
            // On a first placement the catalogue body lives on as the reference and needs its own
            // text with "m_an", so the instance gets a new attribute. On a later one the body is
            // about to be deleted, so its attribute can be rewritten and handed over.
            if (!referenced) {
                auto* own = ACIS_NEW ATTRIB_KEY_STRING(instanceBody, instanceText.c_str(), nullptr);
                own->setEncrypted(true);
                return;
            }
            keys->setText(instanceText.c_str());
            keys->move(instanceBody);
        });
        // This has to come after the moves above: deleting the body earlier would take the
        // connectors and the key string with it.
        if (referenced) {
            // The reference holds this component's body already.
            const outcome deleted = api_del_entity(body);
            if (!deleted.ok())
                reportApiError(deleted.error_number(), "src\\Forge\\forge", __LINE__);
        }
    } else {
        // instanceBody stays null on this path, and no reference is made.
        api_del_entity(body);
    }

    auto* instance = new StandardComponent(instanceBody, node);
    instance->parseKeyValues();
    instance->updateConnectorSizes();
    instance->writeNodePointer();
    bool prefixed = false;
    std::string cellLibrary, componentName;
    instance->getKeyString("cl", cellLibrary, prefixed);
    instance->getKeyString("cn", componentName, prefixed);
    // The display name uses a slash, "Elbow/E90", where the reference key uses an underscore.
    instance->setName((cellLibrary + "/" + componentName).c_str());
    node->getObjectList().addTail(instance);
    instance->createTreeItem(node);
    out = instance;
    return true;
}

bool remakeReferences(RotVkNode* node, Forge* engine)
{
    if (node == nullptr)
        return true;
    RotVkNode* root = node->getWorldView() ? node->getWorldView() : node;
    Forge* forge = engine ? engine : getForge();
    if (forge != nullptr) {
        root->alignToReferenceGroup();
        if (ThreeDEntity* group = root->getReferenceGroup()) {
            for (ThreeDEntity* child : listElements(group->getChildren())) {
                auto* member = dynamic_cast<Global3DEntity*>(child);
                if (member == nullptr)
                    continue;
                std::string standard, componentName, resolved;
                bool prefixed = false;
                member->getKeyString("st", standard, prefixed);
                member->getKeyString("cn", componentName, prefixed);
                // The resolved name is what the engine builds from; a member whose name does not
                // resolve is passed over with its body as it is.
                if (!resolveComponentName(forge, componentName, standard, resolved))
                    continue;
                // The member's own values go into the engine before the build and are cleared
                // after it, on success and failure alike. Left in place, they would carry over
                // into the next member's build.
                forge->setVariablesFromEntity(resolved, standard, member);
                BODY* body = nullptr;
                if (forge->buildComponentBody(resolved, standard, body) && body != nullptr) {
                    member->replaceBody(body, false);
                    member->clearProblem();
                } else {
                    std::cout << "Failed to remake body for " << standard << "/" << componentName << std::endl;
                }
                forge->clearVariables();
            }
        }
    }
    // Stored custom bends get their tori back here as well. The repair
    // remakes catalogue components over the same engine as the references:
    // asked for with an engine of its own, it must not bring up the
    // program's (which opens the installed catalogues and may ask the user).
    if (forge != nullptr) {
        // A named object, so it lasts until the block ends and covers the whole of repairModel; an
        // unnamed temporary would be gone before that call.
        const ScopedRepairEngine scoped(*forge);
        root->repairModel();
    } else {
        root->repairModel();
    }
    return true;
}
