/*
 * Works out the elevation offset of a scan and reports how well targets seen twice agree under it.
 * The offset comes from the scan header, the scanner's calibration file or both, depending on the
 * scanner model and the force flag. It is stored in the image before any beam point is computed,
 * because the target pairs are compared with it applied. The distances and angle differences of
 * the pairs then become text, with statistics for azimuth and elevation.
 */
#include "ScannerCalibration.h"
#include "ScannerSettings.h"
#include "scan/images/WZCImageCore.h"

#include <cmath>
#include <sstream>

namespace {

int32_t headerNumber(const WZCImageCore& scan, int key)
{
    if (scan.getHeaderType(key) == 8) {
        const double v = scan.getHeaderDouble(key, 0.0);
        // The clamp keeps the value inside the int32_t range, where the conversion would otherwise
        // be undefined; fractions are cut towards zero and NaN gives 0.
        return std::isnan(v) ? 0 : int32_t(std::fmax(-2e9, std::fmin(2e9, v)));
    }
    return scan.getHeaderInt(key, 0);
}

// The calibration file's elevation offset (radians) for a filter bank and
// mirror speed; false when the table has none.
bool tableOffset(const ScannerCalibration& c, int bank, double speed, double& out)
{
    const bool at25 = std::fabs(speed - 25.0) <= 0.001;
    const bool at12 = std::fabs(speed - 12.5) <= 0.001;
    const bool at33 = std::fabs(speed - 33.0) <= 0.001;
    // Writes the output only on a match, so a failed lookup leaves the caller's value alone. In
    // the cases below, || tries the second speed only when the first did not match.
    auto pick = [&](bool when, double value) {
        if (when)
            out = value;
        return when;
    };
    switch (bank) {
    case 500000: return pick(at25, c.elevationOffset500K25rps) || pick(at12, c.elevationOffset500K12_5rps);
    case 250000: return pick(at25, c.elevationOffset250K25rps) || pick(at12, c.elevationOffset250K12_5rps);
    case 125000: return pick(at25, c.elevationOffset125K25rps) || pick(at12, c.elevationOffset125K12_5rps);
    case 51000: return pick(at25, c.elevationOffset51K25rps) || pick(at12, c.elevationOffset51K12_5rps);
    case 50000: return pick(at25, c.elevationOffset50K25rps) || pick(at12, c.elevationOffset50K12_5rps);
    case 32000: return pick(at25, c.elevationOffset32K25rps) || pick(at12, c.elevationOffset32K12_5rps);
    case 26000: return pick(at25, c.elevationOffset26K25rps) || pick(at12, c.elevationOffset26K12_5rps);
    case 25000: return pick(at33, c.elevationOffset25K33rps);
    case 10000: return pick(at12, c.elevationOffset10K12_5rps);
    case 1300: return pick(at12, c.elevationOffset1K3_12_5rps);
    case 625000: return pick(at25, c.elevationOffset625K25rps);
    default: return false;
    }
}

double azimuthAngle(const Vector& v)
{
    // Expects a unit vector; the clamp stops rounding from pushing acos outside its domain. The
    // sign of y picks the half turn: (0, -1, 0) gives pi/2 and (0, 1, 0) gives 3*pi/2.
    const double a = std::acos(std::fmax(-1.0, std::fmin(1.0, -v.z)));
    return v.y < 0 ? a : 2 * M_PI - a;
}

double elevationAngle(const Vector& v)
{
    // Ranges from 0 along +y to pi along -y; the sign of x is dropped, so both sides give the same
    // angle.
    return std::atan2(std::fabs(v.x), v.y);
}

}  // namespace

