/*
 * Runs a worker thread that reads modelled objects from the import connection, hands them to the
 * installed handler and acknowledges them. import() starts the thread, importThread() connects and
 * repeats receiveImportObject() until it returns -1 or the stop flag drops, and stopImport() wakes
 * a blocked read and joins. The readers return false on a closed channel or a bad count, and the
 * connection is then given up. One mutex covers the worker and the pointer to its socket. The
 * vector functions at the end use no channel state.
 */
#include "LinkImport.h"

#include "core/Seam.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/socket.h>

LinkImportHandler linkImportHandler = nullptr;
std::atomic<int> linkImportRunning{0};

void setLinkImportHandler(LinkImportHandler handler) { linkImportHandler = handler; }
// A plain pointer beside its listing: it is constant-initialised, so a
// build that sets it while the libraries are being loaded keeps it.
const SeamListing listedImportHandler("setLinkImportHandler", [] { return linkImportHandler != nullptr; });

namespace {

std::mutex importMutex;
std::thread importWorker;
LinkSocket* importSocket = nullptr;  // the running thread's, under importMutex
std::atomic<bool> importActive{false};

// A thread still reading at exit is stopped, not left to end the process.
struct StopAtExit {
    // Statics of one source are destroyed in reverse order, so this runs while the mutex and the
    // worker above still exist; destroying a joinable std::thread would call std::terminate.
    ~StopAtExit() { stopImport(); }
} stopAtExit;

bool readInt32(LinkSocket& socket, std::int32_t& value)
{
    unsigned char b[4];
    if (socket.receiveAll(b, 4) < 0)
        return false;
    // Lowest byte first whatever the host's byte order: 42, 0, 0, 0 gives 42 and four bytes of 255
    // give -1.
    value = static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                      std::uint32_t(b[3]) << 24);
    return true;
}

bool readFloat64(LinkSocket& socket, double& value)
{
    unsigned char b[8];
    if (socket.receiveAll(b, 8) < 0)
        return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | b[i];
    std::memcpy(&value, &bits, 8);
    return true;
}

bool readFloat64s(LinkSocket& socket, double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!readFloat64(socket, values[i]))
            return false;
    return true;
}

bool readPoints(LinkSocket& socket, std::vector<LinkPoint>& points, std::int32_t n)
{
    points.resize(static_cast<std::size_t>(n));
    for (LinkPoint& p : points)
        if (!readFloat64(socket, p.x) || !readFloat64(socket, p.y) || !readFloat64(socket, p.z))
            return false;
    return true;
}

bool readCount(LinkSocket& socket, std::int32_t& n, std::int32_t cap)
{
    if (!readInt32(socket, n))
        return false;
    if (n < 0 || n > cap) {
        std::printf("Bad import count %d. Import channel closed\n", static_cast<int>(n));
        std::fflush(stdout);
        return false;
    }
    return true;
}

// A counted name with its terminator: at most space - 1 characters kept,
// the rest read and dropped.
bool readName(LinkSocket& socket, std::string& out, std::size_t space)
{
    std::int32_t n = 0;
    if (!readCount(socket, n, kLinkImportMaxText))
        return false;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    // receiveAll answers -1 for a length of 0, so an empty name skips the call; it would otherwise
    // count as a lost channel.
    if (n > 0 && socket.receiveAll(&bytes[0], n) < 0)
        return false;
    const std::size_t end = bytes.find('\0');
    out = bytes.substr(0, end == std::string::npos ? bytes.size() : end);
    if (out.size() > space - 1)
        out.resize(space - 1);
    return true;
}

