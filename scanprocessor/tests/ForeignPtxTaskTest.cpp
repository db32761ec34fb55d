#include "ProcessorWindowFixture.h"

#include "scanprocessor/ImageGenerators.h"
#include "scanprocessor/ProcessorTempFolder.h"
#include "scanprocessor/ReaderErrorBox.h"
#include "scanprocessor/ScanProcesserAction.h"

#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanHooks.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/tests/PtxFixtures.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

class ForeignPtxTask : public ProcessorWindowTest {
protected:
    void SetUp() override
    {
        ProcessorWindowTest::SetUp();
        saved = imageGenerationHooks();
        savedProcessing = processing::hooks();
        savedScan = scanHooks;
        installImageGenerators();
        // The readers' messages reach the run log as in the program.
        processorlog::installProcessorHooks();
        conversionErrors = false;
        // The error box is another matter; here only what is written counts.
        setIgnoreAllReaderErrors(true);
    }
    void TearDown() override
    {
        setIgnoreAllReaderErrors(false);
        imageGenerationHooks() = saved;
        processing::installHooks(savedProcessing);
        scanHooks = savedScan;
        thirdPartySourcePath.clear();
        conversionErrors = false;
        ProcessorWindowTest::TearDown();
    }
    // Runs "Generate XYZ File" and then "Generate Images" on the PTX, as a
    // run of the processor does, writing beside out/<name>.
    void convert(const std::string& name)
    {
        QDir().mkpath(QString::fromStdString(file("out")));
        thirdPartySourcePath = suite(name + ".ptx");
        WZCImage scan;
        ScanProcesserAction xyz(nullptr);
        xyz.setType(GenerateXyzFileTask);
        xyz.run(scan, suite("out/" + name));
        ScanProcesserAction images(nullptr);
        images.setType(GenerateImagesTask);
        images.addBoolParameter("Create Bubble", true);
        images.addBoolParameter("Create Png", true);
        images.run(scan, suite("out/" + name));
    }
    ImageGenerationHooks saved;
    processing::Hooks savedProcessing;
    ScanHooks savedScan;
};

// The point lines of a 40 x 25 scan cut after 43 % of them.
std::string cutScan()
{
    const std::string whole = ptxfixture::scan(40, 25, [](int c, int r) {
        return std::to_string(1 + c % 7) + " " + std::to_string(2 + r % 5) + " 1.5 0.5\n";
    });
    std::size_t at = 0;
    for (int line = 0; line < 10 + 430; ++line)
        at = whole.find('\n', at) + 1;
    return whole.substr(0, at);
}

}  // namespace

// A cut-short PTX used to become a scan with holes, listed as converted:
// now the run log says what is wrong with which file, and neither a grid
// nor a scan is left.
TEST_F(ForeignPtxTask, ATruncatedPtxIsReportedAndGivesNoScan)
{
    ptxfixture::write(file("cut.ptx"), cutScan());
    processorlog::openRunLog(file("run.log"));
    convert("cut");
    processorlog::closeRunLog();
    const std::string log = slurp(file("run.log"));
    EXPECT_NE(log.find("PTX file corrupted: cut.ptx is truncated (part 1 holds 430 of the 1000 points"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Conversion of " + file("cut.ptx") + " failed"), std::string::npos) << log;
    EXPECT_TRUE(conversionErrors);
    for (const std::string& left : {file("out/cut.wzc"), file("out/cut.png"), file("out/cut.int"),
                                    nativePath(processorTempPath("cut.xyz")),
                                    nativePath(processorTempPath("cut.001.xyz"))})
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(left))) << left;

    // The whole file converts.
    ptxfixture::write(file("whole.ptx"), ptxfixture::scan(40, 25));
    convert("whole");
    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/whole.wzc"), 0, 24.0f), ScanRead);
}
