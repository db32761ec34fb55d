/*
 * Draws a two-dimensional plan with OpenGL from entities that each plot themselves. An entity sets
 * its colour, width and line pattern first and then sends its vertices; circles, arcs and ellipses
 * are first broken into short chords in one shared buffer. The drawing records the plot calls of
 * its entities in a display list, which is later replayed under a plan or isometric view, so a
 * changed entity shows only after the list is compiled again. Inserts call the display list of
 * their block, which must have been compiled under the block's id. Blocks are found by name or id
 * through indexes that are rebuilt when a block list has changed.
 */
#include "DXFDrawing.h"

#include "DXFStrokeFont.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The default hook, so that the code below can call messageHook without testing it for null.
void silentHook(const char*, int) {}

// The angle between outline points, in radians. A full turn takes k from 0 to 125, the last point
// lying at 6.25; the line loop closes the remaining gap.
constexpr double kStep = 0.05;
constexpr double kFullTurn = 6.28319;

// The matrix is stored by rows. The sums are made in double and narrowed to float only at the end.
FloatVector apply(const double m[9], double x, double y, double z)
{
    return FloatVector(static_cast<float>(m[0] * x + m[1] * y + m[2] * z),
                       static_cast<float>(m[3] * x + m[4] * y + m[5] * z),
                       static_cast<float>(m[6] * x + m[7] * y + m[8] * z));
}

void drawVertices(GLenum mode, const std::vector<FloatVector>& pts)
{
    glBegin(mode);
    for (const FloatVector& p : pts) glVertex3f(p.x, p.y, p.z);
    glEnd();
}

// Scratch for the tessellated outlines: drawing compiles many entities in a
// row, so one buffer serves them all.
std::vector<FloatVector>& scratch()
{
    // The buffer keeps its capacity between calls but loses its contents, so an outline must be
    // drawn before the next call. Two outlines cannot be held at once.
    static std::vector<FloatVector> points;
    points.clear();
    return points;
}

}  // namespace

const char* const dxfLineTypeNames[10] = {"BYLAYER", "BYBLOCK", "CONTINUOUS", "DASHDOT", "DASHED",
                                          "DOT", "CENTER2", "HIDDEN2", "UNKNOWN", "DEFAULT"};

DXFMessageHook DXFEntity::messageHook = silentHook;
DXFMessageHook DXFDrawing::messageHook = silentHook;
// Null until a font is set. Text then has no placements and draws nothing, and its extents have no
// length.
const DXFCharsSet* DXFText::charsSet = nullptr;

// ---------------------------------------------------------------- DXFEntity

DXFEntity::DXFEntity(int line) : lineNumber(line) {}

DXFEntity::DXFEntity(int line, const FloatVector& c, int type, float thick, DXFLayer* l,
                     const FloatVector& e, unsigned char v)
    : lineNumber(line), colour(c), lineType(type), thickness(thick), layer(l), extrusion(e), visible(v) {}

// The layer pointer is copied as it is, so both entities refer to the same layer.
DXFEntity::DXFEntity(const DXFEntity& o)
    : DXFEntity(o.lineNumber, o.colour, o.lineType, o.thickness, o.layer, o.extrusion, o.visible) {}

// Brings the shared properties back to their defaults so that an object can be used again. The
// reset of each kind calls this first and then clears its own fields.
void DXFEntity::resetBase(int line)
{
    lineNumber = line;
    colour = FloatVector(1.0f, 1.0f, 1.0f);
    lineType = DXF_LT_DEFAULT;
    thickness = 1.0f;
    layer = nullptr;
    extrusion = FloatVector(0.0f, 0.0f, 1.0f);
    visible = 1;
}

