// A scan's target calibration: the datums of the targets of the scan the
// calibration was taken from, read from a target file, by name.

#include "WZCImage.h"
#include "WZCImageCore.h"

#include "ScanHooks.h"
#include "ScanStatusCode.h"
#include "ScanUtilities.h"

#include "core/NativeFile.h"

#include <QByteArray>
#include <QFile>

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
    const std::string name = baseName(path.c_str());
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly)) {
        statusCode = ScanCannotOpen;
        scanHooks.message(formatScanStatus(ScanCannotOpen, name).c_str(), ScanMessageInformation);
        return ScanCannotOpen;
    }
    // A target file holds at most a few hundred 164-byte records.
    if (file.size() > qint64(64) * 1024 * 1024) {
        statusCode = ScanLengthMismatch;
        scanHooks.message(formatScanStatus(ScanLengthMismatch, name).c_str(), ScanMessageInformation);
        return ScanLengthMismatch;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    std::vector<TargetPos> records;
    if (!WZCImage::readTargetFileBytes(bytes, records)) {
        statusCode = ScanLengthMismatch;
        scanHooks.message(formatScanStatus(ScanLengthMismatch, name).c_str(), ScanMessageInformation);
        return ScanLengthMismatch;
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
