/*
 * Takes connections on two ports, cuts what arrives on the command channel into lines, and runs
 * each line through a table from command word to handler. A handler parses its arguments, calls a
 * worker if one is set, and answers through sendLinkBytes, which writes to the current command
 * peer rather than to the socket the line came from. The handlers, the sockets and the picture
 * code meet in one LinkState, while the import peer is also copied into the export settings. The
 * order matters at start-up: the table is filled before the servers listen, and the shared areas
 * are made when the first command connection is accepted, before any of its lines is read.
 */
#include "LinkServer.h"

#include "core/Seam.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "modeller/export/PrimitiveWriters.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QMetaObject>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

// The static inside the function is built on the first call, so code that runs during static
// initialisation can already use it.
LinkState& linkState()
{
    static LinkState state;
    return state;
}

// The sharing test compares the context that was asked for, not the sharing that came about. A
// target whose sharing failed is therefore kept instead of being rebuilt for every picture. A null
// share never discards an existing target.
LinkRenderTarget* linkRenderTarget(int width, int height, QOpenGLContext* share)
{
    LinkState& state = linkState();
    if (!state.offscreenUsable)
        return nullptr;
    // The window's display lists live in its context's share group: a
    // target outside it would draw the scans but not the listed objects.
    if (state.renderTarget && share != nullptr && state.renderTarget->requestedShare() != share)
        state.renderTarget.reset();
    if (!state.renderTarget) {
        state.renderTarget = std::make_unique<LinkRenderTarget>(width, height, share);
        // Nothing in this file sets the flag back to true, so one failed construction makes every
        // later call return null at the first test.
        state.offscreenUsable = !state.renderTarget->failed();
    } else {
        state.renderTarget->resize(width, height);
    }
    if (!state.offscreenUsable) {
        state.renderTarget.reset();
        return nullptr;
    }
    return state.renderTarget.get();
}

LinkWorkers& linkWorkers()
{
    static LinkWorkers workers;
    return workers;
}

LinkCommandTable& linkCommandTable()
{
    static LinkCommandTable table;
    return table;
}