// Returns 0 for a solid line, 1 when a pattern was written, and 2 for a type without a pattern of
// its own, in which case the pattern is left untouched.
int DXFEntity::stippleFor(int type, int* factor, std::uint16_t* pattern)
{
    *factor = 1;
    switch (type) {
    case DXF_LT_CONTINUOUS: return 0;
    case DXF_LT_DASHDOT: *pattern = 0xFE10; return 1;
    case DXF_LT_DASHED: *pattern = 0xFFC0; return 1;
    // One set bit in each eight gives a single dot every eight pixels.
    case DXF_LT_DOT: *pattern = 0x0101; return 1;
    // The default type is not solid: twelve pixels on, four off. Kinds that must be solid have to
    // set the continuous type themselves.
    case DXF_LT_DEFAULT: *pattern = 0xFFF0; return 1;
    default: return 2;
    }
}

void DXFEntity::applyLineStipple() const
{
    int factor = 1;
    std::uint16_t pattern = 0;
    const int how = stippleFor(lineType, &factor, &pattern);
    if (how == 0) {
        glDisable(GL_LINE_STIPPLE);
        return;
    }
    // For a result of 2 the pattern last given to OpenGL stays in force; stippling is merely
    // switched on.
    if (how == 1) glLineStipple(factor, pattern);
    glEnable(GL_LINE_STIPPLE);
}

// Must run before glBegin, since the line width and the stipple state cannot be changed between
// glBegin and glEnd. Points and inserts pass false: a point has no line, and the entities in a
// block set their own pattern.
void DXFEntity::beginPlot(bool stipple) const
{
    glColor3f(colour.x, colour.y, colour.z);
    glLineWidth(thickness);
    if (stipple) applyLineStipple();
}

