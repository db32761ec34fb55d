#pragma once
// The cylinder writers of the MicroStation BASIC, DDP and visiPlan exports
// and the CAD link's pipe sender: pipes and flanges write themselves through
// them. Settings (macro scale, row counter, signs, import peer) are those of
// PrimitiveWriters.h.

#include "core/Vector.h"

#include <iosfwd>
#include <string>

// The BASIC block that places a cylinder of the radius from start to end,
// lengths in the macro scale.
void writeBasicCylinder(std::ostream& out, const Vector& start, const Vector& end, double radius);
// The DDP pipe record ("002 " and the element name the caller draws): mid point, length, diameter, the cut
// angles of both end faces, and the frame's two directions.
void writeDdpPipe(std::ostream& out, const std::string& name, const Vector& start, const Vector& end, double radius,
                  const Vector& reference, const Vector& faceNormal1, const Vector& faceNormal2);
// One "Cylinders" row of the visiPlan volume list; raises the row counter.
void writeAsciiCylinder(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                        double radius);
// One "Flanges" row: the type names the axis the flange lies along ("Cylx",
// "Cyly", "Cylz" or "Cyl"), reversed to point up that axis.
void writeAsciiFlange(std::ostream& out, const std::string& name, const Vector& start, const Vector& end,
                      double radius);
// Pushes a "Pipe" object (start, end, radius) to the import peer; nothing without one.
void sendPipeToCad(const Vector& start, const Vector& end, double radius);
// Appends the ISOGEN PIPE record from start to end (model metres): the two
// "BW" end points with the nominal bore (mm; whole inches for inch output),
// the fabrication item, item code "PIP" + size text, the pipe weight and the
// piping specification. Inch output for the feet-and-inches units (1, 2),
// millimetres otherwise.
void writePcfPipe(std::string& out, const Vector& start, const Vector& end, double boreMillimetres,
                  const std::string& specification, const std::string& sizeText, int ioUnits);

#include <vector>

// One ISOGEN component block as an object hands it over: the record kind
// ("FLANGE", "FLANGE-BLIND", "VALVE", "ELBOW", "BEND", "REDUCER-CONCENTRIC",
// "REDUCER-ECCENTRIC", "TEE", "GASKET", "WELD", "CAP"), its points in model
// metres (end 1, end 2, then centre and branch end where the kind has them),
// the bores in millimetres (one, or one per end), and its texts.
struct PcfBlock {
    std::string kind;
    std::vector<Vector> points;
    std::vector<double> bores;
    std::string specification;
    std::string symbolKey;
    std::string suffix;
    std::string tag;
    int angle = 0;            // hundredths of a degree
    double bendRadius = 0.0;  // metres
    bool reducing = false;    // a tee whose three sizes differ
};
// Appends the block's record lines; an unknown kind appends nothing.
void writePcfBlock(std::string& out, const PcfBlock& block, int ioUnits);

// Pushes a "Cell" object: the 3x3 matrix column by column, the origin, then
// the library and cell names (length with the NUL, bytes, NUL).
void sendCellToCad(const std::string& library, const std::string& cell, const double columns[9],
                   const Vector& origin);
