/*
 * Builds the sphere, cylinder, cone and plane cores from fitted values and describes them as HTML.
 * Constructors other than copies make sure that the shared number and unit formatters and the
 * class's own describe hook are set. The describe methods convert their fields to text, fill their
 * entry of infoTextFormats and leave the new array and the optional printing to coretext::finish.
 * The hooks are atomic and kept per class, so replacing the one for spheres leaves cylinders,
 * cones and planes as they were.
 */
#include "ConeCore.h"
#include "CylinderCore.h"
#include "PlaneCore.h"
#include "SphereCore.h"

#include "AlgebraicModel.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<CoreDescribeHook> sphereHook{nullptr};
std::atomic<CoreDescribeHook> cylinderHook{nullptr};
std::atomic<CoreDescribeHook> coneHook{nullptr};
std::atomic<CoreDescribeHook> planeHook{nullptr};

// Fills only hooks that are null, so one chosen by the program survives. A describe hook set back
// to null becomes printCoreDescription again when the next core of that class is constructed other
// than by copying.
void installDefaults(std::atomic<CoreDescribeHook>& hook)
{
    // Read first: every core made (a million planes kept in the points of a
    // cloud) would otherwise take three locked exchanges that change nothing.
    if (hook.load() && getCoreNumberFormatter() && getCoreUnitSuffix())
        return;
    installDefaultCoreFormatters();
    CoreDescribeHook none = nullptr;
    hook.compare_exchange_strong(none, &printCoreDescription);
}

std::string unit()
{
    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // suffix; a null pointer or null text gives an empty unit.
    CoreUnitSuffix suffix = getCoreUnitSuffix();
    const char* text = suffix ? suffix() : nullptr;
    return text ? text : "";
}
}  // namespace

// ---- SphereCore ---------------------------------------------------------------

SphereCore::SphereCore() { installDefaults(sphereHook); }

SphereCore::SphereCore(const double* p) : radius(p[0]), centre(p[1], p[2], p[3]) { installDefaults(sphereHook); }

void SphereCore::setDescribeHook(CoreDescribeHook hook) { sphereHook.store(hook); }
CoreDescribeHook SphereCore::getDescribeHook() { return sphereHook.load(); }

char* SphereCore::describe(bool print)
{
    // The temporary strings behind c_str() live until the whole expression ends, which is after
    // format has copied their text. Their order must match the conversions of the sphere entry.
    const std::string text =
        coretext::format(infoTextFormats[5], "[Class SphereCore]", coretext::number(radius).c_str(),
                         coretext::coordinates(centre.x, centre.y, centre.z).c_str(), unit().c_str());
    return coretext::finish(text, print, sphereHook.load());
}

// ---- CylinderCore ---------------------------------------------------------------

CylinderCore::CylinderCore() { installDefaults(cylinderHook); }

CylinderCore::CylinderCore(const double* p)
    : radius(p[2]), start(p[3], p[4], p[5])
{
    direction = unitVector(anglesToAxis(p[0], p[1]));
    // The parameters hold a point on the axis but no length, so the cylinder starts out one unit
    // long: start (0, 0, 0) with direction (0, 0, 1) gives end (0, 0, 1). Direction must be set
    // before this line.
    end = start + direction;
    installDefaults(cylinderHook);
}

void CylinderCore::setDescribeHook(CoreDescribeHook hook) { cylinderHook.store(hook); }
CoreDescribeHook CylinderCore::getDescribeHook() { return cylinderHook.load(); }

void CylinderCore::setGeometry(double newRadius, const Vector& newStart, const Vector& newEnd)
{
    radius = newRadius;
    start = newStart;
    end = newEnd;
}

void CylinderCore::setEndPoints(const Vector& newStart, const Vector& newEnd)
{
    start = newStart;
    end = newEnd;
}

void CylinderCore::getEndPoints(Vector& outStart, Vector& outEnd) const
{
    outStart = start;
    outEnd = end;
}

void CylinderCore::copy(const CylinderCore& other)
{
    radius = other.radius;
    start = other.start;
    end = other.end;
    direction = other.direction;
    spareCode = other.spareCode;
    spareValue = other.spareValue;
    spareMarker = other.spareMarker;
}

