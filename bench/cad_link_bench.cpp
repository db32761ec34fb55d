// The CAD link's picture round trip on loopback: a peer asks for a
// 1280 x 1024 "Picture", the server renders off-screen, reads the pixels
// into the shared area and answers; the peer reads the header and takes the
// pixels from the area. Beside it the floor: clearing and reading back the
// same framebuffer alone. Run under Xvfb (Mesa) for a GL context.

#include "modeller/cadlinkserver/LinkServer.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A picture of this size holds 1280 * 1024 * 4 = 5,242,880 bytes. The viewpoint message in
// BM_PictureRoundTrip spells out the same two numbers as text, so both places must change
// together.
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// QGuiApplication keeps references to argc and argv for its whole life, so they are static and not
// locals. The instance is made on the first call and is not deleted, which keeps it out of static
// destruction.
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "cad_link_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// Both benchmarks run this same work, so the difference between their times is what the link adds.
// The target must be activated first, because the GL functions are taken from the current context.
void clearAndRead(LinkRenderTarget& target, unsigned char* destination)
{
    target.activate();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    target.readPixels(destination);
    target.deactivate();
}

void BM_ReadBackFloor(benchmark::State& state)
{
    app();
    LinkRenderTarget target(kWidth, kHeight);
    if (target.failed()) {
        state.SkipWithError("no off-screen GL context (run under xvfb-run)");
        return;
    }
    // Allocated before the loop, so neither the allocation nor its zero fill is timed.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        clearAndRead(target, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_ReadBackFloor)->Unit(benchmark::kMillisecond);

// The peer socket lives in this thread and moves on as events are processed, so a blocking wait
// would stall it. The condition is tested before the deadline; after 20 seconds without success
// the result is false.
bool pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_PictureRoundTrip(benchmark::State& state)
{
    app();
    linkWorkers().log = [](const std::string&) {};
    // This hook renders at the size it is handed and writes straight into the area. It reports 4
    // as the last field, the value the loop below looks for in the reply header.
    linkWorkers().renderLinkPicture = [](const LinkPicture& size, unsigned char* area, std::size_t,
                                         LinkPicture& written) {
        LinkRenderTarget* target = linkRenderTarget(size.width, size.height);
        if (!target)
            return false;
        clearAndRead(*target, area);
        written = LinkPicture{size.width, size.height, 4};
        return true;
    };
    QObject window;
    startLinkServers(&window);
    QTcpSocket peer;
    peer.connectToHost("127.0.0.1", linkCommandPort());
    // Both conditions are needed: the peer must be accepted before it writes, and the area must
    // exist before it is attached by name below.
    if (!pumpUntil([&] { return linkState().linkCommandPeer != nullptr && linkState().pictureArea != nullptr; })) {
        state.SkipWithError("no link connection");
        return;
    }
    SharedArea area;
    if (!area.attach("mapfile", kLinkAreaSize)) {
        state.SkipWithError("cannot attach to the picture area");
        return;
    }
    peer.write("viewpoint 1 0 0\t0 1 0 0 0 1\t0 0 0\t0 0 0\t2 2 2 1280 1024 \n");
    pumpUntil([&] { return peer.bytesAvailable() >= 4; });
    // Drops the answer to the viewpoint message, so that the first 16 bytes read in the loop start
    // a picture header.
    peer.readAll();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        peer.write("Picture 1\n");
        if (!pumpUntil([&] { return peer.bytesAvailable() >= 16; })) {
            state.SkipWithError("no picture reply");
            return;
        }
        // The header is four 32-bit integers, 4 * 4 = 16 bytes. The pixels do not pass through the
        // socket.
        const QByteArray header = peer.read(16);
        std::int32_t values[4];
        std::memcpy(values, header.constData(), 16);
        if (values[0] != kWidth || values[3] != 4) {
            state.SkipWithError("off-screen rendering unavailable");
            return;
        }
        // Copying the pixels out of the area is part of the timed trip.
        std::memcpy(pixels.data(), area.data(), pixels.size());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    // The hooks and the render target outlive this function as shared state, so they are put back
    // here, the target while the application still exists.
    closeLinkPeers();
    linkWorkers() = LinkWorkers{};
    linkState().renderTarget.reset();
}
BENCHMARK(BM_PictureRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
