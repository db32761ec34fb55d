// Clouds: picking from scan nodes' grids, their kernel attributes, activation,
// clipping and retrieving, pushing and pulling, copies, moves and checks.

#include "CloudFixture.h"

#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "scan/masks/ImageMask.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

void expectVector(const SPAvector& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x(), x, 1e-9);
    EXPECT_NEAR(v.y(), y, 1e-9);
    EXPECT_NEAR(v.z(), z, 1e-9);
}

// The matrices are refreshed right after the transform is set, because the patch transforms
// checked in these tests are derived from where the nodes stand.
void place(RotVkNode* node, const Vector& rotation, const Vector& translation)
{
    node->setTransform(rotation, translation);
    node->refreshMatrices();
}

}  // namespace

// Three patches take three routes: a grid beside the host, a grid that no node holds, and a grid
// under a node shifted by (1, 2, 3).
TEST_F(CloudTest, PickedCloudKeepsThePatchesWhoseScansItsWindowHolds)
{
    RotVkNode* other = new RotVkNode(window, window->getRootNode(), "W");
    place(other, Vector(), Vector(1, 2, 3));
    XYZImage* a = addGrid("a.XYZim", view);
    // A local grid that is never given to a scan node. It is declared before the cloud is picked,
    // so the mask still has its grid while the cloud sorts the patches out.
    XYZImage stray;
    ASSERT_TRUE(stray.allocateGrid(4, 3, true, true, true));
    stray.setName("stray.XYZim");
    XYZImage* c = addGrid("c.XYZim", other);
    Cloud* cloud = pick(view, {patch(a, {{0, 0}, {1, 1}}), patch(&stray, {{2, 2}}), patch(c, {{0, 1}, {0, 2}, {2, 3}})});

    // The whole message list is compared, so the two patches that were kept must have raised
    // nothing.
    EXPECT_EQ(messages(), (std::vector<std::pair<std::string, int>>{
                              {std::string("No node holding the image ") + stray.getName() + "!!!", 0}}));
    EXPECT_EQ(stray.clouds.count, 0) << "the dropped patch's mask is deleted";
    ASSERT_EQ(cloud->getSubClouds().count, 2);
    // The count is 2 + 1 + 3: it is taken over the patches handed in, before the stray one is
    // dropped.
    EXPECT_EQ(cloud->getPointCount(), 6) << "the dropped patch still counts";
    EXPECT_TRUE(cloud->isEnabled());
    EXPECT_EQ(view->getObjectList().tail->element, cloud);
    // Positions count from 1. The scan's node is a child node and not an object, so the cloud is
    // the first object in the list.
    EXPECT_EQ(cloud->getPositionInList(), 1);
    EXPECT_EQ(cloud->getGroupEntity()->getBehaviour(), GbCLOUD);
    EXPECT_EQ(cloud->getGroupEntity()->getType(), 0);

    const ATTRIB_SUBMASK& first = attribute(*cloud, 0);
    EXPECT_STREQ(first.getXYZimName(), a->getName());
    // The window's third and fourth values are the patch's width and height, here the whole 4 x 3
    // grid.
    EXPECT_EQ(first.getWindow2(), 4);
    EXPECT_EQ(first.getWindow3(), 3);
    expectVector(first.getTranslation(), 0, 0, 0);
    EXPECT_STREQ(subCloud(*cloud, 0).getSubMask()->getName(), "unsaved");
    const ATTRIB_SUBMASK& second = attribute(*cloud, 1);
    EXPECT_STREQ(second.getXYZimName(), c->getName());
    expectVector(second.getRotation(), 0, 0, 0);
    // The attribute keeps the transform from the scan's node to the cloud's host, which for an
    // unmoved host is the other node's shift.
    expectVector(second.getTranslation(), 1, 2, 3);
    // The search goes on behind the attribute it is given, so null here means that no third
    // attribute was left for the dropped patch.
    EXPECT_EQ(findSubMaskAttrib(cloud->getGroupEntity(), &second), nullptr);
}

TEST_F(CloudTest, PatchOfTheHostNodeItselfHasNoTransform)
{
    ImageNode* scan = nullptr;
    XYZImage* grid = addGrid("g.XYZim", view, &scan);
    // The node is both turned and shifted, so a transform wrongly taken against the window instead
    // of the host would show up in either vector.
    place(scan, Vector(0, 0, 0.5), Vector(4, 5, 6));
    Cloud* cloud = pick(scan, {patch(grid, {{1, 2}})});
    ASSERT_EQ(cloud->getSubClouds().count, 1);
    expectVector(attribute(*cloud, 0).getRotation(), 0, 0, 0);
    expectVector(attribute(*cloud, 0).getTranslation(), 0, 0, 0);
    EXPECT_EQ(scan->getObjectList().count, 1);
}

