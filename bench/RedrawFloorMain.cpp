// The plain GL floor of the model window's redraw, a program of its own with
// no Qt: the benchmark's point grid uploaded once into one vertex buffer,
// and each frame, in a frame buffer object of the window's size in a GLX
// context, cleared, drawn with one glDrawArrays and finished with glFinish,
// nothing read back.
//
//   model_redraw_floor width height pointSize p0 .. p15 m0 .. m15
//
// takes the grid's size, the point size and the window's projection and
// model view (column-major). Once the points are uploaded and drawn once it
// writes "ready"; then for each line "draw" on its input it draws one frame
// and writes its wall and thread processor seconds. It ends at the end of
// its input; a failure is one line "error <why>" and exit status 1.

// The buffer functions are declared only with the prototypes asked for,
// before any GL header (GLX's among them) comes in.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "PointGrid.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using modelwindowbench::gridPoint;
using modelwindowbench::viewSize;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

int fail(const char* why)
{
    std::printf("error %s\n", why);
    std::fflush(stdout);
    return 1;
}

// A GLX context current on a small pixel buffer, drawing into a frame
// buffer object of the window's size with what the window's own frame
// buffer has: 8-bit RGBA colour, 24 bits of depth and 8 of stencil, no
// multisampling. (The display's preferred pixel buffer configuration is
// 10-bit colour with a 32-bit depth, which llvmpipe draws points into
// markedly slower; and a frame buffer object is what the window's widget
// draws into too.)
struct Target {
    Display* display = nullptr;
    GLXPbuffer buffer = 0;
    GLXContext context = nullptr;
    GLuint frame = 0, colour = 0, depth = 0;

    bool open()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const int wanted[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
        if (configs && count > 0) {
            const int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
            buffer = glXCreatePbuffer(display, configs[0], size);
            context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        }
        if (configs)
            XFree(configs);
        if (!buffer || !context || !glXMakeContextCurrent(display, buffer, buffer, context))
            return false;
        glGenFramebuffers(1, &frame);
        glBindFramebuffer(GL_FRAMEBUFFER, frame);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, viewSize, viewSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, viewSize, viewSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~Target()
    {
        if (!display)
            return;
        if (context) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteRenderbuffers(1, &colour);
            glDeleteRenderbuffers(1, &depth);
            glDeleteFramebuffers(1, &frame);
            glXMakeContextCurrent(display, None, None, nullptr);
            glXDestroyContext(display, context);
        }
        if (buffer)
            glXDestroyPbuffer(display, buffer);
        XCloseDisplay(display);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 + 32)
        return fail("usage: model_redraw_floor width height pointSize projection[16] modelview[16]");
    const long width = std::strtol(argv[1], nullptr, 10), height = std::strtol(argv[2], nullptr, 10);
    const double pointSize = std::strtod(argv[3], nullptr);
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000 || !(pointSize > 0))
        return fail("bad grid size or point size");
    double projection[16], modelview[16];
    for (int i = 0; i < 16; ++i) {
        projection[i] = std::strtod(argv[4 + i], nullptr);
        modelview[i] = std::strtod(argv[20 + i], nullptr);
    }

    // The heap set as the model window sets it on a software renderer: the
    // renderer's scene memory is kept between frames, not faulted in anew.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    Target target;
    if (!target.open())
        return fail("no GLX context with a 1000 x 1000 frame buffer object (run under xvfb-run)");

    const std::size_t count = std::size_t(width) * std::size_t(height);
    GLuint buffer = 0;
    {
        std::vector<float> points(3 * count);
        for (std::size_t i = 0; i < count; ++i)
            gridPoint(i, int(width), int(height), &points[3 * i]);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(points.size() * sizeof(float)), points.data(), GL_STATIC_DRAW);
    }
    if (glGetError() != GL_NO_ERROR)
        return fail("no room for the vertex buffer");
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);

    glViewport(0, 0, viewSize, viewSize);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelview);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPointSize(GLfloat(pointSize));
    glClearColor(0.0f, 0.4f, 0.6f, 0.0f);
    glColor3f(0.0f, 1.0f, 1.0f);

    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_POINTS, 0, GLsizei(count));
        glFinish();
    };
    // The first frame compiles the renderer's shaders.
    frame();
    std::printf("ready\n");
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "draw", 4) != 0)
            continue;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        frame();
        const double cpu = threadSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.9f %.9f\n", wall, cpu);
        std::fflush(stdout);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    return 0;
}
