/*
 * Runs the startup routines, the choice and opening of the run log, and the measurement log
 * window, then checks the files, standard output, clipboard and widgets they leave behind. The
 * TempFolder fixture points TEMP at a fresh directory, so log files can be made and aged there.
 * The window test works through globals: pyxFnc must name a command object that carries the
 * options, and a replaced message box entry supplies the answers. Hooks that point at a test's own
 * functions or locals are taken out at its end, because later tests run in the same process.
 */
#include "GlobalVariables.h"
#include "LogCapture.h"
#include "MainWindowServices.h"
#include "MeasurementLogText.h"
#include "MessageBox.h"
#include "PopFunction.h"
#include "PyxFunctionality.h"
#include "RecordingCommands.h"
#include "RunLog.h"
#include "StartupRoutines.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace {

QApplication& app()
{
    // QApplication keeps a reference to argc and the argv pointers for its whole life, so these
    // have to be static.
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Replacements for the message box: clearText keeps the log on 0 and empties it on 1.
int answerNo(const char*, int) { return 0; }
int answerYes(const char*, int) { return 1; }

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string at once, since the setenv below may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv("TEMP"))
            oldTemp = old, hadTemp = true;
        setenv("TEMP", dir.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        // hadTemp tells a TEMP that was unset from one that was set but empty.
        if (hadTemp)
            setenv("TEMP", oldTemp.c_str(), 1);
        else
            unsetenv("TEMP");
    }
    std::string path(char letter) const { return dir.path().toStdString() + "/PyxRun" + letter + ".log"; }
    // Sets the file's times to a given second, so ages and exact ties can be made without waiting.
    void touch(char letter, long seconds)
    {
        QFile file(QString::fromStdString(path(letter)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        utimbuf times{seconds, seconds};
        ::utime(path(letter).c_str(), &times);
    }
    QTemporaryDir dir;
    std::string oldTemp;
    bool hadTemp = false;
};

}  // namespace

TEST_F(TempFolder, LogChoiceAToE)
{
    EXPECT_EQ(chooseLogFile(), path('A'));  // none there
    touch('A', 1000);
    touch('B', 1000);
    touch('C', 1000);
    EXPECT_EQ(chooseLogFile(), path('D'));  // the first missing one
    touch('D', 900);
    // D at 900 is now older than A, B and C at 1000 and E at 1100.
    touch('E', 1100);
    EXPECT_EQ(chooseLogFile(), path('D'));  // the oldest
    touch('D', 1000);
    EXPECT_EQ(chooseLogFile(), path('A'));  // equal times: the earlier letter
    // A link is never chosen while a plain file is there.
    std::filesystem::remove(path('A'));
    // With A a link, B, C and D tie at 1000 and the earliest of them wins.
    ASSERT_EQ(::symlink("/etc/hostname", path('A').c_str()), 0);
    EXPECT_EQ(chooseLogFile(), path('B'));
    EXPECT_EQ(tempDirectory, dir.path().toStdString() + "/");
}

// Opening through the link with truncation would wipe its target, so the target's content is
// checked as well as the return value.
TEST_F(TempFolder, RunLogRefusesALink)
{
    const std::string target = dir.path().toStdString() + "/target";
    {
        QFile file(QString::fromStdString(target));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    ASSERT_EQ(::symlink(target.c_str(), path('A').c_str()), 0);
    EXPECT_FALSE(openRunLog(path('A')));
    // After the refusal the stream is in a failed state, so this text is dropped.
    runLog << "lost" << std::endl;
    EXPECT_TRUE(runLog.fail());
    QFile file(QString::fromStdString(target));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
    // A plain file is emptied and written.
    touch('B', 1000);
    // The same stream was left failed above, so a successful open must also clear that state or
    // the line would be lost.
    ASSERT_TRUE(openRunLog(path('B')));
    runLog << "line" << std::endl;
    runLog.close();
    QFile log(QString::fromStdString(path('B')));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("line\n"));
}

