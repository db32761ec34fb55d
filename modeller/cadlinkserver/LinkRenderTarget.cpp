/*
 * Renders pictures off screen in a private OpenGL context and copies their pixels into memory
 * supplied by the caller. The framebuffer is allocated once in the constructor; the picture size
 * sets just the viewport and the region read back. Drawing and readPixels belong between activate
 * and deactivate, which borrow the thread's current context and give it back. A failure during
 * setup or activation sets failed_, after which activate refuses.
 */
#include "LinkRenderTarget.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QScreen>

#include <algorithm>

LinkRenderTarget::LinkRenderTarget(int width, int height, QOpenGLContext* share)
    : width_(width), height_(height), requestedShare_(share)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        failed_ = true;
        return;
    }
    // A context sharing another must be made for the same kind of surface:
    // the shared context's format, with the buffers a picture needs.
    QSurfaceFormat format = share ? share->format() : QSurfaceFormat();
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    surface_ = std::make_unique<QOffscreenSurface>();
    surface_->setFormat(format);
    surface_->create();
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(format);
    if (share)
        context_->setShareContext(share);
    // The desktop's work area, and never smaller than the largest picture
    // the shared area holds.
    QSize size(1280, 1024);
    // The larger value is taken per dimension: a work area of 1920 x 1000 gives a buffer of 1920 x
    // 1024.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.expandedTo(screen->availableGeometry().size());
    if (!surface_->isValid() || !context_->create() || size.isEmpty()) {
        failed_ = true;
        return;
    }
    // activate() would refuse here, because it requires the framebuffer that is created next.
    if (!activateContextOnly())
        return;
    buffer_ = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::Depth);
    if (!buffer_->isValid()) {
        buffer_.reset();
        failed_ = true;
        deactivate();
        return;
    }
    buffer_->bind();
    QOpenGLFunctions* gl = context_->functions();
    gl->glViewport(0, 0, width_, height_);
    gl->glClearColor(1, 0, 0, 0);
    gl->glClearDepthf(1.0f);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    deactivate();
}

LinkRenderTarget::~LinkRenderTarget()
{
    // OpenGL objects are deleted through a current context, so the target's own is activated
    // before the framebuffer goes.
    if (buffer_ && context_ && activate()) {
        buffer_.reset();
        deactivate();
    }
}

bool LinkRenderTarget::activateContextOnly()
{
    // There is one slot for the previous context, so activations don't nest: a second one would
    // record this target's own context and lose the caller's.
    previousContext_ = QOpenGLContext::currentContext();
    previousSurface_ = previousContext_ ? previousContext_->surface() : nullptr;
    if (!context_->makeCurrent(surface_.get())) {
        failed_ = true;
        return false;
    }
    return true;
}

bool LinkRenderTarget::activate()
{
    if (failed_ || !context_ || !buffer_)
        return false;
    if (!activateContextOnly())
        return false;
    buffer_->bind();
    return true;
}

void LinkRenderTarget::deactivate()
{
    if (!context_)
        return;
    // The framebuffer is released while its own context is still current, before the caller's
    // context is restored.
    if (buffer_ && QOpenGLContext::currentContext() == context_.get())
        buffer_->release();
    if (previousContext_ && previousSurface_)
        previousContext_->makeCurrent(previousSurface_);
    else
        context_->doneCurrent();
    previousContext_ = nullptr;
    previousSurface_ = nullptr;
}

bool LinkRenderTarget::sharesWith(const QOpenGLContext* context) const
{
    return context != nullptr && context_ != nullptr && context_->shareGroup() != nullptr &&
           context_->shareGroup() == context->shareGroup();
}

void LinkRenderTarget::readPixels(unsigned char* destination)
{
    if (failed_ || !destination || width_ <= 0 || height_ <= 0)
        return;
    QOpenGLFunctions* gl = context_->functions();
    // Rows are packed without padding, so destination needs width * height * 4 bytes: 1280 x 1024
    // takes 5242880. OpenGL delivers the bottom row first.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

void LinkRenderTarget::resize(int width, int height)
{
    // If activation fails, the old picture size stays in force. The framebuffer isn't reallocated.
    if (!activate())
        return;
    width_ = width;
    height_ = height;
    context_->functions()->glViewport(0, 0, width, height);
    deactivate();
}
