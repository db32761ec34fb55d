// Drawing and picking of point grids in the current OpenGL context, in the
// fixed-function pipeline: immediate-mode batches and selection names.

#include "XYZim.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

// Maps v linearly from lower..upper to 0..1 and clamps what lies outside: with bounds 100 and 300,
// 150 gives 0.25 and 400 gives 1. The casts to float come before the division, which in integers
// would drop the fraction.
float displayValue(int v, int lower, int upper)
{
    if (v < lower)
        return 0.0f;
    if (v > upper)
        return 1.0f;
    return float(v - lower) / float(upper - lower);
}

struct Colour
{
    float r, g, b;
};

// Points and their colours gathered into fixed arrays and drawn from them
// a batch at a time (glDrawArrays from client arrays), where immediate mode
// costs a call or two per point. The arrays are the batch's size whatever
// the grid's, and are drawn in the order the points were added, so the
// picture (and a display list compiled around the draw) is the one the
// point-by-point calls gave. The current colour is left at the last one
// given, as after those calls.
class PointBatch
{
public:
    // Left unwritten until points are added: a small grid touches only the
    // pages its points fill.
    PointBatch()
        : xyz(std::make_unique_for_overwrite<float[]>(3 * capacity)),
          rgb(std::make_unique_for_overwrite<float[]>(3 * capacity))
    {
    }
    ~PointBatch()
    {
        // Draws the last, partly filled batch, so the final points reach OpenGL only when the
        // object goes out of scope. The colour must follow the flush, because drawing with a
        // colour array leaves the current colour undefined.
        flush();
        glColor3f(colour.r, colour.g, colour.b);
    }
    void setColour(const Colour& c) { colour = c; }
    void add(const float* p)
    {
        float* q = &xyz[3 * count];
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        float* c = &rgb[3 * count];
        c[0] = colour.r;
        c[1] = colour.g;
        c[2] = colour.b;
        // Colours are stored for each point even while they all match, so a batch that turns
        // varied halfway already has its colour array complete.
        if (count == 0)
            first = colour;
        else if (colour.r != first.r || colour.g != first.g || colour.b != first.b)
            varied = true;
        // Flushing at capacity resets count to 0, which keeps the next write inside the arrays.
        if (++count == capacity)
            flush();
    }

private:
    void flush()
    {
        // The destructor also gets here with nothing pending, when no point was added or the last
        // one filled a batch.
        if (count == 0)
            return;
        // Saves the caller's client array state; the matching pop restores it, so neither enabled
        // array nor pointer into this object's memory outlives the draw.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, xyz.get());
        // A batch of one colour needs no colour per point.
        if (varied) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_FLOAT, 0, rgb.get());
        } else {
            glColor3f(first.r, first.g, first.b);
        }
        glDrawArrays(GL_POINTS, 0, GLsizei(count));
        glPopClientAttrib();
        count = 0;
        varied = false;
    }
    static constexpr std::size_t capacity = 1 << 16;
    std::unique_ptr<float[]> xyz, rgb;
    std::size_t count = 0;
    Colour colour{0, 0, 0}, first{0, 0, 0};
    bool varied = false;
};

} // namespace

// A non-null colour holds three components of 0 to 255 and turns off shading of the grid points.
// Without lineStrips, skipImage 1 leaves out the grid and draws just the clouds.
int XYZim::drawPoints(const int* colour, bool lineStrips, int step, int skipImage, bool highlight)
{
    const int w = width(), h = height();
    const int64_t n = pixelCount();
    // The full range 0..65535 is taken as not yet narrowed. It shrinks to mean - 2 sd .. mean + 3
    // sd, but never beyond the values present: samples of 0 to 60000 with mean 1000 and sd 200
    // give 600..1600. The result is stored in the members, so later draws normally skip this pass.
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
    // An image of one value, say all 500, ends with both limits at 500; 0..1 keeps the maximum
    // above the minimum.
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

    const Colour fixed = colour ? Colour{colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f}
                                : highlight ? Colour{1, 1, 0} : Colour{0, 1, 1};
    // Grey by intensity, or yellow when highlighted since blue is dropped. With a caller's colour
    // it does nothing, so the fixed colour stays current.
    auto shade = [&](float v) {
        if (colour)
            return;
        glColor3f(v, v, highlight ? 0.0f : v);
    };
    const int upper = displayUpper(), lower = displayLower();
    List<PartialInfo_c> boxes;
    appendPartialBoxes(boxes);

    if (!lineStrips) {
        PointBatch batch;
        batch.setColour(fixed);
        const bool shaded = displayImage != nullptr && colour == nullptr;
        if (skipImage != 1) {
            Node<PartialInfo_c>* node = boxes.head;
            for (int b = 0; b < boxes.count && node; ++b, node = node->nextNode()) {
                const PartialInfo_c& box = *node->element;
                // Boxes are half-open and clipped to the grid. Stepping starts at the clipped
                // corner, not at multiples of step: row0 10 with step 4 visits 10, 14, 18.
                for (int r = std::max(0, box.row0); r < std::min(box.row1, h); r += step)
                    for (int c = std::max(0, box.column0); c < std::min(box.column1, w); c += step) {
                        // The grid's own test, called directly: no dispatch per point.
                        if (!XYZim::isValid(r, c))
                            continue;
                        // Row-major index, widened before multiplying so that a large grid cannot
                        // overflow int. Row 2, column 5 at width 100 is pixel 205, whose
                        // coordinates start at float 615.
                        const int64_t i = int64_t(r) * w + c;
                        if (shaded) {
                            const float v = displayValue(displayImage[i], lower, upper);
                            batch.setColour(Colour{v, v, highlight ? 0.0f : v});
                        }
                        batch.add(points + 3 * i);
                    }
            }
        }
        if (clouds.count > 0) {
            batch.setColour(Colour{0.1f, 0.3f, 0.2f});
            forEachActiveCloud([&](SubMask& cloud) {
                forEachCloudPixel(cloud, step, [&](int r, int c) {
                    const int64_t i = int64_t(r) * w + c;
                    // Cloud points are shaded green from the display image even when the caller
                    // gave a colour.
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
                    // A skipped point does not end the strip, so the line runs straight across the
                    // gap to the next valid point.
                    if (!isValid(r, c))
                        continue;
                    const int64_t i = int64_t(r) * w + c;
                    // Strips scale raw intensity by 4096 instead of using the display limits: 1024
                    // gives 0.25, and 4096 or more gives full brightness.
                    if (intensityImage)
                        shade(std::min(1.0f, intensityImage[i] / 4096.0f));
                    glVertex3fv(points + 3 * i);
                }
                glEnd();
            }
            if (clouds.count > 0) {
                glColor3f(0.1f, 0.3f, 0.2f);
                // This runs inside the box loop, so the strips cover just the cloud pixels within
                // the current box.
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

// Draws each point under its own selection name, the pixel index. A hit is turned back with the
// grid width: at width 1000, name 3007 is row 3, column 7. Names are recorded only in GL_SELECT
// mode, which the caller must have set up.
int XYZim::drawForPicking(int skipImage, int step)
{
    if (!points)
        return 0;
    const int w = width(), h = height();
    step = std::max(1, step);
    auto named = [&](int r, int c) {
        const int64_t i = int64_t(r) * w + c;
        // OpenGL forbids changing names between glBegin and glEnd, so each point needs its own
        // pair and cannot be batched. Push and pop leave the caller's name stack as it was.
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
    // The cloud count takes precedence over the box count when there are clouds.
    return clouds.count > 0 ? clouds.count : boxesDrawn;
}
