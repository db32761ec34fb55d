#include "modeller/export/ExportNames.h"
#include "modeller/export/PrimitiveWriters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

TEST(ExportNames, LineBreaksAndTheQuoteBecomeUnderscores)
{
    struct Case {
        const char* name;
        char quote;
        const char* expected;
    } cases[] = {
        {"Pump 1", '\'', "Pump 1"},
        {"a'b", '\'', "a_b"},
        {"x\r\ny", '\'', "x__y"},
        {"say \"hi\"", '"', "say _hi_"},
        {"it's", 0, "it's"},
        {"P-1000-A1", '\'', "P-1000-A1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordSafeName(c.name, c.quote), c.expected) << c.name;
}

TEST(DdpDirection, BearingAndElevationOfTheAxes)
{
    struct Case {
        Vector direction;
        const char* expected;
    } cases[] = {
        {{0, 0, 1}, "90.0000 90.0000"},
        {{0, 0, -1}, "90.0000 -90.0000"},
        {{0, -1, 0}, "-90.0000 0.0000"},
        {{2, 0, 0}, "0.0000 0.0000"},
        {{-1, 0, 0}, "180.0000 0.0000"},
        {{1, 1, 0}, "45.0000 0.0000"},
        {{1, 0, 1}, "0.0000 45.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDdpDirection(c.direction), c.expected) << c.expected;
}

TEST(SphereRecords, DdpWritesTwoHalvesInMillimetres)
{
    std::ostringstream out;
    writeDdpSphere(out, "Ball\n1", Vector(1, 2, 3), 0.25);
    EXPECT_EQ(out.str(),
              "003 Ball_11\n903 1000.0000 2000.0000 3000.0000\n903 500.0000 500.0000\n903 90.0000 90.0000\n"
              "003 Ball_12\n903 1000.0000 2000.0000 3000.0000\n903 500.0000 500.0000\n903 90.0000 -90.0000\n");
}

TEST(SphereRecords, VisiPlanRowInCentimetresWithYMirrored)
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    const int row = s.rowCounter;
    std::ostringstream out;
    writeAsciiSphere(out, "P-1000-A1", Vector(1, 2, 3), 0.123);
    writeAsciiSphere(out, "a\"b", Vector(0, 0, 0), 0.005);
    std::ostringstream expected;
    expected << row << ",\"P-1000-A1\",\"Spheres\",100.0000,-200.0000,300.0000,12.3000,11.8000,, , , ,20,1,"
                       "\"Iron\",\"HSfeer\"\n"
             << row + 1 << ",\"a_b\",\"Spheres\",0.0000,-0.0000,0.0000,0.5000,0.0000,, , , ,20,1,\"Iron\",\"HSfeer\"\n";
    EXPECT_EQ(out.str(), expected.str());
    EXPECT_EQ(s.rowCounter, row + 2);
}

TEST(SphereRecords, BasicBlockScalesLengthsAndLiftsTheSecondPoint)
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    s.macroScale = 1000.0;
    std::ostringstream out;
    writeBasicSphere(out, Vector(1, 2, 3), 0.05);
    s.macroScale = 1.0;
    const std::string text = out.str();
    EXPECT_NE(text.find("\t MbeSendCommand \"PLACE SPHERE ICON \"\n\n"), std::string::npos);
    EXPECT_NE(text.find("\"ms3DToolSettings.sphere.radius.value\", 50#\n"), std::string::npos);
    EXPECT_NE(text.find("\t point.x = 1000#\n\t point.y = 2000#\n\t point.z = 3000#\n"), std::string::npos);
    EXPECT_NE(text.find("\t point.x = 1000#\n\t point.y = 2000.6#\n\t point.z = 3000#\n"), std::string::npos);
    const std::string closing = "MbeSendKeyin \"change lock\"\nMbeSendCommand \"CHOOSE NONE \"\n\tMbeSendCommand \"NULL\"\n";
    ASSERT_GT(text.size(), closing.size());
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
}

TEST(SphereRecords, SenderPushesNameAndFourValuesOnlyToAPeer)
{
    sendSphereToCad(Vector(1, 2, 3), 0.5);  // no peer: nothing happens
    QBuffer peer;
    peer.open(QIODevice::ReadWrite);
    primitiveExportSettings().importPeer = &peer;
    sendSphereToCad(Vector(1, 2, 3), 0.5);
    primitiveExportSettings().importPeer = nullptr;
    const QByteArray bytes = peer.data();
    ASSERT_EQ(bytes.size(), 4 + 6 + 32);
    std::int32_t length = 0;
    std::memcpy(&length, bytes.constData(), 4);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(bytes.mid(4, 6), QByteArray("Sphere"));
    double values[4];
    std::memcpy(values, bytes.constData() + 10, 32);
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[2], 3.0);
    EXPECT_EQ(values[3], 0.5);
}

}  // namespace
