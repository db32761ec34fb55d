/*
 * Gives each registration test a fresh model window and a known starting state for the globals
 * that registration reads: the task name, two bundle and target flags, the suppressed warnings and
 * the hooks. The helpers hang their nodes into that window's tree, so they may be called only
 * after SetUp, and the node pointers they return should not be used once the window is gone. A
 * test changes the current task by assigning to taskName(), which the installed task entry reads
 * at each call. TearDown puts back the hooks and removes the task entry, so changes made by one
 * test do not reach the next.
 */
#pragma once
// A new model window (world view, cloud basket, clipboard and survey
// viewpoint) with helpers that build survey nodes, target points, viewpoints
// and scan nodes with targets, for the registration tests.

#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/BrowserEntries.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class RegistrationModelTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        taskName() = "Registration";
        setCurrentTaskEntry([] { return taskName(); });
        bundleHasOnlyTargetPoints() = false;
        registeringWithTargets() = false;
        suppressedRegistrationWarnings().clear();
        // Kept as a copy, so a test may overwrite single hooks and TearDown still restores the
        // full set.
        savedHooks = treeRegistrationHooks();
        window = std::make_unique<threeDrawMulti_c>(true);
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the task entry it was used with are still in
        // place.
        window.reset();
        treeRegistrationHooks() = savedHooks;
        setCurrentTaskEntry(nullptr);
        ModelTreeTest::TearDown();
    }

    // The string is static and outlives a test, which is why SetUp assigns it anew each time.
    static std::string& taskName()
    {
        static std::string task;
        return task;
    }

    RotVkNode* world() const { return window->getRootNode(); }
    // Relies on the child order of a window constructed with true; a change to that order would
    // silently hand the tests another node.
    RotVkNode* surveyViewpoint() const { return world()->getChildNode(2); }

    RotVkNode* addSurveyNode(const char* text)
    {
        auto* node = new ImageNode(window.get(), surveyViewpoint(), "ImageNode");
        node->setName(text);
        node->setRegistrationState(200);
        return node;
    }

    static PointObject* addTargetPoint(RotVkNode* node, const char* text, const Vector& position,
                                       const Vector& orientation, int typeByte = 0)
    {
        auto* point = new PointObject(position, node, text);
        // The third vector only has to be perpendicular to the orientation, so it is derived here
        // and callers need not supply one. The type byte is reduced to a flag: any nonzero value
        // counts as true.
        point->addTargetConnector(position, orientation, perpendicularVector(orientation), true, typeByte != 0);
        node->addObject(point, nullptr, 1);
        return point;
    }

    RotVkNode* addViewpointAt(const char* text, const Vector& r, const Vector& t)
    {
        RotVkNode* viewpoint = addViewpoint(*window, text);
        viewpoint->setFullTransform(r, t);
        return viewpoint;
    }

    // A scan node whose targets (name, position in its frame) are in its map.
    RotVkNode* addScan(RotVkNode* viewpoint, const char* text,
                       const std::vector<std::pair<std::string, Vector>>& targets)
    {
        auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
        scan->setName(text);
        for (const auto& [targetName, position] : targets)
            scan->getTargets().emplace(targetName,
                                       TargetPos(targetName, FloatVector(position), FloatVector(0, 0, 0), 0));
        // The targets were built with a zero vector as orientation, which is no direction, so they
        // are marked as having a position only.
        for (auto& entry : scan->getTargets()) entry.second.hasOrientation = 0;
        return scan;
    }

    static void deleteAllBundlePoints(RotVkNode* bundle)
    {
        // The loop runs over the result of listElements, and each object leaves the node's list
        // before it is deleted, so the list never holds a pointer to a deleted object.
        for (ThreeDEntity* object : listElements(bundle->getObjectList())) {
            bundle->getObjectList().removeElement(object);
            delete object;
        }
    }

    std::unique_ptr<threeDrawMulti_c> window;
    TreeRegistrationHooks savedHooks;
};
