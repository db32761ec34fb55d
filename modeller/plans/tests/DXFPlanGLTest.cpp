// A plan read with a real GL context (an off-screen GLX buffer under the test
// run's X display): blocks compiled into lists while reading, inserts calling
// them, texts drawn with the stroke font's lists; pixels read back.

#include "DXFDrawing.h"
#include "DXFReader.h"

// Before Xlib, whose None and Bool macros gtest's names would meet.
#include <gtest/gtest.h>

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int side = 64;

// Hands out list ids from a range reserved in the context.
struct Widget : DXFPlanWidget {
    int counter = 0;
    int nextListId() const override { return counter + 1; }
    void bumpListCounter() override { ++counter; }
};

std::string pairs(const std::vector<std::pair<int, std::string>>& p)
{
    std::string s;
    for (const auto& e : p) s += std::to_string(e.first) + "\n" + e.second + "\n";
    return s;
}

// Whether any pixel within one of (x, y) has the colour.
bool near(const std::vector<unsigned char>& px, int x, int y, int r, int g, int b)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int i = ((y + dy) * side + (x + dx)) * 4;
            if (px[i] == r && px[i + 1] == g && px[i + 2] == b) return true;
        }
    return false;
}

// Reads the plan text and draws it into the buffer with the window corners
// given; px holds the pixels afterwards. Null when the plan is not read.
std::unique_ptr<DXFDrawing> drawPlan(const std::string& text, const FloatVector& low, const FloatVector& high,
                                     std::vector<unsigned char>& px)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dxfplan_gl_" + std::to_string(::getpid()) + ".dxf"))
                                 .string();
    std::ofstream(path, std::ios::binary) << text;
    // The drawing keeps its viewer: one for the test program's run.
    static Widget widget;
    widget.counter = static_cast<int>(glGenLists(400)) - 1;
    DXFReader reader;
    auto drawing = std::make_unique<DXFDrawing>(path.c_str(), 1.0f);
    drawing->setViewer(&widget);
    reader.setGlOwner(&widget);
    reader.setDrawing(drawing.get());
    const int chars = reader.getCharsSet()->parseCharsSet();
    reader.getMarkers()->build();
    const int opened = chars == 0 ? reader.openFile(drawing.get()) : -1;
    const int status = opened == 0 ? reader.readFile(0) : -1;
    const bool read = chars == 0 && opened == 0 && status == 0;
    EXPECT_TRUE(read) << "characters " << chars << ", open " << opened << ", read " << status;
    reader.closeFile();
    std::remove(path.c_str());
    if (!read) return nullptr;
    drawing->setWindowMinEdgeCorner(low);
    drawing->setWindowMaxEdgeCorner(high);
    const int id = widget.nextListId();
    widget.bumpListCounter();
    drawing->compileGLList(id, false);
    glViewport(0, 0, side, side);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawing->plotFromGLList(false);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    px.assign(side * side * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return drawing;
}

}  // namespace

TEST(DXFPlanGL, BlocksInsertsAndTextsDrawFromLists)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!gl.open(side)) GTEST_SKIP() << "no X display with GLX pixel buffers";

    const std::string text = pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "BAR"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "LINE"}, {8, "0"}, {62, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "10"}, {21, "0"}, {31, "0"}, {0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"}, {2, "BAR"}, {10, "10"}, {20, "20.5"}, {30, "0"}, {41, "2"}, {0, "CIRCLE"}, {8, "0"}, {62, "3"}, {10, "45"}, {20, "45"}, {30, "0"}, {40, "10"}, {0, "TEXT"}, {8, "0"}, {10, "5"}, {20, "40"}, {30, "0"}, {40, "12.2"}, {1, "$"}, {0, "ENDSEC"}, {0, "EOF"}});
    std::vector<unsigned char> px;
    std::unique_ptr<DXFDrawing> drawing = drawPlan(text, FloatVector(0, 0, 0), FloatVector(side, side, 0), px);
    ASSERT_NE(drawing, nullptr);
    ASSERT_EQ(drawing->getBlocks().count, 1);
    EXPECT_EQ(glIsList(static_cast<GLuint>(drawing->getBlocks().head->element->listId)), GL_TRUE);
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

// A rectangle of 10 by 8 drawn as four LINEs (with and without their z
// codes, as writers of 2D plans leave them out), a circle inside it and a
// text: every one of them is drawn. Four pixels to a drawing unit, the
// origin at pixel (8, 8).
TEST(DXFPlanGL, LinesOfARectangleDrawBesideACircleAndAText)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!gl.open(side)) GTEST_SKIP() << "no X display with GLX pixel buffers";
    for (const bool withZ : {true, false}) {
        SCOPED_TRACE(withZ ? "with z codes" : "without z codes");
        std::vector<std::pair<int, std::string>> entities = {
            {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}};
        const int corners[4][2] = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};
        for (int k = 0; k < 4; ++k) {
            const int* a = corners[k];
            const int* b = corners[(k + 1) % 4];
            entities.insert(entities.end(), {{0, "LINE"}, {8, "0"}, {62, "1"}, {10, std::to_string(a[0])}, {20, std::to_string(a[1])}});
            if (withZ) entities.push_back({30, "0"});
            entities.insert(entities.end(), {{11, std::to_string(b[0])}, {21, std::to_string(b[1])}});
            if (withZ) entities.push_back({31, "0"});
        }
        entities.insert(entities.end(), {{0, "CIRCLE"}, {8, "0"}, {62, "3"}, {10, "5"}, {20, "4"}, {30, "0"}, {40, "2"}, {0, "TEXT"}, {8, "0"}, {62, "7"}, {10, "1"}, {20, "1"}, {30, "0"}, {40, "1.5"}, {1, "$"}, {0, "ENDSEC"}, {0, "EOF"}});
        std::vector<unsigned char> px;
        const std::unique_ptr<DXFDrawing> drawing =
            drawPlan(pairs(entities), FloatVector(-2, -2, 0), FloatVector(14, 14, 0), px);
        ASSERT_NE(drawing, nullptr);
        // The middle of each side in red, the rectangle's inside clear of it.
        EXPECT_TRUE(near(px, 28, 8, 255, 0, 0));
        EXPECT_TRUE(near(px, 48, 24, 255, 0, 0));
        EXPECT_TRUE(near(px, 28, 40, 255, 0, 0));
        EXPECT_TRUE(near(px, 8, 24, 255, 0, 0));
        EXPECT_FALSE(near(px, 20, 30, 255, 0, 0));
        // The green circle about (5, 4) of radius 2, and white of the text.
        EXPECT_TRUE(near(px, 36, 24, 0, 255, 0));
        int white = 0;
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 20; ++x)
                white += near(px, x, y, 255, 255, 255) ? 1 : 0;
        EXPECT_GT(white, 0);
    }
}
