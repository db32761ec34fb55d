#pragma once
// Clouds over small point grids held by scan nodes of a model window: the
// grids, their patches and the clouds picked from them.

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/model/ImageNode.h"
#include "modeller/entities/Cloud.h"
#include "modeller/solids/ATTRIB_SUBMASK.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/masks/SubMask.h"
#include "scan/tests/ScanImageFixtures.h"

#include <initializer_list>
#include <utility>

class CloudTest : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        installEntitySync();
        window = new threeDrawMulti_c(true);
        view = new RotVkNode(window, window->getRootNode(), "V");
        view->setName("V");
    }
    void TearDown() override
    {
        delete window;
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }

    // A width x height point grid named name in a new scan node under
    // parent; the point of pixel (row, column) is (column, row, 10) times step.
    XYZImage* addGrid(const char* gridName, RotVkNode* parent, ImageNode** nodeOut = nullptr, int width = 4,
                      int height = 3, float step = 1.0f)
    {
        auto* grid = new XYZImage;
        EXPECT_TRUE(grid->allocateGrid(width, height, true, true, true));
        grid->setName(gridName);
        float* p = grid->getPointArray();
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                float* q = p + 3 * (r * width + c);
                q[0] = c * step;
                q[1] = r * step;
                q[2] = 10 * step;
            }
        auto* node = new ImageNode(window, parent, "ImageNode");
        node->setName(gridName);
        node->adoptImage(grid);
        if (nodeOut)
            *nodeOut = node;
        return grid;
    }

    // A 16 x 8 scan image with its overview grid in a new scan node under parent.
    WZCImage* addScan(const char* path, RotVkNode* parent)
    {
        auto* scan = new WZCImage;
        makeScan(*scan, 16, 8);
        EXPECT_TRUE(scan->overviewGrid.allocate(16, 8, 0, 0, 16, 8, 1, 1, scan));
        scan->overviewGrid.fill(nullptr, false);
        scan->setNameAndPath(path);
        auto* node = new ImageNode(window, parent, "ImageNode");
        node->adoptImage(scan);
        return scan;
    }

    // A patch over the whole grid with the pixels (row, column) set.
    static SubMask* patch(XYZim* grid, std::initializer_list<std::pair<int, int>> pixels)
    {
        auto* m = new SubMask(0, 0, grid->width(), grid->height(), grid->width(), grid->height());
        for (auto [r, c] : pixels)
            m->setPixel(r, c);
        m->attachToGrid(grid);
        return m;
    }

    static Cloud* pick(RotVkNode* host, std::initializer_list<SubMask*> masks, const char* name = "c1",
                       ThreeDEntity* parent = nullptr)
    {
        List<SubMask> patches;
        for (SubMask* m : masks)
            patches.addTail(m);
        auto* cloud = new Cloud(patches, host, parent, 1, name);
        EXPECT_EQ(patches.count, 0);
        return cloud;
    }

    static const SubCloud& subCloud(const Cloud& cloud, int i)
    {
        Node<SubCloud>* n = cloud.getSubClouds().head;
        while (i-- > 0)
            n = n->next;
        return *n->element;
    }
    static const ATTRIB_SUBMASK& attribute(const Cloud& cloud, int i)
    {
        return *subCloud(cloud, i).getAttribute();
    }

    threeDrawMulti_c* window = nullptr;
    RotVkNode* view = nullptr;
};
