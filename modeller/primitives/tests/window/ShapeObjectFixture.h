#pragma once
// A model window with one viewpoint for the tests of the cone, bend,
// dished-end, point and unknown objects; the export state is put back after
// each test.

#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

class ShapeObjectTest : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        installEntitySync();
        window = std::make_unique<threeDrawMulti_c>(true);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        node->setName("VP1");
        saved = macroExportState();
        MacroExportState& e = macroExportState();
        e.restoreDefaultModes();
        e.microStation = false;
        e.exportTextStream = &text;
        e.ddpFile = nullptr;
        e.macroFile = &macro;
        e.quorbelMacroMode = true;
        e.labelCounter = 1;
        e.depth = 3;
    }
    void TearDown() override
    {
        macroExportState() = saved;
        window.reset();
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    // The object joins the viewpoint's object list (the window deletes it).
    template <class T>
    T* hang(T* object, const char* name)
    {
        if (name)
            object->setName(name);
        node->getObjectList().addTail(object);
        return object;
    }
    static void expectAt(const Vector& v, double x, double y, double z, double tolerance = 1e-9)
    {
        EXPECT_NEAR(v.x, x, tolerance);
        EXPECT_NEAR(v.y, y, tolerance);
        EXPECT_NEAR(v.z, z, tolerance);
    }

    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
    MacroExportState saved;
    std::ostringstream text, macro;
};
