// The C interface of the link libraries: the link client, the shared
// areas, the import channel (to the loading application's callbacks) and
// the clash list, under the names the loading application calls. Nothing
// else is visible (see the version script beside this file).
#include "cadlink/LinkClashList.h"
#include "cadlink/LinkClient.h"
#include "cadlink/LinkImport.h"
#include "cadlink/LinkSharedMemory.h"
#include "cadlink/dlm/LinkLibrary.h"

// Gives a wrapper default visibility, so it stays in the dynamic symbol table even when the
// library is compiled with hidden symbols. The version script filters by name as well, so a new
// entry point has to be let through there too.
#define TAMBER_EXPORT __attribute__((visibility("default")))

namespace {
// The build's own line for the cell folder, and the library's ways.
struct BuildAtLoad {
    // Runs while the library is being loaded, because buildAtLoad is an object at namespace scope.
    // The flags and handlers are therefore in place before the loading application can make its
    // first call.
    BuildAtLoad()
    {
#ifdef TAMBER_J_BUILD
        // Compiled into the J build alone. BuildsTest.cpp expects a library built this way to send
        // "getCellPathv7" to its peer.
        linkSendsCellPathV7 = true;
#endif
        linkLibraryBuild = true;
        // Only installs the hook here; the areas are mapped when makeConnection calls it, so
        // loading the library alone maps nothing.
        useLinkSharedMemory();
        // The handler is set before import can be called, so the first object already goes to the
        // callbacks. Until setUpDLM has registered a table, forward drops what arrives.
        setLinkImportHandler(&forwardImportedObject);
    }
} buildAtLoad;
}  // namespace

