/*
 * Shows a plan in an OpenGL widget and lets it be panned, zoomed, queried and printed to PNG
 * pages. DXFViewer is the owner's side: it forwards to its widget, gives neutral answers when
 * there is none, and has hooks for derived windows. DXFViewerP receives the Qt events, converts
 * pixels to plan units and calls back into its owner. The widgets share a single reader. For
 * printing, the plan is read again for each page into a context of its own, so the state in use
 * depends on whether printing is set and an off-screen target exists.
 */
#include "DXFViewer.h"

#include "DXFReader.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTimerEvent>
#include <QWheelEvent>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <new>

// ============================================================== DXFViewer

DXFViewer::DXFViewer() = default;

DXFViewer::~DXFViewer()
{
    // The pointer is cleared before the delete because the widget's destructor calls back into its
    // owner, which must by then see no widget.
    if (viewer != nullptr) {
        if (timerId != 0)
            viewer->killTimer(timerId);
        timerId = 0;
        DXFViewerP* widget = viewer;
        viewer = nullptr;
        delete widget;
    }
}

// Returning true lets the caller pop the menu up; without a widget or a menu nothing is shown. The
// coordinates are those of the clicked pixel, with y counted from the bottom.
bool DXFViewer::populateMenu(int x, int y, int, int)
{
    if (viewer == nullptr || viewer->getPopupMenu() == nullptr)
        return false;
    float fx = 0.0f, fy = 0.0f;
    viewer->getCoordsFileUnits(x, y, fx, fy);
    char text[96];
    std::snprintf(text, sizeof(text), "(%.2f, %.2f)", fx, fy);
    viewer->getPopupMenu()->addAction(QString::fromLatin1(text));
    return true;
}

void DXFViewer::showCoordinates(const char*) {}
void DXFViewer::menuSelect(int) {}
void DXFViewer::redirectView(float, float) {}
void DXFViewer::repositionView(int, int, int, int) {}
void DXFViewer::makeCurrentContext() {}
void DXFViewer::getViewpointCentre(FloatVector&) {}
void DXFViewer::drawExtraBits(int) {}
// True means that positions are read straight in plan units. An owner that returns false has to
// supply the view centre and the eye position itself.
bool DXFViewer::usesPlanCoordinates() { return true; }
void DXFViewer::resetMeasureLine() {}
void DXFViewer::activateOwner() {}
void DXFViewer::storeViewSettings() {}

void DXFViewer::createDXF(bool pixmap, QWidget* parent)
{
    viewer = new DXFViewerP(pixmap, parent);
    viewer->setOwner(this);
}

int DXFViewer::popUp(const char* fileName, const char* displayName, bool known, FloatVector& minCorner,
                     FloatVector& maxCorner)
{
    return viewer != nullptr ? viewer->popUp(fileName, displayName, known, minCorner, maxCorner) : -4;
}

// Gathers bursts of requests into one drawing. The first starts a 250 ms timer, which later ones
// do not restart, so a steady stream cannot put the drawing off for ever. The first five wait and
// the sixth draws at once.
void DXFViewer::requestRedraw()
{
    if (viewer == nullptr)
        return;
    ++pendingRedraws;
    if (timerId == 0)
        timerId = viewer->startTimer(250);
    if (pendingRedraws > 5) {
        viewer->killTimer(timerId);
        timerId = 0;
        viewer->makeContextCurrent();
        viewer->redraw();
        pendingRedraws = 0;
    }
}

void DXFViewer::timerFired(int id)
{
    // Qt timers repeat, so this one is killed on its first shot to act once. An id other than the
    // current one is ignored.
    if (viewer == nullptr || id != timerId || timerId == 0)
        return;
    viewer->killTimer(timerId);
    timerId = 0;
    viewer->makeContextCurrent();
    viewer->redraw();
    pendingRedraws = 0;
}

void DXFViewer::resize(int width, int height)
{
    if (viewer != nullptr)
        viewer->resize(width, height);
}

void DXFViewer::show()
{
    if (viewer != nullptr)
        viewer->show();
}

void DXFViewer::hide()
{
    if (viewer != nullptr)
        viewer->hide();
}

