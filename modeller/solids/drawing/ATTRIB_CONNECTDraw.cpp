// Drawing of a connection's frame, apart from its kernel data.

#include "modeller/solids/ATTRIB_CONNECT.h"

#include "core/MatrixStack.h"

#include <GL/gl.h>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double axisLength = 0.1;
constexpr double strokeLength = 0.05;

// An axis from p along a (0.1 long) and its two arrow-head strokes, turned
// about the rotation vectors +-pi/6 times turn.
void drawArrow(const SPAposition& p, const SPAvector& a, const SPAvector& turn)
{
    const double tip[3] = {p.x() + axisLength * a.x(), p.y() + axisLength * a.y(), p.z() + axisLength * a.z()};
    glVertex3d(p.x(), p.y(), p.z());
    glVertex3d(tip[0], tip[1], tip[2]);
    const double back[3] = {-strokeLength * a.x(), -strokeLength * a.y(), -strokeLength * a.z()};
    for (double sign : {1.0, -1.0}) {
        const double rv[3] = {sign * kPi / 6 * turn.x(), sign * kPi / 6 * turn.y(), sign * kPi / 6 * turn.z()};
        double r[9];
        double stroke[3];
        rotvec2mat(rv, r);
        mmul(3, 3, 1, r, back, stroke);
        glVertex3d(tip[0], tip[1], tip[2]);
        glVertex3d(tip[0] + stroke[0], tip[1] + stroke[1], tip[2] + stroke[2]);
    }
}
}  // namespace

bool ATTRIB_CONNECT::drawAxes() const
{
    glBegin(GL_LINES);
    glColor3d(1, 0, 0);
    drawArrow(position, direction, upDirection);
    glColor3d(0, 1, 0);
    drawArrow(position, upDirection, direction);
    glEnd();
    return true;
}
