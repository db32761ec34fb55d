// A scan's target calibration: the datums of the targets of the scan the
// calibration was taken from, read from a target file, by name.

#include "scan/images/WZCImage.h"
#include "scan/images/WZCImageCore.h"

#include "scan/support/ScanStatusCode.h"

#include <string>
#include <vector>

const TargetPos* WZCImageCore::findCalibrationTarget(const std::string& name) const
{
    auto it = calibrationTargets.find(name);
    return it == calibrationTargets.end() ? nullptr : &it->second;
}

bool WZCImageCore::getTargetPairName(std::string& name) const
{
    for (const auto& [key, datum] : calibrationTargets) {
        const size_t n = key.size();
        if (n > 2 && key.compare(n - 2, 2, ".1") == 0) {
            const std::string pair = key.substr(0, n - 2);
            if (calibrationTargets.count(pair + ".2") != 0) {
                name = pair;
                return true;
            }
        }
    }
    name.clear();
    return false;
}

int WZCImageCore::readTargetCalibration(const std::string& path)
{
    // On failure the list held before stays.
    std::vector<TargetPos> records;
    if (const int status = WZCImage::readTargetFileRecords(path, records); status != ScanOperationSuccessful) {
        statusCode = status;
        return status;
    }
    calibrationTargets.clear();
    for (const TargetPos& record : records) {
        if (calibrationTargets.size() >= 512)
            break;
        // A datum is a position only: it never shows in the browser.
        TargetPos datum;
        datum.name = record.name;
        datum.x = record.x;
        datum.y = record.y;
        datum.elevation = record.elevation;
        datum.azimuth = record.azimuth;
        datum.position = record.position;
        datum.kind = record.kind;
        calibrationTargets.emplace(datum.name, datum);
    }
    return ScanOperationSuccessful;
}
