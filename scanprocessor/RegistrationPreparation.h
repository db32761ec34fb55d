#pragma once

#include "core/KdTree.h"
#include "core/Vector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WZCImage;

// Work storage of the registration preparation, kept by the main window
// between the phases of one call and released at its start and end.
struct RegistrationBuffers {
    std::vector<uint8_t> pixelFlags;
    std::vector<Vector> neighbours;
    std::unique_ptr<KdTree> tree;
    std::vector<std::array<float, 3>> planes;

    void release();
    bool empty() const { return pixelFlags.empty() && neighbours.empty() && !tree && planes.empty(); }
};

// The neighbourhood half-width in pixels for ranges in steps of 0.5 m: 200
// entries, entry 0 is 0, the others at least 2. Empty when the scan has no
// line step.
std::vector<int32_t> registrationRangeTable(WZCImage& scan, double spacing);
// The last row whose point at column 0 lies strictly between 70 and 90
// degrees of elevation; 0 when none. `bands` (optional) gets each row's
// elevation / 5.
int registrationStartRow(WZCImage& scan, std::vector<int32_t>* bands = nullptr);

// The plane vector of a candidate from its neighbourhood (the candidate
// included): the unit normal of the points' least-variance axis, turned away
// from the scanner, times the plane's distance. False with fewer than 12
// points or a plane seen at 80 degrees or more from the line of sight.
class PrincipalAxes;
bool neighbourhoodPlane(PrincipalAxes& axes, std::vector<Vector>& points, const Vector& candidate, float plane[3]);

// What a preparation did, for its caller and tests.
struct RegistrationPreparationResult {
    bool built = false;      // the tree was built
    bool written = false;    // the .wzr file was written
    int32_t planeCount = 0;  // records with a plane (= nodes written)
};

// Candidates from the scan's sample mask (type 5, left by the thinning for
// registration), local planes from their neighbourhoods, and a 3-d tree of
// the records with a plane written to outputBasePath + ".wzr".
RegistrationPreparationResult prepareRegistrationData(RegistrationBuffers& buffers,
                                                      const std::string& outputBasePath, WZCImage& scan, int margin,
                                                      double spacing);
