/*
 * Loads the two settings files of a scan and reports failures through the scan's status. Each
 * reader builds its path with settingsFilePath and leaves the parsing to the functions of
 * ScannerSettingsFiles. readCalIni then works in two steps that must keep their order: it
 * overwrites header parameters, then derives the scan's members from the header.
 */
#include "ScannerSettings.h"

#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"

#include "core/NativePath.h"
#include "core/TextFunctions.h"

#include <climits>

namespace {

void reportCannotOpen(WZCImageCore& scan, const std::string& path)
{
    scan.statusCode = ScanCannotOpen;
    std::string text = scanStatusText(ScanCannotOpen);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    scan.tell(text, ScanMessageInformation);
}

// Keys arrive as int32 but only the 16-bit range is passed on to the header. A file key of 30000
// has become 40000 in readCalIniValues, above 32767, and is skipped.
bool isHeaderKey(int32_t key) { return key >= INT16_MIN && key <= INT16_MAX; }

// An int or double header value as a number; absent keys and other types
// read as 0.
double headerNumber(const WZCImageCore& scan, int key)
{
    switch (scan.getHeaderType(key)) {
    case 4:
        return scan.getHeaderInt(key, 0);
    case 8:
        return scan.getHeaderDouble(key, 0.0);
    default:
        return 0.0;
    }
}

// Limits instead of wrapping: where long has 64 bits, "3000000000" gives 2147483647.
int32_t intFromText(const std::string& text)
{
    const long v = cLocaleStrtol(text.c_str(), 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN
                                                     : int32_t(v);
}

}  // namespace

// Given by a program at start-up, before any worker reads a scan's settings;
// only read after.
std::string& scanSettingsDirectory()
{
    static std::string directory;
    return directory;
}

bool readWzsIni(WZCImageCore& scan, bool fromHome,
                std::map<int32_t, ParameterDescription>& descriptions)
{
    const std::string path = settingsFilePath(fromHome, scanSettingsDirectory(), "wzs.ini");
    if (readParameterDescriptions(path, descriptions))
        return true;
    // The file only holds the texts of the header's printing: a user who
    // never made one needs no box at every scan.
    if (!pathExists(path)) {
        scan.statusCode = ScanCannotOpen;
        scanNote("The scan header parameters are not listed: there is no file '" + nativePath(path) + "'");
        return false;
    }
    reportCannotOpen(scan, nativePath(path));
    return false;
}

bool readCalIni(WZCImageCore& scan, bool fromHome)
{
    const std::string path =
        settingsFilePath(fromHome, scanSettingsDirectory(), calIniFileName(scan.scannerID));
    // Parsed completely before the header is touched, so a file that cannot be opened leaves the
    // header parameters as they were.
    std::map<int32_t, std::string> values;
    if (!readCalIniValues(path, values)) {
        reportCannotOpen(scan, path);
        return false;
    }
    for (const auto& [key, text] : values) {  // ascending key order
        if (!isHeaderKey(key))
            continue;
        // The type the header already holds decides how the text is read. A key of another type is
        // skipped.
        const int type = scan.getHeaderType(key);
        if (type == 4 && key != 15100)
            scan.setHeaderParameter(key, intFromText(text));
        else if (type == 8)
            scan.setHeaderParameter(key, cLocaleStrtod(text.c_str()));
    }

    // From here on values come from the header, not the file: a key the file lacks still counts
    // with the scan's own value, or 0 if the header has no number for it.
    scan.setAxis(Vector(headerNumber(scan, 15002), headerNumber(scan, 15003),
                        headerNumber(scan, 15004)));
    scan.startAngle = float(headerNumber(scan, 15005));
    scan.setGeometryValue(headerNumber(scan, 15006));
    scan.headerValue425 = float(headerNumber(scan, 425) / 1000.0);
    scan.headerValue410 = float(headerNumber(scan, 410) / 1000.0);
    // Needs both members set just above: 1500 and 500 in the header give 1.5 - 0.5 = 1.
    scan.rangeOffsetDelta = scan.headerValue425 - scan.headerValue410;
    scan.elevationOffset = float(scan.elevationOffsetFromTable());
    // Header keys 15007 to 15010, written in the file as 5007 to 5010.
    for (int i = 0; i < 4; ++i)
        scan.sensorCorrection[i] = float(headerNumber(scan, 15007 + i));
    scan.setSensorValue(headerNumber(scan, 15011));
    return true;
}