TEST_F(CloudTest, GridsOfOneNameAreToldApartByTheMasksOwnGrid)
{
    // Copies of a scan node hold grids of the same name and window.
    RotVkNode* other = new RotVkNode(window, window->getRootNode(), "W");
    place(other, Vector(), Vector(7, 8, 9));
    XYZImage* first = addGrid("g.XYZim", view);
    XYZImage* copied = addGrid("g.XYZim", other);
    // The mask belongs to the second grid. A lookup by name alone would find the first one and
    // give a zero translation.
    Cloud* cloud = pick(view, {patch(copied, {{0, 0}})});
    ASSERT_EQ(cloud->getSubClouds().count, 1);
    expectVector(attribute(*cloud, 0).getTranslation(), 7, 8, 9);
    int w[4] = {0, 0, 4, 3};
    // With a grid as third argument the node holding that very grid is returned; without it, the
    // first node whose grid matches name and window.
    EXPECT_EQ(window->findScanNode("g.XYZim", w, copied), other->getChildNode(0));
    EXPECT_EQ(window->findScanNode("g.XYZim", w), view->getChildNode(0));
    EXPECT_EQ(window->findScanImage("g.XYZim", w), static_cast<XYZim*>(first));
    // A width of 5 no longer matches the 4 x 3 grid, so an equal name is not enough once a window
    // is given.
    w[2] = 5;
    EXPECT_EQ(window->findScanImage("g.XYZim", w), nullptr) << "another window of the grid";
    EXPECT_EQ(window->findScanImage("h.XYZim", nullptr), nullptr);
}

TEST_F(CloudTest, AnswersOfTheEntity)
{
    // A cloud may be made without patches and without a name. The name then reads as an empty
    // string and never as null, and setting null gives the same.
    Cloud* cloud = pick(view, {}, nullptr);
    Cloud* other = pick(view, {}, "c2");
    EXPECT_STREQ(cloud->getName(), "");
    cloud->setName(nullptr);
    EXPECT_STREQ(cloud->getName(), "");
    cloud->setName("renamed");
    EXPECT_STREQ(cloud->getName(), "renamed");
    EXPECT_EQ(cloud->getKeyword(), "CLOUD");
    EXPECT_EQ(cloud->getType(), 22);
    EXPECT_EQ(cloud->getEntityKind(), EkCLOUD);
    EXPECT_EQ(cloud->getPopUpMenuCode(), 33);
    EXPECT_EQ(cloud->getBody(), nullptr);
    // A cloud has no body to move, so the call reports 0.
    EXPECT_EQ(cloud->transformGeometry(Vector(1, 0, 0), Vector(0, 1, 0)), 0);
    // A cloud answers for its own group node alone: another cloud's node and null both give null.
    EXPECT_EQ(cloud->findByAcisEntity(cloud->getGroupEntity()), cloud);
    EXPECT_EQ(cloud->findByAcisEntity(other->getGroupEntity()), nullptr);
    EXPECT_EQ(cloud->findByAcisEntity(nullptr), nullptr);
    EXPECT_EQ(cloud->getAcisEntity(), cloud->getGroupEntity());
}

TEST_F(CloudTest, ActivationKeepsMasksAndTheWindowsListInStep)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* earlier = pick(view, {patch(grid, {{0, 0}})}, "earlier");
    // Two patches on one grid, so the checks below can tell whether switching reaches both masks
    // and not just the first.
    Cloud* cloud = pick(view, {patch(grid, {{1, 1}}), patch(grid, {{2, 2}})});
    earlier->setSelected(true);
    EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{earlier});

    cloud->setSelected(true);
    cloud->setSelected(true);
    EXPECT_EQ(window->getActiveClouds(), (std::vector<Cloud*>{earlier, cloud})) << "listed once";
    EXPECT_TRUE(subCloud(*cloud, 0).getSubMask()->isActive());
    cloud->setSelected(false);
    EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{earlier});
    EXPECT_FALSE(subCloud(*cloud, 0).getSubMask()->isActive());
    EXPECT_FALSE(subCloud(*cloud, 1).getSubMask()->isActive());
    // With the later cloud gone from the list, the earlier one is the active cloud again.
    EXPECT_EQ(window->getActiveCloud(), earlier);

    // An active cloud that goes takes itself out of the list.
    view->getObjectList().removeElement(earlier);
    delete earlier;
    EXPECT_TRUE(window->getActiveClouds().empty());
    EXPECT_EQ(window->getActiveCloud(), nullptr);
}

TEST_F(CloudTest, PickOutlineBecomesEveryMasksPolygon)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}}), patch(grid, {{1, 1}})});
    // Three corners and the viewer's position become four points in each mask: the corners come
    // first and the viewer takes index 3, which is why the count is 4 and the last x is 5.
    auto* outline = new SelectionOutline;
    outline->points = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
    outline->viewerPosition = Vector(5, 5, 5);
    cloud->setPickPolygon(outline);
    for (int i = 0; i < 2; ++i) {
        const SubMask* m = subCloud(*cloud, i).getSubMask();
        EXPECT_EQ(m->outlineIs3D, 1);
        ASSERT_EQ(m->outlineCount, 4);
        EXPECT_EQ(m->getOutline3D()[1].y, 1.0);
        EXPECT_EQ(m->getOutline3D()[3].x, 5.0);
    }
    Cloud* copy = pick(view, {patch(grid, {{2, 2}})}, "copy");
    copy->copyPickPolygon(*cloud);
    ASSERT_NE(copy->getPickPolygon(), nullptr);
    // The copy gets an outline object of its own, so each cloud's outline can change or go without
    // touching the other's.
    EXPECT_NE(copy->getPickPolygon(), cloud->getPickPolygon());
    EXPECT_EQ(copy->getPickPolygon()->pointCount(), 3);
    EXPECT_EQ(subCloud(*copy, 0).getSubMask()->outlineCount, 4);
    Cloud* plain = pick(view, {}, "plain");
    // Copying from a cloud without an outline clears the one held, rather than leaving the old one
    // in place.
    copy->copyPickPolygon(*plain);
    EXPECT_EQ(copy->getPickPolygon(), nullptr);
}

