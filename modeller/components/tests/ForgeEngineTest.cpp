#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/components/CatalogueCheck.h"
#include "modeller/components/CatalogueSchema.h"
#include "modeller/components/Forge.h"
#include "modeller/components/ForgeSql.h"
#include "modeller/model/tests/DocumentFixture.h"

#include "core/NativePath.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> warnings;

void recordWarning(const std::string& caption, const std::string& text)
{
    warnings.emplace_back(caption, text);
}

// A program folder "bin" with the standards folder beside it.
class CatalogueFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { documentTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        setProgramDirectory(root.filePath("bin").toStdString() + "/");
        previousWarning = setCatalogueWarningEntry(&recordWarning);
        warnings.clear();
        useTestCipherKey();
    }

    void TearDown() override
    {
        setProgramDirectory("");
        setCatalogueWarningEntry(previousWarning);
    }

    std::string makeStandardsFolder()
    {
        EXPECT_TRUE(QDir(root.path()).mkpath("standards"));
        return suitePath(root.filePath("standards").toStdString()) + "\\";
    }

    std::string nativeStandards() const { return root.filePath("standards").toStdString(); }

    void writeCatalogue(const std::string& name, const CatalogueFixture& tables = CatalogueFixture::componentCatalogue())
    {
        ASSERT_TRUE(tables.write(fixturePath(nativeStandards(), name))) << name;
    }

    void writeBytes(const std::string& name, const QByteArray& bytes)
    {
        QFile file(QString::fromStdString(nativeStandards() + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The catalogues in consultation order, by file name.
    static std::vector<std::string> consultationOrder(const ForgeConnectionManager& manager)
    {
        std::vector<std::string> names;
        ForgeConnectionManager::Walk walk;
        for (ForgeDatabase* d = manager.firstDatabase(walk); d; d = manager.nextDatabase(walk))
            names.push_back(d->getPath().substr(d->getPath().find_last_of('\\') + 1));
        return names;
    }

    QTemporaryDir root;
    CatalogueWarningEntry previousWarning = nullptr;
};

TEST_F(CatalogueFolderTest, StandardsFolderLiesBesideTheProgramFolder)
{
    const std::string folder = makeStandardsFolder();
    EXPECT_EQ(standardsFolder(), folder);
    EXPECT_EQ(folder.find('/'), std::string::npos);
    // Another working directory changes nothing.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.filePath("bin")));
    EXPECT_EQ(standardsFolder(), folder);
    QDir::setCurrent(saved);
}

TEST_F(CatalogueFolderTest, WithoutStandardsFolderTheOptionsDirectoryIsTakenUnchanged)
{
    std::string optionsDirectory;
    std::vector<std::string> extensions;
    if (GlobalVariables* options = currentOptions())
        options->getFileTypeSettings("Standard", optionsDirectory, extensions);
    EXPECT_EQ(standardsFolder(), optionsDirectory);
}

struct OrderCase {
    std::vector<std::string> files;
    std::vector<std::string> listing;       // running ids 1, 2, ...
    std::vector<std::string> consultation;  // byte order of the paths
};

TEST_F(CatalogueFolderTest, CataloguesAreListedIgnoringCaseAndConsultedInByteOrder)
{
    const OrderCase cases[] = {
        {{"b.sq", "A.sq"}, {"A.sq", "b.sq"}, {"A.sq", "b.sq"}},
        {{"a.sq", "B.sq"}, {"a.sq", "B.sq"}, {"B.sq", "a.sq"}},
        {{"c.sq", "a.SQ", "B.sq"}, {"a.SQ", "B.sq", "c.sq"}, {"B.sq", "a.SQ", "c.sq"}},
    };
    for (const OrderCase& c : cases) {
        QDir(QString::fromStdString(nativeStandards())).removeRecursively();
        const std::string folder = makeStandardsFolder();
        for (const std::string& file : c.files)
            writeCatalogue(file);
        writeBytes("notes.txt", "not a catalogue");
        Forge forge;
        forge.connectCatalogues();
        EXPECT_TRUE(warnings.empty());
        ASSERT_NE(forge.connectionManager(), nullptr);
        for (std::size_t i = 0; i < c.listing.size(); ++i) {
            ForgeDatabase* catalogue = forge.findCatalogueById(static_cast<int>(i + 1));
            ASSERT_NE(catalogue, nullptr) << c.listing[i];
            EXPECT_EQ(catalogue->getPath(), folder + c.listing[i]);
        }
        EXPECT_EQ(consultationOrder(*forge.connectionManager()), c.consultation);
    }
}

TEST_F(CatalogueFolderTest, EmptyFolderGivesOneWarningAndNoCatalogues)
{
    const std::string folder = makeStandardsFolder();
    Forge forge;
    forge.connectCatalogues();
    forge.connectCatalogues();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, "Warning");
    EXPECT_EQ(warnings[0].second, "No databases found in: \n" + nativePath(folder));
    EXPECT_EQ(forge.connectionManager()->size(), 0u);
    EXPECT_EQ(forge.findCatalogueById(1), nullptr);
}

// With neither a standards folder beside the program nor a directory in the
// options, the warning names the folder the engine looked in.
TEST_F(CatalogueFolderTest, WithoutAnyFolderTheWarningNamesTheFolderBesideTheProgram)
{
    std::string optionsDirectory;
    std::vector<std::string> extensions;
    GlobalVariables* options = currentOptions();
    if (options) {
        options->getFileTypeSettings("Standard", optionsDirectory, extensions);
        options->setFileTypeSettings("Standard", "", extensions);
    }
    Forge forge;
    forge.connectCatalogues();
    if (options)
        options->setFileTypeSettings("Standard", optionsDirectory, extensions);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].second,
              "No databases found in: \n" + root.filePath("standards").toStdString() + "/");
}

