#pragma once
// Scan files entering a model: the order in which a list of scan files is
// added (by the number their names end in).

#include <QStringList>

#include <string>

// The integer value of the trailing digits of the path's base name (no
// folder, no extension), or none when it ends in no digit; a run too long
// for the key counts by its last 18 digits.
long long trailingFileNumber(const std::string& path, long long none);

// Sorts the paths by the integer value of the trailing digits of their base
// names (0 without any) when no two share a value; otherwise leaves them.
void sortByTrailingNumber(QStringList& paths);

class ImageInterface;
class RotVkNode;
// A scan from a scanner that records levelling readings, without a pose of
// its own: the viewpoint is turned so that the scanner's measured up
// direction becomes +z (translation zero). False, nothing changed, for
// other scans or readings that give no direction.
bool levelViewpointFromTilt(RotVkNode* viewpoint, const ImageInterface* image);
