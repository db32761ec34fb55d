#include "modeller/export/PcfWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PcfRecords : public ::testing::Test {
protected:
    void SetUp() override { exportOrigin() = Vector(); }
    void TearDown() override { exportOrigin() = Vector(); }
};

TEST_F(PcfRecords, HeaderNamesItsUnits)
{
    std::string out = "old";
    EXPECT_TRUE(PcfWriter::writeHeader(out, "Line-1", "A1", 1));
    EXPECT_EQ(out, "ISOGEN-FILES isogen.fls\nUNITS-BORE INCH\nUNITS-CO-ORDS INCH\nUNITS-BOLT-DIA INCH\n"
                   "UNITS-BOLT-LENGTH INCH\nUNITS-WEIGHT KGS\nPIPELINE-REFERENCE Line-1\nPIPING-SPEC A1\n"
                   "    ATTRIBUTE99 END\n");
    PcfWriter::writeHeader(out, "Line\n-1", "A1", 0);
    EXPECT_NE(out.find("UNITS-BORE MM\n"), std::string::npos);
    // A line break in a name cannot start a record of its own.
    EXPECT_NE(out.find("PIPELINE-REFERENCE Line_-1\n"), std::string::npos);
}

TEST_F(PcfRecords, PipeInInchesAndMillimetres)
{
    std::string out;
    PcfWriter::writePipe(out, Vector(1, 2, 3), Vector(1, 2, 4), nominalSizeBore(2), "A1", "2", 1);
    EXPECT_EQ(out, "PIPE\n    END-POINT 39.370 78.740 118.110 2.000 BW\n    END-POINT 39.370 78.740 157.480 2.000 BW\n"
                   "    FABRICATION-ITEM\n    ITEM-CODE PIP2\n    WEIGHT 28.227\n    PIPING-SPEC A1\n");
    EXPECT_DOUBLE_EQ(pcfScale(), 39.37007874015748);
    PcfWriter::writePipe(out, Vector(1, 2, 3), Vector(1, 2, 4), 50, "A1", "2", 0);
    EXPECT_EQ(out.substr(0, out.find('\n', 5) + 1), "PIPE\n    END-POINT 1000.000 2000.000 3000.000 50.000 BW\n");
    // Points are taken from the export's origin.
    exportOrigin() = Vector(1, 2, 3);
    PcfWriter::writePipe(out, Vector(1, 2, 3), Vector(1, 2, 4), 50, "A1", "2", 0);
    EXPECT_NE(out.find("    END-POINT 0.000 0.000 0.000 50.000 BW\n    END-POINT 0.000 0.000 1000.000 50.000 BW\n"),
              std::string::npos);
}

struct BoreCase {
    double millimetres;
    int units;
    const char* text;
};

TEST_F(PcfRecords, InchBoresAreTruncatedWholeInches)
{
    const BoreCase cases[] = {{80, 1, "3.000"}, {15, 2, "0.000"}, {80, 0, "80.000"}, {nominalSizeBore(8), 0, "200.000"}, {nominalSizeBore(10), 0, "250.000"}};
    for (const BoreCase& c : cases) {
        std::string out;
        PcfWriter::writeCap(out, Vector(), Vector(), c.millimetres, "S", "K", c.units);
        EXPECT_NE(out.find("    END-POINT 0.000 0.000 0.000 " + std::string(c.text) + "\n"), std::string::npos)
            << c.millimetres << " " << out;
    }
}

