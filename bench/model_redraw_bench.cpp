// The model window's redraw and pick over a point grid of 10 M, 20 M and
// 50 M points in a 1000 x 1000 view, beside two floors that draw the same
// points from one vertex buffer as GL points, in the window's projection
// and model view and at the window's point size:
//
// - in the same process and GL (a context and frame buffer of its own),
//   each frame read back as the window's picture is, or finished with
//   glFinish, or with the one depth value under the pick read; and at point
//   size 1;
// - a plain GL program of its own, model_redraw_floor beside this one: GLX
//   and a pixel buffer, no Qt, the buffer uploaded once, each frame one
//   glDrawArrays and glFinish, nothing read back. It runs as a child
//   process so that nothing of the window's program (its heap, its other
//   contexts, its libraries) is in its frames; it draws a frame when told,
//   so its frames alternate with the window's in one run.
//
// The window's side: a full redraw read back as the widget's picture
// (compared with the read-back floor at the same point size: the window's,
// and 1), the window's paint into its frame buffer followed by glFinish
// (compared with the finished floors), and a screen pick at the centre.
// Both sides read a picture alike: into a new image of the widget's
// format, turned top down. Each round draws every one of them once, ours
// next to its anchors, in the order of the round before reversed; the
// times printed are the best of the rounds, a ratio the median over the
// rounds of the two times of a round. Run under Xvfb (Mesa). llvmpipe
// renders on the thread that draws (LP_NUM_THREADS=0, set here unless the
// environment sets it, and passed on to the plain program), so that the
// thread's processor time holds the whole frame and leaves out only the
// time a loaded machine keeps the benchmark waiting: with a renderer thread
// per core, a frame's wall time on a loaded machine is how soon those
// threads get a core, on both sides alike, and its processor time leaves
// out their work.

#include "ModelWindowBench.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace modelwindowbench;
using Clock = std::chrono::steady_clock;

// Times the thread gave up the processor to wait (voluntary) and was taken
// off it for another (involuntary), so far.
void threadSwitches(long& waits, long& preempted)
{
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    waits = r.ru_nvcsw;
    preempted = r.ru_nivcsw;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A best wall time and a best processor time, and each round's.
struct Best {
    double wall = 1e30, cpu = 1e30;
    std::vector<double> walls, cpus;
    Clock::time_point start;
    double cpuStart = 0.0;
    // Waits and preemptions over all the rounds.
    long waits = 0, preempted = 0, waitsStart = 0, preemptedStart = 0;
    void begin()
    {
        threadSwitches(waitsStart, preemptedStart);
        start = Clock::now();
        cpuStart = threadSeconds();
    }
    void end()
    {
        take(std::chrono::duration<double>(Clock::now() - start).count(), threadSeconds() - cpuStart);
        long w = 0, p = 0;
        threadSwitches(w, p);
        waits += w - waitsStart;
        preempted += p - preemptedStart;
    }
    void take(double w, double c)
    {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
        walls.push_back(w);
        cpus.push_back(c);
    }
    bool measured() const { return wall < 1e29; }
};

// The median over the rounds of ours / anchor, each round's two times
// taken next to each other.
double medianRatio(const std::vector<double>& ours, const std::vector<double>& anchor)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(ours.size(), anchor.size()); ++i)
        r.push_back(ours[i] / anchor[i]);
    if (r.empty())
        return 0.0;
    std::sort(r.begin(), r.end());
    const std::size_t n = r.size();
    return n % 2 ? r[n / 2] : 0.5 * (r[n / 2 - 1] + r[n / 2]);
}

// The point size the model window draws points at.
int windowPointSize()
{
    static const int size = [] {
        const Options3D options;
        return options.pointSize > 0 ? options.pointSize : 1;
    }();
    return size;
}

// What is timed in a round.
enum Work {
    ourRedraw,       // redraw read back as the widget's picture
    ourPaint,        // the window's paint into its frame buffer, glFinish
    ourPick,         // screen pick at the centre
    ourRedraw1,      // redraw read back, the window's points at size 1
    floorReadBack,   // floor frame read back, window's point size
    floorReadBack1,  // the same at point size 1
    floorFinished,   // floor frame and glFinish
    floorPick,       // floor frame and the depth under the pick
    plainFinished,   // the plain program's frame and glFinish
};

// Best seconds by (points, work).
std::map<std::pair<long long, int>, Best>& seconds()
{
    static std::map<std::pair<long long, int>, Best> s;
    return s;
}

