// A plan read with a real GL context (an off-screen GLX buffer under the test
// run's X display): blocks compiled into lists while reading, inserts calling
// them, texts drawn with the stroke font's lists; pixels read back.

#include "DXFDrawing.h"
#include "DXFReader.h"

// Before Xlib, whose None and Bool macros gtest's names would meet.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int side = 64;

struct PixelBuffer {
    Display* display = nullptr;
    GLXPbuffer buffer = 0;
    GLXContext context = nullptr;
    bool open() {
        if (!std::getenv("DISPLAY") || !(display = XOpenDisplay(nullptr))) return false;
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (!configs || count == 0) return false;
        const int size[] = {GLX_PBUFFER_WIDTH, side, GLX_PBUFFER_HEIGHT, side, None};
        buffer = glXCreatePbuffer(display, configs[0], size);
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        return context && glXMakeContextCurrent(display, buffer, buffer, context);
    }
    ~PixelBuffer() {
        if (!display) return;
        glXMakeContextCurrent(display, None, None, nullptr);
        if (context) glXDestroyContext(display, context);
        if (buffer) glXDestroyPbuffer(display, buffer);
    }
};

// Hands out list ids from a range reserved in the context.
struct Widget : DXFPlanWidget {
    int counter = 0;
    int nextListId() const override { return counter + 1; }
    void bumpListCounter() override { ++counter; }
};

std::string pairs(const std::vector<std::pair<int, std::string>>& p) {
    std::string s;
    for (const auto& e : p) s += std::to_string(e.first) + "\n" + e.second + "\n";
    return s;
}

// Whether any pixel within one of (x, y) has the colour.
bool near(const std::vector<unsigned char>& px, int x, int y, int r, int g, int b) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int i = ((y + dy) * side + (x + dx)) * 4;
            if (px[i] == r && px[i + 1] == g && px[i + 2] == b) return true;
        }
    return false;
}

} // namespace

TEST(DXFPlanGL, BlocksInsertsAndTextsDrawFromLists) {
    PixelBuffer gl;
    if (!gl.open()) GTEST_SKIP() << "no X display with GLX pixel buffers";

    const std::string text = pairs({
        {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"},
        {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"},
        {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "BAR"}, {10, "0"}, {20, "0"}, {30, "0"},
        {0, "LINE"}, {8, "0"}, {62, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "10"}, {21, "0"}, {31, "0"},
        {0, "ENDBLK"}, {0, "ENDSEC"},
        {0, "SECTION"}, {2, "ENTITIES"},
        {0, "INSERT"}, {8, "0"}, {2, "BAR"}, {10, "10"}, {20, "20.5"}, {30, "0"}, {41, "2"},
        {0, "CIRCLE"}, {8, "0"}, {62, "3"}, {10, "45"}, {20, "45"}, {30, "0"}, {40, "10"},
        {0, "TEXT"}, {8, "0"}, {10, "5"}, {20, "40"}, {30, "0"}, {40, "12.2"}, {1, "$"},
        {0, "ENDSEC"}, {0, "EOF"}});
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dxfplan_gl_" + std::to_string(::getpid()) + ".dxf")).string();
    std::ofstream(path, std::ios::binary) << text;

    Widget widget;
    widget.counter = static_cast<int>(glGenLists(400)) - 1;
    DXFReader reader;
    DXFDrawing drawing(path.c_str(), 1.0f);
    drawing.setViewer(&widget);
    reader.setGlOwner(&widget);
    reader.setDrawing(&drawing);
    ASSERT_EQ(reader.getCharsSet()->parseCharsSet(), 0);
    reader.getMarkers()->build();
    ASSERT_EQ(reader.openFile(&drawing), 0);
    ASSERT_EQ(reader.readFile(0), 0);
    reader.closeFile();
    std::remove(path.c_str());
    ASSERT_EQ(drawing.blocks.count, 1);
    EXPECT_EQ(glIsList(static_cast<GLuint>(drawing.blocks.head->element->listId)), GL_TRUE);

    drawing.setWindowMinEdgeCorner(FloatVector(0, 0, 0));
    drawing.setWindowMaxEdgeCorner(FloatVector(side, side, 0));
    const int id = widget.nextListId();
    widget.bumpListCounter();
    drawing.compileGLList(id, false);
    glViewport(0, 0, side, side);
    drawing.plotFromGLList(false);
    glFinish();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::vector<unsigned char> px(side * side * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The block's red line, scaled by 2 from (10, 20.5): x 10 to 30.
    EXPECT_TRUE(near(px, 20, 20, 255, 0, 0));
    EXPECT_FALSE(near(px, 40, 20, 255, 0, 0));
    // The green circle about (45, 45) of radius 10.
    EXPECT_TRUE(near(px, 55, 45, 0, 255, 0));
    EXPECT_TRUE(near(px, 45, 55, 0, 255, 0));
    EXPECT_TRUE(near(px, 45, 45, 0, 0, 0));
    // The "$" in white: its upright at 31 font units (3.1 drawing units).
    EXPECT_TRUE(near(px, 8, 47, 255, 255, 255));
}
