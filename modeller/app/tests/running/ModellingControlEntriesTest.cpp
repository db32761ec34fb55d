// View > Modelling Control of the running program lists the model's objects:
// the world view's list its own objects, a viewpoint's list the objects of
// that viewpoint.

#include "RunningProgram.h"

#include <modeller/model/ModellingControl.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/primitives/SphereObject.h>
#include <modeller/shell/EntityListViewItem.h>
#include <modeller/shell/GenericListView.h>
#include <modeller/view3d/ModellingControlWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <set>

namespace {

using namespace running;

// Two pipes in a viewpoint and a sphere in the world view, saved to path.
void saveModel(const std::string& path)
{
    threeDrawMulti_c model;
    auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
    viewpoint->setName("ViewNode");
    viewpoint->getObjectList().addTail(new PipeObject(Vector(-1, 0, 0), Vector(1, 0, 0), 0.2, viewpoint, "Pipe_1", nullptr));
    viewpoint->getObjectList().addTail(new PipeObject(Vector(-1, 1, 0), Vector(1, 1, 0), 0.2, viewpoint, "Pipe_2", nullptr));
    auto* sphere = new SphereObject(Vector(0, -1, 0), 0.3, model.getRootNode());
    sphere->setName("Sphere_1");
    model.getRootNode()->getObjectList().addTail(sphere);
    ASSERT_TRUE(model.saveModelFile(path));
}

// The entities listed as rows (at any depth) of a list.
std::set<std::string> rowNames(const GenericListView* list)
{
    std::set<std::string> names;
    if (list == nullptr)
        return names;
    std::vector<const QTreeWidgetItem*> open;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        open.push_back(list->topLevelItem(i));
    while (!open.empty()) {
        const QTreeWidgetItem* item = open.back();
        open.pop_back();
        names.insert(item->text(0).toStdString());
        for (int i = 0; i < item->childCount(); ++i)
            open.push_back(item->child(i));
    }
    return names;
}

class ModellingControlEntries : public RunningProgram {};

TEST_F(ModellingControlEntries, TheTreeListsTheWorldViewsAndTheViewpointsObjects)
{
    const std::string path = file("plant.sat");
    int objects = -1;
    bool shown = false;
    std::set<std::string> world, viewpoint;
    run([&](PyxInterface* window) {
        saveModel(path);
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        objects = objectsBelow(model->getRootNode());
        action(window, "viewModellingControlAction")->trigger();
        QTest::qWait(100);
        ModellingControl* control = ModellingControl::of(model, false);
        ASSERT_NE(control, nullptr) << "no Modelling Control";
        shown = control->getPopUp() != nullptr && control->getPopUp()->isVisible();
        if (ModellingControl::Layer* layer = control->getWorldLayer())
            world = rowNames(layer->list);
        RotVkNode* root = model->getRootNode();
        for (int i = 0; i < root->getChildCount(); ++i)
            if (std::string(root->getChildNode(i)->getName()) == "ViewNode")
                if (ModellingControl::Layer* layer = control->findLayer(root->getChildNode(i)))
                    viewpoint = rowNames(layer->list);
    });
    EXPECT_EQ(objects, 3);
    EXPECT_TRUE(shown);
    EXPECT_EQ(world, (std::set<std::string>{"Sphere_1"}));
    EXPECT_EQ(viewpoint, (std::set<std::string>{"Pipe_1", "Pipe_2"}));
}

}  // namespace