// The plain floor program, started beside this one with the grid, the
// point size and the window's matrices; frames drawn on request.
class PlainFloor {
public:
    PlainFloor(int width, int height, int pointSize, const double* projection, const double* modelview)
    {
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        const std::string program = (self.parent_path() / "model_redraw_floor").string();
        std::vector<std::string> args = {program, std::to_string(width), std::to_string(height),
                                         std::to_string(pointSize)};
        char number[32];
        for (const double* m : {projection, modelview})
            for (int i = 0; i < 16; ++i) {
                std::snprintf(number, sizeof number, "%.17g", m[i]);
                args.emplace_back(number);
            }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        const bool started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        if (!started) {
            close(toChild[1]);
            close(fromChild[0]);
            child = -1;
            return;
        }
        requests = fdopen(toChild[1], "w");
        answers = fdopen(fromChild[0], "r");
        char line[256] = {};
        ready = requests && answers && std::fgets(line, sizeof line, answers) && std::string(line) == "ready\n";
        if (!ready)
            why = line;
    }
    ~PlainFloor()
    {
        if (requests)
            std::fclose(requests);
        if (answers)
            std::fclose(answers);
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
        }
    }
    PlainFloor(const PlainFloor&) = delete;
    PlainFloor& operator=(const PlainFloor&) = delete;

    bool isReady() const { return ready; }
    const std::string& failure() const { return why; }
    // One frame drawn there: its wall and processor seconds; false when the
    // program no longer answers.
    bool frame(double& wall, double& cpu)
    {
        if (!ready || std::fputs("draw\n", requests) < 0 || std::fflush(requests) != 0)
            return false;
        char line[128];
        return std::fgets(line, sizeof line, answers) && std::sscanf(line, "%lf %lf", &wall, &cpu) == 2;
    }

private:
    pid_t child = -1;
    FILE* requests = nullptr;
    FILE* answers = nullptr;
    bool ready = false;
    std::string why = "model_redraw_floor did not start";
};

