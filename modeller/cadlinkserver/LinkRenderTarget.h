#pragma once
// The off-screen renderer of the CAD link's pictures: an OpenGL context on
// an off-screen surface drawing into a framebuffer object of the desktop's
// size, so pictures of any size up to that come from one buffer whatever
// the 3D window shows. Where no such context can be made (no GL, a platform
// without off-screen surfaces) it reports failure and the pictures come from
// the 3D window itself.
//
// The target's context joins the share group of the context it is given
// (the 3D window's), so the display lists the window compiled (faceted
// bodies, standard components) draw in the pictures too.

#include <QOpenGLContext>
#include <QPointer>

#include <memory>

class QOffscreenSurface;
class QOpenGLFramebufferObject;
class QSurface;

class LinkRenderTarget {
public:
    // share: the context whose display lists and textures the target's
    // context shares; null for a context of its own.
    LinkRenderTarget(int width, int height, QOpenGLContext* share = nullptr);
    ~LinkRenderTarget();
    LinkRenderTarget(const LinkRenderTarget&) = delete;
    LinkRenderTarget& operator=(const LinkRenderTarget&) = delete;

    bool failed() const { return failed_; }
    // True when the target's context is in the share group of context.
    bool sharesWith(const QOpenGLContext* context) const;
    // The context the target was made to share with (null once that context
    // is gone); a target whose sharing failed still answers it.
    const QOpenGLContext* requestedShare() const { return requestedShare_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // Makes the target's context current and its buffer the drawing one;
    // deactivate gives the previous context back.
    bool activate();
    void deactivate();
    // width x height RGBA pixels from the lower-left corner, bottom row
    // first, into destination (width x height x 4 bytes).
    void readPixels(unsigned char* destination);
    // A new picture size: the viewport only; the buffer keeps its size.
    void resize(int width, int height);

private:
    bool activateContextOnly();

    bool failed_ = false;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> buffer_;
    QPointer<QOpenGLContext> requestedShare_;
    QOpenGLContext* previousContext_ = nullptr;
    QSurface* previousSurface_ = nullptr;
};
