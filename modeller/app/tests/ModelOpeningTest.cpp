// Opening model files and creating new models through the command object:
// the new name's tests, the checks against open models and the annotation
// database made for a new model.

#include "MainWindowFixture.h"
#include "PyxCommandObject.h"

#include <BrowserEntries.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/database/DatabaseConnection.h>
#include <modeller/database/editor/DatabaseConnectionEditor.h>
#include <modeller/database/SqlStatements.h>
#include <modeller/model/SatFileReader.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include "VxWorkSpace.h"

#include <kernel/Startup.h>
#include <modeller/solids/SolidRegistry.h>

#include "core/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <fstream>

namespace {

// The answers are used up from the front, one for each prompt. A list that has run out cancels as
// well, so a test need not end its answers with "".
std::vector<std::string> promptAnswers;  // "" cancels
int prompts = 0;
// Takes the place of the name prompt: true hands over a name in result, false means the user
// cancelled. It also checks the caption and label at each call, so a changed wording fails every
// test that prompts.
bool answerPrompt(const std::string&, const char* caption, const char* label, std::string& result)
{
    // Counted before the answers are looked at, so the cancelling call counts too: two refused
    // names and an empty list give 3.
    ++prompts;
    EXPECT_STREQ(caption, "Enter New Model Name");
    EXPECT_STREQ(label, "New Model Name");
    if (promptAnswers.empty())
        return false;
    result = promptAnswers.front();
    // The answer is removed even when it is "", so a cancel in the middle of a list does not
    // cancel the prompt after it.
    promptAnswers.erase(promptAnswers.begin());
    return !result.empty();
}

int connectionDialogs = 0;
std::string serverFile;
// Does what a user would do in the connection dialog: picks the SQLite driver, gives the file and
// connects. The path goes into the host name field, and serverFile must be set before a model is
// opened; SetUp does that.
void connectToFile(DatabaseConnectionsEditor& editor)
{
    ++connectionDialogs;
    editor.widget()->comboDriver->setCurrentText("QSQLITE");
    editor.widget()->editHostname->setText(QString::fromStdString(serverFile));
    editor.doConnect();
}

// A model file's named entries go with the kernel: a test that opens one
// starts a kernel of its own and stops it after the models holding them.
class KernelOfTheTest {
public:
    // Keeps a reference to the list, so the list must outlive this object. The tests declare it as
    // a local of the test body, which ends before TearDown runs.
    explicit KernelOfTheTest(List<ContainerModel>& models) : models_(models)
    {
        registerSolidClasses();
        // A kernel that is already running is stopped first, so that the start below begins a new
        // one for this test.
        api_stop_modeller();
        // A failed start is kept and not reported here, as a constructor cannot end the test; the
        // test asserts started() before it goes on.
        started_ = api_start_modeller(0).ok();
    }
    ~KernelOfTheTest()
    {
        // The models go first because they hold entities of the kernel that the next call stops.
        // TearDown frees the list once more and then finds it empty.
        models_.freeNodes(1);
        api_stop_modeller();
    }
    // A copy would free the models and stop the kernel a second time when it is destroyed.
    KernelOfTheTest(const KernelOfTheTest&) = delete;
    KernelOfTheTest& operator=(const KernelOfTheTest&) = delete;
    bool started() const { return started_; }

private:
    List<ContainerModel>& models_;
    bool started_ = false;
};

// Runs openModel without a user: the prompt, the connection dialog and the messages are answered
// by functions that count or record the calls. The files a test needs are placed under its own
// home folder.
class ModelOpeningTest : public MainWindowTest {
protected:
    // An empty model saved as site.sat in the test's home (naming the
    // schema when one is given); empty when it could not be saved.
    std::string savedEmptyModel(const std::string& schema = {})
    {
        // Saving needs a running kernel, so callers make a KernelOfTheTest first. The model itself
        // ends with this function; what the caller gets is the file, which openModel then reads as
        // one it has not seen.
        const std::string file = home_.path().toStdString() + "/site.sat";
        threeDrawMulti_c model;
        if (!schema.empty())
            model.setSchemaName(schema);
        return model.saveModelFile(file) ? file : std::string();
    }
    void SetUp() override
    {
        // The base comes first, as the window, the command object and the home folder used below
        // belong to it.
        MainWindowTest::SetUp();
        pyxFnc = real.get();
        real->mainWindow = window.get();
        real->messageCallback = answerMessage;
        // Each setter returns the hook it replaces. The old ones are kept so that TearDown can put
        // them back for the tests that follow in the same process.
        previousPrompt = setRenamePromptEntry(answerPrompt);
        previousDialog = setDatabaseDialogHook(connectToFile);
        previousOpener = setServerConnectionOpener(openServerConnection);
        // An empty trace hook swallows the SQL text that would otherwise be handed to the previous
        // one.
        previousTrace = setSqlTraceHook([](const std::string&) {});
        // These are globals shared by the tests of the process, so the leftovers of an earlier
        // test are cleared here.
        promptAnswers.clear();
        prompts = 0;
        connectionDialogs = 0;
        serverFile = home_.path().toStdString() + "/server.db";
        // The folder has the suite's path form and ends in a backslash, so a test gets the
        // expected file name by appending "plant.sat" to it.
        modelFolder = suitePath(home_.path().toStdString()) + "\\models\\";
        real->options()->fileKind("Model")->directory = modelFolder;
    }
    void TearDown() override
    {
        // The models are freed while the window and the hooks they were opened with are still in
        // place; the hooks go back after that, and the base is taken down last.
        real->models.freeNodes(1);
        setRenamePromptEntry(previousPrompt);
        setDatabaseDialogHook(previousDialog);
        setServerConnectionOpener(previousOpener);
        setSqlTraceHook(previousTrace);
        MainWindowTest::TearDown();
    }
    // Stands for a model that is already open, for the checks that compare names and paths. The
    // list owns the new element, and TearDown frees it.
    void addOpenModel(const std::string& path) { real->models.addTail(new ContainerModel(path)); }
    RenamePromptEntry previousPrompt = nullptr;
    DatabaseDialogHook previousDialog = nullptr;
    ServerConnectionOpener previousOpener = nullptr;
    SqlTraceHook previousTrace = nullptr;
    std::string modelFolder;
};

// newModelNameProblem does two things: it completes the name in place with ".sat" and returns the
// reason for a refusal, or "" for a good name. The name is completed even when it is refused.
TEST_F(ModelOpeningTest, NewModelNamesMustNameADatabase)
{
    struct Case {
        std::string name, becomes, problem;
    };
    const std::string tooLong = "That name is too long for a database connection to be made, max 60 characters";
    // The rules look at the name without its ending: 60 letters pass although ".sat" makes them
    // 64, "mysql.sat" is refused as "mysql", and the dot of "plant.2" is a fault while that of
    // "plant.sat" is not. The first bad character is the one reported, so the NUL case names the
    // NUL and not the semicolon after it. Its explicit lengths, 24 and 28, keep the bytes behind
    // the NUL.
    const std::vector<Case> cases = {
        {"plant", "plant.sat", ""},
        {"plant.sat", "plant.sat", ""},
        {std::string(60, 'a'), std::string(60, 'a') + ".sat", ""},
        {std::string(61, 'a'), std::string(61, 'a') + ".sat", tooLong},
        {"plant.2", "plant.2.sat", "'.' is not allowed in a model filename for a database connection to be made"},
        {"my plant", "my plant.sat", "' ' is not allowed in a model filename for a database connection to be made"},
        {"plant-2", "plant-2.sat", "'-' is not allowed in a model filename for a database connection to be made"},
        {"test", "test.sat", "Illegal model name"},
        {"mysql.sat", "mysql.sat", "Illegal model name"},
        {"Unit_3", "Unit_3.sat", ""},
        // A NUL is refused as any other byte, and shown by its value.
        {std::string("x\0; DROP TABLE db_models", 24), std::string("x\0; DROP TABLE db_models.sat", 28),
         "'\\x00' is not allowed in a model filename for a database connection to be made"},
        {"caf\xC3\xA9", "caf\xC3\xA9.sat", "'\xC3\xA9' is not allowed in a model filename for a database connection to be made"},
    };
    for (const Case& c : cases) {
        // A copy, because the call changes its argument and the case is still needed for the
        // failure text.
        std::string name = c.name;
        EXPECT_EQ(newModelNameProblem(name), c.problem) << c.name;
        EXPECT_EQ(name, c.becomes);
    }
}

// Each refusal gives one message and a new prompt. The third prompt finds no answer left and
// cancels, which ends the loop without a message of its own.
TEST_F(ModelOpeningTest, ARefusedNameAsksAgainAndCancelAnswersMinusOne)
{
    promptAnswers = {"plant-2", "test"};
    EXPECT_EQ(real->openModel(""), -1);
    EXPECT_EQ(prompts, 3);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "'-' is not allowed in a model filename for a database connection to be made");
    EXPECT_EQ(messages[1], "Illegal model name");
    EXPECT_EQ(real->models.count, 0);
}