// Builds the axes that DXF derives from an extrusion direction alone, as the columns x, y and
// normal. The normal (0, 0, 1) gives the identity; (0, 0, -1) gives x = (-1, 0, 0) and y = (0, 1,
// 0), so the outline is mirrored in x.
void DXFEntity::objectMatrix(const FloatVector& e, double m[9])
{
    double nx = e.x, ny = e.y, nz = e.z;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A direction without length cannot be normalised and is taken as +z.
    if (len <= 0.0) {
        nx = 0.0;
        ny = 0.0;
        nz = 1.0;
    } else {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    double ax, ay, az;
    // Near the z axis the product with (0, 0, 1) would almost vanish and its direction would be
    // unreliable, so the y axis is used instead. Either branch gives a vector of non-zero length
    // for the division below.
    if (std::fabs(nx) < 1.0 / 64.0 && std::fabs(ny) < 1.0 / 64.0) {
        // (0, 1, 0) x N
        ax = nz;
        ay = 0.0;
        az = -nx;
    } else {
        // (0, 0, 1) x N
        ax = -ny;
        ay = nx;
        az = 0.0;
    }
    const double al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al;
    ay /= al;
    az /= al;
    // N x Ax
    const double bx = ny * az - nz * ay, by = nz * ax - nx * az, bz = nx * ay - ny * ax;
    m[0] = ax;
    m[1] = bx;
    m[2] = nx;
    m[3] = ay;
    m[4] = by;
    m[5] = ny;
    m[6] = az;
    m[7] = bz;
    m[8] = nz;
}

// ---------------------------------------------------------------- kinds

DXFEntity* DXFLine::clone() const { return new (std::nothrow) DXFLine(*this); }
void DXFLine::reset(int line)
{
    resetBase(line);
    start = end = FloatVector();
}
void DXFLine::plot()
{
    beginPlot(true);
    glBegin(GL_LINE_STRIP);
    glVertex3f(start.x, start.y, start.z);
    glVertex3f(end.x, end.y, end.z);
    glEnd();
}

// Yields null when memory runs out instead of throwing, like the clone of the other kinds, so the
// caller has to test the result.
DXFEntity* DXFPoint::clone() const { return new (std::nothrow) DXFPoint(*this); }
void DXFPoint::reset(int line)
{
    resetBase(line);
    point = FloatVector();
}
void DXFPoint::plot()
{
    beginPlot(false);
    glBegin(GL_POINTS);
    glVertex3f(point.x, point.y, point.z);
    glEnd();
}

DXFEntity* DXFCircle::clone() const { return new (std::nothrow) DXFCircle(*this); }
void DXFCircle::reset(int line)
{
    resetBase(line);
    centre = FloatVector();
    radius = 0.0f;
}
// The centre is in the object's own axes and goes through the matrix together with the offset,
// unlike the centre of an ellipse.
void DXFCircle::outline(std::vector<FloatVector>& out) const
{
    double m[9];
    objectMatrix(extrusion, m);
    for (int k = 0;; ++k) {
        // Computed from the step number and not by adding up, so rounding errors do not gather
        // along the curve.
        const double t = k * kStep;
        if (t > kFullTurn) break;
        out.push_back(apply(m, centre.x + radius * std::cos(t), centre.y + radius * std::sin(t), centre.z));
    }
}
void DXFCircle::plot()
{
    beginPlot(true);
    std::vector<FloatVector>& pts = scratch();
    outline(pts);
    drawVertices(GL_LINE_LOOP, pts);
}

DXFEntity* DXFArc::clone() const { return new (std::nothrow) DXFArc(*this); }
void DXFArc::reset(int line)
{
    resetBase(line);
    centre = FloatVector();
    radius = startAng = endAng = 0.0f;
}
// Angles are in radians and run anticlockwise in the object's axes. When the end is smaller than
// the start, the arc passes through zero: from 5.5 to 0.5 the end becomes about 6.783, and 26
// points are made, the last at 6.75.
void DXFArc::outline(std::vector<FloatVector>& out) const
{
    double m[9];
    objectMatrix(extrusion, m);
    double last = endAng;
    if (endAng < startAng) last += 2.0 * M_PI;
    // A corrupt angle (NaN, or a span of thousands of turns) must not run away.
    if (!std::isfinite(startAng) || !std::isfinite(last) || last - startAng > 1000.0) return;
    for (int k = 0;; ++k) {
        const double t = startAng + k * kStep;
        // With a NaN this comparison would stay false and the loop would not end, which is why the
        // angles are tested first.
        if (t > last) break;
        out.push_back(apply(m, centre.x + radius * std::cos(t), centre.y + radius * std::sin(t), centre.z));
    }
}
void DXFArc::plot()
{
    beginPlot(true);
    std::vector<FloatVector>& pts = scratch();
    outline(pts);
    // A strip and not a loop, so the two ends of the arc are not joined.
    drawVertices(GL_LINE_STRIP, pts);
}

DXFEntity* DXFEllipse::clone() const { return new (std::nothrow) DXFEllipse(*this); }
void DXFEllipse::reset(int line)
{
    resetBase(line);
    centre = FloatVector();
    axesRatio = 1.0f;
    majorAxis = FloatVector();
}
// The ellipse is made around the origin, put through the extrusion matrix, turned onto the major
// axis and only then moved to its centre. With extrusion +z, major axis (0, 2, 0) and ratio 0.5,
// the first point goes from (2, 0, 0) to (0, 2, 0), and a quarter turn on, (0, 1, 0) goes to (-1,
// 0, 0).
void DXFEllipse::outline(std::vector<FloatVector>& out) const
{
    double m[9];
    objectMatrix(extrusion, m);
    const double L = std::sqrt(double(majorAxis.x) * majorAxis.x + double(majorAxis.y) * majorAxis.y +
                               double(majorAxis.z) * majorAxis.z);
    // R turns the x axis onto the major axis' direction, keeping z.
    double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Without a length there is no direction to turn to; the rotation stays the identity and the
    // points all fall on the centre.
    if (L > 0.0) {
        const double ux = majorAxis.x / L, uy = majorAxis.y / L, uz = majorAxis.z / L;
        // v = z x u, w = u x v
        double vx = -uy, vy = ux, vz = 0.0;
        const double vl = std::sqrt(vx * vx + vy * vy);
        // A major axis along z has no part in the xy plane to build v from, so here too the
        // rotation stays the identity.
        if (vl > 0.0) {
            vx /= vl;
            vy /= vl;
            const double wx = uy * vz - uz * vy, wy = uz * vx - ux * vz, wz = ux * vy - uy * vx;
            r[0] = ux;
            r[1] = vx;
            r[2] = wx;
            r[3] = uy;
            r[4] = vy;
            r[5] = wy;
            r[6] = uz;
            r[7] = vz;
            r[8] = wz;
        }
    }
    for (int k = 0;; ++k) {
        const double t = k * kStep;
        if (t > kFullTurn) break;
        const FloatVector p = apply(m, L * std::cos(t), L * axesRatio * std::sin(t), 0.0);
        const FloatVector q = apply(r, p.x, p.y, p.z);
        out.push_back(FloatVector(q.x + centre.x, q.y + centre.y, q.z + centre.z));
    }
}
void DXFEllipse::plot()
{
    beginPlot(true);
    std::vector<FloatVector>& pts = scratch();
    outline(pts);
    drawVertices(GL_LINE_LOOP, pts);
}

// ---------------------------------------------------------------- polyline

DXFPolyLine::DXFPolyLine(const DXFPolyLine& o) : DXFEntity(o), closed(o.closed)
{
    // The count and capacity are set only once the memory is there. If it is not, the copy keeps
    // the base properties and the closed flag but takes no vertices, so a clone that is not null
    // can still be empty.
    if (o.numVertices > 0) {
        vertices = new (std::nothrow) FloatVector[o.numVertices];
        if (vertices == nullptr) {
            messageHook("DXFPolyLine::DXFPolyLine() ==> Insufficient memory!!", 0);
            return;
        }
        std::memcpy(static_cast<void*>(vertices), o.vertices, sizeof(FloatVector) * o.numVertices);
        numVertices = o.numVertices;
        vertexCapacity = o.numVertices;
    }
}
DXFEntity* DXFPolyLine::clone() const { return new (std::nothrow) DXFPolyLine(*this); }
void DXFPolyLine::reset(int line)
{
    resetBase(line);
    delete[] vertices;
    vertices = nullptr;
    numVertices = 0;
    vertexCapacity = 0;
    closed = 0;
}
// Grows the array by doubling: 8, 16, 32 and so on. When it cannot grow, the new vertex is dropped
// with a message and the earlier ones are kept.
void DXFPolyLine::addVertex(const FloatVector& p)
{
    if (numVertices == vertexCapacity) {
        // Beyond this capacity doubling could pass the largest int.
        if (vertexCapacity > (1 << 29)) {
            messageHook("DXFPolyLine::addVertex() ==> Insufficient memory!!", 0);
            return;
        }
        const int grown = vertexCapacity < 8 ? 8 : vertexCapacity * 2;
        FloatVector* bigger = new (std::nothrow) FloatVector[grown];
        // The old array is released only after the new one exists, so a failure here loses nothing
        // already stored.
        if (bigger == nullptr) {
            messageHook("DXFPolyLine::addVertex() ==> Insufficient memory!!", 0);
            return;
        }
        if (numVertices > 0) std::memcpy(static_cast<void*>(bigger), vertices, sizeof(FloatVector) * numVertices);
        delete[] vertices;
        vertices = bigger;
        vertexCapacity = grown;
    }
    vertices[numVertices++] = p;
}
void DXFPolyLine::plot()
{
    beginPlot(true);
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int i = 0; i < numVertices; ++i) glVertex3f(vertices[i].x, vertices[i].y, vertices[i].z);
    glEnd();
}

