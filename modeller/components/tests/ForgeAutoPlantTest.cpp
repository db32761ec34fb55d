#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeAutoPlant.h"
#include "modeller/components/ForgeCodeTexts.h"
#include "modeller/components/ForgeComponent.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/GroupAttributes.h"
#include "modeller/model/tests/DocumentFixture.h"

#include "core/Vector.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr double millimetres = 1000.0;

// The text with the current group attribute lines after every record line.
std::string withGroupLines(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        out += line;
        if (line.rfind("2100 ", 0) == 0)
            out += pdsGroupAttributeBlock();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}
constexpr double inches = 39.37007874015748;

// An engine over the AutoPlant catalogue, exporting in millimetres.
class AutoPlantTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { documentTestApplication(); }
    void SetUp() override
    {
        useTestCipherKey();
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root.path()).mkpath("standards"));
        ASSERT_TRUE(CatalogueFixture::autoPlantCatalogue().write(
            fixturePath(root.filePath("standards").toStdString(), "a.sq")));
        setProgramDirectory(root.filePath("bin").toStdString() + "/");
        engine = std::make_unique<Forge>();
        engine->connectCatalogues();
        setProgramDirectory("");
        savedFactor = macroExportLengthFactor();
        macroExportLengthFactor() = millimetres;
    }
    void TearDown() override
    {
        macroExportLengthFactor() = savedFactor;
        autoPlantCurrentSize() = "1";
    }
    ForgeComponent* component(const char* name)
    {
        ForgeComponent* found = nullptr;
        EXPECT_TRUE(engine->getComponent(name, "ANSI B16.5", found)) << name;
        return found;
    }

    QTemporaryDir root;
    std::unique_ptr<Forge> engine;
    double savedFactor = 1.0;
};

struct CodeTextCase {
    const char* component;
    std::string (*text)(const ForgeComponent*);
    const char* expected;
};

TEST_F(AutoPlantTextTest, ConnectionPointTextsOfTheKinds)
{
    const CodeTextCase cases[] = {
        {"SOF-6", &getFlangeCodeText,
         "3000 \t%0\n3002 6\n3003 25.400000\n3005 280.000000\n3006 3.000000\n3008 RF\n3009 FL\n3020 \t%1\n"
         "3022 6\n3029 SOF\n3040 \t%2\n3060 \t%3\n"},
        {"BLF-6", &getFlangeCodeText, "3000 \t%0\n3003 25.400000\n3005 280.000000\n3006 3.000000\n3020 \t%1\n"},
        {"WNF-6", &getFlangeCodeText,
         "3000 \t%0\n3002 6\n3003 25.400000\n3005 280.000000\n3006 3.000000\n3008 RF\n3009 FL\n3020 \t%1\n"
         "3022 6\n3029 BW\n3040 \t%2\n"},
        {"GV-6", &getValveCodeText,
         "3000 %0\n3002 6\n3003 200.000000\n3005 280.000000\n3006 3.000000\n3020 %1\n3022 6\n"},
        {"TEE-884", &getTeeCodeText,
         "3000 %0\n3002 8\n3003 219.100000\n3020 %1\n3022 8\n3040 %2\n3042 4\n3043 114.300000\n3060 %3\n"},
        {"TEE-8", &getTeeCodeText,
         "3000 %0\n3002 6\n3003 219.100000\n3020 %1\n3022 6\n3040 %2\n3042 6\n3043 114.300000\n3060 %3\n"},
        {"ER-86", &getReducerCodeText,
         "3000 %0\n3002 8\n3003 219.100000\n3020 %1\n3022 6\n3023 114.300000\n3040 %2\n2141 %3\n2142 %4\n"},
        {"CR-86", &getReducerCodeText, "3000 %0\n3002 8\n3003 219.100000\n3020 %1\n3022 6\n3023 114.300000\n"},
        {"CR-8", &getReducerCodeText, "3000 %0\n3002 6\n3003 219.100000\n3020 %1\n3022 6\n3023 114.300000\n"},
    };
    for (const CodeTextCase& c : cases) {
        ForgeComponent* found = component(c.component);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(c.text(found), c.expected) << c.component;
        // The component's own code text is its kind's, and sets the size.
        std::string own;
        int counter = 7;
        found->getCodeText(own, &counter);
        EXPECT_EQ(own, c.expected) << c.component;
        EXPECT_EQ(counter, 7);
        EXPECT_EQ(autoPlantCurrentSize(), found->getSize());
    }
    EXPECT_EQ(getFlangeCodeText(nullptr), "");
    EXPECT_EQ(getTeeCodeText(nullptr), "");
}

