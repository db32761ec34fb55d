#include "PrimitiveWriters.h"

#include "core/NativePath.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string le32(std::int32_t v)
{
    std::string out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}

std::string le64(double v)
{
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}

struct PeerBuffer {
    PeerBuffer()
    {
        buffer.open(QIODevice::ReadWrite);
        primitiveExportSettings().importPeer = &buffer;
    }
    ~PeerBuffer() { primitiveExportSettings().importPeer = nullptr; }
    std::string bytes() const { return buffer.data().toStdString(); }
    QBuffer buffer;
};

TEST(ImportSenders, CellNamesAreCountedWithTheirNul)
{
    const double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    sendCellToCad("valves1", "GATE", rotation, Vector(1, 2, 3));  // no peer: nothing
    PeerBuffer peer;
    sendCellToCad("valves1", "GATE", rotation, Vector(1, 2, 3));
    std::string expected = le32(4) + "Cell";
    for (double v : rotation)
        expected += le64(v);
    expected += le64(1) + le64(2) + le64(3);
    expected += le32(8) + std::string("valves1", 7) + '\0';
    expected += le32(5) + std::string("GATE", 4) + '\0';
    EXPECT_EQ(peer.bytes(), expected);
}

TEST(ImportSenders, LayersAreFiveIntegers)
{
    PeerBuffer peer;
    sendLayersToCad(3, 5, 1, 4, 2);
    EXPECT_EQ(peer.bytes(), le32(6) + "Layers" + le32(3) + le32(5) + le32(1) + le32(4) + le32(2));
}

TEST(ExportFileComponent, GroupNamesStayOneQuotedComponent)
{
    const struct {
        const char* name;
        const char* component;
    } cases[] = {
        {"Pipe1", "Pipe1"},
        {"../../etc/x", "______etc_x"},
        {"a\\b:c", "a_b_c"},
        {"say \"hi\"\nMbeSendKeyin", "say _hi__MbeSendKeyin"},
        {"", "_"},
        {"v1.2", "v1.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileComponent(c.name), c.component) << c.name;
    EXPECT_EQ(basicQuotedText("C:\\a\"b\r\n"), "C:\\a_b__");
}

TEST(ExportFileComponent, AHostileExportNameWritesNoOtherFileAndNoMacroLine)
{
    PrimitiveExportSettings saved = primitiveExportSettings();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir("macros"));
    std::ofstream macro;
    std::ostringstream master;
    PrimitiveExportSettings& s = primitiveExportSettings();
    s.numberedMacro = &macro;
    s.masterMacro = &master;
    s.macroDirectory = (home.path() + "/macros").toStdString();
    s.exportName = "../escaped\"\nMbeSendKeyin \"delete all";
    s.macroCounter = 0;
    ASSERT_TRUE(openNumberedMacro());
    macro.close();
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/escaped_0.bas"));
    const QStringList written = QDir(home.path() + "/macros").entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].toStdString(), "___escaped__MbeSendKeyin _delete all_0.bas");
    const std::string line = master.str();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 2);
    primitiveExportSettings() = saved;
}

}  // namespace

#include "modeller/export/PipeWriters.h"
#include "modeller/export/ShapeWriters.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// The ASCII volume list as an outside reader takes it: 16 columns a row.
TEST(AsciiVolumeList, EveryRowHasItsSixteenColumnsForACsvReader)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("list.asc");
    {
        std::ofstream out(path.toStdString());
        out << "Volumenr , Naam , Groep , x0 , y0 , z0 , W , L , H , Orientatiex , Orientatiey , Orientatiez , Res , "
               "Density , Mat , Type\n";
        writeAsciiSphere(out, "S,1", Vector(1, 2, 3), 0.123);
        writeAsciiCylinder(out, "C \"1\"", Vector(0, 0, 0), Vector(0, 0, 2), 0.05);
        writeAsciiFlange(out, "F1", Vector(0, 0, 1), Vector(0, 0, 0), 0.1);
        writeAsciiBend(out, "B1", Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0), 1.0, 0.05, 90.0);
    }
    QProcess reader;
    reader.start(python, {"-c", "import csv,sys\n"
                                "rows=list(csv.reader(open(sys.argv[1])))\n"
                                "print(len(rows), sorted(set(len(r) for r in rows)))\n",
                          path});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(), "7 [16]")
        << reader.readAllStandardError().toStdString();
}

}  // namespace

namespace {

std::vector<std::string> exportMessages;
void recordExportMessage(const char* text, int) { exportMessages.emplace_back(text); }

std::string wholeFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Numbered macros written through replacement files: each is put in place
// whole when it ends, the writers keep one stream across the switch, and
// no temporary file stays behind.
TEST(ReplacedMacros, SplitMacrosArePutInPlaceWhole)
{
    PrimitiveExportSettings saved = primitiveExportSettings();
    QTemporaryDir home;
    std::ostringstream master;
    PrimitiveExportSettings& s = primitiveExportSettings();
    s.numberedMacro = &replacedMacroStream();
    s.masterMacro = &master;
    s.macroDirectory = home.path().toStdString();
    s.exportName = "run";
    s.macroCounter = 0;
    ASSERT_TRUE(openNumberedMacro());
    std::ostream& out = replacedMacroStream();
    for (int i = 0; i < 400 && s.macroCounter == 0; ++i)
        writeBasicSphere(out, Vector(i, 0, 0), 0.5);
    ASSERT_EQ(s.macroCounter, 1);
    writeBasicSphere(out, Vector(1, 2, 3), 0.5);
    out << "End Sub\n";
    EXPECT_TRUE(closeNumberedMacro());
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"run_0.bas", "run_1.bas"}));
    for (const char* name : {"run_0.bas", "run_1.bas"}) {
        const std::string text = wholeFile(home.filePath(name));
        EXPECT_EQ(text.rfind("Sub main\n", 0), 0u) << name;
        EXPECT_TRUE(text.ends_with("\tMbeSendCommand \"NULL\"\nEnd Sub\n")) << name;
    }

    // A folder that cannot take the macro: told, and nothing is written.
    exportMessages.clear();
    setExportMessageCallback(recordExportMessage);
    s.macroDirectory = home.path().toStdString() + "/missing";
    EXPECT_FALSE(openNumberedMacro());
    writeBasicSphere(out, Vector(0, 0, 0), 0.5);
    EXPECT_FALSE(closeNumberedMacro());
    setExportMessageCallback(nullptr);
    ASSERT_EQ(exportMessages.size(), 1u);
    EXPECT_NE(exportMessages[0].find("could not open the macro run_1.bas"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(home.filePath("missing")));

    // A macro that fails while written is named as this system writes paths.
    exportMessages.clear();
    setExportMessageCallback(recordExportMessage);
    s.macroDirectory = suitePath(home.path().toStdString());
    s.macroCounter = 5;
    ASSERT_TRUE(openNumberedMacro());
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(closeNumberedMacro());
    setExportMessageCallback(nullptr);
    ASSERT_EQ(exportMessages.size(), 1u);
    const std::string told = "The macro " + home.filePath("run_5.bas").toStdString() + " could not be written";
    EXPECT_EQ(exportMessages[0].rfind(told, 0), 0u) << exportMessages[0];
    EXPECT_FALSE(QFileInfo::exists(home.filePath("run_5.bas")));
    primitiveExportSettings() = saved;
}

}  // namespace
