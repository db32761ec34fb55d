// Drawing and picking of point grids in the current OpenGL context, in the
// fixed-function pipeline: point batches drawn from vertex buffers that
// keep the points between redraws, line strips and selection names.

#include "scan/images/XYZim.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace xyzimdraw {

// Points per batch: the unit that is compared with the vertex buffer's copy
// and uploaded again when it differs.
constexpr std::size_t batchPoints = std::size_t(1) << 16;
// Vertex buffers are kept for at most this many contexts; a grid drawn in
// more draws there from its arrays at every redraw.
constexpr std::size_t contextLimit = 4;

// A 64-bit digest of the bytes, four words at a time in independent lanes.
std::uint64_t digest(const void* data, std::size_t bytes, std::uint64_t seed)
{
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t lane[4] = {seed ^ k, seed + k, ~seed, seed * k + 1};
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        for (int j = 0; j < 4; ++j) {
            std::uint64_t w;
            std::memcpy(&w, p + i + 8 * j, 8);
            lane[j] = (lane[j] ^ w) * k;
            lane[j] ^= lane[j] >> 29;
        }
    std::uint64_t tail = bytes;
    for (; i < bytes; ++i)
        tail = (tail << 8 | p[i]) * k;
    std::uint64_t h = tail;
    for (const std::uint64_t l : lane)
        h = (h ^ l) * k, h ^= h >> 31;
    return h;
}

// What one batch of the vertex buffers holds.
struct DrawnBatch {
    std::uint64_t digest = 0;
    std::size_t count = 0;
    bool varied = false;
    bool held = false;
};

// The vertex buffers of one context: room for `batches` batches of points
// (and of colours once a batch needed them), each at its batch's place.
struct ContextBuffers {
    GLXContext context = nullptr;
    GLuint xyz = 0, rgb = 0;
    std::size_t batches = 0;
    bool colours = false;
    std::vector<DrawnBatch> drawn;

    void forget()
    {
        xyz = rgb = 0;
        batches = 0;
        colours = false;
        drawn.clear();
    }
    void release()
    {
        if (xyz)
            glDeleteBuffers(1, &xyz);
        if (rgb)
            glDeleteBuffers(1, &rgb);
        forget();
    }
    // Room for at least `needed` batches: a larger buffer holds nothing yet.
    bool reserve(std::size_t needed)
    {
        if (xyz && batches >= needed)
            return true;
        if (!xyz)
            glGenBuffers(1, &xyz);
        const std::size_t bytes = needed * batchPoints * 3 * sizeof(float);
        glBindBuffer(GL_ARRAY_BUFFER, xyz);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
        if (colours) {
            glBindBuffer(GL_ARRAY_BUFFER, rgb);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
        }
        drawn.clear();
        if (glGetError() != GL_NO_ERROR) {
            release();
            return false;
        }
        batches = needed;
        return true;
    }
    bool reserveColours()
    {
        if (colours)
            return true;
        glGenBuffers(1, &rgb);
        glBindBuffer(GL_ARRAY_BUFFER, rgb);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batches * batchPoints * 3 * sizeof(float)), nullptr,
                     GL_STATIC_DRAW);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteBuffers(1, &rgb);
            rgb = 0;
            return false;
        }
        colours = true;
        return true;
    }
};

}  // namespace xyzimdraw

struct XYZim::PointUploads {
    std::vector<xyzimdraw::ContextBuffers> contexts;
};

void XYZim::freePointUploads(PointUploads* uploads)
{
    // Buffers of a context that is not current go with that context.
    const GLXContext current = glXGetCurrentContext();
    for (xyzimdraw::ContextBuffers& c : uploads->contexts)
        if (current && c.context == current)
            c.release();
    delete uploads;
}

