// The whole import path of the other makers' formats: stand-in FARO, Riegl
// RXP, Riegl 3DD and Leica PTZ scans pasted into the window are described
// by their reader programs, converted by them into grids and turned into a
// converted scan and a bubble each; a coloured FARO scan's picture reaches
// its colour bubbles.

#include "ProcessorWindowFixture.h"

#include "scanprocessor/ImageGenerators.h"
#include "scanprocessor/ProcessorTempFolder.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"

#include "core/PathFunctions.h"
#include "platform/StandInScanWriter.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/ReaderLauncher.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace {

// Grid line `line` looks along its own azimuth, its points down from the
// zenith to 45 degrees below the horizon, on a 5 m sphere.
void spherePoint(uint32_t line, uint32_t lines, uint32_t point, uint32_t points, float xyz[3])
{
    const double azimuth = 2 * std::numbers::pi * line / lines;
    const double polar = (point + 0.5) * 0.75 * std::numbers::pi / points;
    const double r = 5.0 + 0.002 * (point % 7);
    xyz[0] = float(r * std::sin(polar) * std::sin(azimuth));
    xyz[1] = float(r * std::sin(polar) * std::cos(azimuth));
    xyz[2] = float(r * std::cos(polar));
}

// Colours as the FARO library hands them over (blue in the high byte): the
// first half of the lines red, the others blue. The reader samples every
// 50th line and point for colour, so the scan is large enough to give it a
// hundred samples.
constexpr uint32_t kFaroRed = 0x1E1EDC, kFaroBlue = 0xDC1E1E;

bool writeFaro(const std::string& path, uint32_t lines, uint32_t points, bool colour)
{
    FaroStandInHeader h;
    h.columns = lines;
    h.rows = points;
    h.colour = colour;
    FaroStandInWriter w(path, h);
    for (uint32_t i = 0; i < lines; ++i)
        for (uint32_t j = 0; j < points; ++j) {
            float p[3];
            spherePoint(i, lines, j, points, p);
            w.addPoint(p[0], p[1], p[2], colour ? (i < lines / 2 ? kFaroRed : kFaroBlue) : 40 + (i + j) % 200);
        }
    return w.finish();
}

bool writeRxp(const std::string& path, uint32_t lines, uint32_t points)
{
    RxpStandInWriter w(path);
    w.unsolicitedMessage("stand-in scan");
    for (uint32_t i = 0; i < lines; ++i) {
        w.lineStartUp();
        for (uint32_t j = 0; j < points; ++j) {
            float p[3];
            spherePoint(i, lines, j, points, p);
            w.shot({{p[0], p[1], p[2], 1.0f + float((i + j) % 9)}});
        }
    }
    return w.finish();
}

// Placed at (-3, 4, 0.5): the transform as the library hands it over,
// columns first. Faint amplitudes lie between 10 and 15.
bool write3dd(const std::string& path, uint32_t lines, uint32_t points, bool faint = false)
{
    Riegl3ddStandInHeader h;
    h.lines = lines;
    h.pointsPerLine = points;
    h.matrix[12] = -3;
    h.matrix[13] = 4;
    h.matrix[14] = 0.5;
    Riegl3ddStandInWriter w(path, h);
    for (uint32_t i = 0; i < lines; ++i)
        for (uint32_t j = 0; j < points; ++j) {
            float p[3];
            spherePoint(i, lines, j, points, p);
            w.addPoint(p[0], p[1], p[2], faint ? 10.0f + float((i + j) % 6) : -0.5f + 0.01f * float((i + j) % 80));
        }
    return w.finish();
}

// Placed at (10, 20, 1): the transform rows first.
bool writePtz(const std::string& path, uint32_t lines, uint32_t points)
{
    PtzStandInHeader h;
    h.columns = lines;
    h.rows = points;
    h.transform[3] = 10;
    h.transform[7] = 20;
    h.transform[11] = 1;
    PtzStandInWriter w(path, h);
    for (uint32_t i = 0; i < lines; ++i)
        for (uint32_t j = 0; j < points; ++j) {
            float p[3];
            spherePoint(i, lines, j, points, p);
            w.addPoint(j % 11 != 5, p[0], p[1], p[2], 0.2f + 0.01f * float((i + j) % 100));
        }
    return w.finish();
}

QTreeWidgetItem* taskRow(QTreeWidget* tree, const QString& name)
{
    for (QTreeWidgetItem* item = tree->topLevelItem(0); item; item = tree->itemBelow(item))
        if (item->text(0) == name)
            return item;
    return nullptr;
}

