#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Converts the PTX files named one a line in the list file (a "files.ptx")
// as one stream of scans: a scan may run on from one file into the next.
// Scan k is written to indexedFileName(gridPath, k) with the identity
// transform, intensities from the points' colour magnitudes scaled to the
// range measured over all listed files. 0 when at least one grid was
// written, 7 otherwise.
int convertPtxList(const std::string& listPath, const std::string& gridPath);

// The colour-magnitude range of the listed files' coloured points: from two
// spreads below to three above the mean; low < high always.
void ptxColourRange(const std::vector<std::string>& list, uint16_t& low, uint16_t& high);
