/*
 * Opens the reader error box for chosen codes, presses one of its buttons and checks what it
 * showed. The helper starts a timer and then raises the error; the timer records and answers the
 * box from inside the box's own event loop. Whether errors are ignored, and which scans were
 * already reported, is remembered between calls, so each test first clears the flag and the last
 * one also forgets its scans.
 */
#include "ReaderErrorBox.h"
#include "ProcessorTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Holds copies of what a box showed, because the box itself is gone when the test looks.
struct SeenBox {
    QString title;
    QString text;
    std::vector<QString> buttons;
    QString defaultButton;
};

// Shows the box for `code`, answering it with the button labelled `press`;
// the boxes that appeared, in order.
std::vector<SeenBox> show(int code, const QString& press, const std::string& scan = std::string())
{
    processorTestApplication();
    std::vector<SeenBox> seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        SeenBox s{box->windowTitle(), box->text(), {}, {}};
        for (QAbstractButton* b : box->buttons())
            s.buttons.push_back(b->text());
        if (box->defaultButton())
            s.defaultButton = box->defaultButton()->text();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        seen.push_back(s);
        // The label must match exactly. Without a match the box stays open, is recorded again at
        // each tick, and the call under test does not return.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
    // Started before the call, which blocks while a box is open. When no box opens, the call
    // returns with the list still empty.
    timer.start(10);
    showReaderError(code, nullptr, scan);
    return seen;
}

}  // namespace

TEST(ReaderErrorBox, FailuresShowTheirTextWithOkAndIgnoreAll)
{
    setIgnoreAllReaderErrors(false);
    struct Case {
        int code;
        const char* text;
    };
    // 42 stands for a code without a text of its own; its message differs from that of 7.
    const Case cases[] = {{4, "External exe failed to start. Its dependancy files may not be installed."},
                          {7, "An unknown error occurred"},
                          {42, "An unspecified error occurred"}};
    for (const Case& c : cases) {
        const std::vector<SeenBox> seen = show(c.code, "Ok");
        ASSERT_EQ(seen.size(), 1u) << c.code;
        EXPECT_EQ(seen[0].title, "Error");
        EXPECT_EQ(seen[0].text.toStdString(), c.text);
        // Sorted, because the order in which Qt lists the buttons depends on the platform's
        // layout.
        std::vector<QString> buttons = seen[0].buttons;
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(buttons, (std::vector<QString>{"Ignore All", "Ok"}));
        EXPECT_EQ(seen[0].defaultButton, "Ok");
        EXPECT_FALSE(ignoreAllReaderErrors());
    }
}

TEST(ReaderErrorBox, SuccessAndOneByNShowNothing)
{
    // With the flag cleared, the silence for 0 and 6 must come from the codes themselves.
    setIgnoreAllReaderErrors(false);
    EXPECT_TRUE(show(0, "Ok").empty());
    EXPECT_TRUE(show(6, "Ok").empty());
}

TEST(ReaderErrorBox, IgnoreAllSilencesTheBoxUntilTheFlagIsCleared)
{
    setIgnoreAllReaderErrors(false);
    // The box that offers the choice still appears. Pressing the button sets the flag, which then
    // holds back a different code too.
    ASSERT_EQ(show(3, "Ignore All").size(), 1u);
    EXPECT_TRUE(ignoreAllReaderErrors());
    EXPECT_TRUE(show(7, "Ok").empty());
    setIgnoreAllReaderErrors(false);  // a new processing run
    EXPECT_EQ(show(7, "Ok").size(), 1u);
}

TEST(ReaderErrorBox, AScanIsNamedAndReportedOnceUntilItIsForgotten)
{
    setIgnoreAllReaderErrors(false);
    // The names go in with backslashes, and the box shows them with forward slashes.
    const std::string scan = "\\data\\scans\\a.fls", other = "\\data\\scans\\b.fls";
    std::vector<SeenBox> seen = show(7, "Ok", scan);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text.toStdString(), "An unknown error occurred\n\nScan file: /data/scans/a.fls");
    EXPECT_TRUE(readerErrorShownFor(scan));
    // Its conversion fails as well: nothing new to tell.
    EXPECT_TRUE(show(3, "Ok", scan).empty());
    // Another scan has its own box.
    seen = show(3, "Ok", other);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text.toStdString(),
              "A data error occurred. The installed 3rd party support cannot read this scan format.\n\n"
              "Scan file: /data/scans/b.fls");
    forgetReaderError(scan);
    EXPECT_FALSE(readerErrorShownFor(scan));
    EXPECT_EQ(show(3, "Ok", scan).size(), 1u);
    // The box just shown recorded this scan anew, so both scans are dropped to leave nothing
    // behind for other tests.
    forgetReaderError(scan);
    forgetReaderError(other);
}
