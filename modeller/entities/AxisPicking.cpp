// The point of an object's axis under a window point: the pick of a split,
// branch or extension position on a pipe or cone drawn in the 3D window.
#include "EntityHost.h"
#include "Global3DEntity.h"

bool Global3DEntity::axisPointUnderPick(double x, double y, Vector& local)
{
    RotVkNode* host = getHostNode();
    const ModelDocument* document = hostDocument(host);
    if (!documentHasProjection(document)) return false;
    Vector S, E;
    getStartPoint(S, nullptr);
    getEndPoint(E, nullptr);
    groupToWorldFrame(S, S, false);
    groupToWorldFrame(E, E, false);
    hostLocalToWorld(host, S, S);
    hostLocalToWorld(host, E, E);
    const Vector I = documentProjectToScreen(document, S), J = documentProjectToScreen(document, E);
    // The foot of the perpendicular from the pick onto the axis image, along
    // the image's own direction: an image parallel to a window axis has no
    // finite slope. An axis seen end on images to one point, which is then
    // the foot.
    const double dx = J.x - I.x, dy = J.y - I.y;
    const double length2 = dx * dx + dy * dy;
    double X = I.x, Y = I.y;
    if (length2 > 0.0) {
        const double t = ((x - I.x) * dx + (y - I.y) * dy) / length2;
        X = I.x + t * dx;
        Y = I.y + t * dy;
    }
    const Vector C = documentUnprojectFromScreen(document, X, Y, 0.0);
    const Vector V = documentViewerPosition(document);
    // The view ray through the foot meets the axis; the point of the axis
    // nearest the ray is taken in space, not in the world's XY plane, where
    // an upright axis would be a single point and meet no ray.
    const Vector d = E - S;
    const Vector r = unitVector(C - V);
    const Vector w = S - V;
    const double a = dotProduct(d, d), b = dotProduct(d, r), e = dotProduct(d, w), f = dotProduct(r, w);
    const double denominator = a - b * b;
    Vector onAxis = S;
    if (a > 0.0) {
        // Seen end on the ray runs along the axis: the axis point nearest the eye.
        const double s = denominator > 1e-12 * a ? (b * f - e) / denominator : -e / a;
        onAxis = S + d * s;
    }
    hostWorldToLocal(host, local, onAxis);
    worldToGroupFrame(this, local, local, false);
    return true;
}