namespace {

void linkLog(const std::string& text)
{
    if (linkWorkers().log)
        linkWorkers().log(text);
    else
        std::cout << text << std::endl;
}

void linkStatus(const std::string& text)
{
    if (linkWorkers().showStatus)
        linkWorkers().showStatus(text);
}

// The import peer is also the one the import-channel senders write to.
void setImportPeer(QIODevice* peer)
{
    linkState().linkImportPeer = peer;
    primitiveExportSettings().importPeer = peer;
}

// Clears a peer only if it is the one given: when an older socket closes after a newer one has
// taken its place, the newer one stays the peer. A socket may come here twice, from
// connectionClosed and from its destructor; the second call finds nothing to clear.
void forgetPeer(QIODevice* peer)
{
    LinkState& state = linkState();
    if (state.linkCommandPeer == peer)
        state.linkCommandPeer = nullptr;
    if (state.linkImportPeer == peer || primitiveExportSettings().importPeer == peer)
        setImportPeer(nullptr);
}

// Used for log text only. The classic locale keeps the decimal point a point whatever the global
// locale is, and the stream's default precision gives six significant digits: 1234567 prints as
// 1.23457e+06.
std::string formatReal(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string formatTriple(const float v[3])
{
    return formatReal(v[0]) + " " + formatReal(v[1]) + " " + formatReal(v[2]);
}

// Handlers for words that are accepted without any action; neither sends a reply to the peer.
bool returnTrue(const std::string&) { return true; }
bool returnFalse(const std::string&) { return false; }

bool linkExitCommand(const std::string& line)
{
    // The peer may ask; the modelling program stays.
    linkLog("..........exiting");
    linkLog(line);
    return true;
}

bool linkViewpointCommand(const std::string& line)
{
    linkLog("..........view");
    LinkLineReader in(line);
    in.readLinkWord();
    LinkViewpoint view;
    // The line gives the matrix row by row and the record holds it by columns. The second number
    // read (row 0, column 1: i = 0, j = 1) goes to index 1 * 3 + 0 = 3.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            view.rotation[j * 3 + i] = in.readLinkFloat();
    in.readLinkVector(view.origin);
    in.readLinkVector(view.centre);
    in.readLinkVector(view.delta);
    view.width = in.readLinkInt();
    view.height = in.readLinkInt();
    // The reader is asked once, after all the reads. Nothing has been stored yet, so a refused
    // line leaves the previous view in force.
    if (in.sawNonFinite()) {
        sendLinkNak();
        return false;
    }
    // The rotation times the centre, for the log alone. With column storage, row i of the matrix
    // lies at indices i, 3 + i and 6 + i.
    float centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = static_cast<float>(view.rotation[i] * view.centre[0] + view.rotation[3 + i] * view.centre[1] +
                                       view.rotation[6 + i] * view.centre[2]);
    linkLog("centDisplay " + formatTriple(centre));
    for (float& d : view.delta)
        d *= 0.5f;
    // By now delta holds half of what the line gave, so 10 is kept as 5, and the worker gets the
    // same halved values. The record is stored even without a worker, because sendLinkPicture
    // takes its picture size from it.
    linkState().currentLinkView = view;
    if (linkWorkers().setLinkViewpoint)
        linkWorkers().setLinkViewpoint(view);
    sendLinkAck();
    return true;
}

bool linkViewPointAcadCommand(const std::string& line)
{
    linkLog("..........view Acad");
    LinkLineReader in(line);
    in.readLinkWord();
    double rows[16];
    double projection[16];
    double modelView[16];
    for (double& v : rows)
        v = in.readLinkDouble();
    // The sixteen numbers come row by row and are kept by columns: the fourth one (row 0, column
    // 3) ends at index 12.
    transposeMatrix(4, 4, rows, projection);
    for (double& v : rows)
        v = in.readLinkDouble();
    transposeMatrix(4, 4, rows, modelView);
    const std::int32_t width = in.readLinkInt();
    const std::int32_t height = in.readLinkInt();
    if (in.sawNonFinite()) {
        sendLinkNak();
        return false;
    }
    LinkState& state = linkState();
    std::copy(projection, projection + 16, state.projectionMatrix);
    std::copy(modelView, modelView + 16, state.modelViewMatrix);
    state.matricesInForce = true;
    // Only the picture size of the kept view changes here; its rotation, origin, centre and delta
    // stay those of the last "viewpoint".
    state.currentLinkView.width = width;
    state.currentLinkView.height = height;
    if (linkWorkers().setViewFromAcadMatrices)
        linkWorkers().setViewFromAcadMatrices(state.projectionMatrix, state.modelViewMatrix, width, height);
    sendLinkAck();
    return true;
}

bool linkMeasurePointCommand(const std::string& line)
{
    linkLog("..........measure");
    LinkLineReader in(line);
    in.readLinkWord();
    const std::int32_t x = in.readLinkInt();
    const std::int32_t y = in.readLinkInt();
    double point[3] = {0.0, 0.0, 0.0};
    // The reply is three reals in every case, so the peer can read a fixed length. A single
    // coordinate that is not finite clears the whole point: (1, NaN, 2) is sent as (0, 0, 0).
    if (linkWorkers().measurePoint && linkWorkers().measurePoint(x, y, point)) {
        if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
            point[0] = point[1] = point[2] = 0.0;
    } else {
        // The worker may have written into the point before it reported no hit, so the zeros are
        // set again.
        point[0] = point[1] = point[2] = 0.0;
    }
    std::string reply;
    for (double v : point)
        appendLinkFloat64(reply, v);
    sendLinkBytes(reply);
    linkLog("X: " + std::to_string(x) + "Y " + std::to_string(y));
    return true;
}

// Sends the peer no reply, whether the volume is taken or refused. The numbers are checked before
// the worker sees them.
bool linkDefineVolumeCommand(const std::string& line)
{
    linkLog("..........pick volume");
    LinkLineReader in(line);
    in.readLinkWord();
    float centre[3];
    in.readLinkVector(centre);
    const double xSize = in.readLinkDouble();
    const double ySize = in.readLinkDouble();
    const double zSize = in.readLinkDouble();
    if (in.sawNonFinite())
        return false;
    if (linkWorkers().pickLinkVolume)
        linkWorkers().pickLinkVolume(centre, xSize, ySize, zSize);
    linkLog("Point: " + formatTriple(centre) + " xSize " + formatReal(xSize) + " ySize " + formatReal(ySize) +
            " zSize " + formatReal(zSize));
    return true;
}

// Describes the picture only; the pixels themselves stay in the shared picture area. A 640 x 480
// picture of 4 bytes a pixel is announced as 640, 480, 4, 4.
void sendPictureHeader(const LinkPicture& picture)
{
    std::string reply;
    appendLinkInt32(reply, picture.width);
    appendLinkInt32(reply, picture.height);
    appendLinkInt32(reply, picture.bytesPerPixel);
    appendLinkInt32(reply, picture.bytesPerPixel);
    sendLinkBytes(reply);
}

// Works in 64 bits because the product of two 32-bit sides can exceed 32 bits: 40000 x 40000 x 4
// is 6,400,000,000. The tests for positive sides are needed as well, since two negative sides
// would multiply to a positive size that could pass the last test.
bool fitsPictureArea(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= static_cast<std::int64_t>(kLinkAreaSize) &&
           height <= static_cast<std::int64_t>(kLinkAreaSize) &&
           width * height * bytesPerPixel <= static_cast<std::int64_t>(kLinkAreaSize);
}

bool linkPictureCommand(const std::string&) { return sendLinkPicture(); }

bool linkResetVolumeCommand(const std::string&)
{
    linkLog("..........pick volume");
    if (linkWorkers().resetLinkVolume)
        linkWorkers().resetLinkVolume();
    return true;
}

bool linkGetExtentsCommand(const std::string&)
{
    // Always answered: the peer reads six reals whatever the program shows,
    // and takes zeros (no 3D view, or a view without extents) as "no scans".
    LinkState& state = linkState();
    double box[6] = {0, 0, 0, 0, 0, 0};
    bool found = linkWorkers().sceneExtents && linkWorkers().sceneExtents(box);
    // One value that is not finite makes the whole box count as not found. The fill below then
    // clears whatever the worker had written.
    for (double v : box)
        found = found && std::isfinite(v);
    if (!found)
        std::fill(box, box + 6, 0.0);
    state.extentsKnown = found;
    // The minimum is in box[0..2] and the maximum in box[3..5], so an x range of 2 to 10 gives a
    // centre of 6. Without extents the centre keeps its earlier value, and extentsKnown tells
    // whether it applies.
    if (found)
        for (int i = 0; i < 3; ++i)
            state.extentsCentre[i] = 0.5 * (box[i] + box[i + 3]);
    std::string reply;
    for (double v : box)
        appendLinkFloat64(reply, v);
    sendLinkBytes(reply);
    return true;
}

bool linkGetVersionCommand(const std::string&)
{
    sendLinkBytes(linkVersionReply(linkState().applicationTitle));
    return true;
}

bool linkCheckVersionCommand(const std::string& line)
{
    LinkLineReader in(line);
    in.readLinkWord();
    const std::int32_t a = in.readLinkInt();
    const std::int32_t b = in.readLinkInt();
    const std::int32_t c = in.readLinkInt();
    const std::int32_t d = in.readLinkInt();
    const bool supported = isSupportedLinkClientVersion(a, b, c, d);
    if (supported)
        sendLinkAck();
    else
        sendLinkNak();
    return supported;
}

// The line carries only the number of triangles; their data is read from the shared render area.
bool linkRenderObjectCommand(const std::string& line)
{
    linkLog("..........pick volume");
    LinkLineReader in(line);
    in.readLinkWord();
    const std::int32_t n = in.readLinkInt();
    // The count comes from the peer and decides how much of the area is read, so it is checked
    // before the area is touched.
    if (n < 0 || n > kLinkMaxTriangles) {
        sendLinkNak();
        return false;
    }
    std::vector<LinkTriangle> triangles;
    if (n > 0 && linkState().renderArea)
        triangles = readLinkTriangles(linkState().renderArea, n);
    // An empty list reaches the worker only when the peer asked for zero triangles, which clears
    // those kept. If n is positive but no triangles were read, the worker is not called and the
    // kept ones stay. Both cases are acknowledged.
    if (linkWorkers().renderLinkTriangles && (n == 0 || !triangles.empty()))
        linkWorkers().renderLinkTriangles(triangles);
    sendLinkAck();
    return true;
}

bool linkCellPathV7Command(const std::string&)
{
    sendLinkBytes(linkCellPathV7Reply(linkState().programPath));
    return true;
}

bool linkCellPathV8Command(const std::string&)
{
    sendLinkBytes(linkCellPathV8Reply(linkState().programPath));
    return true;
}

bool linkLoadCommand(const std::string& line)
{
    LinkLineReader in(line);
    in.readLinkWord();
    const std::string name = in.readLinkWord();
    if (name.empty() || !linkWorkers().loadScan)
        return false;
    linkWorkers().loadScan(name);
    return true;
}

}  // namespace

// The map compares its keys exactly, so the mixed case of words such as "Picture" and
// "viewPointAcad" is part of the protocol.
void buildLinkCommandTable(LinkCommandTable& table)
{
    struct Row {
        const char* word;
        const char* description;
        bool (*handler)(const std::string&);
    };
    static const Row rows[] = {
        {"exit", "Exit program", linkExitCommand},
        {"minimize", "Minimize framework", returnTrue},
        {"maximize", "Maximize framework", returnTrue},
        {"open", "Open any file", returnTrue},
        {"closeall", "Close all files", returnTrue},
        {"findtarget", "Find target", returnFalse},
        {"register", "Register scan", returnTrue},
        {"viewpoint", "Set Viewpoint", linkViewpointCommand},
        {"viewPointAcad", "Set Viewpoint Acad", linkViewPointAcadCommand},
        {"measurePoint", "Measure Point", linkMeasurePointCommand},
        {"defineVolume", "Pick Volume", linkDefineVolumeCommand},
        {"Picture", "Get Picture", linkPictureCommand},
        {"resetVolume", "Reset Volume", linkResetVolumeCommand},
        {"getExtents", "Get Extents", linkGetExtentsCommand},
        {"getVersion", "Get Version", linkGetVersionCommand},
        {"checkVersion", "Check Version", linkCheckVersionCommand},
        {"renderObject", "Render Object", linkRenderObjectCommand},
        {"getCellPathv7", "Cell Path V7", linkCellPathV7Command},
        {"getCellPathv8", "Cell Path V8", linkCellPathV8Command},
        {"load", "Load Scan", linkLoadCommand},
    };
    // Assignment through the index replaces an existing entry, so filling the same table twice
    // leaves the same twenty words.
    for (const Row& row : rows)
        table[row.word] = LinkCommandEntry{row.handler, row.description};
}

bool dispatchLinkCommand(const LinkCommandTable& table, const std::string& line)
{
    const std::string word = linkCommandWord(line);
    const auto found = table.find(word);
    if (found == table.end() || !found->second.handler) {
        linkLog("Command Invalid:" + word);
        sendLinkNak();
        return false;
    }
    linkStatus(word);
    linkLog("Command Valid: " + word + " " + found->second.description);
    // The handler gets the whole line, command word included; that is why handlers with arguments
    // begin with a readLinkWord whose result is dropped. Any reply to a known word is sent by the
    // handler.
    found->second.handler(line);
    return true;
}

// Looks the peer up at each call, so a reply produced after the peer has closed is dropped
// silently. The write goes through Qt's socket buffer and does not wait for the peer to read it.
void sendLinkBytes(const std::string& bytes)
{
    QIODevice* peer = linkState().linkCommandPeer;
    if (peer && peer->isOpen())
        peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

bool sendLinkPicture()
{
    LinkState& state = linkState();
    // Four bytes a pixel are asked for, but the worker may deliver three; the header therefore
    // reports what was written, not what was requested.
    const LinkPicture size{state.currentLinkView.width, state.currentLinkView.height, 4};
    LinkPicture written;
    bool rendered = false;
    // A size the area cannot hold is refused before anything is rendered:
    // the peer learns it from the empty header.
    if (state.pictureArea && linkWorkers().renderLinkPicture && fitsPictureArea(size.width, size.height, 4)) {
        rendered = linkWorkers().renderLinkPicture(size, state.pictureArea, kLinkAreaSize, written);
        // The worker's own figures are checked again because the peer relies on the header to know
        // how much of the area to read.
        rendered = rendered && (written.bytesPerPixel == 3 || written.bytesPerPixel == 4) &&
                   fitsPictureArea(written.width, written.height, written.bytesPerPixel);
    }
    // Sent after rendering, so the pixels are already in the area when the peer reads the header.
    sendPictureHeader(rendered ? written : LinkPicture{0, 0, 4});
    return rendered;
}

void sendLinkAck()
{
    std::string bytes;
    appendLinkInt32(bytes, kLinkAck);
    sendLinkBytes(bytes);
}

void sendLinkNak()
{
    std::string bytes;
    appendLinkInt32(bytes, kLinkNak);
    sendLinkBytes(bytes);
}

// The caller owns the returned area. On failure the error text is logged before the object holding
// it is deleted, and null is returned.
SharedArea* createNamedSharedMemory(const std::string& /*fileName*/, const std::string& mappingName)
{
    // The backing file of the host's mappings has no part here: the shared
    // memory object itself holds the bytes.
    auto* area = new SharedArea;
    if (!area->create(mappingName, kLinkAreaSize)) {
        linkLog("CAD link: " + area->errorText());
        delete area;
        return nullptr;
    }
    const std::int32_t marker = kLinkAreaMarker;
    std::memcpy(area->data(), &marker, 4);
    // Made by this program, so gone with it.
    area->removeWhenClosed();
    return area;
}

SharedArea* createPictureSharedMemory() { return createNamedSharedMemory("mapfile.001", "mapfile"); }

void createLinkAreas()
{
    LinkState& state = linkState();
    if (state.areasTried)
        return;
    // Set before the attempt, so a failure is not retried at every new command connection.
    state.areasTried = true;
    state.pictureMemory.reset(createPictureSharedMemory());
    state.renderMemory.reset(createNamedSharedMemory("mapfile.002", "renderMap"));
    // These pointers look into memory held by the two owners above and are valid only as long as
    // those are. Either area may be missing alone: pictures need the first, "renderObject" the
    // second.
    state.pictureArea = state.pictureMemory ? state.pictureMemory->data() : nullptr;
    state.renderArea = state.renderMemory ? state.renderMemory->data() : nullptr;
    if (!state.pictureArea || !state.renderArea)
        linkLog("CAD link: the shared memory areas could not be created");
}

void closeLinkPeers()
{
    LinkState& state = linkState();
    // The peers are copied and the state is cleared before anything is closed, because closing
    // emits signals whose receivers may look at the state. The copies are guarded pointers, so a
    // peer deleted while the other one closes is skipped.
    QPointer<QIODevice> peers[2] = {state.linkCommandPeer, state.linkImportPeer};
    state.linkCommandPeer = nullptr;
    setImportPeer(nullptr);
    for (auto& peer : peers) {
        if (!peer)
            continue;
        if (auto* socket = qobject_cast<WZClientSocket*>(peer.data()))
            socket->connectionClosed();
        else
            peer->close();
    }
}

WZClientSocket::WZClientSocket(QObject* parent) : QTcpSocket(parent)
{
    connect(this, &QTcpSocket::readyRead, this, &WZClientSocket::readClient);
    connect(this, &QTcpSocket::connected, this, &WZClientSocket::connected);
    connect(this, &QTcpSocket::disconnected, this, &WZClientSocket::connectionClosed);
}

WZClientSocket::~WZClientSocket()
{
    // The socket's own destructor still signals a lost connection: by then
    // this object is no client socket any more, so nothing may reach its slots.
    closing_ = true;
    disconnect(this, nullptr, this, nullptr);
    forgetPeer(this);
}

void WZClientSocket::readClient()
{
    // What arrives on this channel is left unread in the socket's buffer for the senders; only its
    // amount is checked here.
    if (importChannel_) {
        // Acknowledgements are taken four bytes an object; more than a
        // command's worth unread is a flood.
        if (bytesAvailable() > static_cast<qint64>(kLinkMaxLineLength))
            connectionClosed();
        return;
    }
    // A command may run code that closes or even deletes this socket. The guarded pointer has to
    // be tested first in each condition below, before any member is touched.
    QPointer<WZClientSocket> self(this);
    const QByteArray bytes = readAll();
    // One read may hold part of a line or several lines; the framer keeps an unfinished rest until
    // more bytes arrive.
    framer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::string line;
    while (self && !closing_ && framer_.nextLine(line)) {
        ++lineCount_;
        linkLog(line);
        dispatchLinkCommand(linkCommandTable(), line);
    }
    // Longer than any command: a flood, not a peer.
    if (self && !closing_ && framer_.flooded())
        connectionClosed();
}

void WZClientSocket::connectionClosed()
{
    if (closing_)
        return;
    // Set first because abort() below can emit disconnected, which is connected to this same slot;
    // the flag ends that second call at once. The peer is forgotten before connectLost goes out,
    // so receivers no longer find it in the state. Deletion is deferred since this may run inside
    // the socket's own readClient.
    closing_ = true;
    forgetPeer(this);
    emit connectLost();
    abort();
    deleteLater();
}

namespace {

LinkChannel channelOfPort(std::uint16_t port)
{
    if (port == linkCommandPort())
        return LinkChannel::Commands;
    return port == linkImportPort() ? LinkChannel::Imports : LinkChannel::None;
}

}  // namespace

WZSimpleServer::WZSimpleServer(std::uint16_t port, QObject* parent)
    : WZSimpleServer(port, channelOfPort(port), parent)
{
}

WZSimpleServer::WZSimpleServer(std::uint16_t port, LinkChannel channel, QObject* parent)
    : QTcpServer(parent), port_(port), channel_(channel)
{
    // The parent is known only as a QObject, so its slot is looked up by name at run time; a
    // parent without it is simply not connected.
    if (parent && parent->metaObject()->indexOfSlot("newConnect()") >= 0)
        connect(this, SIGNAL(newConnect()), parent, SLOT(newConnect()));
    if (!listen(QHostAddress::LocalHost, port)) {
        // Most often a second copy of the program holds the port: the CAD
        // side then talks to the first, and this one must say it is not
        // linked rather than seem to wait for a peer.
        const std::string number = std::to_string(port);
        linkLog("CAD link: cannot listen on port " + number + " (" + errorString().toStdString() +
                "); another program, perhaps a second vandrel, holds it, so the CAD link of this one is off");
        linkStatus("CAD link off: port " + number + " is in use");
    }
}

// Closed or deleted sockets can stay in the list until the next connection is accepted, so the
// state of each one is tested instead of taking the list's size.
int WZSimpleServer::connectionCount() const
{
    int count = 0;
    for (const auto& socket : sockets_)
        count += socket && socket->state() == QAbstractSocket::ConnectedState;
    return count;
}

// Qt calls this for each accepted descriptor. The base version is not called, so no socket enters
// QTcpServer's pending queue and nextPendingConnection has nothing to give.
void WZSimpleServer::incomingConnection(qintptr descriptor) { newConnection(descriptor); }

void WZSimpleServer::newConnection(qintptr descriptor)
{
    auto* socket = new WZClientSocket(this);
    // The descriptor must be set first, as the peer check reads the socket's addresses and ports.
    // A refused socket is closed before it enters the list or becomes a peer.
    if (!socket->setSocketDescriptor(descriptor) || !isTrustedLinkPeer(*socket)) {
        socket->connectionClosed();
        return;
    }
    // Dead entries go before the limit is applied; otherwise they would count towards it and push
    // out a live connection.
    std::erase_if(sockets_, [](const QPointer<WZClientSocket>& s) {
        return !s || s->state() != QAbstractSocket::ConnectedState;
    });
    // Leaves room for one more, so the list never exceeds the limit after the push. With four live
    // connections a fifth closes the oldest. The entry is erased before the socket is closed, so
    // the loop advances even if the pointer has become null.
    while (static_cast<int>(sockets_.size()) >= kLinkMaxConnections) {
        QPointer<WZClientSocket> oldest = sockets_.front();
        sockets_.erase(sockets_.begin());
        if (oldest)
            oldest->connectionClosed();
    }
    sockets_.push_back(socket);

    if (channel_ == LinkChannel::Commands) {
        // The newest command connection takes over the replies.
        linkState().linkCommandPeer = socket;
        createLinkAreas();
        QObject* window = parent();
        if (window && window->metaObject()->indexOfSlot("connectLost()") >= 0)
            connect(socket, SIGNAL(connectLost()), window, SLOT(connectLost()));
    } else if (channel_ == LinkChannel::Imports) {
        // Done before control returns to the event loop, so readClient never treats bytes of this
        // channel as commands.
        socket->setImportChannel(true);
        setImportPeer(socket);
    }
    linkStatus("New Connection");
    linkLog(" New connection ");
    emit newConnect();
}

bool isTrustedLinkPeer(const QTcpSocket& socket)
{
    if (!socket.peerAddress().isLoopback() || !socket.localAddress().isLoopback())
        return false;
    // Linux lists its IPv4 TCP sockets here with the user id of each owner. Where the file cannot
    // be opened, the peer is refused.
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = table.readAll();
    // The entry wanted is the peer's end of the connection, so the peer's port is passed first and
    // this side's second.
    const long owner = loopbackSocketOwner(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                           socket.peerPort(), socket.localPort());
    // The sign is tested before the cast, because a negative value would turn into a large
    // unsigned user id.
    return owner >= 0 && static_cast<uid_t>(owner) == getuid();
}

bool copyFile(const std::string& source, const std::string& destination)
{
    std::ifstream in(nativePath(source), std::ios::binary);
    if (!in) {
        qWarning("Cannot copy %s: it cannot be read", source.c_str());
        return false;
    }
    ReplaceFile out(destination);
    if (!out.isOpen()) {
        qWarning("Cannot copy to %s: %s", destination.c_str(), out.errorText().c_str());
        return false;
    }
    char buffer[65536];
    // The last read usually comes up short and ends the loop, but its bytes still count: a file of
    // 70000 bytes is written as 65536 and then 4464. An empty file writes nothing and is still
    // committed.
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0)
            out.out().write(buffer, in.gcount());
    }
    // Reaching the end sets only the eof and fail bits; bad() singles out a real read error, in
    // which case the partial copy is discarded.
    if (in.bad()) {
        out.discard();
        qWarning("Cannot copy %s: reading failed", source.c_str());
        return false;
    }
    if (!out.commit()) {
        qWarning("Cannot copy to %s: %s", destination.c_str(), out.errorText().c_str());
        return false;
    }
    return true;
}