TEST_F(ModelOpeningTest, ANewModelIsNamedInTheModelFolder)
{
    promptAnswers = {"plant"};
    EXPECT_EQ(setPyxFnc(0.0, 5, 0, 0, 0), 0) << "code 5 always answers 0";
    // As the answer 0 does not tell success from failure, the count of models shows whether one
    // was opened.
    ASSERT_EQ(real->models.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerModel* model = real->models.head->element;
    EXPECT_EQ(model->fileName, modelFolder + "plant.sat");
    auto* frame = dynamic_cast<ThreeDrawFrame*>(model->modelWindow.data());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getWindow()->isMulti());
    EXPECT_FALSE(frame->getWindow()->isModified());

    // The same name again is refused in this session.
    messages.clear();
    // One answer is enough: the refusal asks again, and the used-up list then cancels, hence -1
    // rather than a second message.
    promptAnswers = {"plant"};
    EXPECT_EQ(real->openModel(""), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "A Model of that name already exists in this session");
    EXPECT_EQ(real->models.count, 1);
}

TEST_F(ModelOpeningTest, ANameOpenInTheSessionIsRefusedBeforeItsDatabaseIsMade)
{
    real->options()->AnnotationsInDatabase = 1;
    // The open model lies in another folder than the new one would, so the test shows that the
    // file name alone decides, not the whole path.
    addOpenModel("\\\\server\\share\\plant.sat");
    promptAnswers = {"plant"};
    EXPECT_EQ(real->openModel(""), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "A Model of that name already exists in this session");
    EXPECT_EQ(connectionDialogs, 0) << "no database is made for a refused name";
    // A connection that made tables would have left this file behind, so its absence backs up the
    // dialog count.
    EXPECT_FALSE(fileExists(suitePath(serverFile)));
}