// The match is exact: the four bytes "Pipe" are found, but not with a counted terminator after
// them, unlike the names readName takes.
bool kindOf(const std::string& name, LinkImportKind& kind)
{
    static const struct {
        const char* name;
        LinkImportKind kind;
    } kinds[] = {{"Layers", LinkImportKind::Layers}, {"Pipe", LinkImportKind::Pipe}, {"Cone", LinkImportKind::Cone}, {"Bend", LinkImportKind::Bend}, {"Sphere", LinkImportKind::Sphere}, {"Plane", LinkImportKind::Plane}, {"PlaneNeg", LinkImportKind::PlaneNeg}, {"Dished", LinkImportKind::Dished}, {"Cell", LinkImportKind::Cell}};
    for (const auto& k : kinds)
        if (name == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

bool readPayload(LinkSocket& socket, LinkImportObject& o)
{
    // The numbers below are wire lengths and also the part of o.values that is filled; the
    // longest, 27 for Dished, fills the array exactly.
    switch (o.kind) {
    case LinkImportKind::Layers:
        for (std::int32_t& v : o.layers)
            if (!readInt32(socket, v))
                return false;
        return true;
    case LinkImportKind::Pipe: return readFloat64s(socket, o.values, 7);
    case LinkImportKind::Cone: return readFloat64s(socket, o.values, 12);
    case LinkImportKind::Bend: return readFloat64s(socket, o.values, 21);
    case LinkImportKind::Sphere: return readFloat64s(socket, o.values, 4);
    case LinkImportKind::Dished: return readFloat64s(socket, o.values, 27);
    case LinkImportKind::Plane: {
        std::int32_t n = 0;
        return readFloat64s(socket, o.values, 4) && readCount(socket, n, kLinkImportMaxPoints) &&
               readPoints(socket, o.points, n);
    }
    case LinkImportKind::PlaneNeg: {
        std::int32_t n = 0, m = 0, k = 0;
        if (!readFloat64s(socket, o.values, 4) || !readCount(socket, n, kLinkImportMaxPoints) ||
            !readPoints(socket, o.points, n) || !readCount(socket, m, kLinkImportMaxPoints))
            return false;
        o.holeSizes.resize(static_cast<std::size_t>(m));
        // 64 bits, since 1 << 20 sizes of nearly 2^31 can reach about 2^51. Sizes 4 and 3 demand k
        // = 7.
        std::int64_t sum = 0;
        for (std::int32_t& size : o.holeSizes) {
            if (!readInt32(socket, size))
                return false;
            if (size < 0) {
                std::printf("Bad hole size %d. Import channel closed\n", static_cast<int>(size));
                std::fflush(stdout);
                return false;
            }
            sum += size;
        }
        if (!readCount(socket, k, kLinkImportMaxPoints) || !readPoints(socket, o.holePoints, k))
            return false;
        if (sum != k) {
            // The holes would be cut from points that are not there.
            std::printf("Hole sizes do not add up. Import channel closed\n");
            std::fflush(stdout);
            return false;
        }
        return true;
    }
    case LinkImportKind::Cell: {
        if (!readFloat64s(socket, o.values, 12))
            return false;
        std::string library;
        if (!readName(socket, library, kLinkImportNameSpace) || !readName(socket, o.cellName, kLinkImportNameSpace))
            return false;
        // No separator is put in between, so the folder must end in its own; by default library
        // "a.cel" becomes c:\cells\a.cel.
        o.libraryPath = (linkCellFolder[0] ? std::string(linkCellFolder) : std::string("c:\\cells\\")) + library;
        if (o.libraryPath.size() > kLinkImportPathSpace - 1)
            o.libraryPath.resize(kLinkImportPathSpace - 1);
        return true;
    }
    }
    return false;
}

}  // namespace

int receiveImportObject(LinkSocket& socket)
{
    std::int32_t length = 0;
    if (!readInt32(socket, length))
        return -1;
    if (length < 1 || length > kLinkImportMaxName) {
        std::printf("Bad import name length %d. Import channel closed\n", static_cast<int>(length));
        std::fflush(stdout);
        socket.close();
        return -1;
    }
    std::string name(static_cast<std::size_t>(length), '\0');
    if (socket.receiveAll(&name[0], length) < 0)
        return -1;
    LinkImportObject object;
    if (!kindOf(name, object.kind)) {
        // Its payload cannot be told from its start: nothing after it can be read in step.
        std::printf("Unknown import kind. Import channel closed\n");
        std::fflush(stdout);
        socket.close();
        return -1;
    }
    if (!readPayload(socket, object)) {
        socket.close();
        return -1;
    }
    // Without a handler the object is dropped but still acknowledged. The handler runs on the
    // reading thread, and the 42 waits until it returns.
    if (linkImportHandler)
        linkImportHandler(object);
    const unsigned char ack[4] = {42, 0, 0, 0};
    if (socket.sendText(reinterpret_cast<const char*>(ack), 4) != 4)
        return -1;
    return 1;
}

int importThread()
{
    LinkSocket socket;
    bool connected = socket.connectTo(kLinkClientAddress, linkImportPort());
    {
        // Publishes the address of a local object, which is why it is withdrawn under the same
        // mutex before the socket closes and goes out of scope.
        std::lock_guard<std::mutex> lock(importMutex);
        importSocket = connected ? &socket : nullptr;
    }
    if (connected)
        while (importActive && receiveImportObject(socket) != -1) {
        }
    {
        std::lock_guard<std::mutex> lock(importMutex);
        importSocket = nullptr;
    }
    socket.close();
    // Comes after the last use of importMutex: import() joins a finished worker while holding that
    // mutex and would deadlock if the worker still needed it.
    linkImportRunning = 0;
    return connected ? 1 : 0;
}

int import()
{
    std::lock_guard<std::mutex> lock(importMutex);
    if (linkImportRunning)
        return 1;
    // A worker that ended by itself stays joinable, and assigning a new thread over it would call
    // std::terminate.
    if (importWorker.joinable())
        importWorker.join();
    // Done before the thread starts, because readPayload reads linkCellFolder there without a
    // lock.
    getCellPath();
    // Set before the thread exists: a worker that fails to connect clears it, and a later store
    // here could leave it at 1 with nothing running.
    linkImportRunning = 1;
    importActive = true;
    importWorker = std::thread([] { importThread(); });
    return 1;
}

void stopImport()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(importMutex);
        importActive = false;
        if (importSocket && importSocket->handle() >= 0)
            ::shutdown(importSocket->handle(), SHUT_RDWR);
        // Moved out under the lock but joined after it, since the worker needs the mutex to
        // withdraw its socket before it can end.
        worker = std::move(importWorker);
    }
    if (worker.joinable())
        worker.join();
}

