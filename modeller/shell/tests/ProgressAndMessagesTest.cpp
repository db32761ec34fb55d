#include "LogCapture.h"
#include "MessageBoxWidget.h"
#include "ProgressBoxWidget.h"
#include "SplashScreen.h"

#include <set>

#include <DebugFlags.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance())
                                           ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                           : new QApplication(argc, argv);
    return *application;
}

// A plain meter that records what it showed.
struct Recording : ProgressMeter {
    Recording(unsigned steps, bool shown) : ProgressMeter("title", steps, shown) {}
    void display() override { shows.push_back(currentStep); }
    void finish() override { ++finishes; }
    std::vector<unsigned> shows;
    int finishes = 0;
};

class Progress : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void TearDown() override
    {
        batchProgressMeter = nullptr;
        while (killProgressMeter()) {
        }
    }
    LogCapture log;
};

// Answers the next modal message box by running `act` on it, once it is up.
void answerNextBox(std::function<void(MessageBox*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<MessageBox*>(w); box && box->isVisible() && box->isModal()) {
                timer->stop();
                timer->deleteLater();
                act(box);
                return;
            }
    });
    timer->start();
}

QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

}  // namespace

TEST_F(Progress, MeterSteps)
{
    auto* meter = new Recording(10, true);
    progressMeter = meter;
    updateProgressMeter(5, 0, false);
    EXPECT_EQ(meter->currentStep, 5u);
    updateProgressMeter(10, 0, false);
    EXPECT_EQ(meter->currentStep, 5u);
    EXPECT_EQ(meter->shows, std::vector<unsigned>{5});
    updateProgressMeter(0, 7, true);
    EXPECT_EQ(meter->numberSteps, 7u);
    updateProgressMeter(0, 3, false);
    EXPECT_EQ(meter->numberSteps, 10u);
    // A batch meter blocks the plain forms.
    Recording batch(4, true);
    batchProgressMeter = &batch;
    EXPECT_FALSE(killProgressMeter());
    updateProgressMeter(7, 0, false);
    EXPECT_EQ(meter->currentStep, 0u);
    EXPECT_EQ(progressMeter, meter);
    batchProgressMeter = nullptr;
    EXPECT_TRUE(killProgressMeter());
    EXPECT_EQ(progressMeter, nullptr);
    EXPECT_FALSE(killProgressMeter());
    EXPECT_EQ(currentProgressSteps(), 0u);
    EXPECT_EQ(currentProgressStep(), 0u);
    EXPECT_EQ(currentProgressTitle(), "");
    // The title goes to the run log always.
    EXPECT_NE(log.text().find("title\n"), std::string::npos);
}

TEST_F(Progress, HiddenMeterKeepsItsStep)
{
    auto* meter = new Recording(10, false);
    progressMeter = meter;
    updateProgressMeter(4, 0, false);
    EXPECT_EQ(meter->currentStep, 0u);
}

TEST_F(Progress, PlainDisplayText)
{
    ProgressMeter meter("plain", 3, true);
    testing::internal::CaptureStdout();
    meter.setCurrentStep(1);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0], '\r');
    EXPECT_NE(std::string("|/-\\").find(out[1]), std::string::npos);
    EXPECT_EQ(out.substr(2), " 33 %\t ");
    testing::internal::CaptureStdout();
    meter.finish();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r100 %  -  Finished.\n");
}

TEST_F(Progress, BoxStartsNestAndEnd)
{
    ASSERT_EQ(startProgressPromptBox("Loading", 10, false), 0);
    auto* box = dynamic_cast<ProgressBox*>(progressMeter);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "ProgressBox");
    EXPECT_EQ(box->findChildren<QPushButton*>().size(), 0);
    EXPECT_EQ(startProgressPromptBox("inner", 5, false), 1);
    updateProgressMeter(3, 0, false);
    EXPECT_EQ(box->value(), 3);
    updateProgressMeter(10, 0, false);
    EXPECT_EQ(box->value(), 3);
    updateProgressBox("Reading");
    EXPECT_EQ(box->labelText(), "Reading");
    box->finish();
    EXPECT_EQ(box->value(), 9);
    EXPECT_TRUE(killProgressMeter());
    EXPECT_FALSE(killProgressMeter());

    // A separate box goes only to the handle, without a cancel button.
    ASSERT_EQ(startProgressPromptBox("outer", 4, true), 0);
    ProgressMeter* handle = nullptr;
    EXPECT_EQ(startSeparateProgressPromptBox("own", 4, true, &handle, true), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(handle, progressMeter);
    EXPECT_EQ(static_cast<ProgressBox*>(handle)->findChildren<QPushButton*>().size(), 0);
    EXPECT_EQ(static_cast<ProgressBox*>(progressMeter)->findChildren<QPushButton*>().size(), 1);
    EXPECT_TRUE(killProgressMeter(handle));
    EXPECT_NE(progressMeter, nullptr);

    // With a batch meter the plain start does nothing.
    Recording batch(4, true);
    ProgressMeter* current = progressMeter;
    progressMeter = nullptr;
    batchProgressMeter = &batch;
    EXPECT_EQ(startProgressPromptBox("blocked", 4, false), 1);
    EXPECT_EQ(progressMeter, nullptr);
    batchProgressMeter = nullptr;
    progressMeter = current;
}