TEST_F(ModelOpeningTest, TheDatabaseOfANewModelIsMadeOrItsFailureTold)
{
    real->options()->AnnotationsInDatabase = 1;
    // A database that holds one of the two annotation tables is corrupt.
    {
        // The block ends the life of this handle before removeDatabase is called; Qt warns and
        // leaves the connection's users without a working one if a handle still exists then.
        QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "seed");
        file.setDatabaseName(QString::fromStdString(serverFile));
        ASSERT_TRUE(file.open());
        QSqlQuery(file).exec("CREATE TABLE db_annotations (idd INTEGER PRIMARY KEY AUTOINCREMENT)");
        file.close();
    }
    QSqlDatabase::removeDatabase("seed");
    promptAnswers = {"plant"};
    // The failed database leads back to the prompt, where no answer is left, so the result is that
    // of a cancel.
    EXPECT_EQ(real->openModel(""), -1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Exactly one of db_annotations or db_annotation_scans existed: databse corrupted");
    EXPECT_EQ(real->models.count, 0);

    // A fresh database file: made, and the model opened with it.
    std::remove(serverFile.c_str());
    messages.clear();
    promptAnswers = {"unit3"};
    EXPECT_EQ(real->openModel(""), 1) << (messages.empty() ? std::string() : messages.back());
    ASSERT_EQ(real->models.count, 1);
    auto* frame = dynamic_cast<ThreeDrawFrame*>(real->models.head->element->modelWindow.data());
    ASSERT_NE(frame, nullptr);
    auto* model = dynamic_cast<threeDrawMulti_c*>(frame->getWindow());
    ASSERT_NE(model, nullptr);
    // The database name is the model name without ".sat" behind the prefix "Pyx_".
    EXPECT_EQ(model->getAnnotationStore()->getDatabaseName(), "Pyx_unit3");
    EXPECT_EQ(model->getSchemaName(), "Pyx_unit3") << "saved with the model, which opens it again";
}