namespace exports {
extern "C" {
// The leading :: is needed in these wrappers: inside namespace exports the plain name finds the
// wrapper itself, which would call itself without end. The two can exist side by side because the
// wrapper has C linkage and the function it calls has a mangled C++ name.
TAMBER_EXPORT int makeConnection() { return ::makeConnection(); }
TAMBER_EXPORT int closeConnection() { return ::closeConnection(); }
TAMBER_EXPORT int cleanGlobals() { return ::cleanGlobals(); }
TAMBER_EXPORT int getVersion(int* kind, int* version) { return ::getVersion(kind, version); }
TAMBER_EXPORT int checkVersion(int a, int b, int c, int d) { return ::checkVersion(a, b, c, d); }
TAMBER_EXPORT int sendParametres(const char* text, int* reply) { return ::sendParametres(text, reply); }
// The pointers are passed on as they come; the model window test calls the function beneath with
// null for u1 and u2.
TAMBER_EXPORT int requestView(int* w, int* h, int* b, int* u1, int* u2, int view)
{
    return ::requestView(w, h, b, u1, u2, view);
}
TAMBER_EXPORT int getPointPlastor(int x, int y, double* X, double* Y, double* Z)
{
    return ::getPointPlastor(x, y, X, Y, Z);
}
// The parameter called unused has to keep its place. C linkage records no parameter types, so a
// caller built against this list would otherwise have its view number read from the wrong
// argument.
TAMBER_EXPORT int getPoint(int x, int y, double* X, double* Y, double* Z, int width, int unused, int view)
{
    return ::getPoint(x, y, X, Y, Z, width, unused, view);
}
TAMBER_EXPORT int getPointZBuffer(int x, int y, double* X, double* Y, double* Z, int width, int unused, int view)
{
    return ::getPointZBuffer(x, y, X, Y, Z, width, unused, view);
}
TAMBER_EXPORT int defineVolume(double cx, double cy, double cz, double sx, double sy, double sz, int flag)
{
    return ::defineVolume(cx, cy, cz, sx, sy, sz, flag);
}
TAMBER_EXPORT int resetVolume() { return ::resetVolume(); }
TAMBER_EXPORT int getExtents(double* a, double* b, double* c, double* d, double* e, double* f)
{
    return ::getExtents(a, b, c, d, e, f);
}
// To the compiler rotation[9] is a plain pointer, so the caller has to see to it that nine doubles
// stand behind it.
TAMBER_EXPORT int setUpViewPoint(const double rotation[9], double u1, double u2, double u3, double cx, double cy,
                                 double cz, double ex, double ey, double ez, double width, double height, int view)
{
    return ::setUpViewPoint(rotation, u1, u2, u3, cx, cy, cz, ex, ey, ez, width, height, view);
}
// Hands out the address of the view's area, not a copy, so the caller must not free it.
// linkViewAreaSize is not among the exports, so the size does not come with the pointer.
TAMBER_EXPORT unsigned char* getSharedMem(int view) { return ::getSharedMem(view); }
TAMBER_EXPORT unsigned char* getSharedMemPlastor() { return ::getSharedMemPlastor(); }
TAMBER_EXPORT int import() { return dlmImport(); }
TAMBER_EXPORT int getNextTieIn(double p1[][3], double p2[][3], double values[], char* name1, char* name2, int* kind)
{
    return ::getNextTieIn(p1, p2, values, name1, name2, kind);
}
TAMBER_EXPORT int getNoTieIns(int* count) { return ::getNoTieIns(count); }
TAMBER_EXPORT int initSendingLassoPoints(int count) { return ::initSendingLassoPoints(count); }
TAMBER_EXPORT int finishSendingLassoPoints(int mode) { return ::finishSendingLassoPoints(mode); }
TAMBER_EXPORT int sendLassoPoint(double x, double y, double z) { return ::sendLassoPoint(x, y, z); }
TAMBER_EXPORT int setQuickClash(int destination) { return ::setQuickClash(destination); }
TAMBER_EXPORT int toggleSeedPoints() { return ::toggleSeedPoints(); }
TAMBER_EXPORT int fitPipe(double x, double y, double z, double* p1, double* p2, double* value)
{
    return ::fitPipe(x, y, z, p1, p2, value);
}
TAMBER_EXPORT int serverClash() { return ::serverClash(); }
// A separate entry from serverClash, one letter apart, with a function of its own beneath; neither
// is a misspelling of the other.
TAMBER_EXPORT int sserverClash() { return ::sserverClash(); }
TAMBER_EXPORT int serverAddClash() { return ::serverAddClash(); }
TAMBER_EXPORT int serverAddClashSync() { return ::serverAddClashSync(); }
TAMBER_EXPORT int serverAddDemolishSync() { return ::serverAddDemolishSync(); }
TAMBER_EXPORT int serverClashList() { return ::serverClashList(); }
TAMBER_EXPORT int serverObjects() { return ::serverObjects(); }
TAMBER_EXPORT int serverObjectsSync() { return ::serverObjectsSync(); }
TAMBER_EXPORT int serverObjectsBubbleSync() { return ::serverObjectsBubbleSync(); }
TAMBER_EXPORT int getPointOfInterest(double* x, double* y, double* z) { return ::getPointOfInterest(x, y, z); }
TAMBER_EXPORT int getClashOfInterest(double p1[3], double p2[3], double p3[3], int* v1, int* v2)
{
    return ::getClashOfInterest(p1, p2, p3, v1, v2);
}
TAMBER_EXPORT int getClashType(int* type) { return ::getClashType(type); }
TAMBER_EXPORT int setClashName(unsigned index, const char* text) { return ::setClashName(index, text); }
TAMBER_EXPORT int setClashFileName(const char* path) { return ::setClashFileName(path); }
TAMBER_EXPORT int clearClashNames() { return ::clearClashNames(); }
TAMBER_EXPORT int clearDemolishList() { return ::clearDemolishList(); }
TAMBER_EXPORT int clearClashList() { return ::clearClashList(); }
TAMBER_EXPORT int clearObjectList() { return ::clearObjectList(); }
TAMBER_EXPORT int findObjects() { return ::findObjects(); }
TAMBER_EXPORT void setTentativePoint(const double point[3]) { ::setTentativePoint(point); }
TAMBER_EXPORT void getTentativePoint(double point[3]) { ::getTentativePoint(point); }
TAMBER_EXPORT void drawTentativePoint(int flag) { ::drawTentativePoint(flag); }
TAMBER_EXPORT int* getDrawTentativePoint(int* flag, int view) { return ::getDrawTentativePoint(flag, view); }
TAMBER_EXPORT void genBendIntr(const double a[3], const double b[3], const double c[3], double out[3])
{
    ::genBendIntr(a, b, c, out);
}
// The three result pointers stand in the middle of the list, between the q and the v values, and
// the caller's declaration must have the same order.
TAMBER_EXPORT double newEndPt(double dx, double dy, double dz, double sx, double sy, double sz, double qx, double qy,
                              double qz, double* ox, double* oy, double* oz, double vx, double vy, double vz)
{
    return ::newEndPt(dx, dy, dz, sx, sy, sz, qx, qy, qz, ox, oy, oz, vx, vy, vz);
}
TAMBER_EXPORT void setGlobalOriginInMetres(double x, double y, double z) { ::setGlobalOriginInMetres(x, y, z); }
TAMBER_EXPORT int resetCL() { return ::resetCL(); }
TAMBER_EXPORT int clNewList(int number) { return ::clNewList(number); }
TAMBER_EXPORT void clEndList() { ::clEndList(); }
TAMBER_EXPORT void clRemoveLastList() { ::clRemoveLastList(); }
TAMBER_EXPORT void clBegin(int code) { ::clBegin(code); }
TAMBER_EXPORT void clEnd() { ::clEnd(); }
// Takes doubles, although 3f means floats in OpenGL's naming; a caller that declares float
// parameters would pass the values wrongly.
TAMBER_EXPORT void clColor3f(double a, double b, double c) { ::clColor3f(a, b, c); }
TAMBER_EXPORT void clVertex3d(double x, double y, double z) { ::clVertex3d(x, y, z); }
TAMBER_EXPORT void clMaxMin3d(double x, double y, double z) { ::clMaxMin3d(x, y, z); }
TAMBER_EXPORT void printCArrayPos() { ::printCArrayPos(); }
TAMBER_EXPORT int getNumberOfObjectsInList() { return ::getNumberOfObjectsInList(); }
TAMBER_EXPORT int syncIsRequired() { return ::syncIsRequired(); }
TAMBER_EXPORT int memoryOverFlowIsImminent() { return ::memoryOverFlowIsImminent(); }
// Answered here without entering the link code. The plug-in builds export the same name, which is
// why the builds test expects it in all four libraries.
TAMBER_EXPORT int testFnGL() { return 1; }
TAMBER_EXPORT int initialize(void* a, void* b, void* value, int version) { return dlmInitialize(a, b, value, version); }
// The table is kept by address, so it must stay in place, with count entries of 72 bytes, for as
// long as objects may arrive.
TAMBER_EXPORT void* setUpDLM(void* table, int count) { return ::setUpDLM(table, count); }
// Calls the given function with the single word 1 and returns its result, without using the
// registered table.
TAMBER_EXPORT std::int64_t dlmTest(int descriptor, int function) { return ::dlmTest(descriptor, function); }
}
}  // namespace exports