TEST(StartupRoutines, VersionNamesAndPdfReader)
{
    EXPECT_EQ(fileVersionString("vandrel"), "3.96.0.4");
    EXPECT_EQ(versionNumber(fileVersionString("vandrel")), 3960004);
    testing::internal::CaptureStdout();
    printUserAndComputerNames();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("User name:  ") + userName + "\n\n"), std::string::npos);
    EXPECT_NE(out.find(std::string("Computer name:  ") + computerName + "\n\n"), std::string::npos);
    EXPECT_STRNE(computerName, "noComputer");

    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::string (*source)();
        const char* expected;
    };
    // An unquoted command comes back whole, a quoted path keeps its quotes and loses the
    // arguments, and an unclosed quote or an empty source gives an empty command.
    const Case cases[] = {
        {[] { return std::string("evince"); }, "evince"},
        {[] { return std::string("\"C:\\Acrobat\\AcroRd32.exe\" \"%1\""); }, "\"C:\\Acrobat\\AcroRd32.exe\""},
        {[] { return std::string("\"C:\\Acrobat\\AcroRd32.exe %1"); }, ""},
        {[] { return std::string(); }, ""},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        setPdfReaderSource(c.source);
        EXPECT_EQ(findPdfReaderCommand(), c.expected);
    }
    testing::internal::GetCapturedStdout();
    setPdfReaderSource(nullptr);
}

TEST(StartupRoutines, RunEnvironmentLines)
{
    // Made before the logging calls, because its constructor reopens runLog on the file that
    // text() reads.
    LogCapture log;
    // Static, so the lambda can set it without a capture.
    static bool probed = false;
    setGlDriverProbe([] { probed = true; });
    EXPECT_FALSE(logOsVersion());
    logRunEnvironment();
    setGlDriverProbe(nullptr);
    const std::string text = log.text();
    EXPECT_TRUE(probed);
    EXPECT_NE(text.find("OS id "), std::string::npos);
    // The C library's 24-character date form, its own line end, then one more.
    const std::size_t first = text.find("\n\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_GE(first, 24u);
}

TEST(LogWindow, AppendCopyClearAndFontSize)
{
    app();
    QTemporaryDir home;
    GlobalVariables options(home.path().toStdString());
    options.readOptionsFile();
    RecordingCommands commands;
    commands.item = unionType(static_cast<void*>(&options));
    pyxFnc = &commands;

    MeasurementLogText log;
    log.append("first line");
    EXPECT_EQ(log.document()->defaultFont().pointSize(), 10);
    // Assigning the field notifies nobody; the new size takes effect with the next append.
    options.StatusAreaFontSize = 14;
    log.append("Centre Point Start = 1 2 3");
    EXPECT_EQ(log.document()->defaultFont().pointSize(), 14);

    // Copy: no spaces on the clipboard, the log as it was.
    const QString before = log.toHtml();
    QTextCursor cursor = log.textCursor();
    cursor.movePosition(QTextCursor::End);
    // Keeping the anchor at the end selects just the last line.
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    log.setTextCursor(cursor);
    QMetaObject::invokeMethod(&log, "copyText", Q_ARG(int, 0));
    // The spaces are taken out of the copied text alone; comparing the HTML shows that the
    // document keeps them.
    EXPECT_EQ(QApplication::clipboard()->text(), "CentrePointStart=123");
    EXPECT_EQ(log.toHtml(), before);

    MessageBoxEntry previous = setMessageBoxEntry(answerNo);
    QMetaObject::invokeMethod(&log, "clearText", Q_ARG(int, 0));
    EXPECT_FALSE(log.toPlainText().isEmpty());
    setMessageBoxEntry(answerYes);
    QMetaObject::invokeMethod(&log, "clearText", Q_ARG(int, 0));
    EXPECT_TRUE(log.toPlainText().isEmpty());
    setMessageBoxEntry(previous);

    QWidget dock;
    registerMeasurementLog(&log, &dock);
    appendMeasurementLog("from a tool");
    EXPECT_TRUE(dock.isVisible());
    EXPECT_EQ(log.document()->lastBlock().text(), "from a tool");
    // Both widgets are locals, so they are unregistered before they go out of scope.
    registerMeasurementLog(nullptr, nullptr);
    pyxFnc = nullptr;
}

TEST(PopFunctions, EmptyTextIsASeparator)
{
    EXPECT_TRUE(PopFunction("", nullptr, nullptr).separator);
    EXPECT_FALSE(PopFunction("&Rename", nullptr, nullptr).separator);
}
