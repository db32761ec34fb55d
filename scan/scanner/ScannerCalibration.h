#pragma once

#include <string>

// The calibration values of one scanner, read from its calibration file
// (HOME\<serial>.ini) and applied by the scan core to its sensor model.
// Angles in radians unless noted.
struct ScannerCalibration {
    double skew[3];                // "Skew": emitted beam direction
    double mirrorCorrectionAngle;  // "MirrorCorrectionAngle"
    double cotanCorrection;        // "CotanCorrection"
    // Mirror elevation offsets by filter bank and mirror speed (rps).
    double elevationOffset500K12_5rps;
    double elevationOffset500K25rps;
    double elevationOffset250K25rps;
    double elevationOffset250K12_5rps;
    double elevationOffset159K25rps;
    double elevationOffset80K12_5rps;
    double elevationOffset125K25rps;
    double elevationOffset125K12_5rps;
    double elevationOffset63K12_5rps;
    double elevationOffset50K25rps;
    double elevationOffset50K12_5rps;
    double elevationOffset51K25rps;
    double elevationOffset51K12_5rps;
    double elevationOffset32K25rps;
    double elevationOffset32K12_5rps;
    double elevationOffset26K25rps;
    double elevationOffset26K12_5rps;
    double elevationOffset25K33rps;
    double elevationOffset10K12_5rps;
    double azimuthEncoderGain;   // "azimumthEncoderGain" in the file
    double azimuthEncoderPhase;  // "azimumthEncoderPhase", revolutions
    double elevationEncoderGain;
    double elevationEncoderPhase;
    double rangeToReference;  // metres; kept, not used
    double elevationOffset1K3_12_5rps;
    double elevationOffset625K25rps;  // no key in the file: stays 0

    ScannerCalibration() { resetCalibration(); }
    void resetCalibration();
};

// Reads the calibration file at `path` (a suite path) into `record`; keys
// not in the file keep their values. False, record untouched, when the
// file cannot be opened.
bool readCalibrationFile(ScannerCalibration& record, const std::string& path);