namespace {

float displayValue(int v, int lower, int upper)
{
    if (v < lower)
        return 0.0f;
    if (v > upper)
        return 1.0f;
    return float(v - lower) / float(upper - lower);
}

struct Colour {
    float r, g, b;
};

// Points and their colours gathered into batches and drawn from them a
// batch at a time. With vertex buffers each batch is compared with the
// buffers' copy of it, uploaded only when it differs, and drawn from the
// buffers; without them (no GLX context, a display list being compiled, no
// room) it is drawn from the batch. The batches are drawn in the order the
// points were added, so the picture is the one the point-by-point calls
// gave. The current colour is left at the last one given, as after those
// calls.
//
// A batch whose points lie one after another in the caller's array (runs
// of valid pixels along the grid's rows) is not copied: it stays a view of
// that array, compared, uploaded and drawn from there. Colours are written
// per point only once a batch has two of them.
class PointBatch {
public:
    // `target` holds the vertex buffers, with room for at least `bound`
    // points, or is null.
    PointBatch(xyzimdraw::ContextBuffers* buffers, std::size_t bound)
    {
        if (!buffers)
            return;
        GLint bound0 = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound0);
        previousBuffer = GLuint(bound0);
        if (buffers->reserve((bound + capacity - 1) / capacity))
            target = buffers;
        glBindBuffer(GL_ARRAY_BUFFER, previousBuffer);
    }
    ~PointBatch()
    {
        flush();
        drawRun();
        glColor3f(colour.r, colour.g, colour.b);
    }
    void setColour(const Colour& c) { colour = c; }
    // One point of the current colour: while the batch's points follow each
    // other in the caller's array (every pixel of a row, whatever its
    // colour) the batch stays a view of it, as for addRun.
    void add(const float* p)
    {
        if (count == 0) {
            view = p;
        } else if (!view || view + 3 * count != p) {
            ownPoints();
            float* q = &xyz[3 * count];
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
        noteColour(1);
        if (++count == capacity)
            flush();
    }
    // n points that follow each other in the caller's array, all of the
    // current colour; the array must outlive the batch.
    void addRun(const float* p, std::size_t n)
    {
        while (n > 0) {
            const std::size_t take = std::min(n, capacity - count);
            if (count == 0) {
                view = p;
            } else if (!view || view + 3 * count != p) {
                ownPoints();
                std::memcpy(&xyz[3 * count], p, take * 3 * sizeof(float));
            }
            noteColour(take);
            count += take;
            p += 3 * take;
            n -= take;
            if (count == capacity)
                flush();
        }
    }

private:
    // The batch's points: the caller's array it views, or its own copy.
    const float* points() const { return view ? view : xyz.get(); }
    // The batch's points in its own array from now on.
    void ownPoints()
    {
        if (!xyz)
            xyz = std::make_unique_for_overwrite<float[]>(3 * capacity);
        if (view) {
            std::memcpy(xyz.get(), view, count * 3 * sizeof(float));
            view = nullptr;
        }
    }
    // The colour of the next n points: written per point from the first
    // point of another colour on, the earlier ones then filled in.
    void noteColour(std::size_t n)
    {
        if (count == 0) {
            first = colour;
        } else if (!varied && (colour.r != first.r || colour.g != first.g || colour.b != first.b)) {
            varied = true;
            if (!rgb)
                rgb = std::make_unique_for_overwrite<float[]>(3 * capacity);
            fillColour(first, 0, count);
        }
        if (varied)
            fillColour(colour, count, n);
    }
    void fillColour(const Colour& c, std::size_t from, std::size_t n)
    {
        for (float *q = &rgb[3 * from], *end = q + 3 * n; q != end; q += 3) {
            q[0] = c.r;
            q[1] = c.g;
            q[2] = c.b;
        }
    }
    // The batch's place in the vertex buffers, uploaded where it differs
    // from what they hold; false when it must be drawn from the batch.
    bool placeInBuffers()
    {
        if (!target || index >= target->batches || (varied && !target->reserveColours()))
            return false;
        if (target->drawn.size() <= index)
            target->drawn.resize(index + 1);
        xyzimdraw::DrawnBatch& held = target->drawn[index];
        std::uint64_t d = xyzimdraw::digest(points(), 3 * sizeof(float) * count, count);
        if (varied)
            d = xyzimdraw::digest(rgb.get(), 3 * sizeof(float) * count, d);
        if (held.held && held.digest == d && held.count == count && held.varied == varied)
            return true;
        const auto offset = GLintptr(index * capacity * 3 * sizeof(float));
        const auto bytes = GLsizeiptr(count * 3 * sizeof(float));
        glBindBuffer(GL_ARRAY_BUFFER, target->xyz);
        glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, points());
        if (varied) {
            glBindBuffer(GL_ARRAY_BUFFER, target->rgb);
            glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, rgb.get());
        }
        held = xyzimdraw::DrawnBatch{d, count, varied, true};
        return true;
    }
    // Batches in the vertex buffers are drawn together while they follow
    // each other there with the same colouring: one draw call for the
    // lot, as a large draw costs the renderer less than many small ones.
    struct Run {
        std::size_t first = 0, points = 0;
        bool varied = false;
        Colour colour{0, 0, 0};
    };
    void flush()
    {
        if (count == 0)
            return;
        if (placeInBuffers()) {
            const bool follows = run.points > 0 && run.first * capacity + run.points == index * capacity &&
                                 run.varied == varied &&
                                 (varied || (run.colour.r == first.r && run.colour.g == first.g && run.colour.b == first.b));
            if (follows) {
                run.points += count;
            } else {
                drawRun();
                run = Run{index, count, varied, first};
            }
        } else {
            drawRun();
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            if (target)
                glBindBuffer(GL_ARRAY_BUFFER, 0);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, points());
            // A batch of one colour needs no colour per point.
            if (varied) {
                glEnableClientState(GL_COLOR_ARRAY);
                glColorPointer(3, GL_FLOAT, 0, rgb.get());
            } else {
                glColor3f(first.r, first.g, first.b);
            }
            glDrawArrays(GL_POINTS, 0, GLsizei(count));
            glPopClientAttrib();
            if (target)
                glBindBuffer(GL_ARRAY_BUFFER, previousBuffer);
        }
        ++index;
        count = 0;
        varied = false;
        view = nullptr;
    }
    void drawRun()
    {
        if (run.points == 0)
            return;
        const auto offset = run.first * capacity * 3 * sizeof(float);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, target->xyz);
        glVertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const void*>(offset));
        if (run.varied) {
            glBindBuffer(GL_ARRAY_BUFFER, target->rgb);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_FLOAT, 0, reinterpret_cast<const void*>(offset));
        } else {
            glColor3f(run.colour.r, run.colour.g, run.colour.b);
        }
        glDrawArrays(GL_POINTS, 0, GLsizei(run.points));
        glPopClientAttrib();
        glBindBuffer(GL_ARRAY_BUFFER, previousBuffer);
        run.points = 0;
    }
    static constexpr std::size_t capacity = xyzimdraw::batchPoints;
    // Made on first need: a batch that only views the caller's points and
    // has one colour needs neither.
    std::unique_ptr<float[]> xyz, rgb;
    const float* view = nullptr;
    std::size_t count = 0, index = 0;
    Colour colour{0, 0, 0}, first{0, 0, 0};
    bool varied = false;
    xyzimdraw::ContextBuffers* target = nullptr;
    GLuint previousBuffer = 0;
    Run run;
};