void BM_ModelWindowRedraw(benchmark::State& state)
{
    app("model_redraw_bench");
    setMessageBoxEntry(quietMessage);
    const int width = int(state.range(0)), height = int(state.range(1));
    const long long points = (long long)width * height;
    Scene scene;
    std::unique_ptr<XYZImage> grid = makeGrid(width, height);
    if (!grid) {
        state.SkipWithError("no memory for the grid");
        return;
    }
    // The floors draw the grid's own points.
    const float* xyz = grid->getPointArray();
    scene.adopt(grid.release());
    if (!showView(scene)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    // The first picture puts the points where the window keeps them.
    auto start = Clock::now();
    scene.view->grabFramebuffer();
    state.counters["first_ms"] = std::chrono::duration<double>(Clock::now() - start).count() * 1e3;
    {
        // The points show: pixels of the picture that differ from its corner.
        const QImage picture = scene.view->grabFramebuffer();
        const QRgb corner = picture.pixel(0, 0);
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += picture.pixel(x, y) != corner ? 1 : 0;
        state.counters["drawn_pixels"] = drawn;
    }
    const double* projection = scene.view->getProjectionMatrix();
    const double* modelview = scene.view->getModelviewMatrix();
    const int size = windowPointSize();

    VertexBufferFloor floor;
    if (!floor.open(xyz, std::size_t(points))) {
        state.SkipWithError("no GL context for the floor");
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelview);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    floor.draw();
    glFinish();
    PlainFloor plain(width, height, size, projection, modelview);
    if (!plain.isReady())
        std::fprintf(stderr, "plain floor: %s\n", plain.failure().c_str());

    std::map<int, Best> best;
    // The floor's picture is read as the widget reads its own: into a new
    // image of the widget's format, rows turned top down.
    auto floorPicture = [] {
        QImage image(viewSize, viewSize, QImage::Format_RGB32);
        glReadPixels(0, 0, viewSize, viewSize, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
        image.mirror();
        return image;
    };
    // Each round times every work once, each of ours next to its anchors,
    // in the order of the last round reversed, so that a drift in the
    // machine's load reaches both sides of a ratio alike.
    std::vector<std::function<void()>> works = {
        [&] {
            scene.view->redraw();
            best[ourRedraw].begin();
            const QImage picture = scene.view->grabFramebuffer();
            best[ourRedraw].end();
            benchmark::DoNotOptimize(picture.constBits());
        },
        [&] {
            floor.use();
            glPointSize(GLfloat(size));
            best[floorReadBack].begin();
            floor.draw();
            const QImage picture = floorPicture();
            best[floorReadBack].end();
            benchmark::DoNotOptimize(picture.constBits());
        },
        [&] {
            // The window's picture at point size 1, beside the floor's.
            scene.window.pointSize = 1;
            scene.view->redraw();
            best[ourRedraw1].begin();
            const QImage picture = scene.view->grabFramebuffer();
            best[ourRedraw1].end();
            benchmark::DoNotOptimize(picture.constBits());
            scene.window.pointSize = size;
        },
        [&] {
            floor.use();
            glPointSize(1.0f);
            best[floorReadBack1].begin();
            floor.draw();
            const QImage picture = floorPicture();
            best[floorReadBack1].end();
            benchmark::DoNotOptimize(picture.constBits());
        },
        [&] {
            floor.use();
            glPointSize(GLfloat(size));
            best[floorFinished].begin();
            floor.draw();
            glFinish();
            best[floorFinished].end();
        },
        [&] {
            best[ourPaint].begin();
            scene.view->paint();
            glFinish();
            best[ourPaint].end();
        },
        [&] {
            double wall = 0, cpu = 0;
            if (plain.frame(wall, cpu))
                best[plainFinished].take(wall, cpu);
        },
        [&] {
            best[ourPick].begin();
            const Vector hit = scene.view->screenPick(viewSize / 2, viewSize / 2, 0);
            best[ourPick].end();
            benchmark::DoNotOptimize(hit);
        },
        [&] {
            floor.use();
            glPointSize(GLfloat(size));
            best[floorPick].begin();
            floor.draw();
            float depth = 0.0f;
            glReadPixels(viewSize / 2, viewSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            best[floorPick].end();
            benchmark::DoNotOptimize(depth);
        },
    };
    for (auto _ : state) {
        for (const auto& work : works)
            work();
        std::reverse(works.begin(), works.end());
    }
    for (const auto& [work, b] : best)
        if (b.measured())
            seconds()[{points, work}] = b;
    state.counters["redraw_ms"] = best[ourRedraw].wall * 1e3;
    state.counters["redraw_cpu_ms"] = best[ourRedraw].cpu * 1e3;
    state.counters["paint_cpu_ms"] = best[ourPaint].cpu * 1e3;
    state.counters["floor_cpu_ms"] = best[floorFinished].cpu * 1e3;
    // Waits (voluntary switches) and preemptions a frame, over the rounds.
    const double rounds = double(std::max<std::size_t>(1, best[ourRedraw].walls.size()));
    state.counters["redraw_waits"] = double(best[ourRedraw].waits) / rounds;
    state.counters["redraw_preempted"] = double(best[ourRedraw].preempted) / rounds;
    state.counters["floor_waits"] = double(best[floorReadBack].waits) / rounds;
    state.counters["floor_preempted"] = double(best[floorReadBack].preempted) / rounds;
    if (best[plainFinished].measured())
        state.counters["plain_cpu_ms"] = best[plainFinished].cpu * 1e3;
}

void registerAll()
{
    auto* bench = benchmark::RegisterBenchmark("BM_ModelWindowRedraw", BM_ModelWindowRedraw);
    for (const std::vector<std::int64_t>& s : std::vector<std::vector<std::int64_t>>{{10000, 1000}, {10000, 2000}, {10000, 5000}})
        bench->Args(s);
    bench->Unit(benchmark::kMillisecond)->Iterations(4);
}

// Our time over each floor's, wall and processor, like with like (the
// median of the rounds' ratios): the
// picture read back beside the read-back floor, the paint and glFinish
// beside the finished floors, the pick beside the floor's depth read.
void printRatios()
{
    struct Row {
        Work ours, anchor;
        const char* what;
    };
    const Row rows[] = {
        {ourRedraw, floorReadBack, "redraw, read back / floor read back"},
        {ourRedraw1, floorReadBack1, "redraw, read back / floor read back, size 1"},
        {ourPaint, floorFinished, "paint, glFinish / floor glFinish"},
        {ourPaint, plainFinished, "paint, glFinish / plain program glFinish"},
        {ourPick, floorPick, "pick / floor depth read"},
    };
    std::printf("\n%-10s %-44s %9s %9s %6s %9s %9s %6s\n", "points", "work / anchor", "ours ms", "anchor", "ratio",
                "ours cpu", "anchor", "ratio");
    for (const long long points : {10000000LL, 20000000LL, 50000000LL})
        for (const Row& row : rows) {
            const auto ours = seconds().find({points, row.ours});
            const auto anchor = seconds().find({points, row.anchor});
            if (ours == seconds().end() || anchor == seconds().end())
                continue;
            const Best &o = ours->second, &a = anchor->second;
            std::printf("%-10lld %-44s %9.1f %9.1f %6.2f %9.1f %9.1f %6.2f\n", points, row.what, o.wall * 1e3,
                        a.wall * 1e3, medianRatio(o.walls, a.walls), o.cpu * 1e3, a.cpu * 1e3,
                        medianRatio(o.cpus, a.cpus));
        }
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any GL is loaded: llvmpipe reads it when its screen is made.
    setenv("LP_NUM_THREADS", "0", 0);
    std::printf("renderer threads (LP_NUM_THREADS): %s\n", std::getenv("LP_NUM_THREADS"));
    std::printf("anchors: the same points from one vertex buffer in the window's view at its point size (%d): "
                "in this program's GL (read back, glFinish, or one depth value), and in model_redraw_floor, a "
                "plain GLX program with no Qt (glFinish, no read back)\n",
                windowPointSize());
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