TEST_F(CloudTest, ClipAndRetrieveChangeTheDeletionMaskOfTheLoadedGrid)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    ImageMask* deletion = grid->getImageMask(DeletionMask);
    ASSERT_NE(deletion, nullptr);
    // In this mask a nonzero cell is a shown point and 0 a clipped one. The grid starts fully
    // shown, so each zero found later comes from a clip.
    deletion->setAll(1);
    Cloud* cloud = pick(view, {patch(grid, {{0, 1}, {2, 3}})});
    const int repaints = window->getRepaintCount();

    // Clipping marks the cloud as disabled, clears its cells in the mask and asks for a repaint;
    // cells of no cloud stay as they were.
    cloud->clipCloudCallback();
    EXPECT_TRUE(cloud->isDisabled());
    EXPECT_FALSE(cloud->isSelected());
    EXPECT_EQ(deletion->testPixel(0, 1), 0);
    EXPECT_EQ(deletion->testPixel(2, 3), 0);
    EXPECT_NE(deletion->testPixel(0, 0), 0);
    EXPECT_NE(deletion->testPixel(1, 1), 0);
    EXPECT_GT(window->getRepaintCount(), repaints);

    cloud->retrieveCloudCallback();
    EXPECT_FALSE(cloud->isDisabled());
    EXPECT_NE(deletion->testPixel(0, 1), 0);
    EXPECT_NE(deletion->testPixel(2, 3), 0);

    // Another active cloud's points stay shown, and it stays active.
    Cloud* active = pick(view, {patch(grid, {{1, 2}})}, "active");
    // The second cloud is active and not clipped. The clip works through active masks, so it has
    // to spare this one's points and leave its activation as it found it.
    active->setSelected(true);
    cloud->clipCloudCallback();
    EXPECT_EQ(deletion->testPixel(0, 1), 0);
    EXPECT_NE(deletion->testPixel(1, 2), 0);
    EXPECT_TRUE(subCloud(*active, 0).getSubMask()->isActive());
    cloud->retrieveCloudCallback();
    EXPECT_NE(deletion->testPixel(0, 1), 0);
    active->setSelected(false);

    // The same through the mask services, the cloud active.
    cloud->setSelected(true);
    // Passing false clips and removeSubMasks brings the points back, the same two effects as the
    // callbacks, but on a cloud that has to be active beforehand.
    cloud->applySubMasks(false);
    EXPECT_EQ(deletion->testPixel(2, 3), 0);
    cloud->removeSubMasks();
    EXPECT_NE(deletion->testPixel(2, 3), 0);
    cloud->setSelected(false);

    // A scan node that is hidden keeps its grid out of the walk.
    view->getChildNode(0)->setVisible(false);
    cloud->clipCloudCallback();
    EXPECT_NE(deletion->testPixel(0, 1), 0);
}

// Push and pull use different distances, 12.5199 and 12.48, so a push followed by a pull does not
// lead back to the start: z goes from 10 to 22.5199 and then to 10.0399.
TEST_F(CloudTest, PushAndPullMoveTheCloudsPointsAlongTheirRays)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}})});
    uint16_t* ranges = grid->getRangeArray();
    // The stored range is set by hand and is unrelated to the point's z of 10; the test follows
    // the two values separately.
    ranges[0] = 20000;
    const float* p = grid->getPointArray();
    // The expected push distance is the default used for an unset interval, so the header must
    // really hold 0 here.
    ASSERT_EQ(grid->header.ambiguityInterval, 0.0);

    cloud->pushCloudCallback();
    EXPECT_TRUE(cloud->isSelected());
    EXPECT_EQ(grid->header.ambiguityInterval, 12.5199) << "the range limit's default";
    EXPECT_NEAR(p[2], 10 + 12.5199, 1e-4);
    // The distance enters the integer range in thousandths and is cut off, not rounded: 12.5199
    // adds 12519.
    EXPECT_EQ(ranges[0], 20000 + 12519);
    // Index 5 is the z of pixel (0, 1), the neighbour of the cloud's single point.
    EXPECT_EQ(p[5], 10.0f) << "a point of no cloud stays";

    cloud->pullCloudCallback();
    EXPECT_NEAR(p[2], 10 + 12.5199 - 12.48, 1e-4);
    EXPECT_EQ(ranges[0], 20000 + 12519 - 12480);

    // A clipped cloud is neither pushed nor pulled.
    cloud->clipCloudCallback();
    // The value is taken after the clip, so the comparison concerns the push alone.
    const float before = p[2];
    cloud->pushCloudCallback();
    EXPECT_EQ(p[2], before);
}