// Files that are no usable catalogue are dropped without a message, their
// running ids stay taken, and the query failure is what they report.
TEST_F(CatalogueFolderTest, UnfitCataloguesAreDroppedSilently)
{
    makeStandardsFolder();
    CatalogueFixture empty = CatalogueFixture::flangeCatalogue();
    empty.components.clear();
    writeCatalogue("a_empty.sq", empty);
    writeBytes("b_garbage.sq", QByteArray(5000, '\x5a'));
    writeBytes("c_random.sq", QByteArray::fromHex("53514c69746520666f726d6174203300ffff0101"));
    writeBytes("d_foreign.sq", {});
    {
        int dialect = -1;
        QSqlDatabase other = openDatabaseConnection("foreign", dialect, fixturePath(nativeStandards(), "d_foreign.sq"),
                                                    SqliteAccess::ReadWrite);
        QSqlQuery(other).exec("CREATE TABLE Items (id INTEGER)");
    }
    closeDatabaseConnection("foreign");
    writeCatalogue("e_good.sq");
    QFile good(QString::fromStdString(nativeStandards() + "/e_good.sq"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    writeBytes("f_truncated.sq", whole.left(2048));
    writeBytes("g_header.sq", whole.left(100));
    writeBytes("h_zero.sq", {});

    Forge forge;
    forge.connectCatalogues();
    for (const auto& [caption, text] : warnings)
        ADD_FAILURE() << caption << ": " << text;
    ASSERT_EQ(forge.connectionManager()->size(), 1u);
    for (int id = 1; id <= 8; ++id) {
        ForgeDatabase* kept = forge.findCatalogueById(id);
        if (id == 5) {
            ASSERT_NE(kept, nullptr);
            EXPECT_NE(kept->getPath().find("e_good.sq"), std::string::npos);
        } else {
            EXPECT_EQ(kept, nullptr) << id;
        }
    }
}

struct CheckCase {
    const char* file;
    const char* error;
};

TEST_F(CatalogueFolderTest, CheckReportsTheQueryFailure)
{
    makeStandardsFolder();
    writeCatalogue("good.sq");
    CatalogueFixture empty = CatalogueFixture::flangeCatalogue();
    empty.components.clear();
    writeCatalogue("empty.sq", empty);
    writeBytes("garbage.sq", QByteArray(5000, '\x5a'));
    writeBytes("zero.sq", {});
    const CheckCase cases[] = {
        {"good.sq", ""},
        {"empty.sq", ""},
        {"garbage.sq", "Other database error"},
        {"zero.sq", "Other database error"},
    };
    for (const CheckCase& c : cases) {
        const std::string path = fixturePath(nativeStandards(), c.file);
        ForgeDatabase catalogue(path, path, 1);
        ASSERT_TRUE(catalogue.open()) << c.file;
        EXPECT_EQ(checkCatalogue(catalogue), std::string(c.file) == "good.sq") << c.file;
        EXPECT_EQ(catalogue.getError(), c.error) << c.file;
    }
}

// The first component of a catalogue decides: it must read and build, and
// it is not kept. The dropped files' running ids stay taken, so the next
// file opened gets the following id.
struct FirstComponentCase {
    const char* name;
    void (*spoil)(CatalogueFixture&);
};

TEST_F(CatalogueFolderTest, FirstComponentMustReadAndBuild)
{
    const FirstComponentCase cases[] = {
        {"unbuildable connector rule", [](CatalogueFixture& c) { c.rules.front().formula = "da/"; }},
        {"unbuildable primitive rule",
         [](CatalogueFixture& c) {
             for (auto& rule : c.rules)
                 if (rule.name == "radius") rule.formula = "sqrt(";
         }},
        {"type row missing",
         [](CatalogueFixture& c) {
             std::erase_if(c.componentTypes, [](const auto& type) { return type.id == 10; });
         }},
    };
    for (const FirstComponentCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QString::fromStdString(nativeStandards())).removeRecursively();
        makeStandardsFolder();
        // Only the first component is spoilt; the catalogue's others are sound.
        CatalogueFixture spoilt = CatalogueFixture::componentCatalogue();
        c.spoil(spoilt);
        writeCatalogue("a_spoilt.sq", spoilt);
        writeCatalogue("b_good.sq", CatalogueFixture::componentCatalogue());
        Forge forge;
        forge.connectCatalogues();
        EXPECT_TRUE(warnings.empty());
        ForgeConnectionManager& manager = *forge.connectionManager();
        ASSERT_EQ(consultationOrder(manager), std::vector<std::string>{"b_good.sq"});
        EXPECT_EQ(forge.findCatalogueById(1), nullptr);
        EXPECT_NE(forge.findCatalogueById(2), nullptr);
        // The check's component is not in the component cache.
        EXPECT_TRUE(forge.componentCache.empty());
        // The dropped file's id is not handed out again.
        const std::string again = fixturePath(nativeStandards(), "a_spoilt.sq");
        ASSERT_TRUE(manager.addDatabase(again, again));
        EXPECT_EQ(manager.findDatabase(again)->getId(), 3);
    }
}

TEST_F(CatalogueFolderTest, CheckBuildsTheFirstComponent)
{
    makeStandardsFolder();
    CatalogueFixture unbuildable = CatalogueFixture::componentCatalogue();
    for (auto& rule : unbuildable.rules)
        if (rule.ownerId == 20) rule.formula = "da/";
    writeCatalogue("unbuildable.sq", unbuildable);
    const std::string path = fixturePath(nativeStandards(), "unbuildable.sq");
    Forge forge;
    ForgeDatabase catalogue(path, path, 1);
    ASSERT_TRUE(catalogue.open());
    EXPECT_FALSE(checkCatalogue(catalogue, &forge));
    EXPECT_FALSE(catalogue.getError().empty());
    EXPECT_TRUE(forge.componentCache.empty());
}

TEST_F(CatalogueFolderTest, OpenErrorsHaveTheirTexts)
{
    const std::string folder = makeStandardsFolder();
    writeCatalogue("good.sq");
    const std::string good = folder + "good.sq";
    const std::string missing = folder + "missing.sq";

    ForgeDatabase first(good, good, 1);
    ASSERT_TRUE(first.open());
    EXPECT_EQ(first.getError(), "");
    EXPECT_EQ(first.getDatabaseName(), good);
    ASSERT_NE(first.getDatabase(), nullptr);

    ForgeDatabase sameName(good, good, 2);
    EXPECT_FALSE(sameName.open());
    EXPECT_EQ(sameName.getError(), "Database already exists:\n" + nativePath(good));
    EXPECT_EQ(sameName.getDatabase(), nullptr);
    EXPECT_EQ(sameName.getDatabaseName(), "");

    ForgeDatabase absent(missing, missing, 3);
    EXPECT_FALSE(absent.open());
    EXPECT_EQ(absent.getError(), "Could not find a database at:\n" + nativePath(folder));

    // The first connection is untouched by the refused one.
    QSqlQuery query = makeQuery(catalogue_sql::firstComponentId, *first.getDatabase());
    EXPECT_TRUE(query.isActive());
}

TEST_F(CatalogueFolderTest, UnopenableEntryIsWarnedAndTheOthersAreStillTried)
{
    const std::string folder = makeStandardsFolder();
    ASSERT_EQ(::symlink("/nonexistent/target.sq", (nativeStandards() + "/a_broken.sq").c_str()), 0);
    writeCatalogue("b_good.sq");
    // A folder passes the name filter but the driver cannot open it.
    ASSERT_TRUE(QDir(QString::fromStdString(nativeStandards())).mkdir("c_folder.sq"));
    writeCatalogue("d_good.sq");
    Forge forge;
    forge.connectCatalogues();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].first, "Database connection error");
    EXPECT_EQ(warnings[0].second, "Could not find a database at:\n" + nativePath(folder));
    EXPECT_EQ(warnings[1].first, "Database connection error");
    const std::string opening = "Database error:\n" + nativePath(folder) + "c_folder.sq\n";
    EXPECT_EQ(warnings[1].second.substr(0, opening.size()), opening);
    EXPECT_EQ(forge.findCatalogueById(1), nullptr);
    ASSERT_NE(forge.findCatalogueById(2), nullptr);
    EXPECT_EQ(forge.findCatalogueById(2)->getPath(), folder + "b_good.sq");
    EXPECT_EQ(forge.findCatalogueById(3), nullptr);
    ASSERT_NE(forge.findCatalogueById(4), nullptr);
    EXPECT_FALSE(QSqlDatabase::contains(QString::fromStdString(folder + "c_folder.sq")));
}

