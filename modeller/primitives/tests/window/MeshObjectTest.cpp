/*
 * Tests mesh objects: conversion to a solid body, copies without a model, failed loads and
 * drawing. Each mesh hangs on a view node of a fresh window and holds its model through a shared
 * pointer. The drawing test renders one triangle into a small off-screen buffer and reads back a
 * single pixel, changing the global overlay mask, the draw marks and the model between draws.
 */
#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/ObjectDrawing.h"
#include "modeller/primitives/MeshObject.h"

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One triangle covering the lower left of the unit square.
std::shared_ptr<MeshModel> triangleMesh()
{
    auto m = std::make_shared<MeshModel>();
    // The face spans the corners (-1, -1), (1, -1) and (-1, 1), so it covers the points of the
    // square where x + y is below 0. Vertex numbers in a face line start at 1.
    EXPECT_TRUE(m->readText("v -1 -1 0\nv 1 -1 0\nv -1 1 0\nf 1 2 3\n", false));
    return m;
}

class MeshObjectTest : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        installEntitySync();
        window = std::make_unique<threeDrawMulti_c>(true);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
    }
    void TearDown() override
    {
        // The mask is global, so it is cleared here too, in case a test stops before its own
        // reset.
        bubbleOverlayMask() = 0;
        window.reset();
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    MeshObject* addMesh(std::shared_ptr<MeshModel> model, const char* name = "Mesh")
    {
        auto* m = new MeshObject(std::move(model), node);
        m->setName(name);
        node->getObjectList().addTail(m);
        return m;
    }
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
};

TEST_F(MeshObjectTest, ModelMeshEmptyMeshAndBodyMesh)
{
    MeshObject* mesh = addMesh(triangleMesh(), "Pump \"A\"");
    EXPECT_EQ(mesh->getType(), ArDMESH);
    EXPECT_EQ(mesh->getKeyword(), "MESH");
    ASSERT_NE(mesh->getBody(), nullptr);  // the placeholder cylinder
    EXPECT_EQ(mesh->informationText(false), "Type of fit: MESH\n\nThis is a mesh.\n");
    EXPECT_FALSE(mesh->isDuplicateOf(mesh));

    // A deep copy keeps the fit type, not the model.
    auto* copied = static_cast<MeshObject*>(mesh->copy(nullptr, nullptr, 1));
    EXPECT_EQ(copied->getType(), ArDMESH);
    EXPECT_EQ(copied->getMesh(), nullptr);
    EXPECT_FALSE(copied->convertToBody());
    EXPECT_FALSE(copied->saveMesh("/nonexistent/never.smf"));
    copied->decimate(50);
    EXPECT_TRUE(copied->setResolution(0));
    delete copied;

    // Kept for comparing addresses only. Conversion gives the object a new body, drops the model
    // and changes the type from ArDMESH to ArMESH, but keyword and information text stay the same.
    BODY* placeholder = mesh->getBody();
    ASSERT_TRUE(mesh->convertToBody());
    EXPECT_EQ(mesh->getType(), ArMESH);
    EXPECT_EQ(mesh->getMesh(), nullptr);
    EXPECT_NE(mesh->getBody(), placeholder);
    EXPECT_EQ(mesh->getKeyword(), "MESH");
    EXPECT_EQ(mesh->informationText(false), "Type of fit: MESH\n\nThis is a mesh.\n");
}

TEST_F(MeshObjectTest, AFailedLoadKeepsTheModelHeld)
{
    MeshObject* mesh = addMesh(triangleMesh());
    const MeshModel* held = mesh->getMesh();
    // The new model may replace the old one only after a successful load, so the held pointer must
    // be unchanged.
    EXPECT_FALSE(mesh->loadMesh("/nonexistent/mesh.smf"));
    EXPECT_EQ(mesh->getMesh(), held);
}

// Draws the mesh into a 16 x 16 buffer looking down -z over [-1, 1]^2 and
// answers whether the lower-left pixel is lit.
bool drawsLowerLeft(MeshObject* mesh, int& answer)
{
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    answer = mesh->drawSelf();
    glFinish();
    unsigned char pixel[4] = {0, 0, 0, 0};
    // The centre of pixel 2 lies at 2.5 / 16 * 2 - 1 = -0.6875 on both axes, well inside the
    // triangle.
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] + pixel[1] + pixel[2] > 0;
}

TEST_F(MeshObjectTest, BubbleOverlaysDrawOnlyTheMeshesTheyShow)
{
    testsupport::GlxPixelBuffer gl;
    gl.open(16);
    if (!gl.ready())
        GTEST_SKIP() << "no X display";
    MeshObject* mesh = addMesh(triangleMesh());
    int answer = -1;
    EXPECT_TRUE(drawsLowerLeft(mesh, answer));
    EXPECT_EQ(answer, 1);
    struct Case {
        unsigned overlay, marks;
        bool drawn;
    };
    // A mask of 0 shows every mesh; otherwise mask and marks must share a bit. Mask 2 with marks 1
    // share none, so nothing is drawn and the answer is 0; 2 with 3 share bit 2.
    for (const Case& c : {Case{2, 1, false}, Case{2, 3, true}, Case{0, 1, true}}) {
        bubbleOverlayMask() = c.overlay;
        // Marks are added to those already set, so the previous case's marks have to go first.
        mesh->clearDrawMarks();
        mesh->addDrawMarks(c.marks);
        EXPECT_EQ(drawsLowerLeft(mesh, answer), c.drawn) << c.overlay << " " << c.marks;
        EXPECT_EQ(answer, c.drawn ? 1 : 0);
    }
    bubbleOverlayMask() = 0;
    // The origin offset moves the drawing: shifted right by 1, the lower-left
    // pixel is left dark.
    auto moved = triangleMesh();
    // The triangle's left edge moves from -1 to 0.5, right of the pixel read at -0.6875.
    moved->setOffset(FloatVector(1.5f, 0, 0));
    mesh->setMesh(moved);
    EXPECT_FALSE(drawsLowerLeft(mesh, answer));
    // An empty mesh draws nothing but answers 1.
    mesh->setMesh(nullptr);
    EXPECT_FALSE(drawsLowerLeft(mesh, answer));
    EXPECT_EQ(answer, 1);
    gl.close();
}

}  // namespace