TEST_F(CloudTest, CopiesKeepEveryAttributeFieldAndCopyTheMasks)
{
    RotVkNode* other = new RotVkNode(window, window->getRootNode(), "W");
    place(other, Vector(), Vector(1, 2, 3));
    XYZImage* a = addGrid("a.XYZim", view);
    XYZImage* c = addGrid("c.XYZim", other);
    Cloud* cloud = pick(view, {patch(a, {{0, 0}, {1, 1}}), patch(c, {{0, 1}})});
    // Under another node the patch transforms lead into that node's frame.
    auto* moved = static_cast<Cloud*>(cloud->copy(other, nullptr, 0));
    ASSERT_NE(moved, nullptr);
    // A copy is made for a host but not entered in its object list, so the test deletes it without
    // removing it first.
    EXPECT_EQ(other->getObjectList().count, 0) << "the caller places a copy";
    EXPECT_EQ(moved->getHostNode(), other);
    ASSERT_EQ(moved->getSubClouds().count, 2);
    expectVector(attribute(*moved, 0).getTranslation(), -1, -2, -3);
    expectVector(attribute(*moved, 1).getTranslation(), 0, 0, 0);
    expectVector(attribute(*moved, 1).getRotation(), 0, 0, 0);
    delete moved;

    // On its own node a copy keeps every field as it is.
    auto* copy = static_cast<Cloud*>(cloud->copy(nullptr, nullptr, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getHostNode(), view);
    EXPECT_STREQ(copy->getName(), "c1");
    EXPECT_EQ(copy->getPointCount(), 3);
    EXPECT_TRUE(copy->isEnabled());
    ASSERT_EQ(copy->getSubClouds().count, 2);
    for (int i = 0; i < 2; ++i) {
        const ATTRIB_SUBMASK &s = attribute(*cloud, i), &t = attribute(*copy, i);
        EXPECT_STREQ(t.getSubMaskName(), s.getSubMaskName());
        EXPECT_STREQ(t.getXYZimName(), s.getXYZimName());
        expectVector(t.getRotation(), s.getRotation().x(), s.getRotation().y(), s.getRotation().z());
        expectVector(t.getTranslation(), s.getTranslation().x(), s.getTranslation().y(), s.getTranslation().z());
        EXPECT_EQ(t.getWindowMinX(), s.getWindowMinX());
        EXPECT_EQ(t.getWindowMinY(), s.getWindowMinY());
        EXPECT_EQ(t.getWindow2(), s.getWindow2());
        EXPECT_EQ(t.getWindow3(), s.getWindow3());
        const SubMask* m = subCloud(*copy, i).getSubMask();
        ASSERT_NE(m, nullptr);
        // The masks are separate objects with equal contents, so changing or deleting the copy
        // leaves the source's patches alone.
        EXPECT_NE(m, subCloud(*cloud, i).getSubMask());
        EXPECT_EQ(m->setCellCount, subCloud(*cloud, i).getSubMask()->setCellCount);
    }
    EXPECT_TRUE(subCloud(*copy, 0).getSubMask()->testPixel(1, 1));
    // One mask of the source and one of this copy. The copy made for the other node was deleted
    // above and has already left the grid.
    EXPECT_EQ(a->clouds.count, 2) << "the copy's mask joins its grid";
    delete copy;
    EXPECT_EQ(a->clouds.count, 1);

    // A patch whose grid went away keeps its mask, which no image owns now.
    ImageNode* holder = dynamic_cast<ImageNode*>(other->getChildNode(0));
    ASSERT_NE(holder, nullptr);
    // Giving the node no image takes its grid away. The mask outlives the grid, loses its owner
    // and still counts its point, so a copy again has 2 + 1 points.
    holder->adoptImage(nullptr);
    EXPECT_EQ(subCloud(*cloud, 1).getSubMask()->getGridOwner(), nullptr);
    auto* partial = static_cast<Cloud*>(cloud->copy(nullptr, nullptr, 0));
    EXPECT_EQ(partial->getHostNode(), view);
    EXPECT_EQ(partial->getSubClouds().count, 2);
    EXPECT_EQ(partial->getPointCount(), 3);
    EXPECT_EQ(subCloud(*partial, 1).getSubMask()->getGridOwner(), nullptr);
    delete partial;
}

TEST_F(CloudTest, CloudRebuiltFromItsGroupNodeHasPatchesWithoutMasksAndStaysClipped)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}}), patch(grid, {{1, 1}})});
    // The cloud is active before it is clipped, which shows that disabling also deselects.
    cloud->setSelected(true);
    cloud->disable();
    EXPECT_FALSE(cloud->isSelected());
    EXPECT_TRUE(cloud->isDisabled());
    // Notes a state with the clipped cloud present. The second note follows the deletion, so one
    // undo step leads back exactly to this state.
    window->noteHistoryState(1);
    // The cloud goes, and undo brings its group node back.
    view->getObjectList().removeElement(cloud);
    delete cloud;
    window->noteHistoryState(1);
    ASSERT_NE(window->undo(), 0);
    ASSERT_EQ(view->getObjectList().count, 1);
    auto* loaded = dynamic_cast<Cloud*>(view->getObjectList().head->element);
    // The undo makes a new Cloud from the group node, so the old pointer must not be used again.
    // What the kernel keeps comes back: name, patches and the clipped mark. The masks lived in
    // memory and are gone, hence no points and no activation.
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->getName(), "c1");
    ASSERT_EQ(loaded->getSubClouds().count, 2);
    EXPECT_EQ(subCloud(*loaded, 0).getSubMask(), nullptr);
    EXPECT_STREQ(attribute(*loaded, 1).getXYZimName(), grid->getName());
    EXPECT_EQ(loaded->getPointCount(), 0);
    EXPECT_FALSE(loaded->isEnabled());
    EXPECT_TRUE(loaded->isDisabled());
    EXPECT_FALSE(loaded->isSelected());
    EXPECT_TRUE(window->getActiveClouds().empty());
    EXPECT_EQ(loaded->getPositionInList(), 1);

    // The filter collects the positions of the entries to hide. Their number must equal the
    // entries switched on for menu code 33, the cloud's own code, so nothing remains to choose.
    // For a cloud with its points the filter stays empty.
    std::vector<int> positions, submenus;
    menuFilterForEntity(loaded, positions, submenus);
    unsigned char table[menuEntryCount];
    setMenuPopulationFlags(table, 33);
    EXPECT_EQ(int(positions.size()), std::count(table, table + menuEntryCount, 1)) << "every entry filtered out";
    Cloud* live = pick(view, {patch(grid, {{2, 2}})}, "live");
    std::vector<int> none;
    menuFilterForEntity(live, none, submenus);
    EXPECT_TRUE(none.empty());

    // A copy of a cloud without masks gives no points, under any node.
    auto* again = static_cast<Cloud*>(loaded->copy(nullptr, nullptr, 0));
    EXPECT_EQ(again->getPointCount(), 0);
    EXPECT_FALSE(again->isEnabled());
    EXPECT_STREQ(attribute(*again, 0).getXYZimName(), grid->getName());
    delete again;
}

