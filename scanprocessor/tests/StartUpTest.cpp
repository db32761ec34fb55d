/*
 * Checks start-up and the main window from the outside: the branding read from the command line,
 * version and title text, the splash picture, the window's first state, closing, the context menu,
 * logging and the choice of destination. The first tests call free functions directly, while the
 * window tests run on a shared fixture and build their own window with createProcessorWindow. Much
 * of what is tested lives in process-wide state, such as brandingInfo(), the run log, environment
 * variables, the clipboard and static hooks. Tests therefore set that state before the call, and
 * several put it back afterwards.
 */
#include "ProcessorWindowFixture.h"

#include "scanprocessor/BrandingInfo.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/ScanSampling.h"
#include "scanprocessor/SplashScreen.h"
#include "scanprocessor/StartUp.h"

#include "scanexchange/ProcessingHooks.h"

#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Builds an argc/argv pair as main() would get it. The pointers refer to the strings held in this
// same object, so it has to stay alive, and its words unchanged, for as long as argv() is in use.
struct Arguments {
    explicit Arguments(std::vector<std::string> words) : words(std::move(words))
    {
        // The program name goes in before the pointers are collected, because inserting moves the
        // strings and would leave earlier pointers dangling. The parameter of the same name has
        // been moved from by now, hence this->.
        this->words.insert(this->words.begin(), "ferrowin");
        for (std::string& w : this->words)
            pointers.push_back(w.data());
        // argv ends with a null pointer by convention; argc() counts the words only, so the null
        // is not included.
        pointers.push_back(nullptr);
    }
    int argc() const { return int(words.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> words;
    std::vector<char*> pointers;
};

}  // namespace

TEST(StartUp, CommandLineOptionsSetTheBranding)
{
    struct Case {
        std::vector<std::string> words;
        std::string company;
        uint32_t text, box;
        bool ext;
    };
    const std::string standard = BrandingInfo::defaultCompany;
    const BrandingInfo defaults;
    // The colours of an untouched BrandingInfo, expected wherever a case does not set them.
    const uint32_t t0 = BrandingInfo().textColour(), b0 = BrandingInfo().boxColour();
    // Switches are case-sensitive (-c is ignored), and the value is the next word, so -CAcme Other
    // gives Other. Colours are decimal: 16711680 is 0x00FF0000, 4294967295 is held at 0x7FFFFFFF,
    // and a word that is no number gives 0. An unknown -u first does not keep -C from being
    // applied, but after -f 1 it does, as does a leading question mark. Only the bare lower-case
    // word ext makes the call return true. A -C without a value changes nothing.
    const std::vector<Case> cases = {
        {{"/C", "Acme"}, "Acme", t0, b0, false},
        {{"-c", "Acme"}, standard, t0, b0, false},
        {{"-CAcme", "Other"}, "Other", t0, b0, false},
        {{"-f", "16711680"}, standard, 0x00FF0000u, b0, false},
        {{"-b", "blue"}, standard, t0, 0u, false},
        {{"-f", "4294967295"}, standard, 0x7FFFFFFFu, b0, false},
        {{"-f", "1", "-u", "-C", "Acme"}, standard, 1u, b0, false},
        {{"-u", "-C", "Acme"}, "Acme", t0, b0, false},
        {{"-f", "2", "ext"}, standard, 2u, b0, true},
        {{"-ext", "EXT"}, standard, t0, b0, false},
        {{"?", "-C", "Acme"}, standard, t0, b0, false},
        {{"-C"}, standard, t0, b0, false},
    };
    for (const Case& c : cases) {
        // applyCommandLine writes into the shared branding, so without this reset one case's
        // values would show up in the next.
        brandingInfo() = BrandingInfo();
        Arguments a(c.words);
        EXPECT_EQ(applyCommandLine(a.argc(), a.argv()), c.ext) << c.words[0];
        EXPECT_EQ(brandingInfo().company(), c.company) << c.words[0];
        EXPECT_EQ(brandingInfo().textColour(), c.text) << c.words[0];
        EXPECT_EQ(brandingInfo().boxColour(), c.box) << c.words[0];
    }
    // -C alone keeps the notice of the default company; with -E and -L it follows.
    brandingInfo() = BrandingInfo();
    const std::string notice = brandingInfo().noticeLine();
    Arguments alone({"-C", "Acme"});
    applyCommandLine(alone.argc(), alone.argv());
    EXPECT_EQ(brandingInfo().noticeLine(), notice);
    // The company is already Acme from the call before; what changes the notice here is the
    // presence of -E and -L.
    Arguments all({"-C", "Acme", "-E", "mail", "-L", "/nonexistent.png"});
    applyCommandLine(all.argc(), all.argv());
    EXPECT_NE(brandingInfo().noticeLine().find("Acme"), std::string::npos);
    // Leaves the shared branding at its defaults for the tests that run after this one.
    brandingInfo() = BrandingInfo();
}

TEST(StartUp, VersionNumbersAndTitle)
{
    // The first part counts millions, the second ten thousands and the last units: 3 * 1000000 +
    // 96 * 10000 + 4 = 3960004. Missing parts count as zero, so 1.2 gives 1020000.
    EXPECT_EQ(versionNumberOf("3.96.0.4"), 3960004);
    EXPECT_EQ(versionNumberOf("1.2"), 1020000);
    EXPECT_EQ(versionNumberOf(""), 0);
    // With no version the title keeps its trailing space.
    EXPECT_EQ(processorWindowTitle(""), "Pyx Ferrowin (64-Bit) ");
    EXPECT_EQ(processorWindowTitle("3.96.0.4"), "Pyx Ferrowin (64-Bit) 3.96.0.4");
    const std::string version = programVersionText("ferrowin");
    // Three dots mean four parts, whatever the numbers are.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
}

TEST(StartUp, SplashFallbackIsAFramedWhitePicture)
{
    // The splash is a QPixmap, which Qt supports only once a GUI application exists, so this has
    // to come first.
    processorTestApplication();
    const QImage picture = buildSplashPixmap("/nonexistent/splash.png", "").toImage();
    ASSERT_EQ(picture.size(), QSize(405, 305));
    // The black frame has its left edge at x = 0 and its right edge at x = 399; beyond it, at x =
    // 402 and y = 302, the 405 by 305 picture is white.
    EXPECT_EQ(QColor(picture.pixel(0, 150)), QColor(Qt::black));
    EXPECT_EQ(QColor(picture.pixel(399, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(picture.pixel(402, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(picture.pixel(200, 302)), QColor(Qt::white));
    EXPECT_TRUE(splashText("").startsWith("v Ferrowin"));
    // Looks for one reddish pixel in the lower part of the picture instead of comparing glyphs,
    // which vary with the installed fonts. White fails on its green value and black on its red, so
    // neither background nor frame can match.
    bool red = false;
    for (int x = 50; x < 400 && !red; ++x)
        for (int y = 235; y < 295 && !red; ++y)
            red = QColor(picture.pixel(x, y)).red() > 100 && QColor(picture.pixel(x, y)).green() < 100;
    EXPECT_TRUE(red);
}

class MainWindow : public ProcessorWindowTest {
};

TEST_F(MainWindow, LayoutNamesAndStartingState)
{
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.0.0.0"));
    // The test owns both objects. Being declared second, the processer is destroyed before the
    // window.
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    EXPECT_EQ(window->objectName(), "Pyx Ferrowin");
    EXPECT_EQ(window->windowTitle(), "Pyx Ferrowin (64-Bit) 1.0.0.0");
    // findChild goes by object name, so renaming one of these objects breaks the test even when
    // the member keeps its name.
    for (const char* name : {"scanProcesserLayout", "controlGroupBox", "actionsList", "destGroup", "lineDest",
                             "pushButton5", "filesList", "buttonGo", "layout2", "progressLabel", "progressBar"})
        EXPECT_TRUE(window->findChild<QObject*>(name)) << name;
    EXPECT_EQ(window->filesList->headerItem()->text(5), "Registered");
    EXPECT_EQ(window->filesList->columnCount(), 6);
    EXPECT_EQ(window->buttonGo->text(), "Add Scans");
    EXPECT_FALSE(window->controlGroupBox->isEnabled());
    EXPECT_FALSE(window->pushButton5->isEnabled());
    EXPECT_EQ(window->progressBar->maximum(), 5);
    // 1 is the idle state, in which the context menu opens; 0 stands for a run in progress, and
    // closing an idle window sets 2.
    EXPECT_EQ(window->runState, 1);
    EXPECT_GE(window->width(), 700);
    EXPECT_NE(window->palette().color(window->backgroundRole()), QColor(Qt::blue));
}

TEST_F(MainWindow, LockedConfigurationIsBlue)
{
    for (const char* key :
         {"LimitRangeLocked", "LimitIntensityLocked", "MixPixLocked", "GeneratePngLocked", "GenerateBubbleLocked"})
        setOption("ConverterOptions", key, 1);
    setOption("ConverterOptions", "OptionsEditable", 0);
    // The checksum is taken after the last change to ConverterOptions, since a later change would
    // make it stale. It is stored under Control, so storing it does not alter the tab it covers.
    setOption("Control", "Checksum", globalOptionsParser->tabChecksum("ConverterOptions"));
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, ""));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    EXPECT_EQ(window->palette().color(window->backgroundRole()), QColor(Qt::blue));
}

TEST_F(MainWindow, SettingsFolderFromHomeThenTemp)
{
    EXPECT_EQ(ScanProcesserWidget::userSettingsDirectory(), root + "\\");
    const char* temp = std::getenv("TEMP");
    // Copied because the pointer from getenv may become invalid once the environment is changed;
    // afterwards temp serves only to tell whether the variable was set.
    const std::string savedTemp = temp ? temp : "";
    unsetenv("HOME");
    setenv("TEMP", "/t", 1);
    EXPECT_EQ(ScanProcesserWidget::userSettingsDirectory(), "/t\\");
    // With neither variable set, the folder part is empty and only the separator remains.
    unsetenv("TEMP");
    EXPECT_EQ(ScanProcesserWidget::userSettingsDirectory(), "\\");
    if (temp)
        setenv("TEMP", savedTemp.c_str(), 1);
}

TEST_F(MainWindow, CloseAsksTheRunToStopAndRemoveAllResetsTheButton)
{
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, ""));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    processorlog::openRunLog(file("run.log"));
    window->show();
    window->close();
    // Closed before reading, so that the whole text is in the file.
    processorlog::closeRunLog();
    EXPECT_EQ(window->runState, 2);
    EXPECT_EQ(slurp(file("run.log")), "GUI Signaled to exit\n");

    // Closing left the state at 2; back to idle for the second half.
    window->runState = 1;
    window->removeAllFiles();
    EXPECT_EQ(window->buttonGo->text(), "Add Scans");
    processer->addScans({ScanProperties(suite("a.fls"))});
    window->skipScanAnalysis();
    EXPECT_EQ(window->buttonGo->text(), "Skipping Analysis.....");
    EXPECT_FALSE(window->buttonGo->isEnabled());
    window->setAllImagesAsCompleted();
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked);
    // Removal has to empty both the visible list and the processer's own scans, which are checked
    // separately.
    window->removeAllFiles();
    EXPECT_EQ(window->filesList->topLevelItemCount(), 0);
    EXPECT_TRUE(processer->getScans().empty());
}

