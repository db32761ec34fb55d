#include "modeller/export/PlaneWriters.h"
#include "modeller/export/PrimitiveWriters.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

TEST(PlaneWriters, DdpPlateWritesItsOutlineFourPointsALine)
{
    const std::vector<Vector> five = {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0), Vector(1, 2, 0),
                                      Vector(0, 1, 0)};
    std::ostringstream out;
    writeDdpPlane(out, "deck\r\n1", Vector(0, 0, 1), 0.1, five.data(), 5, false);
    const std::vector<std::string> lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 6u) << out.str();
    EXPECT_EQ(lines[0], "004 deck__1");
    EXPECT_EQ(lines[1], "904 0.0000 0.0000 0.0000");
    EXPECT_EQ(lines[3], "904 100.0000");
    // The plate's own frame: x along the first edge, y across it (normal -z).
    EXPECT_EQ(lines[4], "904 0.0000 0.0000 2000.0000 0.0000 2000.0000 -1000.0000 1000.0000 -2000.0000 ");
    EXPECT_EQ(lines[5], "904 0.0000 -1000.0000 ");

    std::ostringstream holed;
    writeDdpPlane(holed, "x", Vector(0, 0, 1), 0.1, five.data(), 5, true);
    writeEndNegative(holed);
    EXPECT_EQ(holed.str().rfind("104 x\n", 0), 0u);
    EXPECT_EQ(linesOf(holed.str()).back(), "ENDNEGATIVE");
}

TEST(PlaneWriters, BasicShapeChoosesItsViewsByTheNormalAndNeedsThreePoints)
{
    PrimitiveExportSettings saved = primitiveExportSettings();
    primitiveExportSettings().macroScale = 1000;
    const std::vector<Vector> square = {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 1, 1), Vector(0, 0, 1)};
    std::ostringstream out;
    writeBasicShape(out, Vector(1, 0, 0), 0.1, square.data(), 4);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("MbeSendCommand \"WINDOW AREA EXTENDED \"\npoint.x = 0\npoint.y = 1000\npoint.z = 1000\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("MbeSendDragPoints point, point2, 4%\nMbeSendCommand \"ZOOM IN EXTENDED 4\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"ms3DToolSettings.extrude.distance.value\", 100\n"), std::string::npos);
    EXPECT_NE(text.find("point.x = -1e+09\npoint.y = 0\npoint.z = 0\nMbeSendDataPoint point, 1%\n"),
              std::string::npos)
        << "the first point less the normal times scale squared times 1000, extruded in view 1";
    EXPECT_TRUE(text.ends_with("\tMbeSendCommand \"NULL\"\n"));

    std::ostringstream none;
    writeBasicShape(none, Vector(0, 0, 1), 0.1, square.data(), 2);
    EXPECT_EQ(none.str(), "");
    primitiveExportSettings() = saved;
}

TEST(PlaneWriters, SendersPushPlaneAndPlaneNegWithTheirCounts)
{
    PrimitiveExportSettings saved = primitiveExportSettings();
    const std::vector<Vector> square = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)};
    const std::vector<Vector> hole = {Vector(0.2, 0.2, 0), Vector(0.4, 0.2, 0), Vector(0.4, 0.4, 0)};
    // Nothing without a peer.
    primitiveExportSettings().importPeer = nullptr;
    sendPlaneToCad(Vector(0, 0, 1), 0.1, square.data(), 3);

    QBuffer peer;
    peer.open(QIODevice::ReadWrite);
    primitiveExportSettings().importPeer = &peer;
    sendPlaneToCad(Vector(0, 0, 1), 0.1, square.data(), 3);
    EXPECT_EQ(peer.data().size(), 4 + 5 + 32 + 4 + 3 * 24);
    peer.buffer().clear();
    peer.seek(0);
    const int sizes[1] = {3};
    sendPlaneNegToCad(Vector(0, 0, 1), 0.1, square.data(), 3, 1, sizes, 3, hole.data());
    const QByteArray sent = peer.data();
    ASSERT_EQ(sent.size(), 4 + 8 + 32 + 4 + 72 + 4 + 4 + 4 + 72);
    EXPECT_EQ(QByteArray(sent.constData() + 4, 8), QByteArray("PlaneNeg"));
    std::int32_t holes = 0;
    std::memcpy(&holes, sent.constData() + 4 + 8 + 32 + 4 + 72, 4);
    EXPECT_EQ(holes, 1);
    primitiveExportSettings() = saved;
}

