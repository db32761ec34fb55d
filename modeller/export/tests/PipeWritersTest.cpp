#include "modeller/export/PipeWriters.h"
#include "modeller/export/PrimitiveWriters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

class PipeWriters : public ::testing::Test {
protected:
    void SetUp() override { saved = primitiveExportSettings(); }
    void TearDown() override { primitiveExportSettings() = saved; }
    PrimitiveExportSettings saved;
};

TEST_F(PipeWriters, FlangeRowNamesItsAxisAndPointsUpIt)
{
    struct Case {
        Vector start, end;
        const char* expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0.1, 0, 0}, "7,\"F\",\"Flanges\",0.0000,-0.0000,0.0000,20.0000,19.5000,10.0000,1.0000,-0.0000,0.0000,20,1,\"Iron\","
                                 "\"Cylx\"\n"},
        // Pointing down x: reversed, the reference point is the end.
        {{1, 2, 3}, {0.9, 2, 3}, "7,\"F\",\"Flanges\",90.0000,-200.0000,300.0000,20.0000,19.5000,10.0000,1.0000,0.0000,-0.0000,20,1,"
                                 "\"Iron\",\"Cylx\"\n"},
        {{0, 0, 0}, {0, 0, 0.1}, "7,\"F\",\"Flanges\",0.0000,-0.0000,0.0000,20.0000,19.5000,10.0000,0.0000,-0.0000,1.0000,20,1,\"Iron\","
                                 "\"Cylz\"\n"},
        {{0, 0, 0}, {0.1, 0.1, 0}, "7,\"F\",\"Flanges\",0.0000,-0.0000,0.0000,20.0000,19.5000,14.1421,0.7071,-0.7071,0.0000,20,1,\"Iron\","
                                   "\"Cyl\"\n"},
    };
    for (const Case& c : cases) {
        primitiveExportSettings().rowCounter = 7;
        std::ostringstream out;
        writeAsciiFlange(out, "F", c.start, c.end, 0.2);
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_EQ(primitiveExportSettings().rowCounter, 8);
    }
}

TEST_F(PipeWriters, CylinderRowCarriesLengthAndDirection)
{
    primitiveExportSettings().rowCounter = 1;
    std::ostringstream out;
    writeAsciiCylinder(out, "P-1000-A1", {0, 0, 0}, {0, 2, 0}, 0.05);
    EXPECT_EQ(out.str(),
              "1,\"P-1000-A1\",\"Cylinders\",0.0000,-0.0000,0.0000,5.0000,4.5000,200.0000,0.0000,-1.0000,0.0000,20,1,"
              "\"Iron\",\"Tube\"\n");
}

TEST_F(PipeWriters, BasicCylinderBlockIsScaled)
{
    primitiveExportSettings().macroScale = 1000.0;
    std::ostringstream out;
    writeBasicCylinder(out, {0, 0, 0}, {1, 0, 0}, 0.05);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("\t MbeSendCommand \"ACTIVE LEVEL 2\"\n\t MbeSendCommand \"ACTIVE COLOR 4\"\n", 0), 0u);
    EXPECT_NE(text.find("MbeSendKeyin \"place cylinder radius 50 \"\n"), std::string::npos);
    EXPECT_NE(text.find("\t point.x = 1000\n"), std::string::npos);
    EXPECT_NE(text.find("\tMbeSendCommand \"NULL\"\n"), std::string::npos);
}

TEST_F(PipeWriters, DdpPipeRecordHasMidPointSizeAndCuts)
{
    std::ostringstream out;
    writeDdpPipe(out, "P-1000-A1", {0, 0, 0}, {0, 0, 2}, 0.1, {1, 0, 0}, {0, 0, -1}, {0, 0, 1});
    EXPECT_EQ(out.str(), "002 P-1000-A1\n902 0.0000 0.0000 1000.0000\n902 2000.0000 200.0000 0 0 0 0\n"
                         "902 0.0000 0.0000 90.0000 90.0000\n");
}

TEST_F(PipeWriters, PipeGoesToTheImportPeerOnlyWhenOneIsOpen)
{
    sendPipeToCad({0, 0, 0}, {1, 0, 0}, 0.1);  // no peer: nothing happens
    QBuffer peer;
    peer.open(QIODevice::ReadWrite);
    primitiveExportSettings().importPeer = &peer;
    sendPipeToCad({0, 0, 0}, {1, 2, 3}, 0.1);
    const QByteArray bytes = peer.data();
    ASSERT_EQ(bytes.size(), 4 + 4 + 7 * 8);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("Pipe"));
    double z = 0.0;
    std::memcpy(&z, bytes.constData() + 8 + 5 * 8, 8);
    EXPECT_EQ(z, 3.0);
}

}  // namespace
