/*
 * Checks the text of the project file and of the target list, first through the functions that
 * build pieces of it as strings, then through a window that writes whole files from a list of
 * scans. The string tests expect bare line feeds, while the project file read back from disk has
 * CR LF. The fixture tests put small converted scans in a scratch folder, add rows through a
 * ScanProcesser tied to the window and read the output back. conversionErrors and saveFileHook
 * outlive a single test, so the tests that set them also put them back.
 */
#include "ProcessorWindowFixture.h"

#include "scanprocessor/ProjectFileWriter.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"

#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QDir>
#include <QTreeWidget>

TEST(ProjectFileText, HeaderLinesByteForByte)
{
    // The header adds a viewpoint of its own, Survey, with an identity matrix. The argument 2
    // becomes its index, and the announced count is 2 + 1 = 3.
    const std::string text = pxrHeaderText("a", 2, {2300, -1700, 0});
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<!-- This file created by Ferrowin 4.0.0.12-->\n"
        "<model\n"
        "   xmlns = \"http://www.ferrowin.org/pxr\"\n"
        "   xmlns:Model = \"http://www.ferrowin.org/pxr/model\"\n"
        "   xmlns:Viewpoint = \"http://www.ferrowin.org/pxr/modelviewpoint\"\n"
        "   xmlns:Image = \"http://www.ferrowin.org/pxr/image\"\n"
        "   xmlns:Target = \"http://www.ferrowin.org/pxr/target\"\n"
        "   numViewpoints=\"3\">\n"
        "   <Model:filename>a</Model:filename>\n"
        "   <tolerance units=\"metres\">0.01</tolerance>\n"
        "   <SystemTranslation>2300,-1700,0</SystemTranslation>\n"
        "   <viewpoint viewpointMatrix=\"1.00000000\t0.00000000\t0.00000000\t0.00000000 \n"
        "   0.00000000\t1.00000000\t0.00000000\t0.00000000\n"
        "   0.00000000\t0.00000000\t1.00000000\t0.00000000\n"
        "   0.00000000\t0.00000000\t0.00000000\t1.00000000\" index=\"2\" numImages=\"1\" >\n"
        "   <Viewpoint:name>Survey</Viewpoint:name>\n"
        "   </viewpoint>\n";
    EXPECT_EQ(text, expected);
    EXPECT_NE(pxrHeaderText("A&B", 0, {0, 5700000, 0}).find("<Model:filename>A&amp;B</Model:filename>"),
              std::string::npos);
    // Large offsets come out in six significant digits, so 5700000 is written as 5.7e+06.
    EXPECT_NE(pxrHeaderText("m", 0, {0, 5700000, 0}).find("<SystemTranslation>0,5.7e+06,0</SystemTranslation>"),
              std::string::npos);
}

TEST(ProjectFileText, SystemTranslationTruncatesToHundredsPastFifteenHundred)
{
    // The arguments are a sum of positions and the number of scans in it. 2345.6 is past 1500 and
    // is cut to 2300; -1789.2 goes to -1700, towards zero, where rounding down would give -1800;
    // 12.5 is under the limit and becomes 0.
    EXPECT_EQ(systemTranslationOf({2345.6, -1789.2, 12.5}, 1), (std::array<double, 3>{2300, -1700, 0}));
    EXPECT_EQ(systemTranslationOf({200, 200, 200}, 2), (std::array<double, 3>{0, 0, 0}));
    // A count of zero must give zeros, not the result of 0 / 0.
    EXPECT_EQ(systemTranslationOf({0, 0, 0}, 0), (std::array<double, 3>{0, 0, 0}));
    // The sum 11400198 over two scans is a mean of 5700099, which loses its last 99.
    EXPECT_EQ(systemTranslationOf({0, 5700099.0 * 2, 0}, 2), (std::array<double, 3>{0, 5700000, 0}));
}

TEST(ProjectFileText, ChecksumCommentCountsLineEndsOnce)
{
    std::string text(1233, 'a');
    text += 'd';
    // Both fields are padded with spaces. The second is the length, 1233 + 1; the first is what an
    // exclusive or of the bytes gives: an odd number of 'a' leaves one 0x61, and 0x61 ^ 0x64 = 5.
    EXPECT_EQ(checksumComment(text), "<!--  5      1234-->\n");
    // A CR LF pair counts like a single LF, so the comment computed from text with bare line feeds
    // also holds for the same text on disk.
    EXPECT_EQ(checksumComment("ab\r\ncd\n"), checksumComment("ab\ncd\n"));
}

