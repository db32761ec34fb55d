#pragma once

#include <cstdint>
#include <string>

// Base of the fitting cores, the small result objects of the shape fits.
class SurfaceCore {
public:
    virtual ~SurfaceCore() = default;
    // 0 base, 1 plane, 2 cylinder, 3 sphere, 4 cone.
    virtual int getKind() const { return 0; }
    // An HTML description on a new character array (the caller frees it
    // with delete[]), or null.
    virtual char* describe(bool print)
    {
        (void)print;
        return nullptr;
    }
};

using CoreNumberFormatter = const char* (*)(double value);
using CoreUnitSuffix = const char* (*)();
using CoreDescribeHook = int (*)(const char* text);

// Process-wide formatting hooks of the cores; the first core constructed
// installs the defaults when none is set. Reads and writes are atomic.
void setCoreNumberFormatter(CoreNumberFormatter formatter);
CoreNumberFormatter getCoreNumberFormatter();
void setCoreUnitSuffix(CoreUnitSuffix suffix);
CoreUnitSuffix getCoreUnitSuffix();
void installDefaultCoreFormatters();

// Default number formatter: "%.4f m" into a per-thread buffer.
const char* formatCoreNumber(double value);
// Default unit suffix: " m".
const char* coreUnitSuffix();
// Default describe-output hook: the text and a newline on standard output; 1.
int printCoreDescription(const char* text);

// The table of description formats that the cores and the modelled objects share.
// Entries: 0 not enough points, 1 enough points, 2 fit errors, 3 cylinder,
// 4 plane, 5 sphere, 6 cone, 7 bend, 8 point, 9 flange, 10 dished end,
// 11 steel section with its profile, 12 steel section without one.
constexpr int infoTextFormatCount = 13;
extern const char* const infoTextFormats[infoTextFormatCount];

// Helpers for building descriptions.
namespace coretext {
std::string number(double value);
// "x, y, z" each through the number formatter (without its unit), for the "[%s]" fields.
std::string coordinates(double x, double y, double z);
std::string format(const char* fmt, ...);
// The finished text as a new array; printed through hook when print is set.
char* finish(const std::string& text, bool print, CoreDescribeHook hook);
}  // namespace coretext

// Radius and first position of a sphere or cylinder core.
class SphereCore;
class CylinderCore;
struct Vector;
double getSecondDouble(const SphereCore& core);
double getSecondDouble(const CylinderCore& core);