TEST_F(PcfRecords, EveryRecordKindInItsOrder)
{
    const Vector a(0, 0, 0), b(1, 0, 0), c(0.5, 0, 0), br(0.5, 1, 0);
    std::string out;
    PcfWriter::writeFlange(out, a, b, 100, "S", "FLWN", "4", 0);
    EXPECT_EQ(out, "FLANGE\n    END-POINT 0.000 0.000 0.000 100.000\n    END-POINT 1000.000 0.000 0.000 100.000\n"
                   "    FABRICATION-ITEM\n    ITEM-CODE FLGWNK4\n    WEIGHT 0.000\n    PIPING-SPEC S\n    SKEY FLWN\n");
    PcfWriter::writeBlindFlange(out, a, b, 100, "S", "FLBL", 0);
    EXPECT_EQ(out, "FLANGE-BLIND\n    END-POINT 0.000 0.000 0.000 100.000\n    FABRICATION-ITEM\n"
                   "    ITEM-CODE FLGBLD6\n    WEIGHT 0.000\n    PIPING-SPEC S\n    SKEY FLBL\n"
                   "    END-POINT 1000.000 0.000 0.000 100.000\n    END-POSITION-CLOSED\n    CO-ORDS 0.000 0.000 0.000 \n");
    PcfWriter::writeValve(out, a, b, c, 100, "S", "VBFL", nullptr, 0);
    EXPECT_EQ(out, "VALVE\n    END-POINT 0.000 0.000 0.000 100.000\n    END-POINT 1000.000 0.000 0.000 100.000\n"
                   "    CENTRE-POINT 500.000 0.000 0.000 100.000\n    ERECTION-ITEM\n    ITEM-CODE VALVBAL6\n"
                   "    WEIGHT 0.000\n    PIPING-SPEC S\n    SKEY VBFL\n");
    PcfWriter::writeValve(out, a, b, c, 100, "S", "VBFL", "V-1", 0);
    EXPECT_TRUE(out.ends_with("    SKEY VBFL\n    TAG V-1\n"));
    PcfWriter::writeElbow(out, a, b, c, 100, 9000, "S", "ELBW", 0);
    EXPECT_EQ(out, "ELBOW\n    END-POINT 0.000 0.000 0.000 100.000 BW\n    END-POINT 1000.000 0.000 0.000 100.000 BW\n"
                   "    CENTRE-POINT 500.000 0.000 0.000 \n    ERECTION-ITEM\n    ITEM-CODE _0\n    WEIGHT 0.000\n"
                   "    PIPING-SPEC S\n    SKEY ELBW\n    ANGLE 9000\n");
    PcfWriter::writeBend(out, a, b, c, 100, 4500, 0.5, "S", "PB5D", 0);
    EXPECT_TRUE(out.ends_with("    FABRICATION-ITEM\n    ITEM-CODE _0\n    WEIGHT 0.000\n    PIPING-SPEC S\n"
                              "    SKEY PB5D\n    ANGLE 4500\n    BEND-RADIUS 500.000\n"))
        << out;
    PcfWriter::writeConcentricReducer(out, a, b, 100, 80, "S", "RCBW", "4x3", 0);
    EXPECT_EQ(out, "REDUCER-CONCENTRIC\n    END-POINT 0.000 0.000 0.000 100.000 \n"
                   "    END-POINT 1000.000 0.000 0.000 80.000 \n    SKEY RCBW\n    FABRICATION-ITEM\n"
                   "    ITEM-CODE REDCON4x3\n    WEIGHT 0.000\n    PIPING-SPEC S\n");
    PcfWriter::writeEccentricReducer(out, a, b, 100, 80, "S", "REBW", "4x3", 0);
    EXPECT_EQ(out.rfind("REDUCER-ECCENTRIC\n", 0), 0u);
    EXPECT_NE(out.find("    ITEM-CODE REDECC4x3\n"), std::string::npos);
    PcfWriter::writeReducingTee(out, a, b, c, br, 100, 100, 50, "S", "TEBW", "4x2", 0);
    EXPECT_EQ(out, "TEE\n    END-POINT 0.000 0.000 0.000 100.000\n    END-POINT 1000.000 0.000 0.000 100.000\n"
                   "    CENTRE-POINT 500.000 0.000 0.000\n    BRANCH1-POINT 500.000 1000.000 0.000 50.000\n"
                   "    FABRICATION-ITEM\n    ITEM-CODE TEERED4x2\n    WEIGHT 0.000\n    PIPING-SPEC S\n"
                   "    SKEY TEBW\n    ANGLE 9000\n");
    PcfWriter::writeEqualTee(out, a, b, c, br, 100, "S", "TEBW", "4", 0);
    EXPECT_NE(out.find("    BRANCH1-POINT 500.000 1000.000 0.000 100.000\n"), std::string::npos);
    EXPECT_NE(out.find("    ITEM-CODE TEESTR4\n"), std::string::npos);
    EXPECT_TRUE(out.ends_with("    ANGLE 9000\n"));
    PcfWriter::writeGasket(out, a, b, 100, "S", "unused", 0);
    EXPECT_EQ(out, "GASKET\n    END-POINT 0.000 0.000 0.000 100.000\n    END-POINT 1000.000 0.000 0.000 100.000\n"
                   "    FABRICATION-ITEM\n    ITEM-CODE  1\n    WEIGHT  1.00000\n    COMPONENT-ATTRIBUTE2 GASKET\n"
                   "    PIPING-SPEC S\n");
    PcfWriter::writeWeld(out, a, b, 100, "S", "XX", 0);
    EXPECT_EQ(out, "WELD\n    END-POINT 0.000 0.000 0.000 100.000\n    END-POINT 1000.000 0.000 0.000 100.000\n"
                   "    SKEY WW\n    PIPING-SPEC S\n");
    PcfWriter::writeCap(out, a, b, 100, "S", "CP", 0);
    EXPECT_EQ(out, "CAP\n    END-POINT 0.000 0.000 0.000 100.000\n    END-POINT 1000.000 0.000 0.000 100.000\n"
                   "    SKEY CP\n    ITEM-CODE FLGBLD6\n    WEIGHT 0.000\n    PIPING-SPEC S\n");
}

}  // namespace