TEST(ProjectFileText, ScanViewpointWithEscapedNamesAndOrderedTargets)
{
    WZCImage scan;
    makeScan(scan, 12, 10);
    scan.getTargets().clear();
    // The names go in out of order and are written sorted as strings, not by number: A, T10, T2.
    // That is why T2, inserted first, is expected at index 2.
    for (const char* name : {"T2", "T10", "A"})
        scan.insertTarget(TargetPos(name, FloatVector(1, 2, 3), FloatVector(0, 0, 1), 0), false);
    scan.setScannerPose(Vector(2400, -1600, 10), Vector(0, 0, 0), true);
    std::string text;
    writeScanViewpoint(text, 4, scan, "A&B.wzc", {2300, -1700, 0});
    // A reverse search from position 0 can match only at the very start of the text. The matrix
    // holds the pose less the system translation: 2400 - 2300 = 100 at the end of its first row.
    EXPECT_EQ(text.rfind("   <viewpoint\n      index = \"4\"\n      numImages = \"1\"\n         viewpointMatrix = \"\n"
                         "1.0000000000000000\t0.0000000000000000\t0.0000000000000000\t100.0000000000000000\n",
                         0),
              0u)
        << text;
    // The viewpoint's name drops the file extension and the image's name keeps it; the ampersand
    // is escaped in both.
    EXPECT_NE(text.find("<Viewpoint:name>A&amp;B</Viewpoint:name>"), std::string::npos);
    EXPECT_NE(text.find("Image:name = \"./A&amp;B.wzc\""), std::string::npos);
    EXPECT_NE(text.find("numTargets = \"3\""), std::string::npos);
    const size_t a = text.find("<Target:name>A</Target:name>"), t10 = text.find("<Target:name>T10</Target:name>"),
                 t2 = text.find("<Target:name>T2</Target:name>");
    EXPECT_LT(a, t10);
    EXPECT_LT(t10, t2);
    EXPECT_NE(text.find("<target index = \"2\"\n         targetPositionLocal = \"1.0000000000000000\t"
                        "2.0000000000000000\t3.0000000000000000\t\"\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("      </image>\n   </viewpoint>\n"));
}

namespace {
class ProjectFile : public ProcessorWindowTest {
protected:
    // Writes a small scan with its scanner at the given position. A subfolder in the name has to
    // exist already. A failed ASSERT leaves only this helper, and the calling test goes on.
    void save(const std::string& name, const Vector& position)
    {
        WZCImage scan;
        makeScan(scan, 12, 10);
        scan.setScannerPose(position, Vector(0, 0, 0), true);
        ASSERT_EQ(scan.saveWzcFile(suite(name), false, false), ScanWritten);
    }
};
}  // namespace

// The four rows cover the ways a scan is looked up: a.fls is found as out/a.wzc, b.wzc is not in
// out and is read where it lies, missing.wzs is in neither place, and c.rxp is found as its two
// pieces.
TEST_F(ProjectFile, RowsReadFromDestinationOrTheirOwnFolder)
{
    QDir().mkpath(QString::fromStdString(file("scans")));
    QDir().mkpath(QString::fromStdString(file("out")));
    save("out/a.wzc", Vector(2345.6, -1789.2, 12.5));
    save("scans/b.wzc", Vector(2345.6, -1789.2, 12.5));
    save("out/c.001.wzc", Vector(2345.6, -1789.2, 12.5));
    save("out/c.002.wzc", Vector(2345.6, -1789.2, 12.5));
    ScanProcesserWidget window;
    ScanProcesser processer(&window);
    window.setScanProcesser(&processer);
    processer.addScans({ScanProperties(suite("scans/a.fls")), ScanProperties(suite("scans/b.wzc")),
                        ScanProperties(suite("scans/missing.wzs")), ScanProperties(suite("scans/c.rxp"))});
    ASSERT_TRUE(window.writePxrFile(suite("out")));
    const std::string text = slurp(file("out/a.pxr"));
    // Four converted scans are written and the Survey viewpoint makes five.
    EXPECT_NE(text.find("numViewpoints=\"5\">\r\n"), std::string::npos);
    EXPECT_NE(text.find("<Model:filename>a</Model:filename>\r\n"), std::string::npos);
    // The scans stand at one place, so their mean is that position, cut to hundreds. The viewpoint
    // matrices carry the rest: 2345.6 in single precision is 2345.60009765625, which leaves
    // 45.60009765625.
    EXPECT_NE(text.find("<SystemTranslation>2300,-1700,0</SystemTranslation>"), std::string::npos);
    // The converted scan keeps its pose in single precision.
    EXPECT_NE(text.find("index = \"0\"\r\n      numImages = \"1\"\r\n         viewpointMatrix = \"\r\n"
                        "1.0000000000000000\t0.0000000000000000\t0.0000000000000000\t45.6000976562500000"),
              std::string::npos);
    EXPECT_NE(text.find("Image:name = \"./a.wzc\""), std::string::npos);
    EXPECT_NE(text.find("Image:name = \"./b.wzc\""), std::string::npos);
    // The missing scan consumes index 2; the pieces take 3 and 4.
    EXPECT_NE(text.find("index = \"3\"\r\n      numImages = \"1\"\r\n         viewpointMatrix"), std::string::npos);
    EXPECT_NE(text.find("<Viewpoint:name>c.001</Viewpoint:name>"), std::string::npos);
    EXPECT_NE(text.find("<Viewpoint:name>c.002</Viewpoint:name>"), std::string::npos);
    EXPECT_EQ(text.find("index = \"2\"\r\n      numImages"), std::string::npos);
    // The checksum covers the text before the last comment. The padding gives these comments one
    // length, so the size of the comment for an empty text, less 1, is the place of the final line
    // feed, which is exchanged here for CR LF as on disk.
    EXPECT_TRUE(text.ends_with("</model>\r\n" + checksumComment(text.substr(0, text.rfind("<!--")))
                                                    .replace(checksumComment("").size() - 1, 1, "\r\n")));
    EXPECT_EQ(window.scanBaseFolder, suitePath(root) + "\\");
}

TEST_F(ProjectFile, UnwritableProjectFileIsReportedNotDropped)
{
    ScanProcesserWidget window;
    ScanProcesser processer(&window);
    window.setScanProcesser(&processer);
    processer.addScans({ScanProperties(suite("a.wzs"))});
    // Has to live before the call: the box is modal and would otherwise wait for a press that
    // never comes.
    BoxAnswerer boxes;
    // The flag is global, so it is cleared first to make sure that a true value comes from this
    // call, and cleared again at the end for the tests that follow.
    conversionErrors = false;
    EXPECT_FALSE(window.writePxrFile(suite("no/such/folder")));
    EXPECT_TRUE(boxes.saw("Save file"));
    EXPECT_EQ(boxes.find("Save file")->text, "This file is protected");
    EXPECT_TRUE(conversionErrors);
    conversionErrors = false;
}

TEST_F(ProjectFile, TargetExportListsEveryScansTargets)
{
    save("site 1.wzc", Vector());
    {
        // Reads the scan back and saves it with a single target whose name needs escaping. The
        // inner block ends this image's life before the window opens the same file.
        WZCImage scan;
        ASSERT_EQ(scan.loadFile(suite("site 1.wzc"), 0, 24.0f), ScanRead);
        scan.getTargets().clear();
        scan.insertTarget(TargetPos("A<1>", FloatVector(1, 2, 3), FloatVector(0, 0, 1), 0), false);
        ASSERT_EQ(scan.saveWzcFile(suite("site 1.wzc"), false, false), ScanWritten);
    }
    ScanProcesserWidget window;
    ScanProcesser processer(&window);
    window.setScanProcesser(&processer);
    processer.addScans({ScanProperties(suite("site 1.wzc")), ScanProperties(suite("x.fls"))});
    // Takes the place of the save dialog. The hook is static and its lambda holds this test
    // object, so it must be reset before the test ends.
    ScanProcesserWidget::saveFileHook = [this] { return QString::fromStdString(file("targets.txt")); };
    window.saveTargetInfo();
    // One line names the scan file and the target, the next gives the position. The row x.fls adds
    // nothing.
    EXPECT_EQ(slurp(file("targets.txt")),
              "site 1.wzc A&lt;1&gt;\n1.0000000000000000\t2.0000000000000000\t3.0000000000000000\t\n");
    {
        BoxAnswerer boxes;
        boxes.answer("Overwrite file", QMessageBox::No);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the export finds the file and asks.
        std::ofstream(file("targets.txt")) << "kept";
        window.saveTargetInfo();
        EXPECT_TRUE(boxes.saw("Overwrite file"));
    }
    EXPECT_EQ(slurp(file("targets.txt")), "kept");

    // Foreign scans hold no targets the export can read.
    processer.clear();
    // The window's rows are held apart from the processer's list, so both are emptied.
    window.filesList->clear();
    processer.addScans({ScanProperties(suite("a.fls")), ScanProperties(suite("b.ptx"))});
    ScanProcesserWidget::saveFileHook = [this] { return QString::fromStdString(file("foreign.txt")); };
    window.saveTargetInfo();
    // slurp returns an empty string for an absent file as well, so the file's existence needs its
    // own check.
    EXPECT_TRUE(fileExists(suite("foreign.txt")));
    EXPECT_EQ(slurp(file("foreign.txt")), "");
    ScanProcesserWidget::saveFileHook = nullptr;
}
