#pragma once
// Small fixtures of the plan window tests: DXF texts written to temporary
// files, the widget application with shared GL contexts (as the program
// runs), message boxes answered and recorded, pixels looked up.

#include "modeller/shell/MessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// The plan windows share display lists with their hidden renderers through
// the application's share group; the attribute must be set before the
// application object exists, so it is set while the program starts.
inline const bool planTestsShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

inline QApplication& planApplication()
{
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app =
        QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *app;
}

inline std::string dxfText(const std::vector<std::pair<int, std::string>>& pairs)
{
    std::string s;
    for (const auto& p : pairs)
        s += std::to_string(p.first) + "\n" + p.second + "\n";
    return s;
}

// The four red walls of a rectangle (layer 0 white, lines colour 1).
inline std::string rectanglePlan(double x0, double y0, double x1, double y1)
{
    std::vector<std::pair<int, std::string>> p = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}};
    const double xs[5] = {x0, x1, x1, x0, x0}, ys[5] = {y0, y0, y1, y1, y0};
    for (int i = 0; i < 4; ++i) {
        p.insert(p.end(), {{0, "LINE"}, {8, "0"}, {62, "1"}, {10, std::to_string(xs[i])}, {20, std::to_string(ys[i])}, {30, "0"}, {11, std::to_string(xs[i + 1])}, {21, std::to_string(ys[i + 1])}, {31, "0"}});
    }
    p.insert(p.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return dxfText(p);
}

struct PlanFile {
    std::string path;
    explicit PlanFile(const std::string& text, const std::string& name = "")
    {
        static int serial = 0;
        path = (std::filesystem::temp_directory_path() /
                (name.empty() ? "plan_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".dxf" : name))
                   .string();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~PlanFile() { std::remove(path.c_str()); }
    PlanFile(const PlanFile&) = delete;
    PlanFile& operator=(const PlanFile&) = delete;
};

// Answers every message box with `answer` and keeps its text and kind.
struct MessageCapture {
    static inline MessageCapture* current = nullptr;
    std::vector<std::string> texts;
    std::vector<int> kinds;
    int answer = 1;
    MessageBoxEntry previous;
    MessageCapture() : previous(setMessageBoxEntry(&MessageCapture::entry)) { current = this; }
    ~MessageCapture()
    {
        setMessageBoxEntry(previous);
        current = nullptr;
    }
    static int entry(const char* text, int kind)
    {
        if (current == nullptr)
            return 1;
        current->texts.emplace_back(text ? text : "");
        current->kinds.push_back(kind);
        return current->answer;
    }
};

inline bool hasColourNear(const QImage& image, int x, int y, QRgb colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
                (image.pixel(px, py) & 0xffffff) == (colour & 0xffffff))
                return true;
        }
    return false;
}

// Plan tests that need GL: skipped without an X display or a GL context.
class PlanGlTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        if (!std::getenv("DISPLAY"))
            return;
        planApplication();
        QOpenGLContext probe;
        ready = probe.create();
        // Without the share group (an application made before the
        // attribute), the plans cannot hand lists to their widgets.
        ready = ready && QOpenGLContext::globalShareContext() != nullptr;
    }
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        if (!ready)
            GTEST_SKIP() << "no shared GL context";
        messages = std::make_unique<MessageCapture>();
    }
    void TearDown() override { messages.reset(); }

protected:
    std::unique_ptr<MessageCapture> messages;
    static inline bool ready = false;
};
