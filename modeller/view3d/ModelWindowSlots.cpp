// The model window's own bodies of the window slots: the active plan's
// redraw, activation, the scene overlay, the model node, the scans' views,
// the test grid, the frame's width and the browser page's model name.

#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"
#include "ThreeDrawFrame.h"

#include "modeller/model/ImageNode.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"
#include "modeller/model/ScanNodeViewHooks.h"

#include <QTabWidget>

#include <GL/gl.h>

#include <iostream>
#include <functional>

void threeDrawMulti_c::quit() { activateThreeDrawClass(); }

void threeDrawMulti_c::toggleOverlayFlag()
{
    overlayShown = !overlayShown;
    paint();
}

namespace {

// The twelve edges of the box.
void drawBoxEdges(const Vector& lo, const Vector& hi)
{
    const double xs[2] = {lo.x, hi.x}, ys[2] = {lo.y, hi.y}, zs[2] = {lo.z, hi.z};
    glBegin(GL_LINES);
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            glVertex3d(lo.x, ys[a], zs[b]);
            glVertex3d(hi.x, ys[a], zs[b]);
            glVertex3d(xs[a], lo.y, zs[b]);
            glVertex3d(xs[a], hi.y, zs[b]);
            glVertex3d(xs[a], ys[b], lo.z);
            glVertex3d(xs[a], ys[b], hi.z);
        }
    glEnd();
}

}  // namespace

void threeDrawMulti_c::drawScene(int mode)
{
    threeDrawClass_c::drawScene(mode);
    // The overlay is no part of the model: pictures only, never a
    // selection pass or the CAD side's drawing.
    if (!overlayShown || mode != 1) return;
    glDisable(GL_LIGHTING);
    Vector lo, hi;
    if (getSceneExtents(lo, hi)) {
        glColor3f(1.0f, 0.0f, 0.0f);
        drawBoxEdges(lo, hi);
    }
    drawOriginAxes(false);
    glEnable(GL_LIGHTING);
    glFlush();
}

RotVkNode* threeDrawMulti_c::getModelNode() const { return getViewingNode(); }

int threeDrawMulti_c::refreshScanViews()
{
    LoadedScanLists lists;
    const int n = listLoadedScans(lists);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (lists.scanImages[k] == nullptr) continue;
        const ScanNodeViewHooks& views = scanNodeViewHooks();
        if (twoDrawClass_c* window = lists.windows[k];
            window != nullptr && seamOrReport(views.refreshTwoDWindowAtScale, "scanNodeViewHooks.refreshTwoDWindowAtScale"))
            views.refreshTwoDWindowAtScale(window);
        if (auto* scan = dynamic_cast<ImageNode*>(lists.nodes[k])) {
            if (BubbleViewer* viewer = scan->getBubbleViewer()) views.redrawViewer(viewer);
            if (BubbleViewer* viewer = scan->getPanoramaViewer()) views.redrawViewer(viewer);
        }
    }
    return 1;
}

void threeDrawMulti_c::drawTestGrid()
{
    glColor3f(1.0f, 1.0f, 0.0f);
    glBegin(GL_POINTS);
    for (int x = -20; x < 20; ++x)
        for (int y = -20; y < 20; ++y)
            glVertex3f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
    glEnd();
}

int threeDrawMulti_c::resizeFrameWidth(int width)
{
    ThreeDrawFrame* holder = frameOfWindow(this);
    BackingFrame* frame = holder != nullptr ? holder->getFrame() : nullptr;
    if (frame == nullptr) return 0;
    const int w = frame->width(), h = frame->height();
    std::cout << "Resizing " << w << "x" << h << " to " << width << "x" << h << std::endl;
    frame->setBorder(width + 8, h, true, -1, -1);
    return 1;
}

int resizeActiveModelWindow(int width)
{
    auto* model = dynamic_cast<threeDrawMulti_c*>(activeThreeDrawWindow());
    return model != nullptr ? model->resizeFrameWidth(width) : 0;
}

void threeDrawMulti_c::updateTitle(const char* name)
{
    threeDrawClass_c::updateTitle(name);
    if (browserPage != nullptr) browserPage->setModelName(name != nullptr ? std::string(name) : getModelName());
}

void threeDrawMulti_c::setBrowserPage(ComponentsBrowserPage* page)
{
    // The root's rows leave the page the window gives up.
    RotVkNode* root = getRootNode();
    if (root != nullptr && page != browserPage) root->deleteBrowserItems();
    browserPage = page;
    setBrowserList(page != nullptr ? page->getListView() : nullptr);
    if (page == nullptr) return;
    // The model's rows hang under its root's row; nodes made before the
    // window had its page (a new model's "Survey" viewpoint) get theirs now.
    // The cloud basket and the clipboard are never listed.
    if (root != nullptr) {
        root->idItem();
        std::function<void(RotVkNode*)> listNode = [&listNode](RotVkNode* node) {
            node->idItem();
            for (int i = 0; i < node->getChildCount(); ++i)
                if (RotVkNode* child = node->getChildNode(i)) listNode(child);
        };
        for (int i = 0; i < root->getChildCount(); ++i) {
            RotVkNode* child = root->getChildNode(i);
            if (child != nullptr && child != getCloudBasket() && child != getClipboard()) listNode(child);
        }
    }
    // The browser shows the model's page.
    if (ComponentsBrowser* browser = page->getBrowser())
        if (QTabWidget* tabs = browser->tabWidget()) tabs->setCurrentWidget(page->getPageWidget());
}
