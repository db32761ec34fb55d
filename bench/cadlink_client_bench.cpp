// The CAD side of the link: a 1920 x 1080 view picture with its depth turned
// into scan points through the view's kept matrices, beside GLU's
// unprojection of each pixel; and 10,000 pipes read from the import channel
// and made into elements of the host stand-in, beside reading the same bytes
// alone.

#include "cadlink/LinkClient.h"
#include "cadlink/LinkImport.h"
#include "cadlink/LinkSharedMemory.h"
#include "cadlink/plugin/Plugin.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// One picture has 1920 * 1080 = 2,073,600 pixels, and both point benchmarks report their rate in
// pixels, background included.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct ViewPicture {
    std::vector<unsigned char> picture;
    std::vector<float> depth;
    double projection[16] = {}, modelView[16] = {};
    ViewPicture() : picture(std::size_t(kWidth) * kHeight * 4), depth(std::size_t(kWidth) * kHeight)
    {
        // Rows as sent on the wire (transposed when kept): an orthographic
        // box and a tilted model view.
        const double l = -10, r = 10, b = -6, t = 6, n = -50, f = 50;
        // With these bounds the scale factors are 2/20 = 0.1, 2/12 and -2/100 = -0.02. The box is
        // symmetric about the origin, so all three offsets are zero.
        double P[16] = {2 / (r - l), 0, 0, -(r + l) / (r - l), 0, 2 / (t - b), 0, -(t + b) / (t - b),
                        0, 0, -2 / (f - n), -(f + n) / (f - n), 0, 0, 0, 1};
        const double c = std::cos(0.3), s = std::sin(0.3);
        // A turn of 0.3 radians about Z with the translation (1, 2, -5) in the last column.
        double M[16] = {c, -s, 0, 1, s, c, 0, 2, 0, 0, 1, -5, 0, 0, 0, 1};
        std::memcpy(projection, P, sizeof P);
        std::memcpy(modelView, M, sizeof M);
        for (std::size_t i = 0; i < depth.size(); ++i) {
            // Every seventh pixel gets depth 1, which stands for background. The others range from
            // 0.25 to 0.7495; for example i = 500 gives 0.25 + 0.5 * 0.5 = 0.5. That leaves
            // 1,777,371 pixels to become points.
            depth[i] = (i % 7 == 0) ? 1.0f : 0.25f + 0.5f * float(i % 1000) / 1000.0f;
            picture[4 * i] = static_cast<unsigned char>(i);
        }
        closeConnection();
        // This call leaves the matrices that linkViewMatrices(0) hands to the GLU benchmark, so
        // view() must have run before they are read.
        sendViewPointAcad(P, M, kWidth, kHeight, 0);
    }
};

ViewPicture& view()
{
    // Built on first use by whichever benchmark runs first; both call it before their timed loop.
    static ViewPicture v;
    return v;
}

