#include "TangentPlanes.h"

#include "PointNeighbours.h"

#include "core/fit/PlaneCore.h"
#include "core/fit/RobustFitter.h"

#include <memory>

int fitTangentPlane(RobustFitter& fitter, MeshPoint& point, std::int32_t index)
{
    // The full count: a neighbourhood of 256 points is a full one, not none.
    const int count = point.neighbourCount;
    if (count <= 0 || !point.neighbours || fitter.loadPoints(point.neighbours, &count) <= 0)
        return -1;
    fitter.setRandomSeed(static_cast<std::uint32_t>(index) + 1u);
    const std::unique_ptr<PlaneCore> plane(fitter.fitPlane(false));
    point.setTangentPlane(plane.get());
    return plane ? 0 : 1;
}