TEST_F(Progress, LabelWithoutBoxOnlyLogs)
{
    updateProgressBox("nothing");
    updateProgressBox(nullptr, "nothing");
    const std::string text = log.text();
    EXPECT_NE(text.find("updateProgressBox ==> there is no Progress box!\nupdateProgressBox ==> there is no Progress box!"),
              std::string::npos);
}

TEST_F(Progress, MessageBoxKindsAndAnswers)
{
    struct Case {
        int kind;
        QString press;  // button text, or "Enter"/"Escape"/"close"
        unsigned answer;
    };
    const Case cases[] = {
        {0, "OK", 1},
        {1, "OK", 1},
        {2, "&Yes", 1},
        {2, "&No", 0},
        {2, "close", 0},
        {3, "&Yes", 1},
        {3, "Escape", 0},
        {5, "&No", 0},
        {6, "OK", 1},
        {7, "OK", 1},
        {8, "Retry", 1},
        {8, "Ignore", 0},
        {8, "&Ignore all", 2},
        {9, "&Update", 1},
        {9, "Save &As", 0},
        {9, "&Ignore", 2},
        {10, "OK", 1},
        {10, "Abort", 2},
        {10, "Enter", 2},
        {10, "Escape", 1},
        {11, "OK", 1},
        {0, "Escape", 0},
    };
    for (const Case& c : cases) {
        answerNextBox([c](MessageBox* box) {
            if (c.press == "Enter")
                QTest::keyClick(box, Qt::Key_Return);
            else if (c.press == "Escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else if (c.press == "close")
                box->close();
            else if (QAbstractButton* b = buttonWithText(box, c.press))
                b->click();
            else
                box->reject();
        });
        EXPECT_EQ(showMessageBox("text", c.kind, true), c.answer) << c.kind << " " << c.press.toStdString();
    }
}

TEST_F(Progress, MessageBoxCaptionsAndButtons)
{
    std::unique_ptr<MessageBox> error(buildMessageBox("e", 0));
    EXPECT_EQ(error->windowTitle(), "Error 3.96.0.4");
    std::unique_ptr<MessageBox> beyond(buildMessageBox("e", 12));
    EXPECT_EQ(beyond->windowTitle(), "Error 3.96.0.4");
    EXPECT_EQ(beyond->icon(), QMessageBox::Information);
    std::unique_ptr<MessageBox> plain(buildMessageBox("m", 6));
    EXPECT_EQ(plain->buttons().size(), 1);
    EXPECT_EQ(plain->defaultButton(), nullptr);
    std::unique_ptr<MessageBox> question(buildMessageBox("q", 2));
    EXPECT_EQ(question->windowTitle(), "Question");
    EXPECT_EQ(question->iconPixmap().size(), QSize(24, 24));

    std::unique_ptr<MessageBox> two(buildMessageBoxWithButtons("First create a new equipment group", "Create",
                                                               "Activate", "", 2));
    EXPECT_EQ(two->buttons().size(), 2);
    std::unique_ptr<MessageBox> three(buildMessageBoxWithButtons("t", "Transfer Objects", "Reparent Group", "Cancel", 2));
    ASSERT_EQ(three->buttons().size(), 3);
    EXPECT_NE(buttonWithText(three.get(), "Cancel"), nullptr);
    std::unique_ptr<MessageBox> update(buildMessageBoxWithButtons("u", "a", "b", "c", 9));
    EXPECT_NE(buttonWithText(update.get(), "&Update"), nullptr);
    EXPECT_NE(buttonWithText(update.get(), "Save &As"), nullptr);
    EXPECT_EQ(buttonWithText(update.get(), "a"), nullptr);
    std::unique_ptr<MessageBox> warn(buildMessageBoxWithButtons("w", "Ok", "Don't warn me again", "", 3));
    EXPECT_EQ(warn->windowTitle(), "Warning 3.96.0.4");

    answerNextBox([](MessageBox* box) { buttonWithText(box, "Cancel")->click(); });
    EXPECT_EQ(showMessageBoxWithButtons("t", "Transfer Objects", "Reparent Group", "Cancel", 2, true), 2u);
}

TEST_F(Progress, QuestionWithLabelsHidesTheProgressBoxUntilAnswered)
{
    ASSERT_EQ(startProgressPromptBox("Working", 10, false), 0);
    auto* box = static_cast<ProgressBox*>(progressMeter);
    box->show();
    bool hiddenDuring = false;
    answerNextBox([&](MessageBox* message) {
        hiddenDuring = !box->isVisible();
        message->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(showMessageBoxWithButtons("q", "Yes", "No", "", 2, true), 1u);
    EXPECT_TRUE(hiddenDuring);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(Progress, OutOfMemoryIsOneErrorBox)
{
    std::vector<std::pair<std::string, int>> seen;
    static std::vector<std::pair<std::string, int>>* record;
    record = &seen;
    MessageBoxEntry previous = setMessageBoxEntry([](const char* text, int kind) {
        record->emplace_back(text, kind);
        return 1;
    });
    EXPECT_EQ(reportOutOfMemory(), 1);
    setMessageBoxEntry(previous);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "Pyx Plastor needs more memory!");
    EXPECT_EQ(seen[0].second, 0);
}

TEST_F(Progress, SplashPictureAndClicks)
{
    // Without its picture: the framed white stand-in.
    constexpr const char* missing = ":/pictures/no-such-picture.png";
    std::unique_ptr<QPixmap> picture(createSplashPixmap("3.96.0.4", false, missing));
    ASSERT_EQ(picture->size(), QSize(400, 300));
    const QImage image = picture->toImage();
    EXPECT_EQ(image.pixelColor(0, 150), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(200, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(200, 150), QColor(Qt::white));
    // The version ends in column W - 6 at the latest; nothing is drawn right of it.
    bool drawnNearEnd = false;
    for (int y = 200; y < 270; ++y) {
        for (int x = 395; x < 399; ++x)
            EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
        for (int x = 380; x <= 394; ++x)
            drawnNearEnd = drawnNearEnd || image.pixelColor(x, y) != QColor(Qt::white);
    }
    EXPECT_TRUE(drawnNearEnd);
    std::unique_ptr<QPixmap> about(createSplashPixmap("3.96.0.4", true, missing));
    EXPECT_NE(about->toImage().pixelColor(200, 215), QColor(Qt::white));

    WZSplashScreen splash(*picture);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    splash.show();
    EXPECT_FALSE(splash.clicked);
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_TRUE(splash.clicked);
    EXPECT_FALSE(splash.isVisible());
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_TRUE(splash.clicked);
}

TEST_F(Progress, TheAboutBoxShowsTheProgramsPictureNotAnEmptyBox)
{
    std::unique_ptr<QPixmap> about(createSplashPixmap("3.96.0.4", true));
    ASSERT_EQ(about->size(), QSize(408, 305));
    const QImage image = about->toImage();
    // Most of the picture is drawn, and in more than one colour.
    int white = 0;
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QRgb c = image.pixel(x, y);
            white += c == qRgb(255, 255, 255);
            colours.insert(c);
        }
    EXPECT_LT(white, (image.width() / 3) * (image.height() / 3) / 4);
    EXPECT_GT(colours.size(), 50u);
    // The OK button sits where the user is told to click, and the version
    // line still ends in column W - 6 at the latest.
    EXPECT_EQ(image.pixelColor(408 / 2 - 20 + 5, 205 + 5), QColor(192, 192, 192));
    std::unique_ptr<QPixmap> splash(createSplashPixmap("3.96.0.4", false));
    EXPECT_NE(splash->toImage().pixelColor(408 / 2 - 20 + 5, 205 + 5), QColor(192, 192, 192));
}

namespace {
int suspends = 0, resumes = 0, passThrough = 0, receivers = 0;
}  // namespace

TEST_F(Progress, BoxesLetInputThroughTheModalFiltersAndRestoreThem)
{
    ModalFilterHooks& hooks = modalFilterHooks();
    const ModalFilterHooks saved = hooks;
    suspends = resumes = passThrough = receivers = 0;
    hooks.suspend = [] { ++suspends; };
    hooks.resume = [] { ++resumes; };
    hooks.allowEvents = [](bool on) { passThrough += on ? 1 : -1; };
    hooks.addReceiver = [](QObject*) { ++receivers; };
    int passDuring = 0;
    answerNextBox([&](MessageBox* box) {
        passDuring = passThrough;
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(showMessageBox("q", 2, true), 1u);
    EXPECT_EQ(passDuring, 1);
    EXPECT_GT(receivers, 1);
    answerNextBox([](MessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_EQ(showMessageBoxWithButtons("q", "Yes", "No", "", 2, true), 0u);
    // Not waiting: answered 1 at once, the box stays up on its own.
    EXPECT_EQ(showMessageBox("note", 1, false), 1u);
    EXPECT_EQ(suspends, 2);
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(passThrough, 0);
    hooks = saved;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<MessageBox*>(w))
            w->close();
}
