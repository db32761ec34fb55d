// Picking in the 3D view: the colour-ID pick store, the point under the
// pointer by GL selection, the object pass and the pick marker.
#include "OglClass.h"
#include "PickingStore.h"
#include "ScanHitChoice.h"
#include "ThreeDrawClass.h"
#include "XorOverlay.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLFramebufferObject>

#include <limits>
#include <new>

// ---------------------------------------------------------------- pick store

bool PickingStore::allocate(long long pixelCount)
{
    // Old buffers go before the new ones are requested, so the two sets never take up memory
    // together. The object table is emptied too, so indices from an earlier pass can't reach stale
    // pointers.
    freeBuffers();
    if (pixelCount <= 0)
        return false;
    // The non-throwing form of new yields null on failure, which the test below turns into a plain
    // false. If just one of the two arrays is obtained, it is given back, so pixels and depths
    // exist together or not at all.
    pixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(pixelCount)]);
    depths.reset(new (std::nothrow) float[static_cast<std::size_t>(pixelCount)]);
    if (!pixels || !depths) {
        freeBuffers();
        return false;
    }
    capacity = pixelCount;
    return true;
}

// Zeroing the stored width and height makes inside() refuse every position until the next
// successful capture.
void PickingStore::freeBuffers()
{
    pixels.reset();
    depths.reset();
    capacity = 0;
    objects.clear();
    viewport[2] = viewport[3] = 0;
}

bool PickingStore::capture(bool withDepth, int newMode)
{
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The product is widened before multiplying so that it can't overflow an int. A 1920 by 1080
    // viewport needs 2073600 pixels.
    const long long needed = static_cast<long long>(vp[2]) * vp[3];
    // Nowhere to write (a failed allocation) or too little room: nothing is
    // captured and every look-up answers nothing.
    if (!pixels || !depths || vp[2] <= 0 || vp[3] <= 0 || needed > capacity) {
        viewport[0] = viewport[1] = viewport[2] = viewport[3] = 0;
        mode = 0;
        return false;
    }
    for (int i = 0; i < 4; ++i)
        viewport[i] = vp[i];
    glViewport(0, 0, vp[2], vp[3]);
    // Both reads deliver four bytes per pixel, so with this alignment the rows follow each other
    // without padding. The row arithmetic in wordAt and pointAt depends on that.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, vp[2], vp[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    if (withDepth)
        glReadPixels(0, 0, vp[2], vp[3], GL_DEPTH_COMPONENT, GL_FLOAT, depths.get());
    else
        std::fill(depths.get(), depths.get() + needed, 1.0f);
    mode = newMode;
    return true;
}

bool PickingStore::inside(int x, int y) const
{
    return pixels && x >= 0 && y >= 0 && x < viewport[2] && y < viewport[3];
}

bool PickingStore::wordAt(int x, int y, std::uint32_t& word) const
{
    if (!inside(x, y))
        return false;
    // GL delivers rows from the bottom up while y counts from the top. In an image 100 high, y = 0
    // reads row 99 and y = 99 reads row 0.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(
        pixels.get() + x + static_cast<long long>(viewport[3] - y - 1) * viewport[2]);
    // Red is the low byte whatever the machine's byte order.
    word = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return true;
}

ThreeDEntity* PickingStore::objectAt(int x, int y, int& part) const
{
    std::uint32_t word = 0;
    // Only mode 1 has an object table behind its indices. On a null return caused by the mode, the
    // position or an empty pixel, part keeps whatever the caller had in it.
    if (mode != 1 || !wordAt(x, y, word))
        return nullptr;
    // Alpha is masked off before the comparison, so the white clear colour 0xFFFFFFFF counts as
    // nothing although its part byte is 255.
    const std::uint32_t index = word & 0xFFFFFF;
    if (index == nothing)
        return nullptr;
    part = static_cast<int>(word >> 24);
    return index < objects.size() ? objects[index] : nullptr;
}