char* CylinderCore::describe(bool print)
{
    const std::string u = unit();
    const std::string text = coretext::format(
        infoTextFormats[3], "[Class CylinderCore]", coretext::number(2 * radius).c_str(),
        coretext::number(vectorLength(end - start)).c_str(), direction.x, direction.y, direction.z,
        coretext::coordinates(start.x, start.y, start.z).c_str(), u.c_str(),
        coretext::coordinates(end.x, end.y, end.z).c_str(), u.c_str());
    return coretext::finish(text, print, cylinderHook.load());
}

// ---- ConeCore ---------------------------------------------------------------------

ConeCore::ConeCore() { installDefaults(coneHook); }

ConeCore::ConeCore(const double* p) : apex(p[3], p[4], p[5]), slope(p[2])
{
    direction = unitVector(anglesToAxis(p[0], p[1]));
    installDefaults(coneHook);
}

void ConeCore::setDescribeHook(CoreDescribeHook hook) { coneHook.store(hook); }
CoreDescribeHook ConeCore::getDescribeHook() { return coneHook.load(); }

char* ConeCore::describeSpan(bool print, const Vector* first, const Vector* second)
{
    // A missing first point puts the start at the apex, with diameter 0. A missing second point
    // puts the end one unit along direction, where the distance is 1 and the diameter therefore 2
    // * slope.
    const Vector s = first ? *first : apex;
    const Vector e = second ? *second : apex + direction;
    const double firstDiameter = first ? 2 * vectorLength(s - apex) * slope : 0.0;
    const double secondDiameter = second ? 2 * vectorLength(e - apex) * slope : 2 * slope;
    const std::string u = unit();
    const std::string text = coretext::format(
        infoTextFormats[6], "[Class ConeCore]", coretext::number(firstDiameter).c_str(),
        coretext::number(secondDiameter).c_str(), coretext::number(vectorLength(e - s)).c_str(), direction.x,
        direction.y, direction.z, coretext::coordinates(s.x, s.y, s.z).c_str(), u.c_str(),
        coretext::coordinates(e.x, e.y, e.z).c_str(), u.c_str());
    return coretext::finish(text, print, coneHook.load());
}

// ---- PlaneCore --------------------------------------------------------------------

PlaneCore::PlaneCore() { installDefaults(planeHook); }

PlaneCore::PlaneCore(const Vector& planeNormal, double planeDistance)
    : normal(planeNormal), distance(planeDistance)
{
    installDefaults(planeHook);
}

// Installs no hooks, because the core being copied goes back to one whose constructor already did
// so.
PlaneCore::PlaneCore(const PlaneCore& other)
    : SurfaceCore(other), normal(other.normal), distance(other.distance), spareCode(other.spareCode),
      centre(other.centre), spareMarker(other.spareMarker)
{
}

PlaneCore& PlaneCore::operator=(const PlaneCore& other)
{
    normal = other.normal;
    distance = other.distance;
    return *this;
}

void PlaneCore::setDescribeHook(CoreDescribeHook hook) { planeHook.store(hook); }
CoreDescribeHook PlaneCore::getDescribeHook() { return planeHook.load(); }

void PlaneCore::set(const Vector& planeNormal, double planeDistance)
{
    normal = planeNormal;
    distance = planeDistance;
}

void PlaneCore::flip()
{
    // Both signs change together so that the plane keeps its points: normal (0, 0, 1) with
    // distance 5 becomes (0, 0, -1) with -5. Negating one alone would mirror the plane through the
    // origin.
    normal = -normal;
    distance = -distance;
}

char* PlaneCore::describe(bool print)
{
    // The plane entry ends with a thickness conversion that needs an argument, so zero is passed
    // and the default formatter shows "0.0000 m".
    const std::string text =
        coretext::format(infoTextFormats[4], "[Class PlaneCore]", normal.x, normal.y, normal.z,
                         coretext::number(distance).c_str(), coretext::number(0.0).c_str());
    return coretext::finish(text, print, planeHook.load());
}