// ---------------------------------------------------------------- text

DXFText::DXFText(int line) : DXFEntity(line)
{
    // Text is kept solid, since the general default is a broken line that would cut up the strokes
    // of the letters.
    lineType = DXF_LT_CONTINUOUS;
    // -1 marks a character without a glyph; unless it is a space, it is drawn as an empty box.
    for (int& g : glyphs) g = -1;
}

DXFText::DXFText(const DXFText& o)
    : DXFEntity(o), point(o.point), height(o.height), numChars(o.numChars), xScale(o.xScale), angle(o.angle)
{
    lineType = DXF_LT_CONTINUOUS;
    std::memcpy(value, o.value, sizeof(value));
    for (int i = 0; i < capacity; ++i) glyphs[i] = i < numChars ? o.glyphs[i] : -1;
}

DXFEntity* DXFText::clone() const { return new (std::nothrow) DXFText(*this); }

void DXFText::reset(int line)
{
    resetBase(line);
    lineType = DXF_LT_CONTINUOUS;
    point = FloatVector();
    height = 0.0f;
    value[0] = '\0';
    numChars = 0;
    xScale = 1.0f;
    angle = 0.0f;
    for (int& g : glyphs) g = -1;
    // The extents start inside out, so the first corner compared replaces both limits.
    maxEdge = FloatVector(-1e8f, -1e8f, -1e8f);
    minEdge = FloatVector(1e8f, 1e8f, 1e8f);
}