// The mark sits in an attribute on the group node. Enabling an unmarked cloud does not create it,
// disabling does, and enabling again resets its value and leaves the attribute in place.
TEST_F(CloudTest, ClippedMarkIsMadeWhenMissingAndClearedInPlace)
{
    Cloud* cloud = pick(view, {});
    EXPECT_EQ(findFeaturesAttrib(cloud->getGroupEntity()), nullptr);
    cloud->enable();
    EXPECT_EQ(findFeaturesAttrib(cloud->getGroupEntity()), nullptr);
    cloud->disable();
    ASSERT_NE(findFeaturesAttrib(cloud->getGroupEntity()), nullptr);
    EXPECT_TRUE(cloud->isDisabled());
    cloud->enable();
    ASSERT_NE(findFeaturesAttrib(cloud->getGroupEntity()), nullptr) << "the attribute stays";
    EXPECT_FALSE(cloud->isDisabled());

    // Without a group node nothing changes and nothing breaks.
    Cloud* bare = pick(view, {}, "bare");
    // The node is remembered before the cloud lets go of it. From then on the cloud no longer
    // answers for it, so the test deletes it at the end, inside a kernel bracket.
    GroupNode* g = bare->getGroupEntity();
    bare->releaseGroupEntity();
    bare->disable();
    bare->enable();
    bare->setName("x");
    EXPECT_FALSE(bare->isDisabled());
    // The name is read from the group node: without one, the given name is gone and a new one has
    // nowhere to be stored.
    EXPECT_STREQ(bare->getName(), "");
    EXPECT_EQ(bare->checkBody(view), 0);
    inBracket([&] { api_del_entity(g); });
}

TEST_F(CloudTest, NewHostNodeReexpressesEveryPatchTransform)
{
    RotVkNode* other = new RotVkNode(window, window->getRootNode(), "W");
    place(other, Vector(), Vector(1, 2, 3));
    RotVkNode* third = new RotVkNode(window, window->getRootNode(), "X");
    place(third, Vector(0.3, -0.2, 0.9), Vector(-4, 0.5, 2));
    ImageNode* scan = nullptr;
    XYZImage* grid = addGrid("g.XYZim", other, &scan);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}})});
    // The scan's node adds no transform of its own, so the patch shows just the shift of the node
    // above it.
    expectVector(attribute(*cloud, 0).getTranslation(), 1, 2, 3);

    EXPECT_EQ(cloud->setHostNode(other), 0);
    EXPECT_EQ(cloud->getHostNode(), other);
    expectVector(attribute(*cloud, 0).getTranslation(), 0, 0, 0);
    expectVector(attribute(*cloud, 0).getRotation(), 0, 0, 0);
    // The group node moves along in the kernel's tree and hangs under the new host's own kernel
    // node.
    EXPECT_EQ(cloud->getGroupEntity()->getParent(), reinterpret_cast<ENTITY*>(other->getAcisNode()));

    // Through a rotated node and back: the transform of the scan's node as before.
    cloud->setHostNode(third);
    cloud->setHostNode(view);
    expectVector(attribute(*cloud, 0).getTranslation(), 1, 2, 3);
    expectVector(attribute(*cloud, 0).getRotation(), 0, 0, 0);
    // The same node again changes nothing.
    cloud->setHostNode(view);
    expectVector(attribute(*cloud, 0).getTranslation(), 1, 2, 3);
}