bool startLinkServers(QObject* mainWindow)
{
    // Must come before the servers are made, since a line that finds an empty table is answered as
    // an invalid command.
    if (linkCommandTable().empty())
        buildLinkCommandTable(linkCommandTable());
    const std::uint16_t commands = linkCommandPort();
    const std::uint16_t imports = linkImportPort();
    if (commands == imports) {
        // One port cannot tell the two channels apart: the second server
        // would only fail as if another program held the port.
        const std::string number = std::to_string(commands);
        linkLog("CAD link: the command port and the import port are both " + number + " (" +
                kLinkCommandPortSetting + " and " + kLinkImportPortSetting +
                " must differ), so the CAD link of this program is off");
        linkStatus("CAD link off: the command and import ports are both " + number);
        return false;
    }
    // No pointer is kept, as the parent deletes both servers. A port that cannot be opened is
    // reported by the constructor in the log and status line; the true returned here says only
    // that the two ports differ.
    new WZSimpleServer(commands, LinkChannel::Commands, mainWindow);
    new WZSimpleServer(imports, LinkChannel::Imports, mainWindow);
    return true;
}

// The seams declared here, in the list the start-up checks.
namespace {
// Passing a lambda rather than its result leaves it to the list when the slots are looked at.
const SeamListing listedSeam("linkWorkers", [] { return linkWorkers().members(); });
}  // namespace