TEST_F(CatalogueFolderTest, ManagerKeysCataloguesByPath)
{
    const std::string folder = makeStandardsFolder();
    writeCatalogue("one.sq");
    const std::string path = folder + "one.sq";
    ForgeConnectionManager manager;
    ASSERT_TRUE(manager.addDatabase(path, path));
    EXPECT_EQ(manager.getLastError(), "");
    EXPECT_FALSE(manager.addDatabase(path, path));
    EXPECT_EQ(manager.getLastError(), "");
    EXPECT_EQ(manager.findDatabase(path)->getId(), 1);
    EXPECT_EQ(manager.findDatabase(folder + "two.sq"), nullptr);
    EXPECT_FALSE(manager.addDatabase(folder + "two.sq", folder + "two.sq"));
    EXPECT_EQ(manager.getLastError(), "Could not find a database at:\n" + nativePath(folder));
    EXPECT_EQ(manager.findDatabaseById(2), nullptr);
    manager.removeDatabase(nullptr);
    EXPECT_EQ(manager.size(), 1u);
}

// Removing a catalogue deletes it with its connection, so the same file
// can be opened again under its name.
TEST_F(CatalogueFolderTest, RemovedCatalogueIsDeletedWithItsConnection)
{
    const std::string folder = makeStandardsFolder();
    writeCatalogue("one.sq");
    const std::string path = folder + "one.sq";
    ForgeConnectionManager manager;
    ASSERT_TRUE(manager.addDatabase(path, path));
    manager.removeDatabase(manager.findDatabase(path));
    EXPECT_EQ(manager.findDatabase(path), nullptr);
    EXPECT_FALSE(QSqlDatabase::contains(QString::fromStdString(path)));
    ASSERT_TRUE(manager.addDatabase(path, path));
    EXPECT_EQ(manager.findDatabase(path)->getId(), 2);
}