TEST_F(ModelOpeningTest, ADatabaseThatCannotBeMadeIsToldWithTheModelsName)
{
    // The hook set below replaces the one from SetUp for this test; TearDown restores the hook
    // saved before either of them.
    real->options()->AnnotationsInDatabase = 1;
    // The connection editor is left without a connection.
    setDatabaseDialogHook([](DatabaseConnectionsEditor&) { ++connectionDialogs; });
    promptAnswers = {"unit3"};
    EXPECT_EQ(real->openModel(""), -1);
    EXPECT_EQ(connectionDialogs, 1);
    ASSERT_EQ(messages.size(), 1u);
    // The message shows the name as the user typed it, with neither the "Pyx_" prefix nor the
    // ".sat" ending.
    EXPECT_EQ(messages[0], "Failed to create database, check access permissions.\nIf necessary, get your DBA to "
                           "create the annotations database \"unit3\"");
    EXPECT_EQ(prompts, 2) << "the name is asked again";
    EXPECT_EQ(real->models.count, 0);
}

TEST_F(ModelOpeningTest, AnOpenedModelTakesThePlaceOfItsWindowLayout)
{
    // The model's free-standing entities (the file's named entries) go with the kernel.
    const KernelOfTheTest kernel(real->models);
    ASSERT_TRUE(kernel.started());
    const std::string file = savedEmptyModel();
    ASSERT_FALSE(file.empty());
    VxWorkSpace* workspace = window->getWorkspace();
    ASSERT_NE(workspace, nullptr);
    // The settings are filed under the path in its suite form, and they must be written before the
    // model is opened, since openModel is given the plain path and has to arrive at the same
    // entry.
    WorkspaceSettings& layout = workspace->selectSettings(suitePath(file));
    ASSERT_TRUE(layout.setWindow3D(130, 70, 520, 310));
    EXPECT_EQ(real->openModel(file), 1) << (messages.empty() ? std::string() : messages.back());
    ASSERT_EQ(real->models.count, 1);
    auto* frame = dynamic_cast<ThreeDrawFrame*>(real->models.head->element->modelWindow.data());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->getFrame(), nullptr);
    // The first two numbers of setWindow3D are the place of the frame, 130 across and 70 down.
    EXPECT_EQ(frame->getFrame()->pos(), QPoint(130, 70));
}

// A model started from a project file keeps its window layout beside the
// project file, wherever the program was started.
TEST_F(ModelOpeningTest, AModelFromAProjectFileKeepsItsLayoutBesideIt)
{
    const KernelOfTheTest kernel(real->models);
    ASSERT_TRUE(kernel.started());
    const std::string survey = home_.path().toStdString() + "/survey";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(survey)));
    {
        std::ifstream report(std::string(TEST_DATA_DIR) + "/../../fuzz/corpus/model_report/station_report",
                             std::ios::binary);
        ASSERT_TRUE(report.good());
        // The stream is a temporary, so the copy is flushed and closed at the end of this
        // statement, before the project is opened.
        std::ofstream(survey + "/plant.pxr", std::ios::binary) << report.rdbuf();
    }
    // Another current folder makes the two possible places for the layout differ; without it a
    // layout written to the current folder could go unnoticed.
    QTemporaryDir elsewhere;
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const int opened = real->openModelFromProject(survey + "/plant.pxr");
    // Restored before the result is checked, so that neither a failed check nor the removal of the
    // temporary folder leaves later tests in a folder that is gone. Nothing between the two
    // setCurrent calls can end the test early.
    QDir::setCurrent(started);
    EXPECT_EQ(opened, 1) << (messages.empty() ? std::string() : messages.back());
    // The layout takes the project's name with its own ending: plant.pxr gives plant.lwk in the
    // same folder.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(survey + "/plant.lwk")));
    EXPECT_TRUE(QDir(elsewhere.path()).entryList({"*.lwk"}, QDir::Files).isEmpty());
}

