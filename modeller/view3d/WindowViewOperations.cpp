// Small view and geometry operations of the 3D window that the tools and
// the window kinds call: copies of the node matrices, the scan node of an
// image, an object's placement axes, flying to a picked point and the
// information box of the options dialog.
#include "GlGlyphLists.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "ThreeDrawFrame.h"

#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/RunLog.h"
#include "modeller/shell/WindowLayout.h"

#include "kernel/SPAtransf.h"
#include "kernel/SPAvector.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

// Copies sixteen doubles out of a list that is collected anew on this call, so the result belongs
// to the caller and outlives that list. An index below 0 or past the end gives null, which callers
// must test for.
std::unique_ptr<double[]> threeDrawClass_c::getViewMatrixCopy(int index) const
{
    const std::vector<std::array<double, 16>> matrices = collectNodeViewMatrices();
    if (index < 0 || static_cast<std::size_t>(index) >= matrices.size())
        return nullptr;
    auto copy = std::make_unique<double[]>(16);
    std::memcpy(copy.get(), matrices[static_cast<std::size_t>(index)].data(), 16 * sizeof(double));
    return copy;
}

// Searches exactly two levels below the root, viewpoints and then their children, and returns the
// first scan whose image has this very address; an equal image held in another object is not
// found.
RotVkNode* threeDrawClass_c::findScanNodeOfImage(const ImageInterface* image) const
{
    // A null image has to stop here, as it would otherwise match a scan node that has no image.
    if (image == nullptr || getRootNode() == nullptr)
        return nullptr;
    for (int a = 0; a < getRootNode()->getChildCount(); ++a) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(a);
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) {
            auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
            if (scan != nullptr && scan->getImage() == image)
                return scan;
        }
    }
    return nullptr;
}

// Sends the unit axes through the object's transform and scales them back to length 1, so a
// transform that doubles sizes turns (0, 0, 1) into (0, 0, 2) and then into (0, 0, 1) again.
// Vectors ignore the translation part. The results come in the order z, y, x, and the answer is 1
// even for a null object.
int threeDrawClass_c::getObjectAxes(const ThreeDEntity* object, Vector& z, Vector& y, Vector& x) const
{
    const ThreeDEntity* parent = object != nullptr ? object->getParentEntity() : nullptr;
    const RotVkNode* node = object != nullptr ? object->getHostNode() : nullptr;
    const SPAtransf toFrame = ThreeDEntity::getTransfToWorld(parent, node, true);
    auto through = [&](double a, double b, double c) {
        const SPAvector v = SPAvector(a, b, c) * toFrame;
        const double l = std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
        // An axis that collapses to length 0 gives a default Vector instead of a division by zero.
        return l > 0.0 ? Vector(v.x() / l, v.y() / l, v.z() / l) : Vector();
    };
    z = through(0, 0, 1);
    y = through(0, 1, 0);
    x = through(1, 0, 0);
    return 1;
}

int threeDrawClass_c::flyToPickedPoint()
{
    Vector point;
    int kind = 0;
    Vector* picked = pickPointInView(point, kind);
    if (picked == nullptr)
        return 0;
    // The returned object is ours to delete; it serves as the sign of an answer, while the
    // coordinates are read from point.
    delete picked;
    // Nothing under the click: the answer is a window position, no place to fly to.
    if (kind == 0)
        return 0;
    runLog << "New point " << point.x << " " << point.y << " " << point.z << std::endl;
    return zoomToPoint(point);
}

void threeDrawClass_c::showInformationInView(threeDrawClass_c* window, const std::string& text)
{
    if (window != nullptr)
        window->showInformation(text);
}

void threeDrawClass_c::drawLabel(double x, double y, double z, const char* text)
{
    if (oglClass == nullptr || !oglClass->isValid() || text == nullptr || *text == '\0')
        return;
    const Vector at = projectToScreen(Vector(x, y, z));
    // At or beyond the far plane the point is not in the picture.
    if (!(at.z < 1.0))
        return;
    oglClass->makeCurrent();
    // A negative base means the font was not made yet. It is made after makeCurrent because
    // display lists belong to a GL context, and a 0 is kept, so a failed font is not tried again.
    if (labelFontBase < 0)
        labelFontBase = static_cast<int>(bubbleFontLists());
    if (labelFontBase <= 0)
        return;
    const int width = oglClass->pixelWidth(), height = oglClass->pixelHeight();
    GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The colour goes with the raster position.
    glColor3f(1.0f, 1.0f, 0.0f);
    // Screen y runs down and this projection runs up: at (50, 100) in a window 600 high the text
    // starts at (53, 497), three pixels right of and below the point. A start outside the viewport
    // makes the raster position invalid and the label is not drawn.
    glRasterPos2d(at.x + 3.0, height - (at.y + 3.0));
    // Each byte of the text is added to the base, so 'A' (65) calls list base + 65.
    glListBase(static_cast<GLuint>(labelFontBase));
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    // Each pop works on the stack of the current matrix mode, hence the mode changes between them.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (lighting)
        glEnable(GL_LIGHTING);
}

namespace {

void storeFrameGeometry(void* userData, int x, int y, int width, int height)
{
    // The pointer must be the threeDrawClass_c that setWindowGeometry registered, since a cast
    // from void* checks nothing.
    auto* window = static_cast<threeDrawClass_c*>(userData);
    WorkspaceSettings* settings = window->getGeometrySettings();
    if (settings == nullptr)
        return;
    settings->select(window->getFileName(), LayoutDefaults());
    if (!settings->setWindow3D(x, y, width, height))
        runLog << "Failed to save new size" << std::endl;
}

}  // namespace

void threeDrawClass_c::setWindowGeometry(int width, int height, WorkspaceSettings* settings)
{
    // Resizing before the callback is registered keeps a first call from reporting its own size
    // through it. The settings pointer is kept for later reports.
    resizeFrame(width, height);
    geometrySettings = settings;
    if (ThreeDrawFrame* holder = frameOfWindow(this))
        if (BackingFrame* frame = holder->getFrame())
            frame->setGeometryCallback(this, storeFrameGeometry);
}
