#pragma once
// The import channel of the CAD link: a second connection, to port 6122,
// on which the modelling program pushes modelled objects one message at a
// time (int32 name length, the kind name, the kind's payload), each
// acknowledged with int32 42 once it has been handed on. A worker thread
// reads the channel; what becomes of an object (elements in the host's
// design, or a call into the loading application) is the handler's
// business, set by the build.
//
// Counts from the peer (name length, point counts, hole sizes) are checked
// against caps before anything is allocated: a count that cannot be right,
// hole sizes that do not add up to the hole points, or a kind that is not
// one of the nine leave the channel out of step, so it is closed.
#include "LinkClient.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t kLinkImportMaxName = 64;
constexpr std::int32_t kLinkImportMaxPoints = 1 << 20;
constexpr std::int32_t kLinkImportMaxText = 4096;
// Library and cell names keep 255 characters and the terminator; a library
// path (cell folder + library name) keeps 511.
constexpr std::size_t kLinkImportNameSpace = 256;
constexpr std::size_t kLinkImportPathSpace = 512;

enum class LinkImportKind {
    Layers,
    Pipe,
    Cone,
    Bend,
    Sphere,
    Plane,
    PlaneNeg,
    Dished,
    Cell
};

struct LinkPoint {
    double x = 0, y = 0, z = 0;
};

// One object as read from the channel, in metres.
struct LinkImportObject {
    LinkImportKind kind = LinkImportKind::Layers;
    std::int32_t layers[5] = {};    // solid level, colour, weight, axis level, axis colour
    double values[27] = {};         // the kind's float64 payload in wire order
    std::vector<LinkPoint> points;  // outline, or outer points
    std::vector<std::int32_t> holeSizes;
    std::vector<LinkPoint> holePoints;
    std::string libraryPath;  // cell folder (or "c:\\cells\\") + library name
    std::string cellName;
};

// What the build does with an object; false: nothing was made (the object
// is still acknowledged).
using LinkImportHandler = bool (*)(const LinkImportObject& object);
extern LinkImportHandler linkImportHandler;
// Set by the build's start-up (the plug-in's or the link library's),
// before any import runs.
void setLinkImportHandler(LinkImportHandler handler);

// Whether the import thread runs: the thread clears it as it ends, while a
// host or a test reads it on another thread.
extern std::atomic<int> linkImportRunning;

// Reads one message from the socket, hands it on and acknowledges it.
// -1 when the channel closed or was closed for a bad message, else 1.
int receiveImportObject(LinkSocket& socket);

// Fetches the cell folder and starts the import thread; 1 always.
int import();
// Connects to the import port and reads until the channel closes; 1 after
// that, 0 when it could not connect.
int importThread();
// Waits for a running import thread to end (tests, unload); the channel is
// shut so that a blocked read returns.
void stopImport();

// The point where the tangents of a bend at its two end points meet.
void genBendIntr(const double end1[3], const double end2[3], const double centre[3], double out[3]);
// The run from the start point along the direction up to the plane through
// the reference point that holds the reference direction and is
// perpendicular to the plane of both directions; t is the distance.
double newEndPt(double dx, double dy, double dz, double sx, double sy, double sz, double qx, double qy, double qz,
                double* ox, double* oy, double* oz, double vx, double vy, double vz);