// A walk made inside another walk leaves the outer one where it was.
TEST_F(CatalogueFolderTest, NestedWalksKeepTheirOwnPlace)
{
    makeStandardsFolder();
    for (const char* name : {"a.sq", "b.sq", "c.sq"})
        writeCatalogue(name);
    Forge forge;
    forge.connectCatalogues();
    ForgeConnectionManager& manager = *forge.connectionManager();
    std::vector<int> outer;
    ForgeConnectionManager::Walk walk;
    for (ForgeDatabase* d = manager.firstDatabase(walk); d; d = manager.nextDatabase(walk)) {
        outer.push_back(d->getId());
        EXPECT_EQ(consultationOrder(manager).size(), 3u);
    }
    EXPECT_EQ(outer, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager.nextDatabase(walk), nullptr);
}

TEST_F(CatalogueFolderTest, EngineIsMadeAndConnectedOnce)
{
    makeStandardsFolder();
    Forge* engine = getForge();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(getForge(), engine);
    EXPECT_NE(engine->connectionManager(), nullptr);
    EXPECT_LE(warnings.size(), 1u);
    const std::size_t seen = warnings.size();
    getForge();
    EXPECT_EQ(warnings.size(), seen);
}

// Start-up brings the program's engine up once; a second call connects
// and warns no more.
TEST_F(CatalogueFolderTest, StartUpRunsOnce)
{
    makeStandardsFolder();
    EXPECT_EQ(initialiseForge(), "");
    Forge* engine = getForge();
    ASSERT_NE(engine, nullptr);
    ForgeConnectionManager* manager = engine->connectionManager();
    const std::size_t seen = warnings.size();
    EXPECT_EQ(initialiseForge(), "");
    EXPECT_EQ(getForge(), engine);
    EXPECT_EQ(engine->connectionManager(), manager);
    EXPECT_EQ(warnings.size(), seen);
}

TEST(ForgeErrorTest, EngineMessageOnlyWhileFlagged)
{
    Forge forge;
    EXPECT_EQ(forge.getMessage(), "");
    forge.setError("Component not found");
    EXPECT_TRUE(forge.hasError());
    EXPECT_EQ(forge.getMessage(), "Component not found");
    forge.clearMessage();
    EXPECT_FALSE(forge.hasError());
    EXPECT_EQ(forge.getMessage(), "");
}

}  // namespace