TEST_F(CloudTest, ReparentingMovesTheCloudAndItsGroupNodeLinks)
{
    RotVkNode* other = new RotVkNode(window, window->getRootNode(), "W");
    auto* group = new PlainObject(makeCube(), view);
    view->getObjectList().addTail(group);
    Cloud* cloud = pick(view, {});
    // With a parent entity given, the cloud moves from the node's object list into the parent's
    // children; it is never in both. The group node records the parent's kernel entity, and the
    // structure check finds the two sides in agreement.
    cloud->reparent(view, group, nullptr);
    EXPECT_EQ(cloud->getParentEntity(), group);
    EXPECT_EQ(group->getChildren().count, 1);
    EXPECT_EQ(view->getObjectList().findNode(cloud), nullptr);
    EXPECT_EQ(cloud->getGroupEntity()->getParentEntity(), group->getAcisEntity());
    EXPECT_EQ(cloud->checkBody(view), 0);

    // A null parent leads back to the top level: the cloud joins the other node's object list at
    // the end, and its group node loses the link to the parent entity.
    cloud->reparent(other, nullptr, nullptr);
    EXPECT_EQ(group->getChildren().count, 0);
    EXPECT_EQ(other->getObjectList().tail->element, cloud);
    EXPECT_EQ(cloud->getGroupEntity()->getParentEntity(), nullptr);
    EXPECT_EQ(cloud->getGroupEntity()->getParent(), reinterpret_cast<ENTITY*>(other->getAcisNode()));
    EXPECT_EQ(cloud->checkBody(other), 0);
}

TEST_F(CloudTest, BasketMovesAskAboutTheParentsBody)
{
    auto* fitted = new PlainObject(makeCube(), view);
    view->getObjectList().addTail(fitted);
    // Picked with a parent, the cloud becomes that object's child at once.
    Cloud* cloud = pick(view, {}, "c1", fitted);
    EXPECT_EQ(fitted->getChildren().count, 1);
    // The parent has a body, so the cloud counts as used and the call leaves it in place and
    // returns 0. The plain move below does not ask this and returns 1.
    EXPECT_EQ(cloud->moveUnusedToCloudBasket(0), 0);
    EXPECT_EQ(cloud->getParentEntity(), fitted);
    EXPECT_EQ(cloud->moveToCloudBasket(0), 1);
    EXPECT_EQ(cloud->getHostNode(), window->getCloudBasket());
    EXPECT_EQ(cloud->getParentEntity(), nullptr);
    EXPECT_EQ(window->getCloudBasket()->getObjectList().tail->element, cloud);
    EXPECT_EQ(fitted->getChildren().count, 0);
    // A cloud under a cloud stays where it is.
    Cloud* inner = pick(view, {}, "inner", fitted);
    // A parent that is itself a cloud has no body. The inner cloud stays with it, and 0 reports
    // that nothing was moved.
    inner->reparent(window->getCloudBasket(), cloud, nullptr);
    EXPECT_EQ(inner->moveToCloudBasket(0), 0);
    EXPECT_EQ(inner->getParentEntity(), cloud);
}

TEST_F(CloudTest, StructureCheckWritesItsFindingsToTheRunLog)
{
    Cloud* cloud = pick(view, {});
    EXPECT_EQ(cloud->checkBody(view), 0);
    EXPECT_FALSE(cloud->hasProblem());
    // The clean check writes nothing, so whatever the log holds afterwards comes from the failing
    // one.
    EXPECT_EQ(runLogText(), "");

    RotVkNode* other = new RotVkNode(window, window->getRootNode(), "W");
    // The check compares the cloud's real host with the node passed in, so naming the wrong node
    // is enough to provoke a finding.
    EXPECT_EQ(cloud->checkBody(other), 1);
    EXPECT_TRUE(cloud->hasProblem());
    const std::string log = runLogText();
    const std::string hashes(52, '#');
    // Searching backwards from position 0 matches at the very start or not at all: the warning, a
    // line of 52 hashes and the cloud's name must open the log.
    EXPECT_EQ(log.rfind("Warning:  Cloud does not have correct RotVkNode parent\n" + hashes + "\nc1\n", 0), 0u) << log;
    EXPECT_NE(log.find("cloudEntity->getNodeParent() : "), std::string::npos);
    // The line about the parent entity is written when there is one; this cloud stands at the top
    // level.
    EXPECT_EQ(log.find("parentEntity->getAcisEntity : "), std::string::npos) << "no parent entity";
    EXPECT_NE(log.find("\ntype :  (22)\n" + hashes + "\n"), std::string::npos) << log;
}

TEST_F(CloudTest, UndoAndRedoOfAReparentRelinkTheCloud)
{
    auto* fitted = new PlainObject(makeCube(), view);
    view->getObjectList().addTail(fitted);
    Cloud* cloud = pick(view, {});
    window->noteHistoryState(1);
    cloud->reparent(view, fitted, nullptr);
    window->noteHistoryState(1);
    // The cloud is not deleted here, just linked anew, so the same pointer stays usable through
    // undo and redo. Each step has to move it between the node's list and the parent's children.
    ASSERT_EQ(cloud->getParentEntity(), fitted);

    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(cloud->getParentEntity(), nullptr);
    EXPECT_EQ(fitted->getChildren().count, 0);
    EXPECT_NE(view->getObjectList().findNode(cloud), nullptr);
    ASSERT_NE(window->redo(), 0);
    EXPECT_EQ(cloud->getParentEntity(), fitted);
    EXPECT_EQ(fitted->getChildren().count, 1);
    EXPECT_EQ(view->getObjectList().findNode(cloud), nullptr);
}