TEST_F(MainWindow, ContextMenuOnlyWhenIdleWithPasteForScanFiles)
{
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, ""));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", "file:///tmp/readme.txt\r\n");
    // The clipboard takes ownership of the mime data, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    window->runState = 0;
    window->filesListRMBMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(window->generalMenu->isVisible());
    window->runState = 1;
    window->filesListRMBMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(window->generalMenu->isVisible());
    EXPECT_FALSE(window->pasteAction->isEnabled());
    window->generalMenu->hide();
    auto* scans = new QMimeData;
    scans->setData("text/uri-list", "file:///tmp/a.fls\r\n");
    QGuiApplication::clipboard()->setMimeData(scans);
    // The menu is requested again because the paste action is brought up to date for the new
    // clipboard content when the menu opens.
    window->filesListRMBMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(window->pasteAction->isEnabled());
    window->generalMenu->hide();
}

TEST_F(MainWindow, MemoryReportIsOneLineWhenMemoryIsThere)
{
    processorlog::openRunLog(file("mem.log"));
    memCheck("Final Catch");
    processorlog::closeRunLog();
    // The text passed to memCheck does not appear in the log; the line is this fixed wording.
    EXPECT_EQ(slurp(file("mem.log")), "memCheck(const char *msg )\n");
}

TEST_F(MainWindow, UnhandledExceptionFailsTheRunAndPluginsComeFromTheProgramFolder)
{
    processorlog::openRunLog(file("crash.log"));
    // Has to exist before the handler runs, so that it can answer and record the message box.
    BoxAnswerer boxes;
    EXPECT_NE(handleUnhandledException(), 0);
    processorlog::closeRunLog();
    // An ASSERT, because the next line dereferences the box that was found.
    ASSERT_TRUE(boxes.saw("Pyx Ferrowin"));
    EXPECT_EQ(boxes.find("Pyx Ferrowin")->text, "An unhandled exception has occured , Pyx Ferrowin must terminate");
    EXPECT_EQ(slurp(file("crash.log")),
              "An unhandled exception has occured , Pyx Ferrowin must terminate\nmemCheck(const char *msg )\n");

    // Started from a scratch folder: that folder is never searched.
    const QString previous = QDir::currentPath();
    // With the scratch folder as current directory, a search path taken from the current directory
    // would show up as root or as a dot in the list.
    QDir::setCurrent(QString::fromStdString(root));
    addProgramLibraryPath();
    const QStringList paths = QCoreApplication::libraryPaths();
    QDir::setCurrent(previous);
    const QString own = QDir::cleanPath(QString::fromStdString(programDirectory()));
    bool found = false;
    for (const QString& p : paths) {
        EXPECT_NE(QDir::cleanPath(p), QDir::cleanPath(QString::fromStdString(root))) << p.toStdString();
        EXPECT_NE(p, ".");
        found = found || QDir::cleanPath(p) == own;
    }
    EXPECT_TRUE(found);
}

