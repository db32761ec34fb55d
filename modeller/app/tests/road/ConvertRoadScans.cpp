// The first step of the road: a surveyor's two PTX scans of the room, added
// to the scan processor's window with "Add Scans" and converted with
// "Process" and the default tasks. The converted scans, their bubbles and the
// project file are left in the road's folder for the modelling program's
// steps.

#include "RoadRoom.h"

#include "scanprocessor/tests/ProcessorWindowFixture.h"

#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"
#include "scanprocessor/ProcessorLog.h"

#include "core/NativePath.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace {

const std::string folder = ROAD_DATA_DIR;

class ConvertRoadScans : public ProcessorWindowTest {};

TEST_F(ConvertRoadScans, BothScansAreConvertedWithTheirBubblesAndTheProjectFile)
{
    std::filesystem::remove_all(folder);
    for (const char* sub : {"/scans", "/out", "/tmp"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + sub)));
    const road::Room room = road::roadRoom();
    const road::ScanWindow window;
    // Each target in both views, its dots and board well inside.
    for (const road::Pose& pose : {road::firstScanner(), road::secondScanner()})
        for (const road::Target& t : room.wall->targets)
            for (const auto& [y, z] : road::TargetWall::dots(t.y, t.z)) {
                double column = 0, row = 0;
                road::cellOf(pose.toLocal(Vector(room.wall->x, y, z)), column, row);
                ASSERT_TRUE(column > window.column0 + 20 && column < window.column0 + window.columns - 20 &&
                            row > window.row0 + 20 && row < window.row0 + window.rows - 20)
                    << t.number << " " << column << ", " << row;
            }
    const std::string first = folder + "/scans/north.ptx", second = folder + "/scans/south.ptx";
    ASSERT_TRUE(room.writePtx(first, road::firstScanner(), window, 0.0003, 1));
    ASSERT_TRUE(room.writePtx(second, road::secondScanner(), window, 0.0003, 2));

    // The run log and the working folders go to a TEMP of the road's own.
    const char* temp = std::getenv("TEMP");
    const std::string savedTemp = temp ? temp : "";
    setenv("TEMP", (folder + "/tmp").c_str(), 1);
    static char name[] = "ferrowin";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<ScanProcesserWidget> processor(startScanProcessor(1, argv));
    std::unique_ptr<ScanProcesser> processer(processor->scanProcesser());
    {
        BoxAnswerer boxes;
        // "Add Scans": the two files picked in its dialog, then no more files.
        ScanProcesserWidget::openFilesHook = [&] {
            return QStringList{QString::fromStdString(first), QString::fromStdString(second)};
        };
        boxes.answer("Add More Files", QMessageBox::No);
        // The analysis sums up what it found: two unregistered PTX scans.
        ASSERT_EQ(processor->buttonGo->text(), "Add Scans");
        QTest::mouseClick(processor->buttonGo, Qt::LeftButton);
        ScanProcesserWidget::openFilesHook = nullptr;
        ASSERT_EQ(processor->filesList->topLevelItemCount(), 2);
        EXPECT_EQ(processor->filesList->topLevelItem(0)->text(3), QString::number(window.columns));
        EXPECT_EQ(processor->filesList->topLevelItem(0)->text(4), QString::number(window.rows));
        // The destination is typed into its field.
        processor->lineDest->clear();
        QTest::keyClicks(processor->lineDest, QString::fromStdString(nativePath(suitePath(folder + "/out"))));
        ASSERT_EQ(processor->buttonGo->text(), "Process");
        QTest::mouseClick(processor->buttonGo, Qt::LeftButton);
        for (const BoxAnswerer::Seen& box : boxes.seen)
            EXPECT_TRUE(box.title == "Add More Files" || box.title == "Summary") << box.title << ": " << box.text;
    }
    processer.reset();
    processor.reset();
    processorlog::closeRunLog();
    setenv("TEMP", savedTemp.c_str(), 1);

    const std::string project = slurp(folder + "/out/north.pxr");
    ASSERT_FALSE(project.empty()) << "no project file";
    for (const char* scan : {"north", "south"}) {
        EXPECT_NE(project.find(std::string("\"./") + scan + ".wzc\""), std::string::npos) << project;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/out/" + scan + ".int"))) << scan;
        WZCImage converted;
        ASSERT_EQ(converted.loadFile(suitePath(folder + "/out/" + scan + ".wzc"), 0, 24.0f), ScanRead) << scan;
        // The scan says which program converted it, as its bubble does (the
        // modelling program compares the two when it opens the bubble).
        BubbleStore bubble;
        ASSERT_EQ(bubble.open(suitePath(folder + "/out/" + scan + ".int")), 1) << scan;
        EXPECT_NE(converted.ConvertedWith, 0u) << scan;
        EXPECT_EQ(int64_t(converted.ConvertedWith), int64_t(bubble.getConvertedVersion())) << scan;
        // The grid's cells are the converted scan's pixels.
        int held = 0;
        for (int c = window.column0; c < window.column0 + window.columns; c += 10)
            for (int r = window.row0; r < window.row0 + window.rows; r += 10)
                held += converted.getRange(c, r) > 0 ? 1 : 0;
        EXPECT_EQ(held, (window.columns / 10) * (window.rows / 10)) << scan;
    }
}

}  // namespace
