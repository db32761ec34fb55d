/*
 * Runs the processor from paste to output files and checks what each stage leaves behind. The
 * window tests put file URLs on the clipboard, paste them into the list, click the button and read
 * the converted scans and the project file. The start-up tests launch the built program as a
 * separate process and poll its log, while the last test calls the temp folder functions directly.
 * Hooks, program directory, clipboard and environment belong to the whole process, so the tests
 * put back the hooks, directory and TEMP value they replace.
 */
#include "ProcessorWindowFixture.h"
#include "RawScanFixture.h"

#include "scanprocessor/ImageGenerators.h"
#include "scanprocessor/ProcessorTempFolder.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"

#include "scan/images/WZCImage.h"
#include "scan/tests/WzsFixtures.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/tests/PtxFixtures.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Compares column 0 exactly and looks at top-level rows alone. The first match wins, and a name
// not found gives nullptr, so callers check before use.
QTreeWidgetItem* taskRow(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

// The checksum comment is the text's xor and character count, line ends
// counted as one character.
bool checksumValid(const std::string& bytes)
{
    // The last comment is the checksum; earlier comments belong to the text it covers.
    const size_t last = bytes.rfind("<!--");
    if (last == std::string::npos)
        return false;
    const std::string body = bytes.substr(0, last);
    unsigned x = 0;
    size_t count = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        // Skipping the carriage return in both sums makes "a\r\n" count as 2 characters with xor
        // 0x61 ^ 0x0A = 107.
        if (body[i] == '\r')
            continue;
        x ^= static_cast<unsigned char>(body[i]);
        ++count;
    }
    char expected[64];
    // The numbers are padded with blanks to widths 3 and 10. The comparison includes the closing
    // line end, so anything after the comment makes the check fail.
    std::snprintf(expected, sizeof expected, "<!--%3u%10zu-->\r\n", x, count);
    return bytes.substr(last) == expected;
}

}  // namespace

// Adds nothing to its base; it gives these tests a suite name of their own.
class ProcessorEndToEnd : public ProcessorWindowTest {
};

TEST_F(ProcessorEndToEnd, PastedScansAreConvertedWithRegistrationDataAndProjectFile)
{
    ASSERT_TRUE(rawScan().write(file("site.wzs")));
    ptxfixture::write(file("grid.ptx"), ptxfixture::scan(12, 10));
    QDir().mkpath(QString::fromStdString(file("out")));

    // Copied before the install below overwrites the hooks, and assigned back at the end.
    const ImageGenerationHooks saved = imageGenerationHooks();
    installImageGenerators();
    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    // The test owns both objects. Declared after the window, the processer is destroyed before it.
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();

    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("site.wzs") + "\r\nfile://" +
                                                             file("grid.ptx") + "\r\n"));
    // The clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();

    // Asserted first because the next line dereferences what find() returns.
    ASSERT_TRUE(boxes.saw("Summary"));
    EXPECT_NE(boxes.find("Summary")->text.find("1 WZS Files\n1 PTX Files\n"), std::string::npos);
    // Rows 0 and 1 are dereferenced from here on, so a wrong count has to stop the test.
    ASSERT_EQ(window->filesList->topLevelItemCount(), 2);
    // The row shows the path as the file system knows it, while scanPathOfRow gives the suite form
    // that loadFile and the destination field take.
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(1).toStdString(), file("site.wzs"));
    EXPECT_EQ(scanPathOfRow(window->filesList->topLevelItem(0)), suite("site.wzs"));
    EXPECT_EQ(window->buttonGo->text(), "Process");
    EXPECT_TRUE(window->controlGroupBox->isEnabled());

    QTreeWidgetItem* registration = taskRow(window->actionsList, "Generate Registration File");
    ASSERT_NE(registration, nullptr);
    // Ticked before the click, because the click starts the run with the tasks chosen at that
    // moment.
    registration->setCheckState(0, Qt::Checked);
    window->lineDest->setText(QString::fromStdString(suite("out")));

    // The checks below follow without any wait, so the conversion has to be complete when click()
    // returns.
    window->buttonGo->click();
    EXPECT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_EQ(window->runState, 1);
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked);

    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/site.wzc"), 0, 24.0f), ScanRead);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/site.png"))));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/site.wzr"))));

    const std::string project = slurp(file("out/site.pxr"));
    ASSERT_FALSE(project.empty());
    EXPECT_TRUE(checksumValid(project));
    EXPECT_NE(project.find("numViewpoints=\"3\">"), std::string::npos);
    EXPECT_NE(project.find("Image:name = \"./site.wzc\""), std::string::npos);
    {
        // The PTX scan has to end up with the same kinds of output as the raw one: an image that
        // loads, a .int file and an entry in the project.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/site.int"))));
        WZCImage foreign;
        EXPECT_EQ(foreign.loadFile(suite("out/grid.wzc"), 0, 24.0f), ScanRead);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/grid.int"))));
        EXPECT_NE(project.find("Image:name = \"./grid.wzc\""), std::string::npos);
        EXPECT_EQ(window->filesList->topLevelItem(1)->checkState(0), Qt::Checked);
    }
    // Most of the raw scan's samples are fainter than the intensity limit.
    EXPECT_EQ(window->progressLabel->text().toStdString(),
              "Conversion Finished\nWarning: the intensity limit (50 to 32768) removed 88 of 144 points of site.wzs");
    window->hide();
    imageGenerationHooks() = saved;
}