// The copy is bounded by the capacity, and the number it returns becomes the character count that
// layout runs over. The glyph slots are not filled here but through setGlyph.
int DXFText::setValue(const char* text)
{
    numChars = dxfCopyField(value, capacity, text, "DXF text value");
    return numChars;
}

void DXFText::setGlyph(int index, int glyph)
{
    // An index outside the array is ignored.
    if (index >= 0 && index < capacity) glyphs[index] = glyph;
}

// Works out the pen position of each character in font units, before the scaling to the text
// height. Characters without a usable glyph still move the pen, by the average width or, for a
// space, by the space width.
void DXFText::layout(std::vector<Placement>& out) const
{
    out.clear();
    if (charsSet == nullptr) return;
    const int* widths = charsSet->getWidths();
    const int count = charsSet->getCount();
    double p = 0.0;
    for (int i = 0; i < numChars; ++i) {
        const int g = glyphs[i];
        double a;
        // The glyph number is checked against the font, because plot uses it as an index into the
        // display lists.
        if (g >= 0 && g < count && widths != nullptr) {
            out.push_back({GLYPH, g, static_cast<int>(p)});
            a = p + widths[g] * xScale;
        } else if (value[i] != ' ') {
            out.push_back({BOX, -1, static_cast<int>(p)});
            a = p + charsSet->getAverageWidth() * xScale;
        } else {
            out.push_back({SPACE, -1, static_cast<int>(p)});
            a = p + charsSet->getSpaceWidth() * xScale;
        }
        // The pen is cut to a whole number twice, after the character and again after the spacing.
        // With width 10, spacing 2 and factor 0.75 it goes from 7.5 to 7, then from 8.5 to 8; one
        // cut at the end would give 9.
        p = std::trunc(a);
        p = std::trunc(p + charsSet->getCharSpacing() * xScale);
        // A corrupt width factor must not push the pen out of the int range.
        if (!(std::fabs(p) < 1e9)) p = p > 0 ? 1e9 : -1e9;
    }
}

void DXFText::plot()
{
    beginPlot(true);
    if (charsSet == nullptr) return;
    const int minY = charsSet->getMinY(), maxY = charsSet->getMaxY();
    // A font without vertical extent would make the scale below divide by zero.
    if (maxY <= minY) return;
    // Scales the font's full vertical range to the text height: a range from -5 to 15 and height 2
    // give 0.1.
    const double s = height / double(maxY - minY);
    const int* lists = charsSet->getListIds();
    const int aw = charsSet->getAverageWidth();
    std::vector<Placement> places;
    layout(places);
    for (const Placement& pl : places) {
        if (pl.kind == SPACE) continue;
        // OpenGL applies these to the vertices in reverse: first the shift to the pen with the
        // font's lowest line at zero, then the scale, the rotation in degrees, and last the move
        // to the text point. The push and pop keep one character's transform from reaching the
        // next.
        glPushMatrix();
        glTranslatef(point.x, point.y, point.z);
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        glScaled(s, s, 1.0);
        glTranslated(pl.pen, -minY, 0.0);
        if (pl.kind == GLYPH) {
            if (lists != nullptr) glCallList(static_cast<GLuint>(lists[pl.glyph]));
        } else {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glBegin(GL_POLYGON);
            glVertex2i(0, minY);
            glVertex2i(aw, minY);
            glVertex2i(aw, maxY);
            glVertex2i(0, maxY);
            glEnd();
        }
        glPopMatrix();
    }
}

