#include "modeller/export/PrimitiveWriters.h"
#include "modeller/export/SectionWriters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

const Vector square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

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