TEST_F(CloudTest, TreeItemShowsActivationAndMissingPoints)
{
    application();
    auto list = std::make_unique<GenericListView>(nullptr, nullptr, worldViewRole, nullptr, "ModellingControl");
    // The tree items need a list to live in, and the window does not own this one.
    window->setModellingControl(list.get());
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}})});
    ASSERT_EQ(cloud->createTreeItem(view), 1);
    ASSERT_NE(cloud->getTreeItem(), nullptr);
    EXPECT_EQ(cloud->getTreeItem()->checkState(0), Qt::Unchecked);
    // The item's check box follows the selection without being refreshed by hand.
    cloud->setSelected(true);
    EXPECT_EQ(cloud->getTreeItem()->checkState(0), Qt::Checked);
    cloud->setSelected(false);
    EXPECT_EQ(cloud->getTreeItem()->checkState(0), Qt::Unchecked);

    // A cloud without points in memory gets its item as well.
    GroupNode* g = cloud->getGroupEntity();
    cloud->deleteTreeItem();
    cloud->releaseGroupEntity();
    view->getObjectList().removeElement(cloud);
    delete cloud;
    auto* rebuilt = new Cloud(g, view);
    view->getObjectList().addTail(rebuilt);
    ASSERT_EQ(rebuilt->createTreeItem(view), 1);
    EXPECT_EQ(rebuilt->getTreeItem()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(rebuilt->getSubClouds().count, 1);
    view->getObjectList().removeElement(rebuilt);
    delete rebuilt;
    // The list goes out of scope at the end of the test, before the fixture deletes the window, so
    // the window must let go of it here.
    window->setModellingControl(nullptr);
}

TEST_F(CloudTest, BranchSwitchesLeaveTheClippedMarkAlone)
{
    auto* fitted = new PlainObject(makeCube(), view);
    view->getObjectList().addTail(fitted);
    Cloud* clipped = pick(view, {}, "clipped", fitted);
    Cloud* shown = pick(view, {}, "shown", fitted);
    // One child is clipped and the other is not, so each branch switch has a child whose mark it
    // could wrongly change: enabling might lift the first mark, disabling might set the second.
    clipped->disable();
    fitted->enableBranch();
    EXPECT_TRUE(clipped->isDisabled());
    fitted->disableBranch();
    EXPECT_FALSE(shown->isDisabled());
    EXPECT_TRUE(clipped->isDisabled());
}

TEST_F(CloudTest, ClipAndRetrieveOfAScanImagePatch)
{
    WZCImage* scan = addScan("C:\\Scans\\s1.wzc", view);
    auto* onScan = new SubMask(0, 0, 16, 8, 16, 8);
    onScan->setPixel(3, 4);
    onScan->setPixel(5, 6);
    // Attached to a scan image and not to a grid. The attribute therefore carries the image's name
    // but a window of 0, and clipping shows in the image's validity instead of a grid's deletion
    // mask.
    ASSERT_TRUE(onScan->attachToImage(scan));
    Cloud* cloud = pick(view, {onScan});
    ASSERT_EQ(cloud->getSubClouds().count, 1);
    EXPECT_STREQ(attribute(*cloud, 0).getXYZimName(), ImageCore::getName(scan).c_str());
    EXPECT_EQ(attribute(*cloud, 0).getWindow2(), 0) << "a scan image has no window";
    cloud->clipCloudCallback();
    EXPECT_FALSE(scan->isValid(3, 4));
    EXPECT_FALSE(scan->isValid(5, 6));
    // The neighbour (3, 5) checks that the clip touched the patch's own pixels and not the whole
    // image.
    EXPECT_TRUE(scan->isValid(3, 5));
    cloud->retrieveCloudCallback();
    EXPECT_TRUE(scan->isValid(3, 4));
    EXPECT_TRUE(scan->isValid(5, 6));
}

TEST_F(CloudTest, RetrieveGivesBackAScanImagePatchBesideALoadedGrid)
{
    // A loaded point grid of the window holds none of the cloud's points:
    // the scan image's points come back all the same.
    addGrid("g.XYZim", view);
    WZCImage* scan = addScan("C:\\Scans\\s1.wzc", view);
    auto* onScan = new SubMask(0, 0, 16, 8, 16, 8);
    onScan->setPixel(3, 4);
    ASSERT_TRUE(onScan->attachToImage(scan));
    Cloud* cloud = pick(view, {onScan});
    cloud->clipCloudCallback();
    // A precondition for what follows: if the clip had done nothing, the point would be valid
    // again without any retrieve.
    ASSERT_FALSE(scan->isValid(3, 4));
    cloud->retrieveCloudCallback();
    EXPECT_FALSE(cloud->isDisabled());
    EXPECT_TRUE(scan->isValid(3, 4));
}

