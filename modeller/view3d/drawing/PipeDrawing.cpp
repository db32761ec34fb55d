// A pipe's connector discs: one short disc at every connector, a little
// wider than the pipe, green when joined and red when free (free ends also
// show their axes). Compiled once into the connector list, which goes when
// the body changes.
#include "ObjectDrawersInstall.h"

#include "modeller/entities/ObjectDrawing.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// 24 segments put a rim point every 15 degrees.
constexpr int kDiscSegments = 24;
constexpr double kDiscThickness = 0.015;

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
Vector toVector(const SPAvector& p) { return Vector(p.x(), p.y(), p.z()); }

Vector cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A closed disc of the radius from position along direction, thickness deep.
void drawDisc(const Vector& position, const Vector& direction, double radius, bool joined)
{
    // A zero direction cannot be normalised, so the x axis stands in for it. u and w then span the
    // plane of the disc.
    const Vector d = vectorLength(direction) > 0.0 ? unitVector(direction) : Vector(1, 0, 0);
    const Vector u = perpendicularVector(d);
    const Vector w = cross(d, u);
    const Vector top = position + d * kDiscThickness;
    // The offsets are worked out once and shared by both caps and the wall, so their edges meet
    // exactly.
    Vector ring[kDiscSegments];
    for (int i = 0; i < kDiscSegments; ++i) {
        const double a = 2.0 * std::numbers::pi * i / kDiscSegments;
        ring[i] = (u * std::cos(a) + w * std::sin(a)) * radius;
    }
    if (joined)
        glColor3d(0.0, 1.0, 0.0);
    else
        glColor3d(1.0, 0.0, 0.0);
    for (const Vector& centre : {position, top}) {
        glBegin(GL_TRIANGLE_FAN);
        glVertex3d(centre.x, centre.y, centre.z);
        // The loop runs one past the last segment: 24 % 24 is 0, so the first rim point is sent
        // again and closes the fan. The wall below closes the same way.
        for (int i = 0; i <= kDiscSegments; ++i) {
            const Vector p = centre + ring[i % kDiscSegments];
            glVertex3d(p.x, p.y, p.z);
        }
        glEnd();
    }
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= kDiscSegments; ++i) {
        const Vector a = position + ring[i % kDiscSegments], b = top + ring[i % kDiscSegments];
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
    }
    glEnd();
}

}  // namespace

// The first call compiles and draws the list, and later calls replay it. Colours and axes are
// baked in, so a connector joined or freed afterwards shows only once connectorListId is back at
// 0. The result is true on every path, even when nothing is drawn.
bool drawPipeConnectors(PipeObject& self)
{
    // Over a bubble view the pipe's ends stay unmarked.
    if (bubbleOverlayMask() != 0)
        return true;
    if (self.connectorListId != 0) {
        glCallList(static_cast<GLuint>(self.connectorListId));
        return true;
    }
    if (self.body == nullptr)
        return true;
    const GLuint id = glGenLists(1);
    // No list could be had; the stored id stays 0, so the next draw tries again.
    if (id == 0)
        return true;
    // Two per cent wider than the pipe, so the disc stands proud of the wall: a radius of 0.1
    // gives 0.102.
    const double radius = 1.02 * self.getRadius();
    glNewList(id, GL_COMPILE_AND_EXECUTE);
    for (ATTRIB_CONNECT* c : self.connectorList()) {
        drawDisc(toVector(c->getPosition()), toVector(c->getDirection()), radius, c->isConnected());
        if (!c->isConnected())
            c->drawAxes();
    }
    glEndList();
    self.connectorListId = static_cast<int>(id);
    return true;
}

bool drawPipePreview(PipeObject& self, int n)
{
    // Fewer than three points enclose no area.
    if (n < 3)
        n = 3;
    // The tube's frame: local x along the tube, y and z across it.
    const Vector along = self.previewEnd - self.previewStart;
    const double length = vectorLength(along);
    // With start and end in one place the division is skipped and the tube collapses to a flat
    // disc across x.
    const Vector x = length > 0.0 ? along * (1.0 / length) : Vector(1, 0, 0);
    const Vector y = perpendicularVector(x);
    const Vector z = cross(x, y);
    const GLuint id = glGenLists(1);
    if (id == 0)
        return true;
    glNewList(id, GL_COMPILE_AND_EXECUTE);
    self.facetListId = static_cast<int>(id);
    // The columns are x, y, z and the start point, so local (length, 0, 0) lands on previewEnd.
    // The matrix is compiled into the list, which therefore places itself when replayed.
    const GLdouble frame[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0,
                                self.previewStart.x, self.previewStart.y, self.previewStart.z, 1};
    glPushMatrix();
    glMultMatrixd(frame);
    // Point i keeps its y at 2i and its z at 2i + 1.
    std::vector<double> ring(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        ring[2 * i] = self.previewRadius * std::cos(a);
        ring[2 * i + 1] = self.previewRadius * std::sin(a);
    }
    glBegin(GL_QUADS);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // Imitates shading without lights: green swings twice per turn between 0.5 and 0.8. It is
        // 0.8 at i = 0, 0.5 after a quarter turn and 0.8 again after half. gj equals the next
        // facet's gi, so no seam shows.
        const double gi = std::cos(4.0 * std::numbers::pi * i / n) * 0.15 + 0.65;
        const double gj = std::cos(4.0 * std::numbers::pi * j / n) * 0.15 + 0.65;
        glColor3d(0.0, gi, 0.0);
        glVertex3d(0.0, ring[2 * i], ring[2 * i + 1]);
        glVertex3d(length, ring[2 * i], ring[2 * i + 1]);
        glColor3d(0.0, gj, 0.0);
        glVertex3d(length, ring[2 * j], ring[2 * j + 1]);
        glVertex3d(0.0, ring[2 * j], ring[2 * j + 1]);
    }
    glEnd();
    glColor3d(0.0, 1.0, 0.0);
    for (const double at : {0.0, length}) {
        glBegin(GL_POLYGON);
        for (int i = 0; i < n; ++i)
            glVertex3d(at, ring[2 * i], ring[2 * i + 1]);
        glEnd();
    }
    glPopMatrix();
    glEndList();
    return true;
}