TEST_F(ModelOpeningTest, FilesThatAreOpenOrNoModelFilesAreRefused)
{
    const std::string path = home_.path().toStdString() + "/plant.sat";
    addOpenModel(suitePath(path));
    // The open model was entered in suite form and is asked for in plain form, yet they are found
    // to be the same file. A refused path answers 0 and does not prompt, unlike the -1 of a
    // cancelled new name.
    EXPECT_EQ(real->openModel(path), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This model is already open in this copy of Plastor");
    messages.clear();
    // The file really exists, so the refusal is about its kind and not about a missing file.
    std::ofstream(home_.path().toStdString() + "/plant.txt") << "x";
    EXPECT_EQ(real->openModel(home_.path().toStdString() + "/plant.txt"), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], satReadStatusText(6));
    // A project file keeps the rule and is told where it is opened.
    messages.clear();
    // The ending is in capitals to show that the hint about project files does not depend on case.
    std::ofstream(home_.path().toStdString() + "/survey.PXR") << "<pyxReport/>";
    EXPECT_EQ(real->openModel(home_.path().toStdString() + "/survey.PXR"), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(satReadStatusText(6)) +
                               "\nA project file (.pxr) is opened with File > Import > Model Report ..., in the "
                               "Registration task (Task menu).");
    EXPECT_EQ(real->models.count, 1);
}

}  // namespace

// ---- models of the model database, and annotation databases named by the model

#include <modeller/database/DatabaseConnection.h>
#include <modeller/database/ModelDatabase.h>
#include <modeller/database/SqlDialect.h>
#include <modeller/model/RotVkNode.h>

#include <QSplitter>