bool DXFViewer::isLoaded() const { return viewer != nullptr && viewer->isLoaded(); }
DXFDrawing* DXFViewer::getDrawing() const { return viewer != nullptr ? viewer->getDrawing() : nullptr; }
// Only looks at the next id. A caller that means to keep the id needs allocateListId, which moves
// the counter on.
int DXFViewer::nextListId() const { return viewer != nullptr ? viewer->getListCounter() + 1 : 1; }

int DXFViewer::allocateListId()
{
    // 0 is never a valid display list name in OpenGL, so it can stand for failure.
    if (viewer == nullptr)
        return 0;
    viewer->bumpListCounter();
    return viewer->getListCounter();
}

const char* DXFViewer::getPlanFileName() const
{
    const DXFDrawing* d = getDrawing();
    return d != nullptr ? d->getFileName() : nullptr;
}

const char* DXFViewer::getPlanFileBaseName() const
{
    const char* name = getPlanFileName();
    if (name == nullptr)
        return nullptr;
    const char* base = name;
    // Both separators count, whatever the platform: "plans\north/a.dxf" gives "a.dxf". The result
    // points into the drawing's own file name, so it lasts no longer than that, and a name ending
    // in a separator gives an empty string.
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

bool DXFViewer::extentsKnown() const
{
    const DXFDrawing* d = getDrawing();
    return d != nullptr && d->getExtentsKnown();
}

float DXFViewer::getExtentsWidth() const
{
    const DXFDrawing* d = getDrawing();
    return d != nullptr ? d->maxEdgeCorner.x - d->minEdgeCorner.x : 0.0f;
}

float DXFViewer::getExtentsHeight() const
{
    const DXFDrawing* d = getDrawing();
    return d != nullptr ? d->maxEdgeCorner.y - d->minEdgeCorner.y : 0.0f;
}

FloatVector DXFViewer::getMinEdgeCorner() const
{
    const DXFDrawing* d = getDrawing();
    return d != nullptr ? d->minEdgeCorner : FloatVector();
}

FloatVector DXFViewer::getMaxEdgeCorner() const
{
    const DXFDrawing* d = getDrawing();
    return d != nullptr ? d->maxEdgeCorner : FloatVector();
}

float DXFViewer::getFloorPlanScale() const
{
    const DXFDrawing* d = getDrawing();
    // Without a drawing the scale is 1, so a caller may still multiply or divide by it.
    return d != nullptr ? d->getFloorPlanScale() : 1.0f;
}

float DXFViewer::getPlanHeight() const
{
    const DXFDrawing* d = getDrawing();
    return d != nullptr ? d->getPlanHeight() : 0.0f;
}

// ============================================================== DXFViewerP

namespace {

// Shared by all plan widgets and made by the first one. It serves one drawing and one widget at a
// time, so whoever uses it has to set both first.
DXFReader* theReader = nullptr;

void logReaderMessage(const char* text, int value)
{
    runLog << text;
    if (value != 0)
        runLog << " " << value;
    runLog << std::endl;
}

}  // namespace

// The off-screen target of a hidden widget or of a print page.
struct DXFViewerP::Offscreen {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    // The framebuffer is bound along with the context; otherwise drawing would go to the surface
    // and not to the picture that is read back.
    bool makeCurrent()
    {
        if (!context.makeCurrent(&surface))
            return false;
        return target && target->bind();
    }
    ~Offscreen()
    {
        // The framebuffer object is a GL resource and has to be released while its context is
        // current, hence before the members are destroyed.
        if (target && context.makeCurrent(&surface)) {
            target.reset();
            context.doneCurrent();
        }
    }
};

DXFReader* DXFViewerP::sharedReader() { return theReader; }

DXFViewerP::DXFViewerP(bool pix, QWidget* parent) : QOpenGLWidget(parent) { initialiseMembers(pix); }

void DXFViewerP::initialiseMembers(bool pix)
{
    // Later widgets find the reader in place, so the message hook is set just once.
    if (theReader == nullptr) {
        theReader = new (std::nothrow) DXFReader;
        if (theReader == nullptr) {
            reportOutOfMemory();
            runLog << "DXFViewerP::initialiseMembers ==> Out of memory: cannot create DXFReader!" << std::endl;
        } else {
            theReader->messageHook = logReaderMessage;
        }
    }
    pixmap = pix;
    if (pixmap)
        resize(120, 120);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the coordinate display
    // would stand still during plain movement.
    setMouseTracking(true);
}

DXFViewerP::~DXFViewerP()
{
    // A widget made with pixmap set leaves its drawing to whoever created it, as printScreenDraw
    // does. Any other widget owns its drawing and deletes it with its context current.
    if (!pixmap) {
        if (!printing)
            makeContextCurrent();
        delete drawing;
        drawing = nullptr;
        if (!printing && owner != nullptr)
            owner->makeCurrentContext();
    }
    // Released last, because makeContextCurrent above may still need the off-screen context.
    offscreen.reset();
}

// Makes the off-screen target current and ready to draw on. Every failing step resets the pointer,
// so a non-null offscreen afterwards means a complete target.
bool DXFViewerP::openOffscreen(QOpenGLContext* share, int width, int height)
{
    offscreen = std::make_unique<Offscreen>();
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The plan is drawn with glBegin, glMatrixMode and display lists, which a core profile does
    // not have.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    offscreen->context.setFormat(format);
    // Sharing has to be set before create; Qt ignores it for a context that already exists.
    if (share != nullptr)
        offscreen->context.setShareContext(share);
    if (!offscreen->context.create()) {
        offscreen.reset();
        return false;
    }
    // The format is taken from the created context, which may differ from the one requested;
    // surface and context have to be compatible.
    offscreen->surface.setFormat(offscreen->context.format());
    offscreen->surface.create();
    if (!offscreen->context.makeCurrent(&offscreen->surface)) {
        offscreen.reset();
        return false;
    }
    // The depth attachment is needed because setUpGL turns the depth test on.
    offscreen->target = std::make_unique<QOpenGLFramebufferObject>(
        width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!offscreen->target->isValid() || !offscreen->target->bind()) {
        offscreen.reset();
        return false;
    }
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    setUpGL();
    return true;
}

QImage DXFViewerP::grabOffscreen()
{
    if (!offscreen || !offscreen->makeCurrent())
        return QImage();
    glFinish();
    // The colours as drawn: the plan clears with alpha 0, which a
    // premultiplied picture would turn into black.
    const int w = offscreen->target->width(), h = offscreen->target->height();
    QImage image(w, h, QImage::Format_RGB888);
    // QImage pads each row to 4 bytes, and the pack alignment has to agree: a row of 905 RGB
    // pixels is 2715 bytes and takes 2716.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, image.bits());
    // OpenGL delivers the bottom row first, QImage expects the top one first.
    return image.mirrored(false, true);
}

bool DXFViewerP::makeContextCurrent()
{
    if (offscreen)
        return offscreen->makeCurrent();
    // The widget has no context until Qt has initialised it, normally when it is first shown;
    // callers get false until then.
    if (context() == nullptr)
        return false;
    makeCurrent();
    return true;
}

void DXFViewerP::drawExtraBits(int printingNow)
{
    if (owner != nullptr)
        owner->drawExtraBits(printingNow);
}

// This state belongs to a context, so it is set again for each new one: from initializeGL for the
// widget and from openOffscreen for a page.
void DXFViewerP::setUpGL()
{
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void DXFViewerP::initializeGL() { setUpGL(); }

void DXFViewerP::paintGL() { dxfOGLDraw(); }

int DXFViewerP::viewWidth() const
{
    // The target keeps the size it was created with, which need not match the widget's.
    if (offscreen && offscreen->target)
        return offscreen->target->width();
    return width();
}

int DXFViewerP::viewHeight() const
{
    if (offscreen && offscreen->target)
        return offscreen->target->height();
    return height();
}

// Needs a drawing; both callers test for one first. Pixmap and ownerless widgets are always
// centred on the plan.
FloatVector DXFViewerP::viewCentre()
{
    if (pixmap || owner == nullptr)
        return drawing->getPlanCentre();
    if (owner->usesPlanCoordinates()) {
        FloatVector c = drawing->getPlanCentre();
        // panOffset is kept in unscaled units, so the floor plan scale is applied here, undoing
        // the division in dxfOGLRepositionView.
        const float s = drawing->getFloorPlanScale();
        return FloatVector(c.x + s * panOffset.x, c.y + s * panOffset.y, c.z + s * panOffset.z);
    }
    FloatVector c;
    owner->getViewpointCentre(c);
    return c;
}

void DXFViewerP::redraw()
{
    // An off-screen target is drawn at once. A visible widget only asks Qt for a repaint, and the
    // drawing follows later through paintGL.
    if (offscreen) {
        if (offscreen->makeCurrent())
            dxfOGLDraw();
    } else {
        update();
    }
}

// Works out which part of the plan is visible, stores it in the drawing and then draws either the
// screen view or one print page. Mouse positions are later converted from that stored window, so
// it must be set on every draw.
void DXFViewerP::dxfOGLDraw()
{
    if (drawing == nullptr)
        return;
    if (!printing && offscreen)
        offscreen->makeCurrent();
    const FloatVector c = viewCentre();
    int w = width(), h = height();
    if (printing) {
        w = static_cast<int>(pageWidth);
        h = static_cast<int>(pageHeight);
    } else if (offscreen) {
        w = viewWidth();
        h = viewHeight();
    }
    const float scale = drawing->getViewScale();
    // The view scale is plan units per screen pixel. On screen k is half of it, as w and h are
    // measured from the centre; on a page it is the units per page pixel.
    const double k = printing ? scale / printScale : scale * 0.5;
    FloatVector lo, hi;
    if (printing) {
        // Counts pages from the plan centre. With two pages across, column 0 has a = 1 and covers
        // one page width left of the centre, column 1 has a = 0 and covers the one to the right.
        // Row 0 is the lowest.
        const double a = pagesAcross * 0.5 - pageColumn;
        const double b = pagesDown * 0.5 - pageRow;
        lo = FloatVector(static_cast<float>(c.x - a * w * k), static_cast<float>(c.y - b * h * k), 0.0f);
        hi = FloatVector(static_cast<float>(c.x - (a - 1) * w * k), static_cast<float>(c.y - (b - 1) * h * k), 0.0f);
    } else {
        lo = FloatVector(static_cast<float>(c.x - w * k), static_cast<float>(c.y - h * k), 0.0f);
        hi = FloatVector(static_cast<float>(c.x + w * k), static_cast<float>(c.y + h * k), 0.0f);
    }
    drawing->setWindowMaxEdgeCorner(hi);
    drawing->setWindowMinEdgeCorner(lo);
    glViewport(0, 0, w, h);
    if (!printing) {
        drawing->plotFromGLList(false);
        if (!pixmap && owner != nullptr) {
            owner->drawExtraBits(0);
            owner->resetMeasureLine();
            drawPageGrid(lo, hi);
        }
    } else {
        int newListId = 0;
        // printScreenDraw reports through lastPageStatus, because a draw call returns nothing;
        // printToFiles reads it afterwards.
        lastPageStatus = printScreenDraw(drawing->getFileName(), this, newListId, lo, hi);
    }
    glFlush();
    // Drawing has switched contexts, so the owner gets the chance to make its own current again.
    if (!pixmap && !printing && owner != nullptr)
        owner->makeCurrentContext();
    // The scale read at the start is put back, so a change made to it while drawing does not last.
    drawing->setViewScale(scale);
}

// Takes y from the bottom edge, so Qt positions are turned round by the callers. The result is a
// point in plan units, or, for an owner without plan coordinates, a direction of length 1. It is
// (0, 0) when nothing can be worked out.
void DXFViewerP::getCoordsFileUnits(int x, int y, float& fx, float& fy)
{
    fx = fy = 0.0f;
    if (drawing == nullptr)
        return;
    const double w = width(), h = height();
    if (owner == nullptr || owner->usesPlanCoordinates()) {
        const FloatVector c = drawing->getWindowCentre();
        const double s = drawing->getViewScale();
        // With a 400 pixel wide widget, scale 2 and a window centre at x 100, pixel 300 gives 100
        // + 2 * (300 - 200) = 300.
        fx = static_cast<float>(c.x + s * (x - w * 0.5));
        fy = static_cast<float>(c.y + s * (y - h * 0.5));
        return;
    }
    // A hooked plan: the direction, in the plane at the eye's height, from
    // the centre pixel to the pixel given.
    if (!makeContextCurrent())
        return;
    GLint viewport[4];
    GLdouble projection[16], modelview[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    const Vector eye = owner->getEyePosition();
    // Follows the line of sight through a pixel from the near to the far depth and returns the
    // point where it meets the eye's height. It fails when the line runs level and never crosses
    // that plane.
    auto onPlane = [&](double px, double py, Vector& out) {
        GLdouble ax, ay, az, bx, by, bz;
        if (gluUnProject(px, py, 0.0, modelview, projection, viewport, &ax, &ay, &az) != GL_TRUE ||
            gluUnProject(px, py, 1.0, modelview, projection, viewport, &bx, &by, &bz) != GL_TRUE)
            return false;
        const double dz = bz - az;
        if (dz == 0.0)
            return false;
        const double t = (eye.z - az) / dz;
        out = Vector(ax + t * (bx - ax), ay + t * (by - ay), eye.z);
        return true;
    };
    Vector a, b;
    if (!onPlane(static_cast<int>(w * 0.5), static_cast<int>(h * 0.5), a) || !onPlane(x, y, b))
        return;
    Vector d = b - a;
    const double len = vectorLength(d);
    // The centre pixel itself has no direction, so the result stays (0, 0) and no division by zero
    // takes place.
    if (len > 0.0) {
        fx = static_cast<float>(d.x / len);
        fy = static_cast<float>(d.y / len);
    }
}

// Makes the given pixel the new centre of the view. y counts from the bottom.
void DXFViewerP::dxfOGLRepositionView(int x, int y)
{
    if (drawing == nullptr)
        return;
    const double w = width(), h = height();
    // With view scale 2 and plan scale 0.5, k is 4: 10 pixels to the right add 40 to panOffset,
    // and viewCentre turns that into 20 plan units, the same 10 pixels at scale 2.
    const double k = drawing->getViewScale() / drawing->getFloorPlanScale();
    panOffset.x = static_cast<float>(panOffset.x + k * (x - w * 0.5));
    panOffset.y = static_cast<float>(panOffset.y + k * (y - h * 0.5));
    if (owner != nullptr)
        owner->repositionView(x, y, width(), height());
    redraw();
}

// Leaves panOffset alone; turning the view is up to the owner, which gets the point or direction
// computed above.
void DXFViewerP::dxfOGLRedirectView(int x, int y)
{
    float fx = 0.0f, fy = 0.0f;
    getCoordsFileUnits(x, y, fx, fy);
    if (owner != nullptr)
        owner->redirectView(fx, fy);
    redraw();
}

void DXFViewerP::dxfOGLPopupMenu(int x, int y)
{
    // One menu serves all clicks. It is emptied before each use, so the owner fills it afresh and
    // entries do not pile up.
    if (popupMenu == nullptr) {
        popupMenu = new QMenu(this);
        QObject::connect(popupMenu, &QMenu::triggered, this, [this](QAction* a) { dxfOGLMenuSelect(a); });
    }
    popupMenu->clear();
    // y is turned back to Qt's count from the top before it is mapped to the screen.
    if (owner != nullptr && owner->populateMenu(x, y, width(), height()))
        popupMenu->popup(mapToGlobal(QPoint(x, (height() - 1) - y)));
}

void DXFViewerP::dxfOGLMenuSelect(QAction* action)
{
    if (popupMenu == nullptr || owner == nullptr)
        return;
    // The owner learns the position in the menu, so its numbering has to follow the order in which
    // its populateMenu added the entries.
    const int index = static_cast<int>(popupMenu->actions().indexOf(action));
    if (index >= 0)
        owner->menuSelect(index);
}

// ---------------------------------------------------------------- mouse and keys

void DXFViewerP::wheelEvent(QWheelEvent* event)
{
    if (drawing != nullptr) {
        if (event->angleDelta().y() > 0)
            drawing->zoomIn();
        else
            drawing->zoomOut();
    }
    redraw();
    event->accept();
}

void DXFViewerP::mousePressEvent(QMouseEvent* event)
{
    raise();
    if (owner != nullptr)
        owner->activateOwner();
    // A press counts as a click until the mouse moves with a button down; only then does it become
    // a drag.
    clickPending = true;
    const QPoint p = event->position().toPoint();
    lastMouseX = p.x();
    lastMouseY = p.y();
    buttonDown = static_cast<int>(event->button());
    if (event->button() == Qt::RightButton)
        dxfOGLPopupMenu(p.x(), (height() - 1) - p.y());
}

void DXFViewerP::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (buttonDown != 0)
        clickPending = false;
    if (buttonDown == static_cast<int>(Qt::LeftButton)) {
        // The new centre is shifted against the mouse, so the plan follows the pointer: 10 pixels
        // to the right move the centre 10 pixels to the left. The vertical sign differs because y
        // counts upwards here.
        dxfOGLRepositionView(width() / 2 + (lastMouseX - p.x()), height() / 2 + (p.y() - lastMouseY));
        lastMouseX = p.x();
        lastMouseY = p.y();
    }
    if (owner != nullptr) {
        float fx = 0.0f, fy = 0.0f;
        getCoordsFileUnits(p.x(), (height() - 1) - p.y(), fx, fy);
        char text[96];
        std::snprintf(text, sizeof(text), "(%.2f, %.2f)", fx, fy);
        owner->showCoordinates(text);
    }
}

void DXFViewerP::mouseReleaseEvent(QMouseEvent* event)
{
    buttonDown = 0;
    const QPoint p = event->position().toPoint();
    // After a drag clickPending is already false, so releasing the button does not also redirect
    // the view.
    if (event->button() == Qt::LeftButton && clickPending)
        dxfOGLRedirectView(p.x(), (height() - 1) - p.y());
    clickPending = false;
}

// The first click of the pair has already redirected the view on its release. This handler leaves
// clickPending false, so the second release does not do so again.
void DXFViewerP::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    dxfOGLRepositionView(p.x(), (height() - 1) - p.y());
}

void DXFViewerP::keyPressEvent(QKeyEvent* event)
{
    makeContextCurrent();
    switch (event->key()) {
    case Qt::Key_Print:
    case Qt::Key_F10: {
        std::string name;
        // Cancelling the dialog or leaving the name empty prints nothing.
        if (popupFileDialog(name, QStringLiteral("c:\\"), QStringLiteral("*.png"), window(),
                            QStringLiteral("Print Plan To File"), false) &&
            !name.empty())
            printToFiles(name);
        break;
    }
    case Qt::Key_Right:
        // The arrow keys change the number of pages, and only while the page grid is shown.
        if (showPages) {
            ++pagesAcross;
            fitToPages();
        }
        break;
    case Qt::Key_Left:
        if (showPages) {
            // One page is the least in either direction: fitToPages divides by pagesDown, and a
            // grid without pages would have no size.
            pagesAcross = pagesAcross > 1 ? pagesAcross - 1 : 1;
            fitToPages();
        }
        break;
    case Qt::Key_Up:
        if (showPages) {
            ++pagesDown;
            fitToPages();
        }
        break;
    case Qt::Key_Down:
        if (showPages) {
            pagesDown = pagesDown > 1 ? pagesDown - 1 : 1;
            fitToPages();
        }
        break;
    case Qt::Key_Control:
        isometric = !isometric;
        redraw();
        break;
    case Qt::Key_F8:
        if (showPages) {
            portrait = !portrait;
            // The page size has to be set before fitToPages, which takes the page's proportions
            // from it.
            setPageSize(portrait);
            fitToPages();
        }
        break;
    case Qt::Key_F9:
        showPages = !showPages;
        if (showPages) {
            setPageSize(portrait);
            fitToPages();
        }
        break;
    default:
        break;
    }
}

void DXFViewerP::keyReleaseEvent(QKeyEvent*) { runLog << "DXFViewerP::keyReleaseEvent" << std::endl; }

// Key events go to the widget with the focus, so the keys work as soon as the pointer is over the
// plan, without a click.
void DXFViewerP::enterEvent(QEnterEvent*) { setFocus(); }

void DXFViewerP::leaveEvent(QEvent*) {}

void DXFViewerP::timerEvent(QTimerEvent* event)
{
    // The redraw timer is started on this widget by its owner, so its events arrive here and are
    // handed back.
    if (owner != nullptr)
        owner->timerFired(event->timerId());
}

// ---------------------------------------------------------------- pages

bool DXFViewerP::setPageSize(bool portraitPages)
{
    // Any non-zero value of currentIOUnits selects the 975 short side, zero the 905 one; the long
    // side is 1280 in both cases. The same test result is returned.
    const bool notMetres = currentIOUnits() != 0;
    const double shortSide = notMetres ? 975.0 : 905.0;
    if (portraitPages) {
        pageWidth = shortSide;
        pageHeight = 1280.0;
    } else {
        pageWidth = 1280.0;
        pageHeight = shortSide;
    }
    return notMetres;
}

void DXFViewerP::fitToPages()
{
    // The height stays and the width follows the shape of the page block. At 640 pixels high, with
    // two 905 x 1280 pages side by side, it is 640 * 905 / 1280 * 2 = 905.
    const int newWidth =
        static_cast<int>((static_cast<double>(height()) / pagesDown) * (pageWidth / pageHeight) * pagesAcross);
    resize(newWidth, height());
    redraw();
}

// Gives page pixels per screen pixel. The smaller ratio is taken, so the pages always cover the
// whole window and may reach past it on one axis: a 500 x 640 window with one 905 x 1280 page
// gives 1.81 across and 2 down, hence 1.81.
double DXFViewerP::pagesPrintScale() const
{
    const double w = width() > 0 ? width() : 1, h = height() > 0 ? height() : 1;
    const double across = pagesAcross * pageWidth / w;
    const double down = pagesDown * pageHeight / h;
    return down < across ? down : across;
}

void DXFViewerP::drawPageGrid(const FloatVector& windowMin, const FloatVector& windowMax)
{
    if (!showPages || drawing == nullptr)
        return;
    const FloatVector c = viewCentre();
    // Computed on each draw, since the window may have been resized since the last one.
    printScale = pagesPrintScale();
    const double k = drawing->getViewScale() / printScale;
    glColor3f(1.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection covers the window in plan units, so the page corners can be given directly in
    // those units.
    glOrtho(windowMin.x, windowMax.x, windowMin.y, windowMax.y, -1000000.0, 1000000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int i = 0; i < pagesAcross; ++i)
        for (int j = 0; j < pagesDown; ++j) {
            // The same reckoning from the centre as in dxfOGLDraw; the two have to stay alike, or
            // the red outlines would no longer show what each page prints.
            const double x0 = c.x - (pagesAcross * 0.5 - i) * pageWidth * k;
            const double x1 = c.x - (pagesAcross * 0.5 - i - 1) * pageWidth * k;
            const double y0 = c.y - (pagesDown * 0.5 - j) * pageHeight * k;
            const double y1 = c.y - (pagesDown * 0.5 - j - 1) * pageHeight * k;
            glBegin(GL_LINE_LOOP);
            glVertex3d(x0, y0, 0.0);
            glVertex3d(x1, y0, 0.0);
            glVertex3d(x1, y1, 0.0);
            glVertex3d(x0, y1, 0.0);
            glEnd();
        }
}

std::string DXFViewerP::pageFileName(const std::string& chosenName, int page)
{
    const auto dot = chosenName.rfind('.');
    const auto slash = chosenName.find_last_of("/\\");
    std::string stem = chosenName;
    // A dot inside a folder name is no extension. "plan.png" for page 3 becomes "plan3.png", while
    // "out.v2/plan" keeps its full name and becomes "out.v2/plan3.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem = chosenName.substr(0, dot);
    return stem + std::to_string(page) + ".png";
}

// Reads the plan file again and draws one page of it in the context that is current. Returns 0 on
// success, -1 when the file does not open, -2 when reading fails, -3 for the font, -4 for the
// drawing and -5 for a missing reader or page widget.
int DXFViewerP::printScreenDraw(const char* fileName, DXFViewerP* shareWidget, int& newListId,
                                const FloatVector& windowMin, const FloatVector& windowMax)
{
    newListId = 1;
    DXFReader* reader = sharedReader();
    if (reader == nullptr)
        return -5;
    auto* page = new (std::nothrow) DXFViewerP(true, nullptr);
    if (page == nullptr) {
        reportOutOfMemory();
        runLog << "DXFViewerP::printScreenDraw ==> Memory allocation failure when attempting to create new DXFViewerP."
               << std::endl;
        return -5;
    }
    page->setObjectName(QStringLiteral("printScreen"));
    auto* temporary = new (std::nothrow) DXFDrawing(fileName, 1.0f);
    if (temporary == nullptr) {
        reportOutOfMemory();
        runLog << "DXFViewerP::printScreenDraw ==> Memory allocation failure when attempting to create new DXFDrawing."
               << std::endl;
        delete page;
        return -4;
    }
    temporary->setViewer(page);
    page->setDrawing(temporary);
    // The shared reader is lent to the temporary drawing from here on, so each later exit has to
    // go through discard.
    reader->setGlOwner(page);
    reader->setDrawing(temporary);
    // The reader is detached first, so it is not left pointing at deleted objects. The page widget
    // was made with pixmap set and does not delete the drawing, which is why that is done here.
    auto discard = [&]() {
        reader->setGlOwner(nullptr);
        reader->setDrawing(nullptr);
        page->setDrawing(nullptr);
        delete temporary;
        delete page;
    };
    DXFText::setFont(reader->getCharsSet());
    // The font is parsed for every page because its display lists exist only in the context they
    // were compiled in, and each page has a new one.
    if (reader->getCharsSet()->parseCharsSet() != 0) {
        runLog << "DXFViewerP::printScreenDraw ==> Problem with characters set parser!!" << std::endl;
        discard();
        return -3;
    }
    reader->getMarkers()->build();
    int status = reader->openFile(temporary);
    if (status != 0) {
        runLog << "Cannot open the Dxf file. (Error status = " << status << ")" << std::endl;
        discard();
        return -1;
    }
    status = reader->readFile(1);
    if (status != 0) {
        runLog << "Failure attempting to read Dxf file. (Error status = " << status << ")" << std::endl;
        reader->closeFile();
        discard();
        return -2;
    }
    reader->closeFile();
    newListId = temporary->compileGLList(page->nextListId(), false);
    page->bumpListCounter();
    temporary->setWindowMinEdgeCorner(windowMin);
    temporary->setWindowMaxEdgeCorner(windowMax);
    temporary->plotFromGLList(true);
    // The owner's additions go on top of the plan and into the same page, so they are drawn before
    // the temporary objects go.
    if (shareWidget != nullptr)
        shareWidget->drawExtraBits(1);
    discard();
    return 0;
}

// Returns the number of pages written. A page that fails is reported and skipped, and the others
// are still tried.
int DXFViewerP::printToFiles(const std::string& chosenName)
{
    if (drawing == nullptr)
        return 0;
    printing = true;
    // Fixed once for all pages, so that neighbouring pages have the same scale and meet at their
    // edges.
    printScale = pagesPrintScale();
    const int w = static_cast<int>(pageWidth), h = static_cast<int>(pageHeight);
    int saved = 0;
    // A page renders in a context of its own: its lists never meet the
    // widget's.
    std::unique_ptr<Offscreen> own = std::move(offscreen);
    for (int i = 0; i < pagesAcross; ++i)
        for (int j = 0; j < pagesDown; ++j) {
            pageColumn = i;
            pageRow = j;
            // Numbers run along a row first, starting at 0 with the lowest left page: with two
            // pages across, column 1 of row 1 is page 3.
            const std::string name = pageFileName(chosenName, i + j * pagesAcross);
            // What the user is told names the file that is written.
            const std::string shown = nativePath(name);
            // Preset to a failure code, since dxfOGLDraw does not run when the target cannot be
            // opened; the page then counts as not drawn.
            lastPageStatus = -6;
            if (openOffscreen(nullptr, w, h)) {
                setUpGL();
                dxfOGLDraw();
            }
            QImage image;
            // The picture has to be read before the target is released on the next line.
            if (lastPageStatus == 0)
                image = grabOffscreen();
            offscreen.reset();
            if (lastPageStatus != 0 || image.isNull()) {
                runLog << "DXFViewerP::printToFiles ==> page " << (i + j * pagesAcross) << " of "
                       << nativePath(drawing->getFileName()) << " could not be drawn (status " << lastPageStatus
                       << "); not saved as " << shown << std::endl;
                showMessageString("The plan page " + shown + " could not be drawn and was not saved.", 0);
                continue;
            }
            ReplaceFile file(suitePath(name));
            // Each step runs only if the one before succeeded, so commit is never reached after an
            // incomplete write.
            bool ok = file.isOpen() && image.save(&file.device(), "PNG") && file.commit();
            if (!ok) {
                const std::string why = file.errorText();
                file.discard();
                runLog << "DXFViewerP::printToFiles ==> cannot save " << shown << ": " << why << std::endl;
                showMessageString("The plan page could not be saved as " + shown + (why.empty() ? "" : ":\n" + why), 0);
                continue;
            }
            ++saved;
        }
    // The widget's own target, set aside before the loop, comes back before printing ends, so
    // later draws find the state they had.
    offscreen = std::move(own);
    printing = false;
    pixels.clear();
    return saved;
}
