#pragma once
// The CAD side of the link's command channel: one blocking TCP connection
// to the modelling program (or a clash server) on 127.0.0.1:6121 (or the
// port of its setting, core/LinkPorts.h), one text
// command line at a time, each followed by exactly the binary reply words
// the command defines. The same source is built into every plug-in and link
// library, so the interface is C-style: process-wide state, int results
// (1 success, 0 or -1 failure), fixed messages on standard output.
//
// Nothing frames a reply, so a count or length that the peer sends and that
// cannot be right (negative, or over the caps below) leaves no way to stay
// in step: the channel is closed rather than read out of step. Texts longer
// than the space kept for them are cut, the rest read and dropped.

#include "core/LinkPorts.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* kLinkClientAddress = "127.0.0.1";
// The largest text a peer may send in one reply, and the largest block.
constexpr std::int32_t kLinkMaxReplyText = 65536;
constexpr std::int32_t kLinkMaxReplyBlock = 64 * 1024 * 1024;
// The most tie-ins one "nextTieIn" reply may carry; a caller's arrays hold
// at least this many.
constexpr std::int32_t kLinkMaxTieIns = 4096;
// Space kept for the texts of the replies.
constexpr std::size_t kLinkTitleSpace = 256;
constexpr std::size_t kLinkCellFolderSpace = 512;
constexpr std::size_t kLinkClashTextSpace = 512;
constexpr int kLinkViewCount = 8;

class LinkSocket {
public:
    LinkSocket();
    ~LinkSocket();
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    // Connects to the address and port. A listener there that belongs to
    // another user is treated as no listener at all: the link has no login,
    // and what it carries (views, picked points) must not go to a stranger.
    bool connectTo(const char* address, std::uint16_t port);
    int sendText(const char* bytes, int count);
    int receive(void* buffer, int count, int flags);
    // All n bytes, or -1 when the peer closed, on an error, or for n <= 0.
    int receiveAll(void* buffer, int n);
    void close();
    // Takes over a connected stream socket (a socket pair's end in tests).
    void adopt(int fd);

    int handle() const { return socket_; }
    bool connected() const { return connected_; }

private:
    int socket_ = -1;
    bool connected_ = false;
};

// Whether the owner of every listener on the port of 127.0.0.1 (or of any
// address) in the text of /proc/net/tcp or /proc/net/tcp6 is `uid`. A text naming no listener
// on that port answers true (the connect itself then decides).
bool linkListenerOwnedBy(const std::string& procNetTcp, std::uint16_t port, unsigned uid);

// Process-wide client state; getVersion stores the peer kind and version.
extern int linkConnected;
extern int linkPeerKind;
extern int linkPeerVersion;
extern char linkCellFolder[kLinkCellFolderSpace];
LinkSocket* linkCommandSocket();
// The reply buffer of readBlockReply: its capacity (a multiple of 1024).
std::size_t linkReplyBufferCapacity();
// The last "viewPointAcad" line kept for a view (empty before the first).
const char* linkKeptViewLine(int view);
// The kept matrices of a view, transposed, and its viewport.
struct LinkViewMatrices {
    bool known = false;
    double projection[16] = {};
    double modelView[16] = {};
    int viewport[4] = {};
};
const LinkViewMatrices& linkViewMatrices(int view);

// Called after the first successful connection of the process once it is
// set, to map the shared areas (useLinkSharedMemory sets it).
extern void (*linkMapAreasHook)();

int makeConnection();
// Takes a connected stream socket as the command connection (tests, fuzzing).
void useLinkCommandSocket(int fd);
int closeConnection();
int cleanGlobals();

// The link libraries' differences from the plug-ins: "Picture" without a
// connection answers 1, the tentative point is marked in a picture, and
// every "viewPointAcad" line is sent.
extern bool linkLibraryBuild;
// Which "getCellPath" line the build sends.
extern bool linkSendsCellPathV7;

int sendParametres(const char* text, int* reply);
int readTextReply();
int readBlockReply(char** data, int* length);

int getVersion(int* kind, int* version);
int checkVersion(int a, int b, int c, int d);
// A picture that does not fit the picture area comes back as 0 x 0.
int requestView(int* width, int* height, int* bytesPerPixel, int* unused1, int* unused2, int view);
int getPointPlastor(int x, int y, double* X, double* Y, double* Z);
int defineVolume(double cx, double cy, double cz, double sx, double sy, double sz, int flag);
int resetVolume();
int getExtents(double* minX, double* minY, double* minZ, double* maxX, double* maxY, double* maxZ);
const char* getCellPath();
int sendViewPointAcad(const double projection[16], const double modelView[16], int width, int height, int view);
int setUpViewPoint(const double rotation[9], double unused1, double unused2, double unused3, double centreX,
                   double centreY, double centreZ, double extentX, double extentY, double extentZ, double width,
                   double height, int view);

int getSystemTranslation(double* x, double* y, double* z);
int getScreenSize(int* width, int* height);
int getNoTieIns(int* count);
// name1 and name2 each hold nameSpace bytes; longer names are cut.
int getNextTieIn(double points1[][3], double points2[][3], double values[], char* name1, char* name2, int* kind,
                 std::size_t nameSpace = 256);
int initSendingLassoPoints(int count);
int sendLassoPoint(double x, double y, double z);
int finishSendingLassoPoints(int mode);
int sendCommandLine(const char* text, char** data, int* length);
int setQuickClash(int destination);
int toggleSeedPoints();
int fitPipe(double x, double y, double z, double* point1, double* point2, double* value);
int serverClash();
int sserverClash();
int serverAddClash();
int serverAddClashSync();
int serverAddDemolishSync();
int serverClashList();
int serverObjects();
int serverObjectsSync();
int serverObjectsBubbleSync();
int getPointOfInterest(double* x, double* y, double* z);
int getClashOfInterest(double point1[3], double point2[3], double point3[3], int* value1, int* value2);
int getClashType(int* type);
int setClashName(unsigned index, const char* text);
int setClashFileName(const char* path);
int clearClashNames();
int clearDemolishList();
int clearClashList();
int clearObjectList();
int findObjects();
int sendLimitClash();
int sendUnLimitClash();
int sendWaster();
