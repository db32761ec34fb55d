#include "modeller/export/PrimitiveWriters.h"
#include "modeller/export/SectionWriters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

const Vector square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(SectionWriters, DdpPlateRecordsTheNameSafelyAndEveryVertex)
{
    std::ostringstream out;
    writeDdpPlate(out, "P-1\r\n2", Vector(0, 0, 1), 0.01, square, 4, false);
    EXPECT_EQ(out.str(), "004 P-1__2\n"
                         "904 10.0000 90.0000 90.0000 4 0\n"
                         "904 0.0000 0.0000 0.0000\n"
                         "904 1000.0000 0.0000 0.0000\n"
                         "904 1000.0000 1000.0000 0.0000\n"
                         "904 0.0000 1000.0000 0.0000\n");
    std::ostringstream end;
    writeDdpEndNegative(end);
    EXPECT_EQ(end.str(), "ENDNEGATIVE\n");
}

TEST(SectionWriters, MbePlanePlacesTheShapeAndExtrudesIt)
{
    primitiveExportSettings().macroScale = 1000.0;
    std::ostringstream out;
    writeMbePlane(out, Vector(0, 0, 1), 2, square, 4);
    primitiveExportSettings().macroScale = 1.0;
    const std::string text = out.str();
    EXPECT_NE(text.find("\t MbeSendCommand \"PLACE SHAPE CONSTRAINED \"\n\t point.x = 0#\n"), std::string::npos);
    EXPECT_NE(text.find("\t point.x = 1000#\n\t point.y = 1000#\n"), std::string::npos);
    EXPECT_NE(text.find("CONSTRUCT SURFACE PROJECTION"), std::string::npos);
    EXPECT_NE(text.find("ms3DToolSettings.extrude.distance\", 2000#\n"), std::string::npos);
    // Fewer than three vertices make no shape.
    std::ostringstream none;
    writeMbePlane(none, Vector(0, 0, 1), 2, square, 2);
    EXPECT_EQ(none.str(), "");
}

TEST(SectionWriters, PlaneObjectOverTheImportChannel)
{
    sendPlaneToCad(Vector(0, 0, 1), 0.5, square, 4);  // no peer: nothing
    QBuffer peer;
    ASSERT_TRUE(peer.open(QIODevice::ReadWrite));
    primitiveExportSettings().importPeer = &peer;
    sendPlaneToCad(Vector(0, 0, 1), 0.5, square, 4);
    primitiveExportSettings().importPeer = nullptr;
    const QByteArray bytes = peer.data();
    ASSERT_EQ(bytes.size(), 4 + 5 + 32 + 4 + 4 * 24);
    std::int32_t length = 0, count = 0;
    std::memcpy(&length, bytes.data(), 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(bytes.data() + 4, 5), "Plane");
    double thickness = 0;
    std::memcpy(&thickness, bytes.data() + 9 + 24, 8);
    EXPECT_EQ(thickness, 0.5);
    std::memcpy(&count, bytes.data() + 41, 4);
    EXPECT_EQ(count, 4);
}

TEST(SectionWriters, StepMemberInMillimetresOrInches)
{
    StepMember m;
    m.axis = Vector(-0.0, 0, -2);
    m.referenceDirection = Vector(0, 3, 0);
    m.location = Vector(1, 2, 0.5);
    m.profileName = "UB203x133x25";
    m.length = -4;
    m.memberName = "O'Beam";
    for (int units : {0, 1}) {
        std::ostringstream out;
        int next = 10;
        m.units = units;
        writeStepMember(out, m, next);
        EXPECT_EQ(next, 20);
        const std::string text = out.str();
        EXPECT_NE(text.find("#11=DIRECTION('',(0.000000,0.000000,-1.000000));\n"), std::string::npos) << text;
        EXPECT_NE(text.find("#12=DIRECTION('',(0.000000,1.000000,0.000000));\n"), std::string::npos);
        EXPECT_NE(text.find("SECTION_PROFILE('UB203x133x25'"), std::string::npos);
        EXPECT_NE(text.find("LINEAR_MEMBER('O''Beam'"), std::string::npos);
        if (units == 0) {
            EXPECT_NE(text.find("CARTESIAN_POINT('',(1000.000000,2000.000000,500.000000))"), std::string::npos);
            EXPECT_NE(text.find("POSITIVE_LENGTH_MEASURE(4000.000000)"), std::string::npos);
        } else {
            EXPECT_NE(text.find("POSITIVE_LENGTH_MEASURE(157.480315)"), std::string::npos) << text;
        }
    }
}

}  // namespace