// More than a report: it overwrites the model code and the elevation offset, and may replace the
// axis, start angle and encoder corrections with those of the calibration file.
std::string WZCImageCore::elevationCalibrationReport(bool force)
{
    scannerModelCode = headerNumber(*this, 15001);
    double o = 0.0;
    // The header table holds three values per entry: speed, filter bank and offset in radians.
    // Entry 2 is at keys 15107 to 15109. The first match wins, and without one the offset o stays
    // 0 degrees.
    const int entries = getHeaderInt(15100, 0) / 3;
    for (int k = 0; k < entries && k < 4000; ++k) {
        if (std::fabs(getHeaderDouble(15101 + 3 * k, -1e9) - elevationVelocity) <= 0.001 &&
            headerNumber(*this, 15102 + 3 * k) == filterBankValue) {
            o = getHeaderDouble(15103 + 3 * k, 0.0) * 180.0 / M_PI;
            break;
        }
    }

    elevationOffset = 0.0f;
    ScannerCalibration calibration;
    const std::string path = settingsFilePath(true, scanSettingsDirectory(), calibrationFileName(scannerID));
    const bool read = readCalibrationFile(calibration, path);
    const double w = double(elevationDegreesPerCount) * rowStepValue;
    // The part of an angle that is a whole number of row steps, cut towards zero. With w = 0.04,
    // an angle of 0.1 gives 0.08 and leaves 0.02. A zero step gives 0, so nothing is subtracted.
    auto wholeRows = [&](double v) { return w != 0 && std::isfinite(v / w) ? w * std::trunc(v / w) : 0.0; };
    if ((read && scannerModelCode != 1) || force) {
        double radians = 0.0;
        if (tableOffset(calibration, filterBankValue, elevationVelocity, radians))
            elevationOffset = float(radians * 180.0 / M_PI);
        // When forced, the header offset's whole rows come off the table offset, or off 0 if the
        // table has no match.
        if (force)
            elevationOffset = float(elevationOffset - wholeRows(o));
        setAxis(Vector(calibration.skew[0], calibration.skew[1], calibration.skew[2]));
        startAngle = float(calibration.mirrorCorrectionAngle);
        setGeometryValue(calibration.cotanCorrection);
        setStartAngle(calibration.mirrorCorrectionAngle);
        azimuthEncoderGain = calibration.azimuthEncoderGain;
        azimuthEncoderPhase = calibration.azimuthEncoderPhase;
        elevationEncoderGain = calibration.elevationEncoderGain;
        elevationEncoderPhase = calibration.elevationEncoderPhase;
        prepare();
    } else if (scannerModelCode == 1) {
        // Model 1 without force takes only the header offset's remainder below one row; the
        // calibration file's values are not applied.
        elevationOffset = float(o - wholeRows(o));
    }

    std::ostringstream out;
    out << "\n";
    std::vector<float> azimuthDiffs, elevationDiffs;
    double total = 0.0;
    int pairs = 0;
    for (auto& [name, target] : targets) {
        // Pairs are found from the \".1\" entry alone, so \"T5.1\" is matched with \"T5.2\" once;
        // a target without its partner is skipped.
        const size_t at = name.find(".1");
        if (at == std::string::npos)
            continue;
        const std::string base = name.substr(0, at);
        auto partner = targets.find(base + ".2");
        if (partner == targets.end())
            continue;
        const bool firstIsFront = target.azimuth < 18000;
        const TargetPos& front = firstIsFront ? target : partner->second;
        const TargetPos& back = firstIsFront ? partner->second : target;
        const Vector s = beamPoint(front.azimuth, front.elevation, elevationOffset, 1.0);
        const Vector p = beamPoint(back.azimuth, back.elevation, elevationOffset, 1.0);
        // Both points are scaled by 10 first, so a gap of 0.002 between them is reported as 0.02.
        const Vector d10(10 * s.x - 10 * p.x, 10 * s.y - 10 * p.y, 10 * s.z - 10 * p.z);
        const double d = std::sqrt(d10.x * d10.x + d10.y * d10.y + d10.z * d10.z);
        out << "Target " << base << " Distance " << d << "\n";
        total += d;
        ++pairs;
        const double as = azimuthAngle(s), ap = azimuthAngle(p);
        azimuthDiffs.push_back(float(front.azimuth > 9000 ? ap - as : as - ap));
        const double bs = elevationAngle(s), bp = elevationAngle(p);
        // An angle below pi means the front point has negative y; the difference is then back
        // minus front, otherwise front minus back. Both difference lists are in radians.
        elevationDiffs.push_back(float(as < M_PI ? bp - bs : bs - bp));
    }
    out << "\nCumulative distance: " << total << "\n";
    if (pairs > 0)
        out << "Mean Distance: " << total / pairs << "\n";
    return out.str() + diffListReport(azimuthDiffs) + diffListReport(elevationDiffs);
}

std::string WZCImageCore::diffListReport(const std::vector<float>& values)
{
    std::ostringstream out;
    const int n = int(values.size());
    // Two values are the minimum, since the variance below divides by n - 1.
    if (n < 2) {
        out << "Error: " << n << " items in diffList"
            << "\n";
        return out.str();
    }
    float sum = 0.0f;
    for (float x : values)
        sum += x;
    const float m = sum / float(n);
    float s = 0.0f;
    for (float x : values)
        s += (x - m) * (x - m);
    // The root is taken before dividing by n. For values 1 and 3 the mean is 2 and s is 2, so this
    // prints 0.707, with offset 1 and variance 2.
    const float rms = std::sqrt(s) / float(n);
    out << "Error " << n << " Mean " << m << " rms " << rms << " Offset is " << m / 2 << "\n";
    const float v = s / float(n - 1);
    out << "variance " << v << " standardDeviation " << std::sqrt(v) << "\n";
    return out.str();
}
