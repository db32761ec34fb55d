#pragma once
// The off-screen renderer of the CAD link's pictures: an OpenGL context on
// an off-screen surface drawing into a framebuffer object of the desktop's
// size, so pictures of any size up to that come from one buffer whatever
// the 3D window shows. Where no such context can be made (no GL, a platform
// without off-screen surfaces) it reports failure and the pictures come from
// the 3D window itself.

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QSurface;

class LinkRenderTarget
{
public:
    LinkRenderTarget(int width, int height);
    ~LinkRenderTarget();
    LinkRenderTarget(const LinkRenderTarget&) = delete;
    LinkRenderTarget& operator=(const LinkRenderTarget&) = delete;

    bool failed() const { return failed_; }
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
    QOpenGLContext* previousContext_ = nullptr;
    QSurface* previousSurface_ = nullptr;
};