// Estimates the box from the average width, not the real glyphs, and widens the stored extents
// without resetting them. Four characters of height 2 at factor 1, with vertical range 20, average
// width 10 and spacing 2, give a length of 4 * 2 / 2 * 1.2 = 4.8.
void DXFText::setEdgeCorners()
{
    double L = 0.0;
    if (charsSet != nullptr && charsSet->getAverageWidth() > 0 && charsSet->getMaxY() > charsSet->getMinY()) {
        const double aw = charsSet->getAverageWidth();
        const double aspect = (charsSet->getMaxY() - charsSet->getMinY()) / aw;
        L = numChars * double(xScale) * height / aspect * (charsSet->getCharSpacing() / aw + 1.0);
    }
    const double t = angle * M_PI / 180.0;
    const FloatVector p0 = point;
    // The upper left corner lies one text height from the point, at a right angle to the writing
    // direction, so turned text gets a correct box too.
    const FloatVector p1(static_cast<float>(point.x + height * std::cos(t + M_PI / 2)),
                         static_cast<float>(point.y + height * std::sin(t + M_PI / 2)), point.z);
    const float dx = static_cast<float>(L * std::cos(t)), dy = static_cast<float>(L * std::sin(t));
    const FloatVector p2(p0.x + dx, p0.y + dy, p0.z);
    const FloatVector p3(p1.x + dx, p1.y + dy, p1.z);
    for (const FloatVector& c : {p0, p1, p2, p3}) {
        maxEdge.x = std::fmax(maxEdge.x, c.x);
        maxEdge.y = std::fmax(maxEdge.y, c.y);
        maxEdge.z = std::fmax(maxEdge.z, c.z);
        minEdge.x = std::fmin(minEdge.x, c.x);
        minEdge.y = std::fmin(minEdge.y, c.y);
        minEdge.z = std::fmin(minEdge.z, c.z);
    }
}

// ---------------------------------------------------------------- insert

DXFEntity* DXFInsert::clone() const { return new (std::nothrow) DXFInsert(*this); }
void DXFInsert::reset(int line)
{
    resetBase(line);
    block = nullptr;
    insertionPnt = FloatVector();
    scaleFactors = FloatVector(1.0f, 1.0f, 1.0f);
    angle = 0.0f;
}
// A block point is moved by the base point, scaled, turned and then put at the insertion point.
// With base (1, 0), scale 2, angle 90 and insertion (10, 0), the point (2, 0) becomes (1, 0), (2,
// 0), (0, 2) and finally (10, 2).
void DXFInsert::plot()
{
    beginPlot(false);
    if (block == nullptr) {
        messageHook("DXFInsert::plot() ==> No associated DXFBlock!!", 0);
        return;
    }
    glPushMatrix();
    glTranslatef(insertionPnt.x, insertionPnt.y, insertionPnt.z);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(scaleFactors.x, scaleFactors.y, scaleFactors.z);
    glTranslatef(-block->basePoint.x, -block->basePoint.y, -block->basePoint.z);
    // While the drawing's own list is being compiled, only the call is recorded, so the block's
    // list is looked up again at each replay.
    glCallList(static_cast<GLuint>(block->listId));
    glPopMatrix();
}
// Sets no extents; it only reports a missing block.
void DXFInsert::setEdgeCorners()
{
    if (block == nullptr) messageHook("DXFInsert::setEdgeCorners() ==> No associated DXFBlock!!", 0);
}

// ---------------------------------------------------------------- block

DXFBlock::DXFBlock(int id) : listId(id) { std::strcpy(name, "*** NAMELESS ***"); }

DXFBlock::DXFBlock(const DXFBlock& o)
    : MyNode<DXFBlock>(o), viewer(o.viewer), listId(o.listId), basePoint(o.basePoint), visible(o.visible)
{
    std::memcpy(name, o.name, sizeof(name));
    const Node<DXFEntity>* n = o.entities.head;
    for (int i = 0; i < o.entities.count && n != nullptr; ++i, n = n->nextNode()) entities.addTail(n->element);
}