TEST_F(ProcessorEndToEnd, ForeignScanGoesThroughItsReaderProgram)
{
    const std::string saved = programDirectory();
    // Set before the paste, since pasting already needs the reader program to describe the scan.
    setProgramDirectory(std::string(READER_BIN_DIR) + "/");
    QFile::copy(QString(TEST_DATA_DIR) + "/readers/calder-test.fls", QString::fromStdString(file("faro.fls")));
    QDir().mkpath(QString::fromStdString(file("out")));
    const ImageGenerationHooks hooks = imageGenerationHooks();
    installImageGenerators();
    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, ""));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("faro.fls") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    window->pasteInScans();
    ASSERT_EQ(window->filesList->topLevelItemCount(), 1);
    // The reader program described the scan.
    QTreeWidgetItem* row = window->filesList->topLevelItem(0);
    // A row that merely lists the file name does not pass: column 3 must differ from "-1" and
    // column 5 must hold text.
    EXPECT_NE(row->text(3), "-1");
    EXPECT_FALSE(row->text(5).isEmpty());
    EXPECT_FALSE(boxes.saw("Error"));
    window->lineDest->setText(QString::fromStdString(suite("out")));
    window->buttonGo->click();
    EXPECT_EQ(window->buttonGo->text(), "Reset");
    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/faro.wzc"), 0, 24.0f), ScanRead);
    // The row pointer was taken before the run, so the list must keep its items while converting.
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_NE(slurp(file("out/faro.pxr")).find("Image:name = \"./faro.wzc\""), std::string::npos);
    imageGenerationHooks() = hooks;
    setProgramDirectory(saved);
}

TEST_F(ProcessorEndToEnd, ProgramStartsWithItsRunLogAndOptionsFile)
{
    // Home, working and temp folders are kept apart so that the checks can tell which one each
    // file was written to.
    QDir().mkpath(QString::fromStdString(file("home")));
    QDir().mkpath(QString::fromStdString(file("work")));
    QDir().mkpath(QString::fromStdString(file("temp")));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(file("home")));
    // The log lies where the end of a run with errors sends the user.
    env.insert("TEMP", QString::fromStdString(file("temp")));
    // Lets the program start on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(file("work")));
    program.start(FERROWIN_PATH, {"-C", "Acme", "ext"});
    ASSERT_TRUE(program.waitForStarted(10000));
    const std::string log = file("temp/ferrowinRunA.log");
    const std::string options = file("home/.ferrowinXmlOptions");
    std::string text;
    // Polls up to 300 times, about 30 seconds while the program runs. Once it has ended,
    // waitForFinished returns at once and the remaining turns pass quickly.
    for (int i = 0; i < 300; ++i) {
        text = slurp(log);
        // rfind from position 0 can match only at the start, so this is a prefix test. Both files
        // are awaited because they need not appear together.
        if (text.rfind("WZCImageCore 01.00.00.06\n", 0) == 0 && QFileInfo::exists(QString::fromStdString(options)))
            break;
        program.waitForFinished(100);
    }
    // The program is not expected to end by itself; the wait after the kill lets it be gone before
    // its files are judged.
    program.kill();
    program.waitForFinished(5000);
    EXPECT_EQ(text.rfind("WZCImageCore 01.00.00.06\n", 0), 0u) << text;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(options)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("work/ferrowinRunA.log"))));
}