QTreeWidgetItem* scanRow(QTreeWidget* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    return nullptr;
}

struct BubbleColours {
    bool opened = false;
    int mode = -1;
    uint64_t red = 0, blue = 0, coloured = 0, pixels = 0;
};

// Counts the bubble's pixels by colour: palette entries in mode 2, 5-5-5
// values in mode 3, grey levels otherwise.
BubbleColours bubbleColours(const std::string& path)
{
    BubbleColours result;
    BubbleStore bubble;
    if (bubble.open(path) != 1)
        return result;
    result.opened = true;
    result.mode = bubble.getColourMode();
    for (int32_t y = 0; y < bubble.getHeight(); ++y)
        for (int32_t x = 0; x < bubble.getWidth(); ++x) {
            const uint32_t v = bubble.pixelAt(x, y);
            int r = 0, g = 0, b = 0;
            if (result.mode == 2) {
                const QRgb c = QRgb(bubble.getPalette()[v & 0xFF]);
                r = qRed(c), g = qGreen(c), b = qBlue(c);
            } else if (result.mode == 3) {
                r = int(v >> 10 & 31) << 3, g = int(v >> 5 & 31) << 3, b = int(v & 31) << 3;
            } else {
                r = g = b = int(v & 0xFF);
            }
            ++result.pixels;
            if (r != g || g != b)
                ++result.coloured;
            if (r > 150 && g < 80 && b < 80)
                ++result.red;
            if (b > 150 && r < 80 && g < 80)
                ++result.blue;
        }
    return result;
}

}  // namespace

class StandInReaderBatch : public ProcessorWindowTest {
protected:
    void SetUp() override
    {
        ProcessorWindowTest::SetUp();
        // The reader table's entries are relative to the program's folder:
        // the build's bin/, where ferrowin and the readers lie.
        savedProgramDirectory = programDirectory();
        setProgramDirectory(READER_BIN_DIR);
        savedHooks = imageGenerationHooks();
        installImageGenerators();
        savedColourWanted = extractColourWanted;
    }
    void TearDown() override
    {
        extractColourWanted = savedColourWanted;
        imageGenerationHooks() = savedHooks;
        setProgramDirectory(savedProgramDirectory);
        ProcessorWindowTest::TearDown();
        // Qt cannot name files whose names are not UTF-8; removed by bytes.
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    std::string savedProgramDirectory;
    ImageGenerationHooks savedHooks;
    bool savedColourWanted = true;
};

TEST_F(StandInReaderBatch, EveryMakersScanIsDescribedConvertedAndGetsItsBubble)
{
    struct Scan {
        const char* name;
        uint32_t lines, points;
        bool colour;
        uint64_t measured;
        const char* registered;
        double position[3];
    };
    // About as many lines a degree of azimuth as points a degree of
    // elevation, so that the converted scans keep every point. Seven points
    // of each PTZ line are not measured.
    const Scan scans[] = {{"faro.fls", 1000, 300, true, 1000 * 300, "No", {0, 0, 0}},
                          {"rxp.rxp", 160, 60, false, 160 * 60, "No", {0, 0, 0}},
                          {"riegl.3dd", 120, 45, false, 120 * 45, "Yes", {-3, 4, 0.5}},
                          {"leica.ptz", 200, 75, false, 200 * (75 - 7), "Yes", {10, 20, 1}}};
    ASSERT_TRUE(writeFaro(file(scans[0].name), scans[0].lines, scans[0].points, true));
    ASSERT_TRUE(writeRxp(file(scans[1].name), scans[1].lines, scans[1].points));
    ASSERT_TRUE(write3dd(file(scans[2].name), scans[2].lines, scans[2].points));
    ASSERT_TRUE(writePtz(file(scans[3].name), scans[3].lines, scans[3].points));
    QDir().mkpath(QString::fromStdString(file("out")));

    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();

    std::string uris;
    for (const Scan& s : scans)
        uris += "file://" + file(s.name) + "\r\n";
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString(uris));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();

    // The analysis asked each reader for its scan's size ("-d").
    ASSERT_TRUE(boxes.saw("Summary"));
    EXPECT_NE(boxes.find("Summary")->text.find("1 FLS Files\n1 3DD Files\n1 RXP Files\n1 PTZ Files\n"),
              std::string::npos)
        << boxes.find("Summary")->text;
    ASSERT_EQ(window->filesList->topLevelItemCount(), 4);
    for (const Scan& s : scans) {
        QTreeWidgetItem* row = scanRow(window->filesList, s.name);
        ASSERT_NE(row, nullptr) << s.name;
        EXPECT_EQ(row->text(3).toStdString(), std::to_string(s.lines)) << s.name;
        EXPECT_EQ(row->text(4).toStdString(), std::to_string(s.points)) << s.name;
        EXPECT_EQ(row->text(5).toStdString(), s.registered) << s.name;
    }
    EXPECT_FALSE(boxes.saw("Error"));

