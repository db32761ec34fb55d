/*
 * Flips a flag at each polygon edge crossed by the ray from the point towards +x.
 */
#include "PointInPolygon.h"

int isPointInPolygon(const List<BoundaryPoint>& polygon, const Point& point)
{
    int inside = 0;
    if (!polygon.head)
        return 0;
    for (const Node<BoundaryPoint>* n = polygon.head; n; n = n->next) {
        const Vector& p = n->element->position;
        const Vector& q = (n->next ? n->next : polygon.head)->element->position;
        // Half-open ranges in y count a vertex passed through once and skip horizontal edges, so
        // q.y - p.y is not zero below.
        if ((p.y <= point.y && point.y < q.y) || (q.y <= point.y && point.y < p.y)) {
            const double x = p.x + (q.x - p.x) * (point.y - p.y) / (q.y - p.y);
            if (x > point.x)
                inside ^= 1;
        }
    }
    return inside;
}