// A killed run used to leave its working folder, grids and all, in TEMP for
// good. The next start removes the folders whose process has ended, and
// nothing else.
TEST_F(ProcessorEndToEnd, TheNextStartRemovesTheWorkingFoldersOfRunsThatWereKilled)
{
    namespace fs = std::filesystem;
    const fs::path temp = file("temp");
    fs::create_directories(temp);
    fs::create_directories(file("home"));
    fs::create_directories(file("work"));
    // A process that has ended, and this one, which runs on.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream flushing that the child inherited from the test
    // program.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child remains as a zombie and its id still names a process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    const ProcessIdentity self = processIdentity(::getpid());
    ASSERT_NE(self.startTime, 0u);
    const std::string running = std::to_string(self.pid);
    // An owner note holds the process id, a blank, the start time and a line end.
    const std::string alive = running + " " + std::to_string(self.startTime) + "\n";

    // One entry laid out in TEMP, with whether the next start must remove it.
    struct Case {
        std::string name;
        const char* kind;   // "folder", "file" or "link"
        std::string owner;  // the owner note; none when empty
        bool removed;
    };
    // A removable name is "ferrowin-", a process id, "-" and six characters, as in "a1b2c3";
    // "toolongname" has eleven and "Ab1cD2" has no id. A missing note does not protect an ended
    // process's folder, but a note naming another id does. For a running id the start time
    // decides: 1 differs from the real one, so "reused" goes and "inuse1" stays.
    const std::vector<Case> cases = {
        {"ferrowin-" + ended + "-a1b2c3", "folder", ended + " 4242\n", true},
        {"ferrowin-" + ended + "-nonote", "folder", "", true},
        {"ferrowin-" + running + "-inuse1", "folder", alive, false},
        // The id came to another process after its owner ended.
        {"ferrowin-" + running + "-reused", "folder", running + " 1\n", true},
        // Not as this program makes them.
        {"ferrowin-" + ended + "-linked", "link", "", false},
        {"ferrowin-" + ended + "-afile1", "file", "", false},
        {"ferrowin-" + ended + "-other1", "folder", running + " 1\n", false},
        {"ferrowin-Ab1cD2", "folder", "", false},
        {"ferrowin-" + ended + "-toolongname", "folder", "", false},
        {"other-" + ended + "-x1y2z3", "folder", "", false},
    };
    // Lies outside TEMP as the link's target; a removal that followed the link would take keep.xyz
    // with it.
    fs::create_directories(file("elsewhere"));
    std::ofstream(file("elsewhere/keep.xyz")) << "not ours";
    for (const Case& c : cases) {
        const fs::path path = temp / c.name;
        if (std::string(c.kind) == "link") {
            fs::create_directory_symlink(file("elsewhere"), path);
        } else if (std::string(c.kind) == "file") {
            std::ofstream(path) << "a file";
        } else {
            fs::create_directories(path);
            // Gives the folder contents, so removing it has to be recursive.
            std::ofstream(path / "grid.xyz") << std::string(1000, 'g');
            if (!c.owner.empty())
                std::ofstream(path / ".owner") << c.owner;
        }
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(file("home")));
    env.insert("TEMP", QString::fromStdString(temp.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(file("work")));
    // Started only after every entry is in place, as the sweep belongs to the start.
    program.start(FERROWIN_PATH, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto told = [&](const std::string& log, const Case& c) {
        return log.find("Removed the working folder " + (temp / c.name).string() + " of a run that did not end") !=
               std::string::npos;
    };
    std::string log;
    for (int i = 0; i < 300; ++i) {
        log = slurp((temp / "ferrowinRunA.log").string());
        // Waits only for the removals, since an entry that is kept never gets a log line to wait
        // for.
        if (std::all_of(cases.begin(), cases.end(), [&](const Case& c) { return !c.removed || told(log, c); }))
            break;
        program.waitForFinished(100);
    }
    program.kill();
    program.waitForFinished(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = temp / c.name;
        // symlink_status looks at the link itself; plain exists would answer for its target.
        EXPECT_EQ(!fs::exists(fs::symlink_status(path)), c.removed);
        // Checked both ways: each removal is logged, and no kept entry is reported as removed.
        EXPECT_EQ(told(log, c), c.removed) << log;
    }
    EXPECT_TRUE(fs::exists(file("elsewhere/keep.xyz")));
}

// A folder the processor makes names its process, which a sweep leaves
// alone, and goes when a run leaves it empty.
TEST(ProcessorTempFolder, AFolderInUseIsNotSweptAndGoesWhenEmpty)
{
    QTemporaryDir temp;
    const char* old = std::getenv("TEMP");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
    // tells whether TEMP was set at all.
    const std::string saved = old ? old : "";
    setenv("TEMP", temp.path().toUtf8().constData(), 1);
    // Lets go of a folder an earlier test may have made, so that the next request uses the new
    // TEMP.
    releaseProcessorTempFolder();
    // Deletes the folder behind the processor's back; the following call has to provide one that
    // exists again.
    std::filesystem::remove_all(nativePath(processorTempFolder()));
    const std::string folder = nativePath(processorTempFolder());
    EXPECT_NE(folder.find("/ferrowin-" + std::to_string(::getpid()) + "-"), std::string::npos) << folder;
    // What tells the process from a later one of its id stays as it works
    // (its memory, its times change).
    const ProcessIdentity before = processIdentity(::getpid());
    // 64 << 20 is 67,108,864 bytes, filled with ones so that the memory is really used.
    std::vector<char> work(64 << 20, 1);
    const ProcessIdentity after = processIdentity(::getpid());
    EXPECT_EQ(work[work.size() / 2], 1);
    EXPECT_EQ(after.pid, before.pid);
    EXPECT_EQ(after.startTime, before.startTime);
    EXPECT_GE(before.startTime, processIdentity(::getppid()).startTime) << "started after its parent";
    EXPECT_TRUE(sweepAbandonedProcessorTempFolders().empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Nothing was written into the folder, which is the condition for its removal here.
    releaseProcessorTempFolder();
    EXPECT_FALSE(std::filesystem::exists(folder));
    if (old)
        setenv("TEMP", saved.c_str(), 1);
    else
        unsetenv("TEMP");
}