    for (const char* task : {"Generate XYZ File", "Extract Colour (If Available)", "Generate Images"}) {
        QTreeWidgetItem* row = taskRow(window->actionsList, task);
        ASSERT_NE(row, nullptr) << task;
        row->setCheckState(0, Qt::Checked);
        window->slotClicked(row, 0);
    }
    EXPECT_TRUE(extractColourWanted);
    window->lineDest->setText(QString::fromStdString(suite("out")));

    ASSERT_EQ(window->buttonGo->text(), "Process");
    window->buttonGo->click();
    EXPECT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_EQ(window->progressLabel->text().toStdString(), "Conversion Finished");
    EXPECT_FALSE(boxes.saw("Error"));
    EXPECT_FALSE(boxes.saw("Extraction Failed"));

    const std::string project = slurp(file("out/faro.pxr"));
    EXPECT_NE(project.find("numViewpoints=\"5\">"), std::string::npos);
    for (const Scan& s : scans) {
        const std::string base = QFileInfo(s.name).completeBaseName().toStdString();
        EXPECT_NE(project.find("Image:name = \"./" + base + ".wzc\""), std::string::npos) << s.name;
        SCOPED_TRACE(s.name);
        EXPECT_EQ(scanRow(window->filesList, s.name)->checkState(0), Qt::Checked);
        WZCImage converted;
        ASSERT_EQ(converted.loadFile(suite("out/" + base + ".wzc"), 0, 24.0f), ScanRead);
        EXPECT_GT(converted.getSizeX(), 0);
        EXPECT_GT(converted.getSizeY(), 0);
        // The reader's pose is the converted scan's; its points stay in the
        // scanner's own frame.
        EXPECT_TRUE(converted.hasScannerPose());
        EXPECT_NEAR(converted.getScannerPosition().x, s.position[0], 1e-6);
        EXPECT_NEAR(converted.getScannerPosition().y, s.position[1], 1e-6);
        EXPECT_NEAR(converted.getScannerPosition().z, s.position[2], 1e-6);
        uint64_t onSphere = 0, other = 0;
        for (int c = 0; c < converted.getSizeX(); ++c)
            for (int r = 0; r < converted.getSizeY(); ++r) {
                float p[3];
                if (!converted.getPoint(c, r, p))
                    continue;
                const double d = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
                if (std::fabs(d - 5.0) < 0.05)
                    ++onSphere;
                else
                    ++other;
            }
        // Every measured point of the scan, and nothing else.
        EXPECT_EQ(onSphere, s.measured);
        EXPECT_EQ(other, 0u);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/" + base + ".png"))));

        const BubbleColours bubble = bubbleColours(file("out/" + base + ".int"));
        ASSERT_TRUE(bubble.opened);
        EXPECT_GT(bubble.pixels, 0u);
        if (s.colour) {
            // The reader's picture made it a palette bubble of its colours,
            // and the full-colour bubble beside it in its folder.
            EXPECT_EQ(bubble.mode, 2);
            EXPECT_GT(bubble.coloured, bubble.pixels / 2);
            EXPECT_GT(bubble.red, 0u);
            EXPECT_GT(bubble.blue, 0u);
            const BubbleColours enhanced = bubbleColours(file("out/Enhanced_Bubbles/" + base + ".int"));
            ASSERT_TRUE(enhanced.opened);
            EXPECT_EQ(enhanced.mode, 3);
            EXPECT_GT(enhanced.coloured, enhanced.pixels / 2);
            EXPECT_GT(enhanced.red, 0u);
            EXPECT_GT(enhanced.blue, 0u);
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/" + base + ".jpg"))));
        } else {
            EXPECT_EQ(bubble.mode, 0);
            EXPECT_EQ(bubble.coloured, 0u);
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("out/Enhanced_Bubbles/" + base + ".int"))));
        }
        // The grid and the reader's picture in the working folder are gone.
        EXPECT_FALSE(pathExists(processorTempPath(base + ".xyz")));
        EXPECT_FALSE(pathExists(processorTempPath(base + ".JPG")));
    }
    window->hide();
}