namespace {

// Adds a model database to the fixture, an SQLite file in the home folder. The tests write to it
// and query it through the same connection that is registered for the program.
class DatabaseModelOpeningTest : public ModelOpeningTest {
protected:
    void SetUp() override
    {
        ModelOpeningTest::SetUp();
        int dialect = -1;
        models = openDatabaseConnection("openingModels", dialect, suitePath(home_.path().toStdString()) + "\\models.db",
                                        SqliteAccess::ReadWrite);
        ASSERT_TRUE(models.isOpen());
        setModelDatabaseConnection(models, SqlDialectSqlite);
        // The annotations file of a model from the database is expected in this folder. It is a
        // different setting from the directory that the base fixture fills.
        real->options()->fileKind("Model")->currentDirectory = suitePath(home_.path().toStdString()) + "\\";
    }
    void TearDown() override
    {
        // The models go before the connection they may still use, then the registered connection
        // is replaced by an empty one.
        real->models.freeNodes(1);
        setModelDatabaseConnection(QSqlDatabase(), -1);
        // Drops the fixture's own handle, since Qt wants no handle left when a connection is
        // removed by name.
        models = QSqlDatabase();
        closeDatabaseConnection("openingModels");
        ModelOpeningTest::TearDown();
    }
    // A model database holding one viewpoint moved by (5, 0, 0).
    void writeModel(const std::string& schema)
    {
        // A failed assertion in a helper returns from the helper alone; the calling test goes on
        // and fails at its own checks.
        ASSERT_EQ(createModelDatabase(schema, models, SqlDialectSqlite), 0);
        // The matrix is written row by row with the translation in the fourth column, so the 5 at
        // the end of the first row is the shift in x.
        const ModelTransform moved{1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        long long id = -1;
        ASSERT_EQ(writeViewpoint(models, SqlDialectSqlite, "Station 1", moved, id), 0);
    }
    // Null unless exactly one model is open, so a test that asserts the result also checks the
    // count.
    threeDrawMulti_c* openedModel() const
    {
        if (real->models.count != 1)
            return nullptr;
        auto* frame = dynamic_cast<ThreeDrawFrame*>(real->models.head->element->modelWindow.data());
        return frame ? dynamic_cast<threeDrawMulti_c*>(frame->getWindow()) : nullptr;
    }
    // Looks at the direct children and returns the first match; a null node gives null, so the
    // caller can pass a root it has not checked.
    static RotVkNode* childNamed(RotVkNode* node, const std::string& name)
    {
        for (int i = 0; node && i < node->getChildCount(); ++i)
            if (node->getChildNode(i)->getNameString() == name)
                return node->getChildNode(i);
        return nullptr;
    }
    // Gives 0 for a missing table and 1 for one that exists; -1 means the query itself failed,
    // which keeps an error from passing as a missing table.
    int tableCount(const std::string& table)
    {
        QSqlQuery query(models);
        if (!query.exec(QString::fromStdString("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + table + "'")) ||
            !query.next())
            return -1;
        return query.value(0).toInt();
    }
    QSqlDatabase models;
};

}  // namespace

TEST_F(DatabaseModelOpeningTest, AModelOfTheModelDatabaseOpensWithItsTreeAndAnnotationsFile)
{
    writeModel("Pyx_unit3");
    std::string name = "unit3";
    // Code 1003 gets the address of the name, so the string must live through the call. The name
    // goes in without the prefix, and the database opened is "Pyx_unit3". Here the answer does
    // tell the outcome: 1 opened, 0 not.
    EXPECT_EQ(setPyxFnc(unionType(&name), 1003, 0, 0, 0), 1) << (messages.empty() ? std::string() : messages.back());
    threeDrawMulti_c* model = openedModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getSchemaName(), "Pyx_unit3");
    EXPECT_EQ(model->getAnnotationStore()->getDatabaseName(), "Pyx_unit3");
    RotVkNode* station = childNamed(model->getRootNode(), "Station 1");
    ASSERT_NE(station, nullptr) << "the tree is read from the database";
    EXPECT_NEAR(station->getTranslation().x, 5.0, 1e-9);
    // The annotations are kept in a file beside the models.
    EXPECT_EQ(model->getAnnotationStore()->filePath(), suitePath(home_.path().toStdString()) + "\\unit3.ano");
    // The file is there after opening alone, before an annotation has been added.
    EXPECT_TRUE(QFile::exists(home_.path() + "/unit3.ano"));
    EXPECT_FALSE(model->isModified());
}

TEST_F(DatabaseModelOpeningTest, AModelTheDatabaseDoesNotHoldOpensNoWindow)
{
    std::string name = "absent";
    EXPECT_EQ(setPyxFnc(unionType(&name), 1003, 0, 0, 0), 0);
    EXPECT_EQ(real->models.count, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The model \"absent\" could not be read from the model database.");
    // A name of nothing but other characters names no database at all.
    messages.clear();
    name = "-.-";
    EXPECT_EQ(setPyxFnc(unionType(&name), 1003, 0, 0, 0), 0);
    EXPECT_EQ(real->models.count, 0);
}

TEST_F(DatabaseModelOpeningTest, InDatabaseModeTheModelsAnnotationTablesAreMadeBesideItsOwn)
{
    real->options()->AnnotationsInDatabase = 1;
    writeModel("Pyx_unit3");
    // Confirms that writeModel leaves the annotation tables out, so the counts of 1 further down
    // are the work of the opening.
    ASSERT_EQ(tableCount("db_annotations"), 0);
    std::string name = "unit3";
    EXPECT_EQ(setPyxFnc(unionType(&name), 1003, 0, 0, 0), 1) << (messages.empty() ? std::string() : messages.back());
    threeDrawMulti_c* model = openedModel();
    ASSERT_NE(model, nullptr);
    AnnotationStore* store = model->getAnnotationStore();
    EXPECT_TRUE(store->inDatabaseMode());
    EXPECT_EQ(store->getDatabaseName(), "Pyx_unit3");
    EXPECT_EQ(tableCount("db_annotations"), 1);
    EXPECT_EQ(tableCount("db_annotation_scans"), 1);
    EXPECT_TRUE(store->filePath().empty()) << "no annotations file in database mode";
    // A tie-in goes into the model's database.
    ASSERT_TRUE(store->addTieIn("T1", Vector(1, 2, 3), Vector(0, 0, 1), 0.1, false));
    // Counting by SQL shows that the tie-in has reached the database and is not merely held by the
    // store.
    QSqlQuery rows(models);
    ASSERT_TRUE(rows.exec("SELECT COUNT(*) FROM db_annotations") && rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 1);
}

// With one table of the pair present, the opening stops instead of adding the other, and answers 0
// since there is no prompt to return to.
TEST_F(DatabaseModelOpeningTest, ACorruptAnnotationDatabaseOpensNoWindow)
{
    real->options()->AnnotationsInDatabase = 1;
    writeModel("Pyx_unit3");
    ASSERT_TRUE(QSqlQuery(models).exec("CREATE TABLE db_annotations (idd INTEGER PRIMARY KEY AUTOINCREMENT)"));
    std::string name = "unit3";
    EXPECT_EQ(setPyxFnc(unionType(&name), 1003, 0, 0, 0), 0);
    EXPECT_EQ(real->models.count, 0);
    // (On a display the empty plan of the window also tells of its extents.)
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Exactly one of db_annotations or db_annotation_scans existed: databse corrupted"),
              messages.end());
}

TEST_F(ModelOpeningTest, InDatabaseModeAModelFileOpensTheAnnotationDatabaseItNames)
{
    const KernelOfTheTest kernel(real->models);
    ASSERT_TRUE(kernel.started());
    // The server's annotation tables exist already.
    {
        int dialect = -1;
        // The same file that connectToFile connects to, so the tables made here are the ones the
        // model finds.
        QSqlDatabase server = openDatabaseConnection("seedServer", dialect, suitePath(serverFile),
                                                     SqliteAccess::ReadWrite);
        ASSERT_TRUE(server.isOpen());
        ASSERT_EQ(ensureAnnotationTables(server, SqlDialectSqlite), 0);
        // The connection is closed and its handle leaves scope before the name is released below.
        server.close();
    }
    closeDatabaseConnection("seedServer");
    const std::string file = savedEmptyModel("Pyx_survey");
    ASSERT_FALSE(file.empty());
    real->options()->AnnotationsInDatabase = 1;
    EXPECT_EQ(real->openModel(file), 1) << (messages.empty() ? std::string() : messages.back());
    ASSERT_EQ(real->models.count, 1);
    auto* frame = dynamic_cast<ThreeDrawFrame*>(real->models.head->element->modelWindow.data());
    ASSERT_NE(frame, nullptr);
    auto* model = dynamic_cast<threeDrawMulti_c*>(frame->getWindow());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getAnnotationStore()->getDatabaseName(), "Pyx_survey") << "the name the model file holds";
    EXPECT_TRUE(model->getAnnotationStore()->inDatabaseMode());
    // The model file supplies the database name but not the connection, so the dialog is still
    // needed, once.
    EXPECT_EQ(connectionDialogs, 1);
    EXPECT_FALSE(model->isModified());
}

