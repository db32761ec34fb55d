#pragma once
// An off-screen GLX pixel buffer with a current context, for tests that draw
// and read pixels back. Needs an X display (Xvfb in the test run); without
// one `ready()` stays false and the tests skip.

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace testsupport {

struct GlxPixelBuffer {
    Display* display = nullptr;
    GLXPbuffer buffer = 0;
    GLXContext context = nullptr;

    bool ready() const { return display != nullptr && context != nullptr; }

    // What a buffer has beyond RGBA of 8 bits a channel.
    struct Format {
        // Distinct front and back buffers (otherwise whichever the display offers first).
        bool doubleBuffered = false;
        // At least this; 24 bits (as the windows have) unless more is asked.
        int depthBits = 16;
    };

    // A square buffer of `side` pixels with a 24-bit depth.
    bool open(int side) { return open(side, side, Format{}); }

    // Answers ready().
    bool open(int width, int height, Format format)
    {
        if (!std::getenv("DISPLAY"))
            return false;
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        // Without a double-buffer request any config will do, single or double.
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER, format.doubleBuffered ? True : static_cast<int>(GLX_DONT_CARE),
                                  GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                                  GLX_DEPTH_SIZE, format.depthBits, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (!configs || count == 0) {
            XCloseDisplay(display);
            display = nullptr;
            return false;
        }
        const GLXFBConfig config = windowLike(configs, count, format.depthBits);
        XFree(configs);
        const int size[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
        buffer = glXCreatePbuffer(display, config, size);
        context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        if (!context || !glXMakeContextCurrent(display, buffer, buffer, context))
            close();
        return ready();
    }

    // The display lists deeper colour and depth first (under Xvfb 10 bits a
    // channel and a 32-bit depth), which the windows never get: take the
    // configuration the windows ask for, 8 bits a channel with alpha on a
    // 32-bit visual and a 24-bit depth (or the depth asked for when that is
    // more), with no caveat; else the display's first.
    GLXFBConfig windowLike(GLXFBConfig* configs, int count, int depthBits) const
    {
        const int depth = depthBits > 24 ? depthBits : 24;
        auto value = [this](GLXFBConfig config, int attribute) {
            int v = 0;
            glXGetFBConfigAttrib(display, config, attribute, &v);
            return v;
        };
        auto visualDepth = [this](GLXFBConfig config) {
            XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
            const int bits = visual ? visual->depth : 0;
            if (visual)
                XFree(visual);
            return bits;
        };
        for (int i = 0; i < count; ++i) {
            const GLXFBConfig c = configs[i];
            if (value(c, GLX_RED_SIZE) == 8 && value(c, GLX_GREEN_SIZE) == 8 && value(c, GLX_BLUE_SIZE) == 8 &&
                value(c, GLX_ALPHA_SIZE) == 8 && value(c, GLX_DEPTH_SIZE) == depth &&
                value(c, GLX_CONFIG_CAVEAT) == GLX_NONE && visualDepth(c) == 32)
                return c;
        }
        return configs[0];
    }

    void close()
    {
        if (!display)
            return;
        glXMakeContextCurrent(display, None, None, nullptr);
        if (context)
            glXDestroyContext(display, context);
        if (buffer)
            glXDestroyPbuffer(display, buffer);
        // The display stays open until the process ends: closing it unloads
        // the GL driver, and the leak checker could then no longer tell the
        // driver's own allocations (suppressed) from ours.
        display = nullptr;
        context = nullptr;
        buffer = 0;
    }
};

// A pixel buffer closed when it goes out of scope.
struct ScopedGlxPixelBuffer : GlxPixelBuffer {
    ScopedGlxPixelBuffer() = default;
    ScopedGlxPixelBuffer(const ScopedGlxPixelBuffer&) = delete;
    ScopedGlxPixelBuffer& operator=(const ScopedGlxPixelBuffer&) = delete;
    ~ScopedGlxPixelBuffer() { close(); }
};

}  // namespace testsupport
