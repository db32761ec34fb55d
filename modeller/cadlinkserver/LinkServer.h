#pragma once
// The server side of the CAD link: the listening sockets of the command and
// import channels, one socket object per connection, the command table and
// its dispatcher, the link state and the shared areas. What a command does
// to the 3D view goes through LinkWorkers, which the 3D view fills; a worker
// left empty answers as if there were no 3D window.
//
// The link has no login, so the server guards itself: it listens on the
// loopback address only, drops a peer that is not on loopback or belongs to
// another user, keeps at most four connections a port, closes a connection
// that sends a line longer than 64 KiB, and refuses a command with a real
// that is not finite. Sizes a peer sends are bounded by the shared areas.

#include "core/SeamStatus.h"
#include "LinkProtocol.h"
#include "LinkRenderTarget.h"
#include "platform/SharedArea.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The "viewpoint" arguments as kept: rotation by columns, the rest as read.
struct LinkViewpoint {
    double rotation[9] = {};
    float origin[3] = {};
    float centre[3] = {};
    float delta[3] = {};
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct LinkPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 4;
};

// The link's two areas, each kLinkAreaSize bytes, created anew with the
// marker 43 at offset 0: the picture area "mapfile" and the render area
// "renderMap". Null when the area cannot be made.
SharedArea* createPictureSharedMemory();
SharedArea* createNamedSharedMemory(const std::string& fileName, const std::string& mappingName);

// Everything the link keeps between commands and connections.
struct LinkState {
    QPointer<QIODevice> linkCommandPeer;
    QPointer<QIODevice> linkImportPeer;
    // The shared areas; null until the first command connection, and when
    // they could not be created.
    unsigned char* pictureArea = nullptr;
    unsigned char* renderArea = nullptr;
    std::unique_ptr<SharedArea> pictureMemory;
    std::unique_ptr<SharedArea> renderMemory;
    bool areasTried = false;

    LinkViewpoint currentLinkView;
    // From "viewPointAcad", column order; once in force, in force for good.
    double projectionMatrix[16] = {};
    double modelViewMatrix[16] = {};
    bool matricesInForce = false;
    double extentsCentre[3] = {};
    bool extentsKnown = false;

    // The off-screen renderer, made on the first picture; once it has
    // failed, pictures come from the 3D window for the rest of the run.
    std::unique_ptr<LinkRenderTarget> renderTarget;
    bool offscreenUsable = true;

    // What "getVersion" and the cell paths report.
    std::string applicationTitle;
    std::string programPath;  // suite path of the program file
};

LinkState& linkState();

// The render target at the picture size: made on first use, resized after;
// null once off-screen rendering has failed. share is the 3D window's GL
// context (null while the window has none): a target made before that
// context existed, or for another one, is made again sharing it.
LinkRenderTarget* linkRenderTarget(int width, int height, QOpenGLContext* share = nullptr);

// The 3D view's side of the commands. Each one may be empty.
struct LinkWorkers {
    // Applies a new viewpoint (the record is kept by the server).
    std::function<void(const LinkViewpoint&)> setLinkViewpoint;
    // Takes the column-ordered projection and model-view matrices and the size.
    std::function<void(const double* projection, const double* modelView, int width, int height)> setViewFromAcadMatrices;
    // The world point under pixel (x, y) of the last picture; false: no hit.
    std::function<bool(int x, int y, double point[3])> measurePoint;
    std::function<void(const float centre[3], double xSize, double ySize, double zSize)> pickLinkVolume;
    std::function<void()> resetLinkVolume;
    // Minimum x, y, z and maximum x, y, z of the scene; false: none.
    std::function<bool(double box[6])> sceneExtents;
    // Renders the current link view at `size` into `area` (capacity bytes),
    // 4 bytes a pixel bottom row first, or 3 top row first, and says what it
    // wrote. False: nothing written.
    std::function<bool(const LinkPicture& size, unsigned char* area, std::size_t capacity, LinkPicture& written)> renderLinkPicture;
    // The triangles of a "renderObject" (empty: clear those kept).
    std::function<void(const std::vector<LinkTriangle>&)> renderLinkTriangles;
    // Opens a scan file as the "Open Scan" command does.
    std::function<void(const std::string&)> loadScan;
    // The main window's status field and the console log.
    std::function<void(const std::string&)> showStatus;
    std::function<void(const std::string&)> log;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(setLinkViewpoint), SEAM_MEMBER(setViewFromAcadMatrices), SEAM_MEMBER(measurePoint),
                SEAM_MEMBER(pickLinkVolume), SEAM_MEMBER(resetLinkVolume), SEAM_MEMBER(sceneExtents),
                SEAM_MEMBER(renderLinkPicture), SEAM_MEMBER(renderLinkTriangles), SEAM_MEMBER(loadScan),
                SEAM_MEMBER(showStatus), SEAM_MEMBER(log)};
    }
};
static_assert(sizeof(LinkWorkers) == 11 * sizeof(std::function<void()>), "a new slot is listed in members()");