DXFBlock::~DXFBlock()
{
    entities.freeNodes(1);
    // Without a widget no list was ever compiled (and no context is current).
    if (viewer != nullptr && listId > 0) glDeleteLists(static_cast<GLuint>(listId), 1);
}

void DXFBlock::reset(int id)
{
    entities.freeNodes(1);
    listId = id;
    std::strcpy(name, "*** NAMELESS ***");
    basePoint = FloatVector();
    visible = 1;
    // With no viewer the destructor leaves the display list alone, so one has to be set again once
    // a list is compiled for this block.
    viewer = nullptr;
}

const char* DXFBlock::setName(const char* text)
{
    dxfCopyField(name, sizeof(name), text, "DXF block name");
    // Points just past the terminator of the source text, even when the stored name was cut short:
    // for "AB" it is text + 3. The text must not be null, and the result may be read only if more
    // data follows.
    return text + std::strlen(text) + 1;
}

// ---------------------------------------------------------------- drawing

DXFDrawing::DXFDrawing(const char* name, float scale) : floorPlanScale(scale)
{
    dxfCopyField(fileName, sizeof(fileName), name, "DXF plan file name");
    // Stored by columns, as glMultMatrixd expects: the first four numbers are where the x axis
    // goes.
    static const double iso[16] = {0.707107, -0.408248, -0.57735, 0, 0.707107, 0.408248, 0.57735, 0,
                                   0, 0.816497, -0.57735, 0, 0, 0, 0, 1.0};
    isometricMatrix = new double[16];
    std::memcpy(isometricMatrix, iso, sizeof(iso));
}

DXFDrawing::~DXFDrawing()
{
    entities.freeNodes(1);
    blocks.freeNodes(1);
    delete[] isometricMatrix;
}

// Entries already present win, so of two blocks with the same name or id the first is found. The
// name key is a view into the block's own buffer; the block must keep its name and stay alive as
// long as the entry is used.
void DXFDrawing::indexBlock(DXFBlock* b, int position) const
{
    blockPositionByName.try_emplace(std::string_view(b->name), position);
    blockByListId.try_emplace(b->listId, b);
}

void DXFDrawing::reindexBlocksIfChanged() const
{
    // The change mark belongs to the block lists as a whole, not to this one, so a change in
    // another drawing also causes a rebuild. That costs time but does not alter the answers.
    if (indexedListChanges == List<DXFBlock>::changes()) return;
    blockPositionByName.clear();
    blockByListId.clear();
    const Node<DXFBlock>* n = blocks.head;
    for (int i = 0; i < blocks.count && n != nullptr; ++i, n = n->nextNode()) indexBlock(n->element, i);
    indexedListChanges = List<DXFBlock>::changes();
}

void DXFDrawing::addBlock(DXFBlock* b)
{
    // Bring the index up to date before adding. The mark taken at the end would otherwise hide
    // earlier changes that were never indexed.
    reindexBlocksIfChanged();
    const int position = blocks.count;
    if (blocks.addTail(b) == nullptr) {
        // The drawing owns what it is handed, kept or not.
        delete b;
        return;
    }
    indexBlock(b, position);
    indexedListChanges = List<DXFBlock>::changes();
}

int DXFDrawing::blockIdByName(const char* name) const
{
    reindexBlocksIfChanged();
    const auto found = blockPositionByName.find(std::string_view(name));
    if (found == blockPositionByName.end() || blocks.head == nullptr) return -1;
    // The id is counted from the first block's id and not read from the block found, so the ids
    // must run in list order without gaps: first id 100 and position 3 give 103. An unknown name
    // gives -1.
    return blocks.head->element->listId + found->second;
}

// Unlike the search by name this uses the id stored in each block, and gives null when there is
// none.
DXFBlock* DXFDrawing::blockById(int id) const
{
    reindexBlocksIfChanged();
    const auto found = blockByListId.find(id);
    return found != blockByListId.end() ? found->second : nullptr;
}