TEST_F(StandInReaderBatch, AMakersOwnFileIsReportedAndTheBatchGoesOn)
{
    // Without the stand-in's magic the FARO layer refuses the file: calder
    // describes it with 7 and converts it with 3.
    {
        std::ofstream maker(file("maker.fls"), std::ios::binary);
        maker << std::string(4096, '\x5a');
    }
    ASSERT_TRUE(write3dd(file("good.3dd"), 120, 45));
    QDir().mkpath(QString::fromStdString(file("out")));

    ASSERT_TRUE(processorlog::openRunLog(file("run.log")));
    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();
    auto* mime = new QMimeData;
    mime->setData("text/uri-list",
                  QByteArray::fromStdString("file://" + file("maker.fls") + "\r\nfile://" + file("good.3dd") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();
    ASSERT_EQ(window->filesList->topLevelItemCount(), 2);
    std::vector<std::string> errors;
    for (const BoxAnswerer::Seen& seen : boxes.seen)
        if (seen.title == "Error")
            errors.push_back(seen.text);
    // The box names the file and gives the reader's own reason.
    const std::string named =
        readerErrorMessage(7) + "\n\ncalder: " + file("maker.fls") + ": not a FARO scan\n\nScan file: " + file("maker.fls");
    EXPECT_EQ(errors, std::vector<std::string>{named});
    EXPECT_EQ(scanRow(window->filesList, "good.3dd")->text(3).toStdString(), "120");
    // No sizes are known for the refused scan, and none are shown.
    EXPECT_EQ(scanRow(window->filesList, "maker.fls")->text(3).toStdString(), "");
    EXPECT_EQ(scanRow(window->filesList, "maker.fls")->text(4).toStdString(), "");

    window->lineDest->setText(QString::fromStdString(suite("out")));
    window->buttonGo->click();
    EXPECT_EQ(window->buttonGo->text(), "Reset");
    errors.clear();
    for (const BoxAnswerer::Seen& seen : boxes.seen)
        if (seen.title == "Error")
            errors.push_back(seen.text);
    // The conversion fails too, but the user has been told of this file.
    EXPECT_EQ(errors, std::vector<std::string>{named});
    processorlog::closeRunLog();
    const std::string log = slurp(file("run.log"));
    EXPECT_NE(log.find("Conversion of " + file("maker.fls") + " failed: " + readerErrorMessage(3) + " (calder: " +
                       file("maker.fls") + ": not a FARO scan)"),
              std::string::npos)
        << log;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("out/maker.wzc"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("out/maker.int"))));
    // The refused scan stays to do; the converted one is done.
    EXPECT_EQ(scanRow(window->filesList, "maker.fls")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(scanRow(window->filesList, "good.3dd")->checkState(0), Qt::Checked);
    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/good.wzc"), 0, 24.0f), ScanRead);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/good.int"))));
    EXPECT_EQ(window->progressLabel->text().toStdString(),
              "Conversion Finished with some errors. Please see error log in TEMP directory for details.");
    const std::string project = slurp(file("out/maker.pxr"));
    EXPECT_NE(project.find("Image:name = \"./good.wzc\""), std::string::npos);
    EXPECT_EQ(project.find("maker.wzc"), std::string::npos);
    window->hide();
}

TEST_F(StandInReaderBatch, ALimitThatRemovesMostOfAScanIsLoggedAndWarnedOf)
{
    ASSERT_TRUE(write3dd(file("faint.3dd"), 120, 45, true));
    ASSERT_TRUE(write3dd(file("plain.3dd"), 120, 45));
    QDir().mkpath(QString::fromStdString(file("out")));

    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("faint.3dd") + "\r\nfile://" +
                                                             file("plain.3dd") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();
    ASSERT_EQ(window->filesList->topLevelItemCount(), 2);
    // The limit tasks are off: the limits apply to foreign scans all the same.
    for (const char* task : {"Limit Intensity", "Limit Range"}) {
        QTreeWidgetItem* row = taskRow(window->actionsList, task);
        ASSERT_NE(row, nullptr) << task;
        row->setCheckState(0, Qt::Unchecked);
        window->slotClicked(row, 0);
    }
    window->lineDest->setText(QString::fromStdString(suite("out")));
    processorlog::openRunLog(file("run.log"));
    window->buttonGo->click();
    processorlog::closeRunLog();
    const std::string label = window->progressLabel->text().toStdString();
    const std::string warning = "\nWarning: the intensity limit (50 to 32768) removed ";
    EXPECT_EQ(label.rfind("Conversion Finished" + warning, 0), 0u) << label;
    // The warning names the scan the user added, not its converted output.
    EXPECT_TRUE(label.ends_with(" points of faint.3dd")) << label;
    EXPECT_EQ(label.find("plain"), std::string::npos) << label;
    const std::string log = slurp(file("run.log"));
    EXPECT_NE(log.find(warning.substr(1)), std::string::npos) << log;
    // The log names the scans as this system writes paths.
    EXPECT_NE(log.find(" points of " + file("faint.3dd")), std::string::npos) << log;
    EXPECT_NE(log.find(" points of " + file("plain.3dd")), std::string::npos) << log;
    window->hide();
}