TEST_F(CloudTest, CopiesOfAnActiveCloudStartInactiveWithTheirMasks)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* source = pick(view, {patch(grid, {{0, 0}})}, "source");
    source->setSelected(true);
    auto* copy = static_cast<Cloud*>(source->copy(nullptr, nullptr, 0));
    view->getObjectList().addTail(copy);
    // The copy constructor is a second route beside copy(), and both must leave the activation
    // behind: neither the cloud nor its masks may start active.
    auto* beside = new Cloud(*source);
    for (const Cloud* c : {copy, beside}) {
        EXPECT_FALSE(c->isSelected());
        EXPECT_FALSE(subCloud(*c, 0).getSubMask()->isActive()) << c->getName();
    }
    EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{source});

    // Pushing another cloud moves its own points only, not the copies'.
    source->setSelected(false);
    Cloud* other = pick(view, {patch(grid, {{1, 1}})}, "other");
    const float* p = grid->getPointArray();
    other->pushCloudCallback();
    EXPECT_EQ(p[2], 10.0f) << "the copies' pixel stays";
    // Pixel (1, 1) of a grid 4 wide is point 5, and the offset 2 picks its z.
    EXPECT_GT(p[3 * 5 + 2], 10.0f);
}

TEST_F(CloudTest, UndoOfAnActiveCloudsPickLeavesNoActiveCloudBehind)
{
    window->setHistoryLevel(10);
    XYZImage* grid = addGrid("g.XYZim", view);
    // A state without the cloud, noted after the grid exists, so the undo takes back the pick and
    // leaves the scan alone.
    window->noteHistoryState(1);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}})});
    cloud->setSelected(true);
    window->noteHistoryState(1);
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(view->getObjectList().count, 0);
    // The undo deletes the cloud while it is still active, so it must leave the window's list by
    // itself or a dangling pointer would stay there.
    EXPECT_TRUE(window->getActiveClouds().empty());
    EXPECT_EQ(grid->clouds.count, 0) << "the cloud's mask went with it";
    // Redo brings the cloud back from its group node, inactive and without its mask.
    ASSERT_NE(window->redo(), 0);
    ASSERT_EQ(view->getObjectList().count, 1);
    auto* back = dynamic_cast<Cloud*>(view->getObjectList().head->element);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isSelected());
    EXPECT_EQ(back->getSubClouds().count, 1);
    EXPECT_EQ(subCloud(*back, 0).getSubMask(), nullptr);
    EXPECT_TRUE(window->getActiveClouds().empty());
}

TEST_F(CloudTest, UndoThatBringsACloudBackChangesNothingMoreInTheKernel)
{
    window->setHistoryLevel(10);
    XYZImage* grid = addGrid("g.XYZim", view);
    window->noteHistoryState(1);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}})});
    window->noteHistoryState(1);
    view->getObjectList().removeElement(cloud);
    delete cloud;
    window->noteHistoryState(1);
    // The number of states is taken before the undo. If building the cloud from its group node
    // wrote anything to the kernel, the next note would find a change, add a state and cut off the
    // redo.
    const int states = window->getNamedStateCount();
    ASSERT_NE(window->undo(), 0);
    ASSERT_EQ(view->getObjectList().count, 1);
    // A note with nothing new makes no undo step and keeps the redo.
    window->noteHistoryState(1);
    EXPECT_EQ(window->getNamedStateCount(), states);
    EXPECT_NE(window->redo(), 0);
    EXPECT_EQ(view->getObjectList().count, 0);
}

TEST_F(CloudTest, PointsOfAClippedCloudFollowItsMarkThroughUndoAndRedo)
{
    window->setHistoryLevel(10);
    XYZImage* grid = addGrid("g.XYZim", view);
    ImageMask* deletion = grid->getImageMask(DeletionMask);
    ASSERT_NE(deletion, nullptr);
    deletion->setAll(1);
    Cloud* cloud = pick(view, {patch(grid, {{0, 1}})});
    Cloud* other = pick(view, {patch(grid, {{2, 2}})}, "other");
    // This cloud stays active throughout, so the checks can tell whether adjusting the clipped
    // cloud's points disturbs another's selection or points.
    other->setSelected(true);
    window->noteHistoryState(1);
    // The clip notes no state of its own: its mark goes with the next operation.
    cloud->clipCloudCallback();
    // The renaming is a change of its own, so the note that follows holds both the clip's mark and
    // the new name in one step.
    other->setName("renamed");
    window->noteHistoryState(1);
    ASSERT_EQ(deletion->testPixel(0, 1), 0);

    // The grid's deletion mask is not kernel data and is not rolled back with it. The points have
    // to be adjusted from the mark that the undo restored, and the redo does the same the other
    // way.
    ASSERT_NE(window->undo(), 0);
    EXPECT_FALSE(cloud->isDisabled());
    EXPECT_NE(deletion->testPixel(0, 1), 0) << "the points are back with the mark";
    EXPECT_FALSE(cloud->isSelected());
    EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{other});
    EXPECT_NE(deletion->testPixel(2, 2), 0) << "another cloud's points stay";

    ASSERT_NE(window->redo(), 0);
    EXPECT_TRUE(cloud->isDisabled());
    EXPECT_EQ(deletion->testPixel(0, 1), 0);
    EXPECT_NE(deletion->testPixel(2, 2), 0);
    EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{other});
    // Retrieving still gives them back.
    cloud->retrieveCloudCallback();
    EXPECT_NE(deletion->testPixel(0, 1), 0);
}