bool PickingStore::pointAt(int x, int y, Vector& out) const
{
    if (!inside(x, y))
        return false;
    const float depth = depths[x + static_cast<long long>(viewport[3] - y - 1) * viewport[2]];
    if (depth >= 1.0f)
        return false;
    double wx = 0, wy = 0, wz = 0;
    if (gluUnProject(x, viewport[3] - y, depth, modelview, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        return false;
    out = Vector(wx, wy, wz);
    return true;
}

// Unlike objectAt, this serves any non-zero mode and doesn't consult the object table, so the
// caller must check the index against its own table.
int PickingStore::indexAt(int x, int y, int& part) const
{
    part = 0;
    std::uint32_t word = 0;
    if (!wordAt(x, y, word))
        return 0;
    const std::uint32_t index = word & 0xFFFFFF;
    if (mode == 0 || index == nothing)
        return -1;
    part = static_cast<int>(word >> 24);
    return static_cast<int>(index);
}

int chooseNearestScanHit(const std::vector<ScanHitCandidate>& hits)
{
    // The starting distance is also a limit: a hit 1000 pixels away or farther is never chosen. An
    // empty list, or one with only such hits, gives -1.
    double bestDistance = 1000.0;
    std::uint32_t bestDepth = std::numeric_limits<std::uint32_t>::max();
    int best = -1;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const ScanHitCandidate& h = hits[i];
        if (!(h.pixelDistance < bestDistance))
            continue;
        // Within a pixel and a half the hits are one spot on the screen: the
        // one nearer to the eye is the one seen.
        if (h.pixelDistance > 1.5 || h.depth < bestDepth) {
            bestDistance = h.pixelDistance;
            bestDepth = h.depth;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// ---------------------------------------------------------------- the view's picks

void OglClass::cancelPickMode()
{
    // The modes other than 1 and 4 are left as they are. Mouse tracking and highlights are undone
    // for mode 1 only.
    if (!pickStore)
        return;
    if (pickStore->getMode() == 1) {
        pickStore->setMode(0);
        setMouseTracking(false);
        clearHighlights();
    } else if (pickStore->getMode() == 4) {
        pickStore->setMode(0);
    }
}

// Index 0x012345 becomes red 0x45, green 0x23, blue 0x01, the order in which wordAt puts the bytes
// together again. Index 0xFFFFFF must not be used, since it reads back as nothing.
void OglClass::setPickColour(int part, int index)
{
    glColor4ub(static_cast<GLubyte>(index & 0xFF), static_cast<GLubyte>((index >> 8) & 0xFF),
               static_cast<GLubyte>((index >> 16) & 0xFF), static_cast<GLubyte>(part));
}

// Call endPickPass only after this returned true; on false no pick buffer is bound. The buffer is
// kept between passes and rebuilt only when the pixel size changes.
bool OglClass::beginPickPass()
{
    if (!isValid())
        return false;
    makeCurrent();
    const QSize size(pixelWidth(), pixelHeight());
    if (!pickBuffer || pickBuffer->size() != size) {
        pickBuffer.reset();
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        // Colours here are numbers, so they must survive exactly. Multisampling would blend
        // neighbouring indices at edges into an index of some other object, and eight bits per
        // channel, alpha included, hold the whole word.
        format.setSamples(0);
        format.setInternalTextureFormat(GL_RGBA8);
        pickBuffer = std::make_unique<QOpenGLFramebufferObject>(size, format);
        if (!pickBuffer->isValid()) {
            pickBuffer.reset();
            return false;
        }
    }
    if (!pickBuffer->bind())
        return false;
    glViewport(0, 0, size.width(), size.height());
    return true;
}

void OglClass::endPickPass()
{
    if (pickBuffer)
        pickBuffer->release();
    // Back to the widget's own framebuffer, where the pictures are.
    if (isValid())
        makeCurrent();
    glViewport(0, 0, pixelWidth(), pixelHeight());
}

bool OglClass::runObjectPass(std::vector<ThreeDEntity*> candidates, bool perPart)
{
    if (!beginPickPass())
        return false;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    setProjection(1, -1);
    glMatrixMode(GL_MODELVIEW);
    // White is the colour of index 0xFFFFFF, so pixels no object covers read back as nothing.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glFlush();
    // Each of these states could alter the written colour and so turn one index into another. The
    // depth test leaves the object nearest to the eye in each pixel.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_LOGIC_OP);
    glEnable(GL_DEPTH_TEST);
    pickPassActive = true;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        ThreeDEntity* object = candidates[i];
        // A null candidate is skipped but keeps its slot, so the colour index i still matches the
        // table handed to the store below.
        if (object == nullptr)
            continue;
        // Starting from identity keeps one object's matrices out of the next. GL applies the last
        // multiplied matrix first: a vertex goes through the group matrix, then the node's
        // transform, then the view's translation and rotation.
        glLoadIdentity();
        glMultMatrixd(rotation());
        glMultMatrixd(translation());
        if (RotVkNode* node = object->getHostNode()) {
            double m[16];
            node->getCombinedTransform(m, 0);
            glMultMatrixd(m);
        }
        double group[16];
        if (object->getParentEntity() != nullptr && object->getGroupMatrix(group, false))
            glMultMatrixd(group);
        setPickColour(perPart ? 0 : (object->getType() & 0xFF), static_cast<int>(i));
        object->drawGeometry(perPart ? 1 : 0);
    }
    pickPassActive = false;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glGetDoublev(GL_PROJECTION_MATRIX, projectionMatrix);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
    glLoadIdentity();
    glMultMatrixd(rotation());
    glMultMatrixd(translation());
    setUpLights();
    // The matrices of the capture are the view's, under which pointAt unprojects.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    setProjection(1, -1);
    glMatrixMode(GL_MODELVIEW);
    // The capture reads the bound framebuffer and the current matrices, so it has to come after
    // the view matrices are reloaded and before endPickPass releases the buffer.
    const bool captured = pickStore->capture(true, 1);
    // The table is moved only now because the drawing loop needed it. It is stored even after a
    // failed capture, but mode 0 then keeps objectAt from using it.
    pickStore->setObjects(std::move(candidates));
    endPickPass();
    glEnable(GL_DITHER);
    return captured;
}

Vector OglClass::nearestSelectionHit(int hits, const unsigned int* buffer, int x, int y, int flag) const
{
    double wx = 0, wy = 0, wz = 0;
    // A negative count, GL's answer when the selection buffer overflows, is handled as no hit.
    // With flag set, a miss yields the point under the pointer on the near plane, otherwise a
    // default Vector.
    if (hits <= 0 || buffer == nullptr) {
        if (flag && gluUnProject(x, viewport[3] - y, 0.0, modelviewMatrix, projectionMatrix, viewport, &wx, &wy,
                                 &wz) == GL_TRUE)
            return Vector(wx, wy, wz);
        return Vector();
    }
    const unsigned int* record = buffer;
    unsigned int best = 0;
    for (int i = 0; i < hits; ++i) {
        const unsigned int names = record[0];
        if (i == 0 || record[1] < best)
            best = record[1];
        // A selection record holds the name count, the smallest depth, the largest depth and then
        // the names. With one name the next record starts 4 words on.
        record += 3 + names;
    }
    // GL scales selection depths to the full 32-bit range; dividing by 2^32 - 1 returns them to
    // 0..1. A value of 0x80000000 becomes about 0.5.
    const double depth = static_cast<double>(best) / 4294967295.0;
    if (gluUnProject(x, viewport[3] - y, depth, modelviewMatrix, projectionMatrix, viewport, &wx, &wy, &wz) !=
        GL_TRUE)
        return Vector();
    return Vector(wx, wy, wz);
}

Vector OglClass::screenPick(int x, int y, int flag)
{
    if (!isValid())
        return Vector();
    makeCurrent();
    glViewport(0, 0, pixelWidth(), pixelHeight());
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Without perspective the answer is the point on the near plane under the pointer, not one on
    // a surface, and flag plays no part. The scene is drawn off screen and its matrices are taken
    // for the unprojection.
    if (!isPerspective()) {
        if (beginPickPass()) {
            reloadProjection(1, -1);
            glLoadIdentity();
            glMultMatrixd(rotation());
            glMultMatrixd(translation());
            drawScene(0);
            glGetDoublev(GL_PROJECTION_MATRIX, projectionMatrix);
            glGetDoublev(GL_MODELVIEW_MATRIX, modelviewMatrix);
            endPickPass();
        }
        glLoadIdentity();
        double wx = 0, wy = 0, wz = 0;
        if (gluUnProject(x, viewport[3] - y, 0.0, modelviewMatrix, projectionMatrix, viewport, &wx, &wy, &wz) !=
            GL_TRUE)
            return Vector();
        return Vector(wx, wy, wz);
    }
    pickPassActive = true;
    GLuint buffer[100];
    GLint hits = 0;
    // The pick window widens only while nothing is hit, so an exact hit beats a neighbouring one.
    // The size last tried stays in lastPickWindow.
    const int sizes[3] = {1, 5, 9};
    for (int size : sizes) {
        lastPickWindow = size;
        // GL requires the buffer to be set before selection mode is entered. The hit count comes
        // only from the later switch back to GL_RENDER.
        glSelectBuffer(100, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // The pick matrix must be in place before the projection is multiplied on, as it narrows
        // the finished projection to the few pixels around the pointer.
        gluPickMatrix(x, viewport[3] - y, size, size, viewport);
        setProjection(1, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMultMatrixd(rotation());
        glMultMatrixd(translation());
        glPushName(1);
        // The ground plane is no target of a pick.
        const bool ground = isGroundPlaneShown();
        setGroundPlaneShown(0);
        drawScene(0);
        setGroundPlaneShown(ground ? 1 : 0);
        glPopName();
        hits = glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        if (hits > 0)
            break;
    }
    // The unprojection is through the view's own matrices.
    reloadProjection(1, -1);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelviewMatrix);
    pickPassActive = false;
    return nearestSelectionHit(hits, buffer, x, y, flag);
}

void OglClass::showPickMarker(const Vector& point, bool visible)
{
    if (!isValid())
        return;
    makeCurrent();
    double modelView[16], projection[16];
    viewMatrices(pixelWidth(), pixelHeight(), projection, modelView);
    beginXorOverlay(modelView, projection);
    glColor3d(0.0, 1.0, 1.0);
    auto cross = [](const Vector& p) {
        glBegin(GL_LINES);
        glVertex3d(p.x - 0.1, p.y, p.z);
        glVertex3d(p.x + 0.1, p.y, p.z);
        glVertex3d(p.x, p.y - 0.1, p.z);
        glVertex3d(p.x, p.y + 0.1, p.z);
        glVertex3d(p.x, p.y, p.z - 0.1);
        glVertex3d(p.x, p.y, p.z + 0.1);
        glEnd();
    };
    // Drawing the same cross a second time in XOR mode erases it, so the old marker is redrawn at
    // its remembered position before a new one appears. With visible false only this erasing
    // happens.
    if (markerDrawn)
        cross(markerPoint);
    markerDrawn = false;
    if (visible) {
        cross(point);
        markerPoint = point;
        markerDrawn = true;
    }
    endXorOverlay(modelView, projection);
    skipNextPaint = true;
    QWidget::update();
}
