// The bend manipulator's picture, drawn every frame while the user drags:
// the two pipes as green tubes and the bend as a yellow torus section.
#include "ObjectDrawersInstall.h"

#include "modeller/entities/BendSolver.h"

#include <GL/gl.h>

#include <cmath>
#include <iostream>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kRingPoints = 20;

void vertex(const Vector& p) { glVertex3d(p.x, p.y, p.z); }

// A tube of radius r from a to b, its facets shaded in greens.
void drawTube(const Vector& a, const Vector& b, double r)
{
    const Vector axis = b - a;
    if (!(vectorLength(axis) > 0.0))
        return;
    const Vector w = unitVector(axis);
    const Vector u = perpendicularVector(w);
    const Vector v = crossProduct(w, u);
    const auto rim = [&](int i) {
        const double t = 2.0 * kPi * i / BendSolver::segmentCount;
        return (u * std::cos(t) + v * std::sin(t)) * r;
    };
    const auto shade = [](int i) { return std::cos(4.0 * kPi * i / BendSolver::segmentCount) * 0.15 + 0.65; };
    glBegin(GL_QUADS);
    for (int i = 0; i < BendSolver::segmentCount; ++i) {
        const Vector p = rim(i), q = rim(i + 1);
        glColor3d(0.0, shade(i), 0.0);
        vertex(a + p);
        vertex(b + p);
        glColor3d(0.0, shade(i + 1), 0.0);
        vertex(b + q);
        vertex(a + q);
    }
    glEnd();
}

}  // namespace

bool drawBendSolver(const BendSolver& self)
{
    drawTube(self.pipe1OtherEnd_, self.pipe1BendEnd_, self.pipeRadius_);
    drawTube(self.pipe2OtherEnd_, self.pipe2BendEnd_, self.pipeRadius_);

    // The bend's frame: origin at pipe 1's tangent point, y along pipe 1 into
    // the bend, z the normal of the bend's plane; the centre lies at -R on x.
    const Vector d1 = unitVector(self.pipe1BendEnd_ - self.pipe1OtherEnd_);
    const Vector d2 = unitVector(self.pipe2BendEnd_ - self.pipe2OtherEnd_);
    Vector n = crossProduct(d1, d2);
    if (!(vectorLength(n) > 1e-12))
        n = perpendicularVector(d1);
    n = unitVector(n);
    const Vector x = crossProduct(n, d1);
    const Vector centre = self.pipe1BendEnd_ - x * self.bendRadius_;
    // A point of the ring turned by phi about the bend's axis, k-th around the tube.
    const auto point = [&](int ring, int k) {
        const double phi = -self.angle_ * ring / BendSolver::segmentCount;
        const double psi = kPi * k / 10.0;
        const double c = std::cos(phi), s = std::sin(phi);
        // Radial direction from the centre and the sweep direction at phi.
        const Vector radial = x * c - d1 * s;
        const Vector offset = radial * (self.bendRadius_ + self.pipeRadius_ * std::cos(psi)) + n * (self.pipeRadius_ * std::sin(psi));
        return centre + offset;
    };
    const Vector first = point(0, 0);
    std::cout << "bendRadius " << self.bendRadius_ << " pipeRadius " << self.pipeRadius_ << " first point " << first.x << " "
              << first.y << " " << first.z << std::endl;
    glBegin(GL_QUADS);
    for (int ring = 0; ring < BendSolver::segmentCount; ++ring)
        for (int k = 0; k < kRingPoints; ++k) {
            const double c = std::cos(2.0 * kPi * k / 10.0) * 0.15 + 0.65;
            glColor3d(c, c, 0.0);
            vertex(point(ring, k));
            vertex(point(ring + 1, k));
            vertex(point(ring + 1, k + 1));
            vertex(point(ring, k + 1));
        }
    glEnd();
    return true;
}