// Points a loop from `begin` to below `end` in steps of `step` visits.
std::size_t steps(int64_t begin, int64_t end, int step)
{
    return end > begin ? std::size_t((end - begin + step - 1) / step) : 0;
}

}  // namespace

int XYZim::drawPoints(const int* colour, bool lineStrips, int step, int skipImage, bool highlight)
{
    const int w = width(), h = height();
    const int64_t n = pixelCount();
    if (intensityImage && intensityMax == 65535 && intensityMin == 0 && n > 0) {
        int lo = 65535, hi = 0;
        for (int64_t i = 0; i < n; ++i) {
            lo = std::min<int>(lo, intensityImage[i]);
            hi = std::max<int>(hi, intensityImage[i]);
        }
        double mean = 0;
        const double sd = meanAndDeviation(intensityImage, n, mean);
        if (int(mean - 2 * sd) > lo)
            lo = int(mean - 2 * sd);
        if (int(mean + 3 * sd) < hi)
            hi = int(mean + 3 * sd);
        intensityMin = lo;
        intensityMax = hi;
    }
    if (intensityImage && intensityMin >= intensityMax) {
        intensityMax = 1;
        intensityMin = 0;
    }
    step = std::max(1, step);
    if (!displayImage) {
        if (intensityImage)
            showIntensity();
        else if (rangeImage)
            showRange();
        else
            showLineIntensity();
    }
    if (!points)
        return 0;

    // The vertex buffers of the current GLX context, made on its first
    // draw; none while a display list is compiled (the list must take the
    // points themselves) or without a GLX context.
    auto currentContextBuffers = [this]() -> xyzimdraw::ContextBuffers* {
        const GLXContext current = glXGetCurrentContext();
        GLint compiling = 0;
        glGetIntegerv(GL_LIST_INDEX, &compiling);
        if (!current || compiling != 0)
            return nullptr;
        if (!pointUploads)
            pointUploads = std::unique_ptr<PointUploads, PointUploadsDeleter>(new PointUploads, {freePointUploads});
        std::vector<xyzimdraw::ContextBuffers>& all = pointUploads->contexts;
        auto found = std::find_if(all.begin(), all.end(),
                                  [&](const xyzimdraw::ContextBuffers& c) { return c.context == current; });
        if (found == all.end()) {
            if (all.size() >= xyzimdraw::contextLimit)
                return nullptr;
            all.push_back(xyzimdraw::ContextBuffers{});
            all.back().context = current;
            return &all.back();
        }
        // A context made again at the same address knows none of the
        // buffers made in the old one.
        if (found->xyz && !glIsBuffer(found->xyz))
            found->forget();
        return &*found;
    };

    const Colour fixed = colour      ? Colour{colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f}
                         : highlight ? Colour{1, 1, 0}
                                     : Colour{0, 1, 1};
    auto shade = [&](float v) {
        if (colour)
            return;
        glColor3f(v, v, highlight ? 0.0f : v);
    };
    const int upper = displayUpper(), lower = displayLower();
    List<PartialInfo_c> boxes;
    appendPartialBoxes(boxes);

    if (!lineStrips) {
        // At most this many points are added: room the vertex buffers need.
        std::size_t bound = 0;
        if (skipImage != 1) {
            Node<PartialInfo_c>* node = boxes.head;
            for (int b = 0; b < boxes.count && node; ++b, node = node->nextNode()) {
                const PartialInfo_c& box = *node->element;
                bound += steps(std::max(0, box.row0), std::min(box.row1, h), step) *
                         steps(std::max(0, box.column0), std::min(box.column1, w), step);
            }
        }
        forEachActiveCloud([&](SubMask& cloud) {
            const List<PartialInfo_c>& parts = cloud.getPartials();
            if (parts.count == 0) {
                bound += steps(std::max(0, cloud.row0), std::min<int64_t>(int64_t(cloud.row0) + cloud.regionHeight, h),
                               step) *
                         steps(std::max(0, cloud.column0),
                               std::min<int64_t>(int64_t(cloud.column0) + cloud.regionWidth, w), step);
                return;
            }
            Node<PartialInfo_c>* node = parts.head;
            for (int b = 0; b < parts.count && node; ++b, node = node->nextNode()) {
                const PartialInfo_c& box = *node->element;
                bound += steps(std::max(0, box.row0), std::min(box.row1, h), step) *
                         steps(std::max(0, box.column0), std::min(box.column1, w), step);
            }
        });
        PointBatch batch(currentContextBuffers(), bound);
        batch.setColour(fixed);
        const bool shaded = displayImage != nullptr && colour == nullptr;
        if (skipImage != 1) {
            Node<PartialInfo_c>* node = boxes.head;
            for (int b = 0; b < boxes.count && node; ++b, node = node->nextNode()) {
                const PartialInfo_c& box = *node->element;
                const int c0 = std::max(0, box.column0), c1 = std::min(box.column1, w);
                for (int r = std::max(0, box.row0); r < std::min(box.row1, h); r += step) {
                    if (step == 1 && !shaded) {
                        // Runs of valid pixels, whose points follow each
                        // other in the grid, go into the batch whole; the
                        // runs are found a mask word at a time.
                        for (int c = drawMask.findInRow(r, c0, c1, true); c < c1;) {
                            const int e = drawMask.findInRow(r, c + 1, c1, false);
                            batch.addRun(points + 3 * (int64_t(r) * w + c), std::size_t(e - c));
                            c = drawMask.findInRow(r, e, c1, true);
                        }
                        continue;
                    }
                    for (int c = c0; c < c1; c += step) {
                        // The grid's own test, called directly: no dispatch per point.
                        if (!XYZim::isValid(r, c))
                            continue;
                        const int64_t i = int64_t(r) * w + c;
                        if (shaded) {
                            const float v = displayValue(displayImage[i], lower, upper);
                            batch.setColour(Colour{v, v, highlight ? 0.0f : v});
                        }
                        batch.add(points + 3 * i);
                    }
                }
            }
        }
        if (clouds.count > 0) {
            batch.setColour(Colour{0.1f, 0.3f, 0.2f});
            forEachActiveCloud([&](SubMask& cloud) {
                forEachCloudPixel(cloud, step, [&](int r, int c) {
                    const int64_t i = int64_t(r) * w + c;
                    if (displayImage)
                        batch.setColour(Colour{0.0f, displayValue(displayImage[i], lower, upper), 0.0f});
                    batch.add(points + 3 * i);
                });
            });
        }
    } else {
        glColor3f(fixed.r, fixed.g, fixed.b);
        Node<PartialInfo_c>* node = boxes.head;
        for (int b = 0; b < boxes.count && node; ++b, node = node->nextNode()) {
            const PartialInfo_c& box = *node->element;
            const int r0 = std::max(0, box.row0), r1 = std::min(box.row1, h);
            const int c0 = std::max(0, box.column0), c1 = std::min(box.column1, w);
            for (int r = r0; r < r1; r += step) {
                glBegin(GL_LINE_STRIP);
                for (int c = c0; c < c1; c += step) {
                    if (!isValid(r, c))
                        continue;
                    const int64_t i = int64_t(r) * w + c;
                    if (intensityImage)
                        shade(std::min(1.0f, intensityImage[i] / 4096.0f));
                    glVertex3fv(points + 3 * i);
                }
                glEnd();
            }
            if (clouds.count > 0) {
                glColor3f(0.1f, 0.3f, 0.2f);
                forEachActiveCloud([&](SubMask& cloud) {
                    for (int r = r0; r < r1; r += step) {
                        glBegin(GL_LINE_STRIP);
                        for (int c = c0; c < c1; c += step)
                            if (cloud.testPixel(r, c))
                                glVertex3fv(points + 3 * (int64_t(r) * w + c));
                        glEnd();
                    }
                });
            }
        }
    }
    boxes.freeNodes(1);
    return 0;
}