// A second run's converted scan may take the place of the first run's
// within one tick of a coarse file clock, or after the clock was set back:
// the file's time alone does not tell the two apart, and the scan that was
// converted again must still be ticked.
TEST_F(StandInReaderBatch, AScanConvertedAgainIsTickedWhenTheNewFileShowsTheOldTime)
{
    ASSERT_TRUE(write3dd(file("good.3dd"), 120, 45));
    QDir().mkpath(QString::fromStdString(file("out")));

    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("good.3dd") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();
    ASSERT_EQ(window->filesList->topLevelItemCount(), 1);
    QTreeWidgetItem* row = window->filesList->topLevelItem(0);
    window->lineDest->setText(QString::fromStdString(suite("out")));
    window->buttonGo->click();
    ASSERT_EQ(row->checkState(0), Qt::Checked);
    const std::filesystem::path output = file("out/good.wzc");
    ASSERT_TRUE(std::filesystem::exists(output));

    // Whenever it is written, the converted scan shows one fixed time.
    const auto fixed = std::filesystem::last_write_time(output) - std::chrono::hours(1);
    auto pin = [&] {
        std::error_code ignored;
        std::filesystem::last_write_time(output, fixed, ignored);
    };
    pin();
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, pin);
    clock.start(0);
    row->setCheckState(0, Qt::Unchecked);
    window->processButton();
    clock.stop();
    EXPECT_EQ(window->progressLabel->text().toStdString(), "Conversion Finished");
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    window->hide();
}

TEST_F(StandInReaderBatch, AScanNamedInBytesThatAreNoUtf8IsDescribedAndConverted)
{
    // A Latin-1 name, pasted percent-encoded as file managers do.
    ASSERT_TRUE(write3dd(file("caf\xE9.3dd"), 120, 45));
    QDir().mkpath(QString::fromStdString(file("out")));
    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("caf%E9.3dd") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();
    ASSERT_EQ(window->filesList->topLevelItemCount(), 1);
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(3).toStdString(), "120");
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(4).toStdString(), "45");

    window->lineDest->setText(QString::fromStdString(suite("out")));
    window->buttonGo->click();
    EXPECT_EQ(window->progressLabel->text().toStdString(), "Conversion Finished");
    EXPECT_FALSE(boxes.saw("Error"));
    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/caf\xE9.wzc"), 0, 24.0f), ScanRead);
    EXPECT_TRUE(pathExists(file("out/caf\xE9.int")));
    EXPECT_FALSE(pathExists(processorTempPath("caf\xE9.xyz")));
    window->hide();
}

TEST_F(StandInReaderBatch, WithoutColourExtractionTheColouredScanGetsItsGreyBubble)
{
    ASSERT_TRUE(writeFaro(file("faro.fls"), 1000, 300, true));
    QDir().mkpath(QString::fromStdString(file("out")));
    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("faro.fls") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();

    QTreeWidgetItem* colour = taskRow(window->actionsList, "Extract Colour (If Available)");
    ASSERT_NE(colour, nullptr);
    colour->setCheckState(0, Qt::Unchecked);
    window->slotClicked(colour, 0);
    EXPECT_FALSE(extractColourWanted);
    window->lineDest->setText(QString::fromStdString(suite("out")));
    window->buttonGo->click();
    EXPECT_EQ(window->progressLabel->text().toStdString(), "Conversion Finished");

    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/faro.wzc"), 0, 24.0f), ScanRead);
    const BubbleColours bubble = bubbleColours(file("out/faro.int"));
    ASSERT_TRUE(bubble.opened);
    EXPECT_EQ(bubble.mode, 0);
    EXPECT_EQ(bubble.coloured, 0u);
    EXPECT_FALSE(pathExists(file("out/Enhanced_Bubbles/faro.int")));
    EXPECT_FALSE(pathExists(file("out/faro.jpg")));
    window->hide();
}
