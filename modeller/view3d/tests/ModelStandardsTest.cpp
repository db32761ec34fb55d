// A new model window starts with the default standards, each as far as the
// component engine's catalogues hold it.
#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// Borrowed pointer to the engine that engineNames asks, kept at file level because that function
// has no parameter for it. The test that sets it owns the engine.
Forge* askedEngine = nullptr;
int askedTypes = 0;
// Counts the call, then passes the engine's answer through unchanged. askedEngine must be set
// before this is installed, since it is used without a check.
int engineNames(int typeCode, std::vector<std::string>& names)
{
    ++askedTypes;
    return askedEngine->getStandardNames(typeCode, names);
}

int boxes = 0;
// Answers 1 at once without showing anything, so a box raised by the code under test is counted
// and cannot hold up the run.
int countBox(const char*, int)
{
    ++boxes;
    return 1;
}
void ignoreCatalogueWarning(const std::string&, const std::string&) {}

// Saves the process-wide message box entry and names source before each test and puts them back
// afterwards, so neither leaks into other tests.
class ModelStandards : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        previousBox = setMessageBoxEntry(countBox);
        boxes = 0;
        askedTypes = 0;
        previousSource = threeDrawMulti_c::standardNamesSource();
    }
    void TearDown() override
    {
        // The accessor returns a reference, so assigning to it replaces the source itself. By now
        // the test's local engine is destroyed, so neither engineNames nor askedEngine may stay in
        // place.
        threeDrawMulti_c::standardNamesSource() = previousSource;
        askedEngine = nullptr;
        setMessageBoxEntry(previousBox);
    }
    MessageBoxEntry previousBox = nullptr;
    threeDrawMulti_c::StandardNamesSource previousSource = nullptr;
};

TEST_F(ModelStandards, WithoutAnEngineANewModelHasNoStandardsAndShowsNothing)
{
    threeDrawMulti_c::standardNamesSource() = nullptr;
    threeDrawMulti_c window(true);
    EXPECT_TRUE(window.getModelStandards().empty());
    EXPECT_EQ(boxes, 0);
}

TEST_F(ModelStandards, TheCataloguesKeepChangeOrTakeAwayEachDefault)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const CatalogueWarningEntry previousWarning = setCatalogueWarningEntry(&ignoreCatalogueWarning);
    useTestCipherKey();
    // Flanges under "ANSI B16.5" (the default "ANSI16.5" is not among
    // them), reducers under the default "ANSIB16.9", no pipes.
    CatalogueFixture tables = CatalogueFixture::standardsCatalogue();
    // Renames the row with id 8 to the default's exact spelling, giving the reducer a match while
    // the flange keeps a differing name.
    for (CatalogueFixture::NameRow& row : tables.standards)
        if (row.id == 8) row.name = "ANSIB16.9";
    const QString root = folder.path();
    ASSERT_TRUE(QDir(root).mkpath("bin"));
    ASSERT_TRUE(QDir(root).mkpath("standards"));
    ASSERT_TRUE(tables.write(fixturePath((root + "/standards").toStdString(), "s.sq")));
    // Set before connectCatalogues and cleared after it, because the temporary folder goes when
    // the test ends.
    setProgramDirectory((root + "/bin").toStdString() + "/");
    auto engine = std::make_unique<Forge>();
    engine->connectCatalogues();
    setProgramDirectory("");
    setCatalogueWarningEntry(previousWarning);
    ASSERT_TRUE(engine->buildStandardsByCategory());

    askedEngine = engine.get();
    threeDrawMulti_c::standardNamesSource() = &engineNames;
    // Built after the source is installed, as the constructor does the asking. Declared after the
    // engine, the window is also destroyed before it.
    threeDrawMulti_c window(true);
    EXPECT_EQ(askedTypes, 18) << "each type of the default table once";
    std::string standard;
    ASSERT_EQ(window.getModelStandard(ArREDUCER, standard), 1);
    EXPECT_EQ(standard, "ANSIB16.9") << "the default, held by the catalogue";
    ASSERT_EQ(window.getModelStandard(ArFLANGE, standard), 1);
    EXPECT_EQ(standard, "ANSI B16.5") << "the first name the catalogue lists";
    EXPECT_EQ(window.getModelStandard(ArPIPE, standard), -1) << "no standard in the catalogue";
    EXPECT_EQ(window.getModelStandard(ArSPACER, standard), -1);
    EXPECT_EQ(boxes, 0);
}

}  // namespace
