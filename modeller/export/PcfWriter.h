#pragma once
// The records of an ISOGEN piping component file (PCF), the text input of
// the isometric drawing generator. Each writer formats one complete record
// into the caller's text (replacing what it held) from points in model
// coordinates (metres), bores in millimetres and the units setting: 1 and
// 2 write inches, anything else millimetres. Texts are written as given,
// except that a line break in one becomes '_', so no text starts a record.

#include "core/Vector.h"

#include <string>

// The model point written as the file's zero; set by the export driver.
Vector& exportOrigin();
// The factor from metres to the file's unit, set by every writer.
double& pcfScale();

struct PcfWriter {
    static bool writeHeader(std::string& out, const std::string& pipelineReference, const std::string& spec,
                            int units);
    static bool writePipe(std::string& out, const Vector& end1, const Vector& end2, double bore,
                          const std::string& spec, const std::string& suffix, int units);
    static bool writeFlange(std::string& out, const Vector& end1, const Vector& end2, double bore,
                            const std::string& spec, const std::string& skey, const std::string& suffix, int units);
    static bool writeBlindFlange(std::string& out, const Vector& end1, const Vector& end2, double bore,
                                 const std::string& spec, const std::string& skey, int units);
    // tag null: no TAG line.
    static bool writeValve(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre,
                           double bore, const std::string& spec, const std::string& skey, const char* tag, int units);
    // angle in hundredths of a degree.
    static bool writeElbow(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre,
                           double bore, int angle, const std::string& spec, const std::string& skey, int units);
    static bool writeBend(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre,
                          double bore, int angle, double bendRadius, const std::string& spec,
                          const std::string& skey, int units);
    static bool writeConcentricReducer(std::string& out, const Vector& end1, const Vector& end2, double bore1,
                                       double bore2, const std::string& spec, const std::string& skey,
                                       const std::string& suffix, int units);
    static bool writeEccentricReducer(std::string& out, const Vector& end1, const Vector& end2, double bore1,
                                      double bore2, const std::string& spec, const std::string& skey,
                                      const std::string& suffix, int units);
    static bool writeReducingTee(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre,
                                 const Vector& branchEnd, double bore1, double bore2, double branchBore,
                                 const std::string& spec, const std::string& skey, const std::string& suffix,
                                 int units);
    static bool writeEqualTee(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre,
                              const Vector& branchEnd, double bore, const std::string& spec,
                              const std::string& skey, const std::string& suffix, int units);
    // The symbol key is not written.
    static bool writeGasket(std::string& out, const Vector& end1, const Vector& end2, double bore,
                            const std::string& spec, const std::string& skey, int units);
    // The symbol key is always "WW".
    static bool writeWeld(std::string& out, const Vector& end1, const Vector& end2, double bore,
                          const std::string& spec, const std::string& skey, int units);
    static bool writeCap(std::string& out, const Vector& end1, const Vector& end2, double bore,
                         const std::string& spec, const std::string& skey, int units);
};

// The catalogue's nominal size as a bore in millimetres (1 -> 25, 2 -> 50,
// 3 -> 80, 4 -> 100, 5 -> 125, 6 -> 150, 8 -> 200, any other n -> 25 n).
double nominalSizeBore(int nominalSize);
