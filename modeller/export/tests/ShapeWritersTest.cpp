#include "modeller/export/PrimitiveWriters.h"
#include "modeller/export/ShapeWriters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

TEST(ConeRecords, DdpRecordGivesMiddleLengthDiametersAndDirection)
{
    std::ostringstream out;
    writeDdpCone(out, "P-1000-A1", Vector(0, 0, 0), Vector(0, 0, 1), 0.2, 0.1, 0.0, 0.0, Vector(0, 0, 1), 1.0);
    EXPECT_EQ(out.str(), "000 P-1000-A1\n900 0.0000 0.0000 500.0000\n900 1000.0000 200.0000 400.0000 0.0000 0.0000\n"
                         "900 90.0000 90.0000\n");
}

TEST(ConeRecords, BasicLinesScaleThePointsAndRadii)
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    s.macroScale = 1000.0;
    std::ostringstream out;
    writeBasicCone(out, Vector(1, 2, 3), 0.2, Vector(0, 0, 1), 1.0, 0.1, Vector(1, 2, 4));
    s.macroScale = 1.0;
    EXPECT_EQ(out.str(), "MbeSendKeyin \"place cone radius\"\n    point.x = 1000#\n    point.y = 2000#\n"
                         "    point.z = 3000#\nMbeSendDataPoint point, 1%\n"
                         "MbeSetScaledAppVar \"\", \"tcb->cone_radius1\", 200#\n"
                         "MbeSetScaledAppVar \"\", \"tcb->cone_radius2\", 100#\n"
                         "    point.x = 1000#\n    point.y = 2000#\n    point.z = 4000#\nMbeSendDataPoint point, 1%\n"
                         "\tMbeSendCommand \"NULL\"\n");
}

TEST(BendRecords, DdpRecordGivesInnerAndOuterRadiusAndFrame)
{
    std::ostringstream out;
    // A quarter bend about +Z from (1, 0, 0) to (0, 1, 0).
    writeDdpBend(out, "B\r1", Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0), 1.0, 0.1, 90.0);
    EXPECT_EQ(out.str(), "001 B_1\n901 0.0000 0.0000 0.0000\n901 900.0000 1100.0000 90\n"
                         "901 0.0000 0.0000 90.0000 -90.0000\n");
}

TEST(BendRecords, BasicTorusBlockAndVisiPlanRows)
{
    std::ostringstream basic;
    writeBasicTorus(basic, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0), 1.0, 0.1, 90.0);
    const std::string text = basic.str();
    EXPECT_EQ(text.rfind("\t MbeSendCommand \"ACTIVE LEVEL 3\"\n\t MbeSendCommand \"ACTIVE COLOR 5\"\n", 0), 0u);
    EXPECT_NE(text.find("\"ms3DToolSettings.torus.angle.value\", 90#\n"), std::string::npos);
    EXPECT_NE(text.find("\t point.x =0#\n\t point.y = 0#\n"), std::string::npos);
    EXPECT_NE(text.find("\t MbeSendDataPoint point, 3%\n"), std::string::npos);

    PrimitiveExportSettings& s = primitiveExportSettings();
    const int row = s.rowCounter;
    std::ostringstream rows;
    writeAsciiBend(rows, "B\"1", Vector(1, 0, 0), Vector(1, 2, 0), Vector(0, 0, 0), 1.0, 0.1, 90.0);
    std::ostringstream expected;
    expected << row << ",\"B_1_start\",\"Spheres\",100.0000,-0.0000,0.0000,10.0000,9.5000,, , , ,20,1,\"Iron\",\"HSfeer\"\n"
             << row + 1 << ",\"B_1_end\",\"Spheres\",100.0000,-200.0000,0.0000,10.0000,9.5000,, , , ,20,1,\"Iron\",\"HSfeer\"\n"
             << row + 2 << ",\"B_1\",\"Cylinders\",100.0000,-0.0000,0.0000,10.0000,9.5000,200.0000,0.0000,-1.0000,0.0000,"
                           "20,1,\"Iron\",\"Tube\"\n";
    EXPECT_EQ(rows.str(), expected.str());
    EXPECT_EQ(s.rowCounter, row + 3);
}

TEST(ShapeSenders, EachPushesItsKindAndValuesOnlyToAPeer)
{
    const double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    struct Case {
        const char* kind;
        int values;
        void (*send)(const double*);
    } cases[] = {
        {"Cone", 12, [](const double*) { sendConeToCad(Vector(1, 2, 3), 0.2, Vector(0, 0, 1), 1, 0.1, Vector(1, 2, 4)); }},
        {"Bend", 21,
         [](const double* o) { sendBendToCad(o, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0), 1, 0.1, 1.5); }},
        {"Dished", 27,
         [](const double* o) {
             sendDishedToCad(o, Vector(1, 2, 3), Vector(), Vector(), Vector(), Vector(), Vector(0, 0, 9));
         }},
    };
    for (const Case& c : cases) {
        c.send(orientation);  // no peer: nothing happens
        QBuffer peer;
        peer.open(QIODevice::ReadWrite);
        primitiveExportSettings().importPeer = &peer;
        c.send(orientation);
        primitiveExportSettings().importPeer = nullptr;
        const QByteArray bytes = peer.data();
        const int nameLength = static_cast<int>(std::strlen(c.kind));
        ASSERT_EQ(bytes.size(), 4 + nameLength + 8 * c.values) << c.kind;
        std::int32_t length = 0;
        std::memcpy(&length, bytes.constData(), 4);
        EXPECT_EQ(length, nameLength);
        EXPECT_EQ(bytes.mid(4, nameLength), QByteArray(c.kind));
        double first = 0, last = 0;
        std::memcpy(&first, bytes.constData() + 4 + nameLength, 8);
        std::memcpy(&last, bytes.constData() + bytes.size() - 8, 8);
        EXPECT_EQ(first, 1.0) << c.kind;
        EXPECT_EQ(last, c.values == 12 ? 4.0 : (c.values == 21 ? 1.5 : 9.0)) << c.kind;
    }
}

}  // namespace
