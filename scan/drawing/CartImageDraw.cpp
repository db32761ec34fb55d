// Drawing of a grid's valid cells into the current legacy GL context: as
// points from a vertex buffer kept between redraws, or named one by one for
// selection.

#include "scan/images/CartImage.h"

#include "core/MatrixStack.h"
#include "scan/images/ImageCore.h"
#include "scan/images/ImageInterface.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QOpenGLBuffer>
#include <QOpenGLContext>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

void printMatrices(const char* title)
{
    double projection[16], modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    std::cout << title << std::endl;
    std::fflush(stdout);
    mprint(4, 4, projection);
    mprint(4, 4, modelView);
}

}  // namespace

// The cells of one grid uploaded into a vertex buffer of one GL context
// group, with what they were made from: the grid is drawn again from it
// until its points, grey values, colour mode or the image's validity change.
struct CartImage::DrawBuffers {
    struct Entry {
        QOpenGLContextGroup* group = nullptr;
        QOpenGLBuffer buffer{QOpenGLBuffer::VertexBuffer};
        const ImageCore* image = nullptr;
        uint64_t validity = 0;
        uint64_t content = 0;
        int colourMode = 0;
        GLsizei count = 0;
        float lastColour[3] = {};
    };
    std::vector<Entry> entries;
};

void CartImage::freeDrawBuffers(DrawBuffers* buffers) { delete buffers; }

namespace {

constexpr int floatsPerCell = 6;

// count cells of x, y, z, r, g, b drawn as GL points from base, an address
// or an offset into the bound array buffer; the colour left current is the
// last point's, as a point-by-point draw leaves it.
void drawCellArrays(const void* base, GLsizei count, const float* lastColour)
{
    constexpr GLsizei stride = floatsPerCell * sizeof(float);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base);
    glColorPointer(3, GL_FLOAT, stride,
                   reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + 3 * sizeof(float)));
    glDrawArrays(GL_POINTS, 0, count);
    glPopClientAttrib();
    glColor3fv(lastColour);
}

}  // namespace

void CartImage::gatherValidCells(int colourMode, std::vector<float>& out) const
{
    out.clear();
    out.reserve(std::size_t(cellCount()) * floatsPerCell);
    for (int i = 0; i < cellsAcross_; ++i)
        for (int j = 0; j < cellsDown_; ++j) {
            const int column = startColumn_ + i * columnStep_, row = startRow_ + j * rowStep_;
            if (!image_->isValid(row, column))
                continue;
            const int64_t cell = int64_t(j) * cellsAcross_ + i;
            const float g = float(grey_[cell]) / 256.0f;
            const float* p = &points_[3 * cell];
            out.insert(out.end(), {p[0], p[1], p[2], g, g, colourMode == 1 ? 0.0f : g});
        }
}

void CartImage::draw(int colourMode) const
{
    printMatrices("Non Pick");
    if (!image_ || !points_)
        return;
    GLint boundBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
    // Valid cells are kept in a vertex buffer of the context's group while
    // the image can tell that its validity did not change: gathering and
    // sending every scan's cells each frame cost many scans' frames several
    // times the drawing of their points.
    // The kept copy costs the GL 24 bytes a cell beside the grid's own
    // arrays, so only grids of an overview's size keep one: a box loaded at
    // full resolution is sent each frame, and what a loaded scan holds keeps
    // following its points.
    constexpr int64_t maxKeptCells = int64_t(1) << 18;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    const uint64_t validity = image_->validityStamp();
    const bool keep = int64_t(cellsAcross_) * cellsDown_ <= maxKeptCells;
    if (!keep)
        drawBuffers_.reset();
    DrawBuffers::Entry* kept = nullptr;
    if (context && validity != 0 && keep) {
        if (!drawBuffers_)
            drawBuffers_ = std::unique_ptr<DrawBuffers, DrawBuffersDeleter>(new DrawBuffers, {freeDrawBuffers});
        std::vector<DrawBuffers::Entry>& entries = drawBuffers_->entries;
        // A buffer whose context group is gone reads as id 0.
        std::erase_if(entries, [](const DrawBuffers::Entry& e) { return e.buffer.bufferId() == 0; });
        QOpenGLContextGroup* group = context->shareGroup();
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [group](const DrawBuffers::Entry& e) { return e.group == group; });
        if (found == entries.end()) {
            DrawBuffers::Entry fresh;
            fresh.group = group;
            if (fresh.buffer.create())
                found = entries.insert(entries.end(), std::move(fresh));
        }
        if (found != entries.end())
            kept = &*found;
    }
    if (kept && (kept->image != image_ || kept->validity != validity || kept->content != contentVersion_ ||
                 kept->colourMode != colourMode)) {
        std::vector<float> cells;
        gatherValidCells(colourMode, cells);
        if (cells.size() * sizeof(float) > std::size_t(INT_MAX)) {
            kept->buffer.destroy();
            drawBuffers_->entries.erase(drawBuffers_->entries.begin() + (kept - drawBuffers_->entries.data()));
            kept = nullptr;
        } else {
            kept->buffer.bind();
            kept->buffer.allocate(cells.data(), int(cells.size() * sizeof(float)));
            kept->count = GLsizei(cells.size() / floatsPerCell);
            if (!cells.empty())
                std::copy(cells.end() - 3, cells.end(), kept->lastColour);
            kept->image = image_;
            kept->validity = validity;
            kept->content = contentVersion_;
            kept->colourMode = colourMode;
        }
    }
    if (kept) {
        if (kept->count > 0) {
            glBindBuffer(GL_ARRAY_BUFFER, kept->buffer.bufferId());
            drawCellArrays(nullptr, kept->count, kept->lastColour);
        }
    } else {
        // No context of Qt's, or an image that cannot tell its changes: the
        // cells are gathered into arrays of the drawing thread each time.
        thread_local std::vector<float> cells;
        gatherValidCells(colourMode, cells);
        if (!cells.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            drawCellArrays(cells.data(), GLsizei(cells.size() / floatsPerCell), &cells[cells.size() - 3]);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(boundBuffer));
}

void CartImage::draw(int column, int pick)
{
    draw(column, pick, 0);
}

void CartImage::draw(int column, int, int sub)
{
    const bool everyCell = sub <= 0;
    clearPickSet();
    std::cout << (everyCell ? "CartImage::draw(int col, int pick)"
                            : "CartImage::draw(int col, int pick, int sub)")
              << "\nstartX " << startColumn_ << "\nstartY " << startRow_ << "\nsizeX "
              << cellsAcross_ * columnStep_ << "\nsizeY " << cellsDown_ * rowStep_ << std::endl;
    printMatrices("Pick");
    int drawn = 0;
    if (image_ && points_) {
        const int step = everyCell ? 1 : sub;
        // The sub-sampled walk stops one step short of the size.
        const int endAcross = everyCell ? cellsAcross_ : cellsAcross_ - sub;
        const int endDown = everyCell ? cellsDown_ : cellsDown_ - sub;
        for (int i = 0; i < endAcross; i += step)
            for (int j = 0; j < endDown; j += step) {
                const int c = startColumn_ + i * columnStep_, r = startRow_ + j * rowStep_;
                if (!image_->isValid(r, c))
                    continue;
                const int64_t cell = int64_t(j) * cellsAcross_ + i;
                glPushName(GLuint(cell));
                glBegin(GL_POINTS);
                glVertex3fv(&points_[3 * cell]);
                glEnd();
                glPopName();
                ++drawn;
            }
    }
    std::cout << column << " " << drawn;
    if (!everyCell)
        std::cout << " " << sub;
    std::cout << std::endl;
}
