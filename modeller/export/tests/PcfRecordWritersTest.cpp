// The ISOGEN PIPE record and component blocks in both units, and the "Cell"
// object of the CAD link's import channel, byte by byte.
#include "modeller/export/PipeWriters.h"
#include "modeller/export/PrimitiveWriters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PcfRecordWriters, PipeRecordInInchesAndMillimetres)
{
    std::string inches;
    writePcfPipe(inches, Vector(1, 2, 3), Vector(1, 2, 4), 50.0, "A1", "2", 1);
    EXPECT_EQ(inches, "PIPE\n"
                      "    END-POINT 39.370 78.740 118.110 2.000 BW\n"
                      "    END-POINT 39.370 78.740 157.480 2.000 BW\n"
                      "    FABRICATION-ITEM\n"
                      "    ITEM-CODE PIP2\n"
                      "    WEIGHT 28.227\n"
                      "    PIPING-SPEC A1\n");
    std::string millimetres;
    writePcfPipe(millimetres, Vector(1, 2, 3), Vector(1, 2, 4), 50.0, "A1", "2", 0);
    EXPECT_EQ(millimetres.rfind("PIPE\n    END-POINT 1000.000 2000.000 3000.000 50.000 BW\n", 0), 0u) << millimetres;
    // Records are appended to what the text holds.
    std::string two = "X\n";
    writePcfPipe(two, Vector(), Vector(), 15.0, "", "", 2);
    EXPECT_EQ(two.rfind("X\nPIPE\n    END-POINT 0.000 0.000 0.000 0.000 BW\n", 0), 0u) << two;
}

TEST(PcfRecordWriters, BlocksOfEachKind)
{
    struct Case {
        PcfBlock block;
        const char* expected;
    };
    PcfBlock valve;
    valve.kind = "VALVE";
    valve.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0.5, 0, 0)};
    valve.bores = {80};
    valve.specification = "S";
    valve.symbolKey = "VBFL";
    PcfBlock weld;
    weld.kind = "WELD";
    weld.points = {Vector(0, 0, 0), Vector(0, 0, 0)};
    weld.bores = {100};
    weld.specification = "S";
    PcfBlock unknown;
    unknown.kind = "OLET";
    const Case cases[] = {
        {valve, "VALVE\n"
                "    END-POINT 0.000 0.000 0.000 80.000\n"
                "    END-POINT 1000.000 0.000 0.000 80.000\n"
                "    CENTRE-POINT 500.000 0.000 0.000 80.000\n"
                "    ERECTION-ITEM\n"
                "    ITEM-CODE VALVBAL6\n"
                "    WEIGHT 0.000\n"
                "    PIPING-SPEC S\n"
                "    SKEY VBFL\n"},
        {weld, "WELD\n"
               "    END-POINT 0.000 0.000 0.000 100.000\n"
               "    END-POINT 0.000 0.000 0.000 100.000\n"
               "    SKEY WW\n"
               "    PIPING-SPEC S\n"},
        {unknown, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        writePcfBlock(out, c.block, 0);
        EXPECT_EQ(out, c.expected) << c.block.kind;
    }
}

TEST(PcfRecordWriters, CellObjectCarriesMatrixOriginAndNames)
{
    PrimitiveExportSettings saved = primitiveExportSettings();
    QBuffer peer;
    peer.open(QIODevice::ReadWrite);
    primitiveExportSettings().importPeer = &peer;
    const double columns[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    sendCellToCad("LIB", "CELL", columns, Vector(10, 11, 12));
    primitiveExportSettings() = saved;
    const QByteArray bytes = peer.data();
    ASSERT_EQ(bytes.size(), 4 + 4 + 12 * 8 + 4 + 4 + 4 + 5);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("Cell"));
    double values[12];
    std::memcpy(values, bytes.constData() + 8, sizeof values);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(values[i], columns[i]);
    EXPECT_EQ(values[9], 10.0);
    EXPECT_EQ(values[11], 12.0);
    std::int32_t length = 0;
    std::memcpy(&length, bytes.constData() + 104, 4);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(bytes.mid(108, 4), QByteArray("LIB", 4));
    std::memcpy(&length, bytes.constData() + 112, 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(bytes.mid(116, 5), QByteArray("CELL", 5));

    // Without a peer nothing is sent and nothing fails.
    sendCellToCad("LIB", "CELL", columns, Vector());
}

}  // namespace