void BM_GetViewPoints(benchmark::State& state)
{
    ViewPicture& v = view();
    // One record per pixel is room enough even if no pixel is background.
    std::vector<LinkScanPoint> records(std::size_t(kWidth) * kHeight);
    for (auto _ : state) {
        int count = 0;
        getViewPoints(records.data(), &count, v.picture.data(), v.depth.data(), 0, 0, records.size(),
                      v.picture.size(), v.depth.size());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GetViewPoints)->Unit(benchmark::kMillisecond);

void BM_GluUnProjectPerPixel(benchmark::State& state)
{
    ViewPicture& v = view();
    // GLU expects column-major matrices. The kept ones are the transposed wire rows, so they can
    // be passed as they are.
    const LinkViewMatrices& m = linkViewMatrices(0);
    std::vector<LinkScanPoint> records(std::size_t(kWidth) * kHeight);
    const GLint viewport[4] = {0, 0, kWidth, kHeight};
    for (auto _ : state) {
        int count = 0;
        for (int j = 0; j < kHeight; ++j)
            for (int i = 0; i < kWidth; ++i) {
                const std::size_t c = std::size_t(j) * kWidth + i;
                const float d = v.depth[c];
                // Skips background at depth 1; written as a negation, the test would also skip a
                // NaN.
                if (!(d < 1.0f))
                    continue;
                GLdouble x, y, z;
                // For pixel (960, 540) the depth is about 0.63, which is 0.26 in clip space.
                // Dividing by -0.02 gives -13 in eye space, and undoing the -5 shift gives a model
                // z of about -8.
                if (gluUnProject(i, j, d, m.modelView, m.projection, viewport, &x, &y, &z) != GL_TRUE)
                    continue;
                const unsigned char* rgba = &v.picture[4 * c];
                records[count++] = LinkScanPoint{x, y, z, rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f,
                                                 rgba[3] / 255.0f};
            }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GluUnProjectPerPixel)->Unit(benchmark::kMillisecond);

constexpr int kPipes = 10000;

// Each message is a 4-byte length, the 4 letters and seven doubles, 4 + 4 + 56 = 64 bytes, so
// 10,000 pipes make 640,000 bytes. Numbers are written in the machine's own byte order.
std::string pipeMessages()
{
    std::string bytes;
    auto i32 = [&](std::int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto f64 = [&](double v) { bytes.append(reinterpret_cast<const char*>(&v), 8); };
    for (int p = 0; p < kPipes; ++p) {
        i32(4);
        bytes += "Pipe";
        const double values[7] = {double(p), 0, 0, double(p), 1, 0, 0.05};
        for (double v : values)
            f64(v);
    }
    return bytes;
}

// Writes the bytes into one end of a socket pair from a thread of its own;
// the other end is read by `read`.
template <typename Read>
void throughSocketPair(const std::string& bytes, Read read)
{
    int fds[2];
    // On failure `read` is not called, so the caller's count stays at zero.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    std::thread writer([&] {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // A send may take part of the bytes, so the loop goes on from what was accepted.
            // MSG_NOSIGNAL turns a closed reading end into an error return instead of a SIGPIPE
            // that would end the process.
            const ssize_t n = ::send(fds[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        ::shutdown(fds[1], SHUT_WR);
    });
    // Drains the acknowledgements as they come, so the reader's sends never wait.
    std::thread drain([&] {
        char sink[4096];
        while (::recv(fds[1], sink, sizeof sink, 0) > 0) {
        }
    });
    // The reader runs on the calling thread. Once it returns, shutting down its end gives the
    // drain thread an end of stream and frees a writer still blocked in send, so both joins can
    // finish. The descriptors are closed after the joins, when no thread uses them.
    read(fds[0]);
    ::shutdown(fds[0], SHUT_RDWR);
    writer.join();
    drain.join();
    ::close(fds[0]);
    ::close(fds[1]);
}

void BM_ImportPipes(benchmark::State& state)
{
    const std::string bytes = pipeMessages();
    linkImportHandler = &makeImportedElements;
    for (auto _ : state) {
        // Runs inside the timed loop, so its cost is part of the figure.
        cadHostReset();
        int objects = 0;
        throughSocketPair(bytes, [&](int fd) {
            LinkSocket socket;
            // The socket gets a duplicate descriptor, so fds[0] remains valid for the shutdown and
            // close in throughSocketPair.
            socket.adopt(::dup(fd));
            while (receiveImportObject(socket) == 1)
                ++objects;
        });
        benchmark::DoNotOptimize(objects);
        if (objects != kPipes)
            state.SkipWithError("not every pipe was read");
    }
    state.SetItemsProcessed(state.iterations() * kPipes);
}
BENCHMARK(BM_ImportPipes)->Unit(benchmark::kMillisecond);

// Sends the same bytes through the same pair and threads, so the gap to BM_ImportPipes is the cost
// of reading messages and making elements. The rate is still given in pipes to keep the two
// comparable.
void BM_ReadPipeBytesAlone(benchmark::State& state)
{
    const std::string bytes = pipeMessages();
    for (auto _ : state) {
        std::size_t total = 0;
        throughSocketPair(bytes, [&](int fd) {
            char buffer[65536];
            ssize_t n;
            // Ends at 0, which the writer's shutdown produces, or at a negative error result.
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                total += std::size_t(n);
        });
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kPipes);
}
BENCHMARK(BM_ReadPipeBytesAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