namespace {
struct V {
    double x, y, z;
};
V sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V scale(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V a) { return std::sqrt(dot(a, a)); }
V normalise(V a)
{
    const double l = length(a);
    return l == 0 ? a : V{a.x / l, a.y / l, a.z / l};
}
}  // namespace

// Tangents stand at right angles to the radii, so the corner lies r * tan(h) from end1 along w, h
// being half the bend angle. Centre (0,0,0) with ends (1,0,0) and (0,1,0) gives h = 45 degrees, w
// = (0,1,0) and the corner (1,1,0).
void genBendIntr(const double end1[3], const double end2[3], const double centre[3], double out[3])
{
    const V a{end1[0], end1[1], end1[2]}, b{end2[0], end2[1], end2[2]}, c{centre[0], centre[1], centre[2]};
    V u = sub(a, c), v = sub(b, c);
    const double r = length(u);
    u = normalise(u);
    v = normalise(v);
    const double h = std::acos(dot(u, v)) / 2;
    const V w = normalise(cross(normalise(cross(u, v)), u));
    const V k = add(a, scale(r / std::sin(1.57079632675 - h) * std::sin(h), w));
    out[0] = k.x;
    out[1] = k.y;
    out[2] = k.z;
}

double newEndPt(double dx, double dy, double dz, double sx, double sy, double sz, double qx, double qy, double qz,
                double* ox, double* oy, double* oz, double vx, double vy, double vz)
{
    const V d = normalise({dx, dy, dz});
    const V ref{vx, vy, vz};
    // Perpendicular to ref within the plane of both directions, hence the normal of the target
    // plane. Parallel or zero directions have no such normal and must not be passed.
    const V n = normalise(cross(normalise(cross(ref, d)), ref));
    const V p{sx, sy, sz};
    const double w = dot(n, V{qx, qy, qz});
    // Start (0,0,0), direction (2,0,0), reference point (5,1,0) and reference direction (0,1,0)
    // give n = (1,0,0), w = 5 and t = 5. A plane behind the start gives a negative t.
    const double t = dot(sub(scale(w, n), p), n) / dot(d, n);
    const V e = add(p, scale(t, d));
    if (ox)
        *ox = e.x;
    if (oy)
        *oy = e.y;
    if (oz)
        *oz = e.z;
    return t;
}
