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

    // A square buffer of `side` pixels, RGBA 8 bits and a 16-bit depth.
    void open(int side)
    {
        if (!std::getenv("DISPLAY"))
            return;
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8,
                                  GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (!configs || count == 0) {
            XCloseDisplay(display);
            display = nullptr;
            return;
        }
        const int size[] = {GLX_PBUFFER_WIDTH, side, GLX_PBUFFER_HEIGHT, side, None};
        buffer = glXCreatePbuffer(display, configs[0], size);
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        if (!context || !glXMakeContextCurrent(display, buffer, buffer, context))
            close();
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

}  // namespace testsupport