int XYZim::drawForPicking(int skipImage, int step)
{
    if (!points)
        return 0;
    const int w = width(), h = height();
    step = std::max(1, step);
    auto named = [&](int r, int c) {
        const int64_t i = int64_t(r) * w + c;
        glPushName(GLuint(i));
        glBegin(GL_POINTS);
        glVertex3fv(points + 3 * i);
        glEnd();
        glPopName();
    };
    int boxesDrawn = 0;
    if (skipImage != 1) {
        List<PartialInfo_c> boxes;
        appendPartialBoxes(boxes);
        Node<PartialInfo_c>* node = boxes.head;
        for (int b = 0; b < boxes.count && node; ++b, node = node->nextNode()) {
            const PartialInfo_c& box = *node->element;
            for (int r = std::max(0, box.row0); r < std::min(box.row1, h); r += step)
                for (int c = std::max(0, box.column0); c < std::min(box.column1, w); c += step)
                    if (isValid(r, c))
                        named(r, c);
        }
        boxes.freeNodes(1);
        boxesDrawn = partialBoxes.count;
    } else {
        boxesDrawn = 1;
    }
    forEachActiveCloud([&](SubMask& cloud) { forEachCloudPixel(cloud, step, named); });
    return clouds.count > 0 ? clouds.count : boxesDrawn;
}
