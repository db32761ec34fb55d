/*
 * Reads a scanner's calibration values from a text file into a ScannerCalibration. The kKeys table
 * ties each key name to the member it fills, and both methods work from it: resetCalibration to
 * clear members, readCalibrationFile to find them. The reader takes the whole file as one run of
 * tokens, so a value may stand on the line after its key. It does not reset the record first; the
 * defaults come from the constructor, which calls resetCalibration.
 */
#include "ScannerCalibration.h"

#include "core/NativePath.h"
#include "core/TextFunctions.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

struct CalibrationKey {
    const char* name;
    int values;
    // Null marks Skew, whose three numbers go into the skew array instead of a single double
    // member. Code that walks the table must test this pointer before using it.
    double ScannerCalibration::*field;  // the first (or only) value
    bool echo;                          // printed when read
};

// In the order the file's tokens are compared with them.
const CalibrationKey kKeys[] = {
    {"Skew", 3, nullptr, false},
    {"MirrorCorrectionAngle", 1, &ScannerCalibration::mirrorCorrectionAngle, false},
    {"CotanCorrection", 1, &ScannerCalibration::cotanCorrection, false},
    {"elevationOffset500K12_5rps", 1, &ScannerCalibration::elevationOffset500K12_5rps, false},
    {"elevationOffset500K25rps", 1, &ScannerCalibration::elevationOffset500K25rps, false},
    {"elevationOffset250K25rps", 1, &ScannerCalibration::elevationOffset250K25rps, false},
    {"elevationOffset250K12_5rps", 1, &ScannerCalibration::elevationOffset250K12_5rps, false},
    {"elevationOffset159K25rps", 1, &ScannerCalibration::elevationOffset159K25rps, true},
    {"elevationOffset80K12_5rps", 1, &ScannerCalibration::elevationOffset80K12_5rps, true},
    {"elevationOffset125K25rps", 1, &ScannerCalibration::elevationOffset125K25rps, false},
    {"elevationOffset125K12_5rps", 1, &ScannerCalibration::elevationOffset125K12_5rps, false},
    {"elevationOffset63K12_5rps", 1, &ScannerCalibration::elevationOffset63K12_5rps, false},
    {"elevationOffset50K25rps", 1, &ScannerCalibration::elevationOffset50K25rps, false},
    {"elevationOffset50K12_5rps", 1, &ScannerCalibration::elevationOffset50K12_5rps, false},
    {"elevationOffset51K25rps", 1, &ScannerCalibration::elevationOffset51K25rps, false},
    {"elevationOffset51K12_5rps", 1, &ScannerCalibration::elevationOffset51K12_5rps, false},
    {"elevationOffset32K25rps", 1, &ScannerCalibration::elevationOffset32K25rps, true},
    {"elevationOffset32K12_5rps", 1, &ScannerCalibration::elevationOffset32K12_5rps, true},
    {"elevationOffset26K25rps", 1, &ScannerCalibration::elevationOffset26K25rps, true},
    {"elevationOffset26K12_5rps", 1, &ScannerCalibration::elevationOffset26K12_5rps, false},
    {"elevationOffset25K33rps", 1, &ScannerCalibration::elevationOffset25K33rps, false},
    {"elevationOffset10K12_5rps", 1, &ScannerCalibration::elevationOffset10K12_5rps, false},
    {"azimumthEncoderGain", 1, &ScannerCalibration::azimuthEncoderGain, false},
    {"azimumthEncoderPhase", 1, &ScannerCalibration::azimuthEncoderPhase, false},
    {"elevationEncoderGain", 1, &ScannerCalibration::elevationEncoderGain, false},
    {"elevationEncoderPhase", 1, &ScannerCalibration::elevationEncoderPhase, false},
    {"rangeToReference", 1, &ScannerCalibration::rangeToReference, false},
    {"elevationOffset1K3_12_5rps", 1, &ScannerCalibration::elevationOffset1K3_12_5rps, false},
};

// Appends to tokens, so one call per line gathers a whole file in order; runs of delimiters give
// no empty tokens. '=' is not a delimiter: "CotanCorrection=0.1" stays one token and matches no
// key, while "CotanCorrection 0.1" gives two.
void splitTokens(const std::string& line, std::vector<std::string>& tokens)
{
    static const char* const kDelimiters = " \t,;\r";
    std::size_t pos = line.find_first_not_of(kDelimiters);
    while (pos != std::string::npos) {
        const std::size_t end = line.find_first_of(kDelimiters, pos);
        tokens.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : line.find_first_not_of(kDelimiters, end);
    }
}

}  // namespace

void ScannerCalibration::resetCalibration()
{
    skew[0] = -1.0;
    skew[1] = 0.0;
    skew[2] = 0.0;
    // Has to come before the last assignment: rangeToReference is in the table too, so a default
    // set earlier would be overwritten with 0.
    for (const CalibrationKey& key : kKeys)
        if (key.field)
            this->*key.field = 0.0;
    elevationOffset625K25rps = 0.0;
    rangeToReference = 0.112;
}

bool readCalibrationFile(ScannerCalibration& record, const std::string& path)
{
    std::ifstream in(nativePath(path));
    if (!in)
        return false;
    std::vector<std::string> tokens;
    std::string line;
    while (std::getline(in, line))
        splitTokens(line, tokens);

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // A match moves i on to the value, and the loop then compares that value with the keys
        // left in the table. A key that occurs twice in the file ends with its later value.
        for (const CalibrationKey& key : kKeys) {
            if (tokens[i] != key.name)
                continue;
            // With five tokens, Skew at index 1 finds its values at 2 to 4, as 1 + 3 < 5. At index
            // 2 it would need index 5, so reading ends there and values stored before stay.
            if (i + std::size_t(key.values) >= tokens.size())
                return true;  // values missing at the end: field unchanged
            if (!key.field) {
                for (int k = 0; k < 3; ++k)
                    record.skew[k] = cLocaleStrtod(tokens[++i].c_str());
            } else {
                record.*key.field = cLocaleStrtod(tokens[++i].c_str());
                if (key.echo)
                    std::cout << key.name << ": " << record.*key.field << std::endl;
            }
        }
    }
    return true;
}
