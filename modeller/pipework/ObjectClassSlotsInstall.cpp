/*
 * Fills the shared objectClassSlots table with functions that let code holding only a general
 * entity reach pipes, planes and meshes. The slots that take an object find its concrete class at
 * call time, and an object of another class gets 0 or false. The two catalogue search slots work
 * as a pair on one shared SearchAndReplace object: start loads the terms, finish applies and
 * clears them. The factories for rebuilt objects are registered last.
 */
#include "ObjectClassSlotsInstall.h"

#include "ObjectFactory.h"
#include "PipeObject.h"
#include "SearchAndReplace.h"

#include "modeller/entities/ObjectClassSlots.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/primitives/MeshObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/FitTypes.h"

namespace {

// The type is tested as well as the class: a MeshObject whose type is no longer ArDMESH gives
// null, and the four mesh slots then answer false without touching it.
MeshObject* unacceptedMesh(ThreeDEntity& object)
{
    return object.getType() == ArDMESH ? dynamic_cast<MeshObject*>(&object) : nullptr;
}

}  // namespace

void installObjectClassSlots()
{
    ObjectClassSlots& classSlots = objectClassSlots();
    classSlots.pipeRadius = [](Global3DEntity& pipe) {
        auto* p = dynamic_cast<PipeObject*>(&pipe);
        return p ? p->getRadius() : 0.0;
    };
    classSlots.setPipeRadius = [](Global3DEntity& pipe, double radius, int force) {
        auto* p = dynamic_cast<PipeObject*>(&pipe);
        return p ? p->setRadius(radius, force) : 0;
    };
    classSlots.extendPipeToPoint = [](Global3DEntity& pipe, const Vector& point, const Vector& near) {
        auto* p = dynamic_cast<PipeObject*>(&pipe);
        return p ? p->extendToPoint(point, near) : 0;
    };
    classSlots.newPipe = [](const Vector& a, const Vector& b, const Vector& reference, double radius, RotVkNode* node,
                            const char* name, ThreeDEntity* parent, const std::string& sizeText) -> Global3DEntity* {
        return new PipeObject(a, b, reference, radius, node, name, parent, sizeText);
    };
    classSlots.startCatalogueSearch = [](const std::string& searchText, const std::string& replaceText) {
        // Terms and matches of an earlier search would otherwise mix with the new ones, for
        // instance when that search was never finished.
        SearchAndReplace::getSearchAndReplace().clear();
        return buildSearchAndReplaceTerms(searchText, replaceText);
    };
    classSlots.finishCatalogueSearch = [](RotVkNode* node) {
        SearchAndReplace& catalogue = SearchAndReplace::getSearchAndReplace();
        // Read before clear() empties the shared object, so the caller gets the count of this
        // search.
        const int matched = catalogue.getMatchCount();
        catalogue.regenerateMatched(node);
        catalogue.clear();
        return matched;
    };
    classSlots.planeNormal = [](Global3DEntity& plane, Vector& normal) {
        auto* p = dynamic_cast<PlaneObject*>(&plane);
        if (p == nullptr)
            return false;
        p->getNormal(normal, nullptr);
        return true;
    };
    classSlots.isUnacceptedMesh = [](ThreeDEntity& object) { return unacceptedMesh(object) != nullptr; };
    classSlots.decimateMesh = [](ThreeDEntity& object, int percent) {
        MeshObject* mesh = unacceptedMesh(object);
        if (mesh)
            mesh->decimate(percent);
        // Tells whether the object was a mesh of this kind, not whether decimating changed
        // anything.
        return mesh != nullptr;
    };
    classSlots.acceptMesh = [](ThreeDEntity& object) {
        MeshObject* mesh = unacceptedMesh(object);
        return mesh && mesh->convertToBody();
    };
    classSlots.loadMesh = [](ThreeDEntity& object, const std::string& path) {
        MeshObject* mesh = unacceptedMesh(object);
        return mesh && mesh->loadMesh(path);
    };
    classSlots.saveMesh = [](ThreeDEntity& object, const std::string& path) {
        MeshObject* mesh = unacceptedMesh(object);
        return mesh && mesh->saveMesh(path);
    };
    // Set apart from the slots: these two functions are handed over as the defaults for making an
    // object from a body or from a group.
    setDefaultObjectFactories(createObjectForBody, createObjectForGroup);
}
