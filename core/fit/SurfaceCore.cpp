/*
 * Turns core values into description text: numbers and units go through two replaceable
 * process-wide functions, and coretext puts the results into a format such as those of
 * infoTextFormats. Fields are made with number and coordinates, merged with format, and passed to
 * finish, which makes the caller's array and runs the print hook. Defaults are installed on
 * demand, so number and coordinates work even before a core exists.
 */
#include "SurfaceCore.h"

#include "CylinderCore.h"
#include "SphereCore.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
std::atomic<CoreNumberFormatter> numberFormatter{nullptr};
std::atomic<CoreUnitSuffix> unitSuffix{nullptr};
}  // namespace

// Callers pick an entry by its index and pass the arguments through a variadic call, so its
// position and the order and type of its conversions must change together with them. The sphere
// entry, for one, takes four strings: name, radius, coordinates, unit.
const char* const infoTextFormats[infoTextFormatCount] = {
    "Not enough points to fit the model.<br>Choose another cloud.",
    "Enough points.",
    "The minimum fit error is %lf;<br>the maximum fit error is %lf;<br>the fit error is %lf.",
    "<b>Name:</b> %s<br><b>Type of fit</b>: CYLINDER<br><b>Diameter:</b> %s<br><b>Length:</b> %s<br><b>Direction:</b> [%.4lf, %.4lf, %.4lf]<br><b>Start:</b> [%s]%s<br><b>End:</b> [%s]%s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> PLANE<br><b>Normal:</b> [%.4lf, %.4lf, %.4lf]<br><b>Distance:</b> %s<br><b>Thickness:</b> %s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> SPHERE<br><b>Radius:</b> %s<br><b>Centre:</b> [%s]%s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> CONE<br><b>First diameter:</b> %s<br><b>Second diameter:</b> %s<br><b>Length:</b> %s<br><b>Direction:</b> [%.4lf, %.4lf, %.4lf]<br><b>Start:</b> [%s]%s<br><b>End:</b> [%s]%s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> BEND<br><b>Diameter:</b> %s<br><b>Bend radius:</b> %s<br><b>Bend centre:</b> [%s]%s<br><b>Bend normal:</b> [%.4lf, %.4lf, %.4lf]<br><b>Start:</b> [%s]%s<br><b>End:</b> [%s]%s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> POINT<br><b>Position:</b> [%s]%s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> FLANGE<br><b>Diameter:</b> %s<br><b>Thickness:</b> %s<br><b>Direction:</b> [%.4lf, %.4lf, %.4lf]<br><b>Start:</b> [%s]%s<br><b>End:</b> [%s]%s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> DISHED-END<br>This is a dished-end of a pipe or cylinder.",
    "<b>Name:</b> %s<br><b>Type of fit:</b> EXTRUDED SECTION<br><b>Model parameter string:</b> %s<br><b>Extruded direction vector:</b> [%.4lf, %.4lf, %.4lf]<br><b>Side normal vector:</b> [%.4lf, %.4lf, %.4lf]<br><b>Start:</b> [%s]%s<br><b>End:</b> [%s]%s<br><b>Length:</b> %s<br><b>Profile height:</b> %s<br><b>Profile width:</b> %s",
    "<b>Name:</b> %s<br><b>Type of fit:</b> EXTRUDED SECTION<br><b>Model parameter string:</b> %s",
};

const char* formatCoreNumber(double value)
{
    // The next call on the same thread overwrites this buffer, so a caller that needs two numbers
    // at once must copy the first. Text over 63 characters is cut.
    thread_local char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f m", value);
    return buffer;
}

const char* coreUnitSuffix() { return " m"; }

int printCoreDescription(const char* text)
{
    std::printf("%s\n", text ? text : "");
    std::fflush(stdout);
    return 1;
}

void setCoreNumberFormatter(CoreNumberFormatter formatter) { numberFormatter.store(formatter); }
CoreNumberFormatter getCoreNumberFormatter() { return numberFormatter.load(); }
void setCoreUnitSuffix(CoreUnitSuffix suffix) { unitSuffix.store(suffix); }
CoreUnitSuffix getCoreUnitSuffix() { return unitSuffix.load(); }

void installDefaultCoreFormatters()
{
    // The exchange succeeds only against null, so a formatter installed earlier or by another
    // thread stays.
    CoreNumberFormatter noFormatter = nullptr;
    numberFormatter.compare_exchange_strong(noFormatter, &formatCoreNumber);
    CoreUnitSuffix noSuffix = nullptr;
    unitSuffix.compare_exchange_strong(noSuffix, &coreUnitSuffix);
}

namespace coretext {

std::string number(double value)
{
    installDefaultCoreFormatters();
    const char* text = getCoreNumberFormatter()(value);
    return text ? std::string(text) : std::string();
}

std::string coordinates(double x, double y, double z)
{
    installDefaultCoreFormatters();
    const std::string unit = getCoreUnitSuffix()() ? getCoreUnitSuffix()() : "";
    // The unit follows the bracket once, so it is taken off each coordinate.
    auto bare = [&](double v) {
        // With the defaults 1.5 arrives as "1.5000 m" and leaves as "1.5000"; text that does not
        // end in the unit is kept whole.
        std::string s = number(v);
        if (!unit.empty() && s.size() >= unit.size() && s.compare(s.size() - unit.size(), unit.size(), unit) == 0)
            s.erase(s.size() - unit.size());
        return s;
    };
    return bare(x) + ", " + bare(y) + ", " + bare(z);
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // Measuring uses up an argument list, so the first pass runs on a copy and args stays fresh
    // for the second.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // One extra place for the terminator that vsnprintf writes: 5 characters need size 6, then
        // the string is cut back to 5.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

char* finish(const std::string& text, bool print, CoreDescribeHook hook)
{
    char* out = new (std::nothrow) char[text.size() + 1];
    if (!out)
        return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    // The hook sees the very array the caller will own, so it must not free it; after a failed
    // allocation it is not called.
    if (print && hook)
        hook(out);
    return out;
}

}  // namespace coretext

double getSecondDouble(const SphereCore& core) { return core.radius; }
double getSecondDouble(const CylinderCore& core) { return core.radius; }