TEST_F(MainWindow, ClosingAsksARunningReaderToStop)
{
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, ""));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    // The reader learns of a stop through this hook, so it has to be installed once the window
    // exists.
    ASSERT_NE(processing::hooks().stopRequested, nullptr);
    window->runState = 0;
    EXPECT_FALSE(readerStopRequested());
    window->show();
    window->close();
    EXPECT_TRUE(readerStopRequested());
}

TEST_F(MainWindow, DestinationFromTheFolderDialogOrTypedInThePlatformsForm)
{
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, ""));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->lineDest->setText("kept");
    // An empty string is what a cancelled folder dialog returns; the earlier destination must
    // survive it.
    ScanProcesserWidget::chooseFolderHook = [] { return QString(); };
    window->selectDestination();
    EXPECT_EQ(window->lineDest->text(), "kept");
    ScanProcesserWidget::chooseFolderHook = [] { return QString("/data/out"); };
    window->selectDestination();
    EXPECT_EQ(window->lineDest->text(), "/data/out");
    // The field shows the path with forward slashes, while the stored destination uses
    // backslashes.
    EXPECT_EQ(window->destinationText, "\\data\\out");
    // The hook is static and would otherwise stay in force for later tests.
    ScanProcesserWidget::chooseFolderHook = nullptr;
    // The field takes typing.
    EXPECT_FALSE(window->lineDest->isReadOnly());
}