// The caller supplies the list id; the flag chooses which member remembers it. The commands are
// recorded without being drawn.
int DXFDrawing::compileGLList(int id, bool auxiliary)
{
    (auxiliary ? auxListId : listId) = id;
    glNewList(static_cast<GLuint>(id), GL_COMPILE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Shifts the whole plan by its origin. Since the shift is recorded, a later change of the
    // origin needs a new compilation.
    glTranslated(-origin.x, -origin.y, -origin.z);
    const Node<DXFEntity>* n = entities.head;
    for (int i = 0; i < entities.count && n != nullptr; ++i, n = n->nextNode()) n->element->plot();
    glPopMatrix();
    glEndList();
    return id;
}

// Clears the window, sets the projection from the window corners and replays the list. The corners
// must differ in x and in y, because glOrtho rejects an empty range.
void DXFDrawing::plotFromGLList(bool whiteBackground)
{
    const bool iso = viewer != nullptr && viewer->isIsometric();
    if (!iso && whiteBackground) glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    else glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(windowMinEdgeCorner.x, windowMaxEdgeCorner.x, windowMinEdgeCorner.y, windowMaxEdgeCorner.y,
            -1000000.0, 1000000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (iso) glMultMatrixd(isometricMatrix);
    glPushMatrix();
    // The translation is multiplied by the plan scale to bring it into the units of the drawing.
    glTranslated(-floorPlanScale * systemTranslation.x, -floorPlanScale * systemTranslation.y,
                 -floorPlanScale * systemTranslation.z);
    // This id stands for no list compiled yet. The window has already been cleared by now, and the
    // matrix must be popped before leaving to keep the stack balanced.
    if (listId == -67) {
        messageHook(iso ? "DXFDrawing::plotFromGLList() ==> No GL display list exists!!"
                        : "DXFDrawing::plotFromGLList() ==> No GL DXF display list exists!!",
                    0);
        glPopMatrix();
        return;
    }
    // The viewer cannot be null here, since iso is true only with one.
    if (iso) viewer->drawExtraBits(1);
    glCallList(static_cast<GLuint>(listId));
    glPopMatrix();
}

// Known extents become the window as they are. Otherwise plan and window get a huge square about
// zero, whose centre is 0 in x and y; z is left as it was.
void DXFDrawing::finaliseExtents()
{
    if (extentsKnown) {
        windowMaxEdgeCorner = maxEdgeCorner;
        windowMinEdgeCorner = minEdgeCorner;
        return;
    }
    maxEdgeCorner.x = maxEdgeCorner.y = windowMaxEdgeCorner.x = windowMaxEdgeCorner.y = 6.0e10f;
    minEdgeCorner.x = minEdgeCorner.y = windowMinEdgeCorner.x = windowMinEdgeCorner.y = -6.0e10f;
}

FloatVector DXFDrawing::getPlanCentre() const
{
    return FloatVector((maxEdgeCorner.x + minEdgeCorner.x) * 0.5f, (maxEdgeCorner.y + minEdgeCorner.y) * 0.5f,
                       (maxEdgeCorner.z + minEdgeCorner.z) * 0.5f);
}

FloatVector DXFDrawing::getWindowCentre() const
{
    return FloatVector((windowMaxEdgeCorner.x + windowMinEdgeCorner.x) * 0.5f,
                       (windowMaxEdgeCorner.y + windowMinEdgeCorner.y) * 0.5f,
                       (windowMaxEdgeCorner.z + windowMinEdgeCorner.z) * 0.5f);
}

float DXFDrawing::getAspectRatio() const
{
    // A plan without height would divide by zero, so a fixed ratio stands in.
    if (maxEdgeCorner.y == minEdgeCorner.y) return 10.0f;
    return getWidth() / getHeight();
}

// Null tells the caller that no isometric matrix applies. The matrix returned still belongs to the
// drawing and goes with it.
const double* DXFDrawing::isometricMatrixFor(bool force) const
{
    if (force || (viewer != nullptr && viewer->isIsometric())) return isometricMatrix;
    return nullptr;
}