TEST(PlaneWriters, ScadPlateSumsItsLoopsAndKeepsTheNameInItsQuotes)
{
    PrimitiveExportSettings saved = primitiveExportSettings();
    const std::vector<Vector> points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0),
                                        Vector(0.2, 0.2, 0), Vector(0.4, 0.2, 0), Vector(0.4, 0.4, 0)};
    const int sizes[2] = {3, 3};
    std::ostringstream out;
    writeScadPlate(out, "say \"x\"", Vector(1e-7, 0, 2), 0.1, points.data(), sizes, 2, 0);
    const std::string row = out.str();
    EXPECT_NE(row.find(",\"say _x_\",\"Plates\",0.0000,-0.0000,1.0000,10.0000,0,2,6,3,3,"), std::string::npos) << row;
    primitiveExportSettings() = saved;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A MicroStation macro is only run up to a certain size: the export ends
// a full numbered macro and goes on in the next one, which the master names.
TEST(PlaneWriters, FullNumberedMacroContinuesInTheNextOne)
{
    PrimitiveExportSettings saved = primitiveExportSettings();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    std::ofstream macro;
    std::ostringstream master;
    PrimitiveExportSettings& s = primitiveExportSettings();
    s.macroScale = 1000;
    s.numberedMacro = &macro;
    s.masterMacro = &master;
    s.macroDirectory = home.path().toStdString();
    s.exportName = "deck";
    s.macroCounter = 3;
    ASSERT_TRUE(openNumberedMacro());

    const std::vector<Vector> square = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
    // Each block goes to the stream the export was given; that stream is
    // the numbered macro, which must stay usable across the switch.
    std::ostream& out = macro;
    int blocks = 0;
    while (s.macroCounter == 3 && blocks < 1000) {
        writeBasicShape(out, Vector(0, 0, 1), 0.01, square.data(), 4);
        ++blocks;
    }
    ASSERT_EQ(s.macroCounter, 4) << "no switch after " << blocks << " blocks";
    writeBasicSphere(out, Vector(1, 2, 3), 0.5);
    macro << "End Sub\n";
    macro.close();

    const std::string dir = s.macroDirectory;
    EXPECT_EQ(master.str(), "MbeSendKeyin \"macro " + dir + "\\deck_3.bas \"\nMbeSendKeyin \"macro " + dir +
                                "\\deck_4.bas \"\n");
    const std::string head = "Sub main\nDim point As MbePoint, point2 As MbePoint\nDim endOfFilePos as Long\n";
    const std::string first = fileText(dir + "/deck_3.bas"), second = fileText(dir + "/deck_4.bas");
    EXPECT_EQ(first.rfind(head, 0), 0u);
    EXPECT_TRUE(first.ends_with("\tMbeSendCommand \"NULL\"\nEnd Sub\n"));
    // Past the limit by less than one block: the block that crossed it ended the macro.
    EXPECT_GT(first.size(), static_cast<size_t>(kMacroSizeLimit));
    EXPECT_LT(first.size(), static_cast<size_t>(kMacroSizeLimit) + first.size() / static_cast<size_t>(blocks) + 100);
    EXPECT_EQ(second.rfind(head, 0), 0u);
    EXPECT_NE(second.find("PLACE SPHERE ICON"), std::string::npos);
    EXPECT_TRUE(second.ends_with("End Sub\n"));

    // Outside the MicroStation export a block never switches anything.
    s.numberedMacro = nullptr;
    std::ostringstream plain;
    for (int i = 0; i < blocks + 10; ++i)
        writeBasicShape(plain, Vector(0, 0, 1), 0.01, square.data(), 4);
    EXPECT_EQ(s.macroCounter, 4);
    primitiveExportSettings() = saved;
}

}  // namespace