TEST_F(AutoPlantTextTest, RecordHeaderAndTypeNames)
{
    std::string text;
    ASSERT_TRUE(engine->getComponentAutoPlantText("SOF-6", "ANSI B16.5", "T-1", text)) << engine->getMessage();
    EXPECT_EQ(text.rfind(withGroupLines("2100 FLANGE_SO\n2063 T-1\n3000 \t%0\n3002 6\n"), 0), 0u) << text;
    ASSERT_TRUE(engine->getComponentAutoPlantText("SOF-6", "ANSI B16.5", nullptr, text));
    EXPECT_EQ(text.rfind(withGroupLines("2100 FLANGE_SO\n3000 \t%0\n"), 0), 0u) << text;
    std::string typeName;
    ASSERT_TRUE(engine->getComponentPcfText("SOF-6", "ANSI B16.5", typeName));
    EXPECT_EQ(typeName, "FLANGE");

    struct Failure {
        const char* name;
        bool pcf;
        const char* error;
    };
    const Failure failures[] = {
        {"GONE", false, "GONE not found in database!"},
        {"GONE", true, "GONE not found in database!"},
        {"GV-6", false, "No AUTOPLANT equivalent found for this component!"},
        {"GV-6", true, "No PCFSIMPLE equivalent found for this component!"},
    };
    for (const Failure& f : failures) {
        std::string out = "left";
        const bool answered = f.pcf ? engine->getComponentPcfText(f.name, "ANSI B16.5", out)
                                    : engine->getComponentAutoPlantText(f.name, "ANSI B16.5", nullptr, out);
        EXPECT_FALSE(answered) << f.name;
        EXPECT_EQ(out, "") << f.name;
        EXPECT_TRUE(engine->hasError());
        EXPECT_EQ(engine->getMessage(), f.error) << f.name;
    }
}

struct GasketCase {
    Vector a, b;
    const char* gapLine;
    const char* axisLines;
};

TEST_F(AutoPlantTextTest, GasketAndBoltRecords)
{
    const GasketCase cases[] = {
        {Vector(0, 0, 3), Vector(0, 0, 0), "2047 3.000\n", "2141 \t0.000000 0.000000 3.000000\n2142 \t0.000000 1.000000 -0.000000\n"},
        // Faces at one point: a zero axis, never a division by zero.
        {Vector(5, 5, 5), Vector(5, 5, 5), "2047 0.000\n", "2141 \t0.000000 0.000000 0.000000\n2142 \t0.000000 0.000000 0.000000\n"},
    };
    for (const GasketCase& c : cases) {
        std::string text;
        ASSERT_TRUE(engine->writeGasketText(text, c.a, 4, c.b, 9, "6"));
        EXPECT_EQ(text.rfind("2100 AT_GASKET\n2108 GASKET\n" + pdsGroupAttributeBlock() + c.gapLine, 0), 0u) << text;
        EXPECT_NE(text.find(withGroupLines("3002 6 \n3022 6 \n3007 4 \n3027 9 \n2100 AT_BOLT\n")), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.axisLines), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    }
}

struct WeldCase {
    const char* name;
    double factor;
    Vector p1, p2;
    const char* expected;
};

TEST_F(AutoPlantTextTest, WeldRecords)
{
    const WeldCase cases[] = {
        {"BW-6", millimetres, Vector(1, 2, 3), Vector(),
         "2100 AT_BUTTWELD\n3000 1.000000 2.000000 3.000000\n3007 5 \n3009\n2085 10.000000 \n"},
        {"SW-6", inches, Vector(1, 2, 3), Vector(),
         "2100 AT_SOCKETWELD\n3000 1.000000 2.000000 3.000000\n3007 5 \n3009\n2085 0.393701 \n"},
        // "SO" wins over "SW": two welds and the direction between them.
        {"SO-SW-6", millimetres, Vector(2, 1, 0), Vector(0, 0, 0),
         "2100 AT_SLIPON_WELD\n3000 2.000000 1.000000 0.000000\n3007 5 \n3009\n2085 10.000000 \n"
         "2100 AT_SLIPON_WELD\n3000 \t0.000000 0.000000 0.000000\n3007 5 \n3009\n2085 10.000000 \n"
         "2087 \t1.000000 0.500000 0.000000 \n2141 \t1.000000 0.500000 0.000000 \n"},
        // Both weld points at one place: a zero direction.
        {"SO-6", millimetres, Vector(4, 4, 4), Vector(4, 4, 4),
         "2100 AT_SLIPON_WELD\n3000 4.000000 4.000000 4.000000\n3007 5 \n3009\n2085 10.000000 \n"
         "2100 AT_SLIPON_WELD\n3000 \t4.000000 4.000000 4.000000\n3007 5 \n3009\n2085 10.000000 \n"
         "2087 \t0.000000 0.000000 0.000000 \n2141 \t0.000000 0.000000 0.000000 \n"},
    };
    for (const WeldCase& c : cases) {
        macroExportLengthFactor() = c.factor;
        std::string text;
        ASSERT_TRUE(engine->writeWeldText(c.name, text, c.p1, c.p2, 5));
        EXPECT_EQ(text, withGroupLines(c.expected)) << c.name;
    }
}

TEST_F(AutoPlantTextTest, PipeRecord)
{
    autoPlantCurrentSize() = "4";
    std::string text;
    ASSERT_TRUE(engine->writePipeText(0.05, text));
    EXPECT_EQ(text, withGroupLines("2100 AT_PIPE\n3000 %0\n3002 4\n3003 100.000000\n3009 PL\n3020 %1\n3022 4\n3029 PL\n"));
}

}  // namespace
