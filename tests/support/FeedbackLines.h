#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

// A line that GL drew, read back in feedback mode: its ends in model units
// and its colour.
struct FeedbackLine {
    double x0, y0, x1, y1;
    float r, g, b;
};

// Runs draw in feedback mode over the square [-half, half]^2 drawn `pixels`
// wide, with identity model-view, and answers the lines it drew in order.
template <class F>
std::vector<FeedbackLine> linesDrawnInFeedback(double half, int pixels, F draw)
{
    glViewport(0, 0, pixels, pixels);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> buffer(8192);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<FeedbackLine> lines;
    const double scale = 2.0 * half / pixels;
    auto model = [&](float w) { return w * scale - half; };
    for (GLint i = 0; i + 14 <= n;) {
        const float token = buffer[size_t(i++)];
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN)
            break;
        lines.push_back({model(buffer[size_t(i)]), model(buffer[size_t(i + 1)]), model(buffer[size_t(i + 7)]),
                         model(buffer[size_t(i + 8)]), buffer[size_t(i + 3)], buffer[size_t(i + 4)],
                         buffer[size_t(i + 5)]});
        i += 14;
    }
    return lines;
}
