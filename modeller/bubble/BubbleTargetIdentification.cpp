/*
 * Keeps the one pick type that all callers share and, beside it, plain rules that turn a type,
 * size, residual, distance or direction into a choice. Only currentBubbleTargetType holds state;
 * the other functions depend on nothing but their arguments.
 */
#include "modeller/bubble/BubbleTargetIdentification.h"

#include <algorithm>
#include <cmath>

int& currentBubbleTargetType()
{
    static int type = 1;
    return type;
}

int nextBubbleTargetType(int type, bool forward)
{
    switch (type) {
    case 2: return forward ? 1 : 5;
    case 1: return forward ? 4 : 2;
    case 4: return forward ? 5 : 1;
    case 5: return forward ? 2 : 4;
    default: return forward ? 2 : 5;
    }
}

int targetTypeCursorIndex(int type)
{
    static const int cursors[6] = {1, 0, 4, 2, 3, 20};
    return type >= 0 && type < 6 ? cursors[type] : 1;
}

double zoomForTargetPixels(double width, double height)
{
    // A target of 25 x 12 pixels gives trunc(41.67) * 0.01 = 0.41, so the zoom is 0.5.
    const double x = std::trunc(std::max(width, height) * 10.0 / 6.0) * 0.01;
    if (x > 0.5) return 1.0;
    if (x > 0.25) return 0.5;
    if (x > 0.125) return 0.25;
    if (x > 0.0625) return 0.125;
    return 0.0625;
}

int gradeForResidual(double residual, double threshold)
{
    if (residual < threshold) return 0;
    if (residual < 2.0 * threshold) return 1;
    return 2;
}

double referenceTargetDistanceBound(double realParameter, int integerParameter)
{
    return (realParameter < 0.0001 ? double(integerParameter) : realParameter) * 0.001;
}

const TargetPos* chooseNextReferenceTarget(const TargetTable& references, const std::set<std::string>& visited,
                                           double bound, int centreColumn, int centreRow)
{
    const TargetPos* chosen = nullptr;
    // Starting at the bound refuses a target lying exactly on it; of equally near targets the
    // first one met stays.
    double best = bound;
    for (const auto& [name, target] : references) {
        if (visited.count(name) != 0) continue;
        if (int(target.x) == centreColumn || int(target.y) == centreRow) continue;
        const double d = std::sqrt(double(target.position.x) * target.position.x +
                                   double(target.position.y) * target.position.y +
                                   double(target.position.z) * target.position.z);
        if (d < best) {
            best = d;
            chosen = &target;
        }
    }
    return chosen;
}

bool targetFacesScanner(const Vector& n, const Vector& p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // A position at the scanner itself has no line of sight, and the division below would be by
    // zero.
    if (length == 0) return false;
    // The absolute value accepts a normal pointing either way; 0.5 allows up to 60 degrees between
    // normal and ray.
    return std::abs((n.x * p.x + n.y * p.y + n.z * p.z) / length) >= 0.5;
}

bool isWithinPredictionRange(const Vector& p) { return p.x * p.x + p.y * p.y + p.z * p.z < 2809.0; }