LinkWorkers& linkWorkers();

struct LinkCommandEntry {
    bool (*handler)(const std::string& line) = nullptr;
    const char* description = "";
};

using LinkCommandTable = std::map<std::string, LinkCommandEntry>;

// The twenty command words in their order of registration.
void buildLinkCommandTable(LinkCommandTable& table);
LinkCommandTable& linkCommandTable();
// Runs the handler of the line's word; false (and int32 0 replied) when the
// word is unknown or the line holds a real that is not finite.
bool dispatchLinkCommand(const LinkCommandTable& table, const std::string& line);

// Replies go to the command peer; nothing without one.
void sendLinkBytes(const std::string& bytes);
void sendLinkAck();
void sendLinkNak();
// The "Picture" reply: renders the current link view into the picture area
// and writes its width, height and bytes per pixel (twice); an empty header
// (0, 0, 4) when nothing could be rendered. True when a picture was written.
bool sendLinkPicture();

// Creates both shared areas once (on the first command connection).
void createLinkAreas();
// Closes and forgets the command and import peers.
void closeLinkPeers();

class WZClientSocket : public QTcpSocket {
    Q_OBJECT
public:
    explicit WZClientSocket(QObject* parent = nullptr);
    ~WZClientSocket() override;
    std::int32_t lineCount() const { return lineCount_; }
    // Import-channel sockets leave what arrives (the peer's acknowledgements)
    // to the senders, which take it object by object.
    void setImportChannel(bool import) { importChannel_ = import; }

signals:
    void connectLost();

public slots:
    void readClient();
    void connected() {}
    void connectionClosed();

private:
    std::int32_t lineCount_ = 0;
    bool closing_ = false;
    LinkLineFramer framer_;
    bool importChannel_ = false;
};

// What a link server's connections carry.
enum class LinkChannel {
    None,
    Commands,
    Imports
};

class WZSimpleServer : public QTcpServer {
    Q_OBJECT
public:
    // Listens on 127.0.0.1:port. The parent's slots newConnect() and
    // connectLost(), when it has them, follow the server's connections.
    WZSimpleServer(std::uint16_t port, LinkChannel channel, QObject* parent);
    // The channel is the one whose port setting names port, read now.
    WZSimpleServer(std::uint16_t port, QObject* parent);
    std::uint16_t port() const { return port_; }
    LinkChannel channel() const { return channel_; }
    // Connections this server keeps open.
    int connectionCount() const;

signals:
    void newConnect();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void newConnection(qintptr descriptor);

    std::uint16_t port_;
    LinkChannel channel_;
    std::vector<QPointer<WZClientSocket>> sockets_;
};

// True when the socket's peer is on loopback and runs as this user.
bool isTrustedLinkPeer(const QTcpSocket& socket);

// Copies a file over another through a checked replacement: the old
// destination stays whole when anything fails. True on success.
bool copyFile(const std::string& source, const std::string& destination);

// Start-up: builds the command table and opens the command and import
// servers with the main window as their parent (it receives newConnect()
// and connectLost()). The servers live as long as the window. The two port
// settings are read once here; equal ones are refused (the log and the
// status line say so) and no server starts: false then.
bool startLinkServers(QObject* mainWindow);