TEST_F(ModelOpeningTest, TheModelWindowsSplitterTakesItsLayoutAndKeepsItsMoves)
{
    const KernelOfTheTest kernel(real->models);
    ASSERT_TRUE(kernel.started());
    const std::string file = savedEmptyModel();
    ASSERT_FALSE(file.empty());
    WorkspaceSettings& layout = window->getWorkspace()->selectSettings(suitePath(file));
    ASSERT_TRUE(layout.setWindow3D(10, 10, 500, 500));
    // The two numbers count as proportions, 400 to 100, which is the ratio of 4 checked below.
    ASSERT_TRUE(layout.setSplitter(400, 100));
    EXPECT_EQ(real->openModel(file), 1) << (messages.empty() ? std::string() : messages.back());
    ASSERT_EQ(real->models.count, 1);
    auto* frame = dynamic_cast<ThreeDrawFrame*>(real->models.head->element->modelWindow.data());
    ASSERT_NE(frame, nullptr);
    auto* model = dynamic_cast<threeDrawMulti_c*>(frame->getWindow());
    auto* splitter = frame->findChild<QSplitter*>("WzSplitter");
    ASSERT_NE(splitter, nullptr);
    ASSERT_NE(model, nullptr);
    // The plan pane opens at the layout's proportions.
    model->collapsePlanPane(false);
    QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Guards the division that follows, as a collapsed pane has the size 0.
    ASSERT_GT(sizes[1], 0);
    // The tolerance leaves room for whole pixels and the splitter's handle, which keep the ratio
    // from being exactly 4.
    EXPECT_NEAR(double(sizes[0]) / sizes[1], 4.0, 0.2) << sizes[0] << " " << sizes[1];
    // A move by the user is kept in the layout.
    splitter->setSizes({200, 200});
    // setSizes does not send this signal, which Qt keeps for moves of the handle, so the test
    // sends it itself.
    emit splitter->splitterMoved(200, 1);
    int top = 0, bottom = 0;
    ASSERT_TRUE(layout.getSplitter(top, bottom));
    // Compared with the sizes the splitter really took, because Qt may spread the requested 200
    // and 200 differently over the space it has.
    EXPECT_EQ(top, splitter->sizes()[0]);
    EXPECT_EQ(bottom, splitter->sizes()[1]);
    WindowLayout saved;
    // Reading the layout file into a new object shows that the move was written to disk at once,
    // and not just kept in the settings in memory.
    ASSERT_TRUE(saved.load(layoutFileName(suitePath(file))));
    EXPECT_EQ(saved.splitterTopProp, top);
}
