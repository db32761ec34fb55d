// What the command object's model holder gives a new model window: its
// frame at the options' default size plus the border, and its page in the
// components browser, which lists the window's rows and goes with the model.

#include "MainWindowFixture.h"
#include "PyxCommandObject.h"
#include "ViewServices.h"

#include <BrowserEntries.h>
#include <modeller/annotations/Annotation.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/ComponentsBrowser.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include "core/NativePath.h"

namespace {

std::string modelName;
bool answerModelName(const std::string&, const char*, const char*, std::string& result)
{
    result = modelName;
    return !result.empty();
}

class ModelHolderTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        pyxFnc = real.get();
        real->mainWindow = window.get();
        real->messageCallback = answerMessage;
        previousPrompt = setRenamePromptEntry(answerModelName);
        real->options()->fileKind("Model")->directory = suitePath(home_.path().toStdString()) + "\\models\\";
    }
    void TearDown() override
    {
        real->models.freeNodes(1);
        setRenamePromptEntry(previousPrompt);
        MainWindowTest::TearDown();
    }
    // A new model named name; its window's frame.
    ThreeDrawFrame* newModel(const std::string& name)
    {
        modelName = name;
        EXPECT_EQ(setPyxFnc(0.0, 5, 0, 0, 0), 0);
        if (real->models.count == 0) return nullptr;
        return dynamic_cast<ThreeDrawFrame*>(real->models.tail->element->modelWindow.data());
    }
    RenamePromptEntry previousPrompt = nullptr;
};

TEST_F(ModelHolderTest, ANewModelsFrameIsTheDefaultWindowSizePlusItsBorder)
{
    real->options()->DefaultWindowSizeX = 500;
    real->options()->DefaultWindowSizeY = 300;
    ThreeDrawFrame* frame = newModel("plant");
    ASSERT_NE(frame, nullptr) << (messages.empty() ? std::string() : messages.back());
    BackingFrame* backing = frame->getFrame();
    ASSERT_NE(backing, nullptr);
    EXPECT_EQ(backing->contentsWidth(), 500);
    EXPECT_EQ(backing->contentsHeight(), 300);
    EXPECT_EQ(backing->width(), 508);
    EXPECT_EQ(backing->height(), 328);
}

TEST_F(ModelHolderTest, ANewModelListsItsAnnotationsOnItsOwnBrowserPageWhichGoesWithTheModel)
{
    ComponentsBrowser* browser = window->getBrowser();
    ASSERT_NE(browser, nullptr);
    const int pagesBefore = browser->pageCount();
    ThreeDrawFrame* first = newModel("plant");
    ASSERT_NE(first, nullptr) << (messages.empty() ? std::string() : messages.back());
    ThreeDrawFrame* second = newModel("mill");
    ASSERT_NE(second, nullptr) << (messages.empty() ? std::string() : messages.back());
    ASSERT_EQ(browser->pageCount(), pagesBefore + 2);

    auto* model = dynamic_cast<threeDrawMulti_c*>(first->getWindow());
    auto* other = dynamic_cast<threeDrawMulti_c*>(second->getWindow());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(other, nullptr);
    ComponentsBrowserPage* page = model->getBrowserPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getBrowser(), browser);
    EXPECT_NE(other->getBrowserPage(), page) << "a page of each model";
    EXPECT_EQ(model->getBrowserList(), page->getListView());

    // An annotation of the model is a row of its page.
    AnnotationStore* store = model->getAnnotationStore();
    ASSERT_TRUE(store->addTieIn("T1", Vector(1, 2, 3), Vector(0, 0, 1), 0.1, false));
    Annotation* tieIn = store->firstAnnotation();
    ASSERT_NE(tieIn, nullptr);
    EXPECT_EQ(tieIn->getListView(), page->getListView());

    // Closing the first model takes its page out of the browser, the
    // other model's page stays.
    ContainerModel* holder = real->models.head->element;
    ASSERT_TRUE(real->models.removeElement(holder));
    delete holder;
    EXPECT_EQ(browser->pageCount(), pagesBefore + 1);
    EXPECT_EQ(browser->page(browser->pageCount() - 1), other->getBrowserPage());
}

// The components browser finds a model's window by its page: its frame
// colour, and nothing for a page no model has.
TEST_F(ModelHolderTest, ABrowserPageFindsItsModelsWindowColour)
{
    installModelWindowQueries();
    ThreeDrawFrame* first = newModel("plant");
    ASSERT_NE(first, nullptr) << (messages.empty() ? std::string() : messages.back());
    auto* model = dynamic_cast<threeDrawMulti_c*>(first->getWindow());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(modelWindowQueries().page(first), model->getBrowserPage());
    EXPECT_EQ(real->getModelWindowColour(model->getBrowserPage()), model->getBorderColour());
    ComponentsBrowserPage* stray = window->getBrowser()->addPage("yard");
    EXPECT_EQ(real->getModelWindowColour(stray), -1);
    EXPECT_EQ(modelWindowQueries().page(window.get()), nullptr);
    modelWindowQueries() = {};
}

}  // namespace
