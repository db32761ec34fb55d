// Opening model files and creating new models, each in a model window on
// the workspace.
#include "PyxCommandObject.h"
#include "PyxInterface.h"
#include "VxWorkSpace.h"

#include <RunLog.h>

#include <core/NativePath.h>
#include <core/TextFunctions.h>
#include <modeller/annotations/AnnotationDatabase.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/database/SqlStatements.h>
#include <modeller/database/SqlStatus.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/model/SatFileReader.h>
#include <modeller/model/support/SearchPath.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/BrowserEntries.h>
#include <modeller/shell/ComponentsBrowser.h>
#include <modeller/shell/GlobalVariables.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QSqlDatabase>

#include <iostream>
#include <memory>

namespace {

// The name after the last backslash.
std::string fileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string backslashed(std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// Whatever way opening ends, the next load asks again about missing files.
struct MissingFilesReset {
    ~MissingFilesReset() { resetIgnoreAllMissingFiles(); }
};

}  // namespace

namespace {

// The annotation tables of a model of the model database, made when it has
// none, opened and loaded; false after a message.
bool openDatabaseModelAnnotations(AnnotationStore* store, const std::string& model,
                                  int (*messageCallback)(const char*, int))
{
    QSqlDatabase connection;
    int dialect = -1;
    std::string schema;
    store->getDatabase(connection, dialect, schema);
    // A model written into the model database by the report export may not
    // have its annotation tables yet: they are made beside the model's.
    if (useSqlDatabase(schema, connection, dialect) == 0 && store->hasCurrentAnnotationTables() != 0) {
        QSqlDatabase tables = connection;
        const int status = ensureAnnotationTables(tables, dialect);
        if (status == AnnotationTablesCorrupted) {
            messageCallback("Exactly one of db_annotations or db_annotation_scans existed: databse corrupted", 0);
            return false;
        }
        if (status != 0) {
            const std::string text = "Failed to create database, check access permissions.\nIf necessary, get "
                                     "your DBA to create the annotations database \"" +
                                     model + "\"";
            messageCallback(text.c_str(), 0);
            return false;
        }
    }
    return store->openDatabaseForModel(schema, nullptr, nullptr);
}

}  // namespace

std::string newModelNameProblem(std::string& name)
{
    if (name.find(".sat") == std::string::npos)
        name += ".sat";
    std::string test = fileNamePart(backslashed(name));
    if (const std::size_t dot = test.rfind('.'); dot != std::string::npos)
        test.resize(dot);
    if (!isModelNameLengthValid(test))
        return "That name is too long for a database connection to be made, max 60 characters";
    if (const std::size_t bad = firstInvalidNameCharacter(test); bad != std::string::npos)
        return "'" + shownNameCharacter(test, bad) + "' is not allowed in a model filename for a database connection "
                                                     "to be made";
    const std::string file = fileNamePart(backslashed(name));
    if (file == "test.sat" || file == "mysql.sat")
        return "Illegal model name";
    return {};
}

bool PyxCommandObject::isModelNameOpen(const std::string& fileName) const
{
    Node<ContainerModel>* node = models.head;
    for (int i = 0; i < models.count && node; ++i, node = node->nextNode())
        if (fileNamePart(node->element->fileName) == fileName)
            return true;
    return false;
}

int PyxCommandObject::promptNewModelPath(std::string& path, QSqlDatabase* connection, int* dialect)
{
    for (;;) {
        std::string name;
        if (!renameObjectPromptBox(std::string(), "Enter New Model Name", "New Model Name", name) || name.empty())
            return -1;
        const std::string problem = newModelNameProblem(name);
        if (!problem.empty()) {
            messageCallback(problem.c_str(), 0);
            continue;
        }
        path = backslashed(options_->fileKind("Model")->directory + name);
        // A name already open in this session is refused before anything is
        // made for it: no database is left behind for a refused name.
        if (isModelNameOpen(fileNamePart(path))) {
            messageCallback("A Model of that name already exists in this session", 0);
            continue;
        }
        if (options_->AnnotationsInDatabase != 0) {
            std::string database = path;
            QSqlDatabase made;
            int madeDialect = -1;
            const int result = createAnnotationDatabase(database, made, madeDialect);
            if (result == 25) {
                messageCallback("A Model of that name already exists in the database", 0);
                continue;
            }
            if (result == 36) {
                messageCallback("Exactly one of db_annotations or db_annotation_scans existed: databse corrupted", 0);
                continue;
            }
            if (result != 0) {
                std::string test = fileNamePart(path);
                if (const std::size_t dot = test.rfind('.'); dot != std::string::npos)
                    test.resize(dot);
                const std::string text = "Failed to create database, check access permissions.\nIf necessary, get "
                                         "your DBA to create the annotations database \"" +
                                         test + "\"";
                messageCallback(text.c_str(), 0);
                continue;
            }
            if (connection)
                *connection = made;
            if (dialect)
                *dialect = madeDialect;
            newModelDatabase = database;
        }
        return 0;
    }
}

ThreeDrawFrame* PyxCommandObject::addModelWindow(const std::string& path, std::unique_ptr<threeDrawMulti_c> window)
{
    VxWorkSpace* workspace = mainWindow ? mainWindow->getWorkspace() : nullptr;
    if (options_)
        window->setHistoryLevel(options_->defaultHistorySize);
    auto* model = new ContainerModel(path);
    // The model's page in the components browser: the window lists its
    // rows (annotations among them) there and names its model on it.
    if (ComponentsBrowser* browser = mainWindow ? mainWindow->getBrowser() : nullptr) {
        model->browserPage = browser->addPage(fileNamePart(path).c_str());
        window->setBrowserPage(model->browserPage.data());
    }
    int width = 640, height = 480;
    modelWindowSize(options_.get(), width, height);
    auto* frame = new ThreeDrawFrame(workspace ? workspace->background() : nullptr, std::move(window),
                                     fileNamePart(path), width, height);
    // The frame is the default 3D window size plus its border and title bar.
    if (BackingFrame* backing = frame->getFrame())
        backing->setBorder(width + 2 * BackingFrame::borderThickness,
                           height + 2 * BackingFrame::borderThickness + BackingFrame::titleHeight, true, -1, -1);
    model->modelWindow = frame;
    models.addTail(model);
    // Closing the window closes the model: its entry goes with it.
    QObject::connect(frame, &QObject::destroyed, [this, model] {
        model->modelWindow = nullptr;
        if (models.removeElement(model))
            delete model;
    });
    return frame;
}

namespace {

// The splitter between the model's 3D view and its plan pane takes the
// sizes of the model's layout, and keeps the user's moves in it.
void placeModelSplitter(ThreeDrawFrame* frame, WorkspaceSettings& settings, const std::string& file)
{
    auto* splitter = frame->findChild<QSplitter*>("WzSplitter");
    if (splitter == nullptr || splitter->count() < 2)
        return;
    int top = 300, bottom = 100;
    if (!settings.getSplitter(top, bottom) || top < 0 || bottom < 0)
        top = 300, bottom = 100;
    // A plan pane kept small until a plan comes gets the layout's sizes when
    // it opens.
    if (auto* model = dynamic_cast<threeDrawMulti_c*>(frame->getWindow()))
        model->setPlanPaneSizes(top, bottom);
    else
        splitter->setSizes({top, bottom});
    // The user's moves of the splitter are kept in the model's layout.
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter, &settings, file](int, int) {
        const QList<int> sizes = splitter->sizes();
        if (sizes.size() < 2)
            return;
        settings.select(file, LayoutDefaults());
        if (!settings.setSplitter(sizes[0], sizes[1]))
            runLog << "Failed to save new splitter sizes" << std::endl;
    });
}

}  // namespace

bool PyxCommandObject::placeModelWindow(ThreeDrawFrame* frame, const std::string& path)
{
    VxWorkSpace* workspace = mainWindow ? mainWindow->getWorkspace() : nullptr;
    if (!workspace || !frame->getFrame() || path.empty())
        return false;
    // The model's own window layout (made with the defaults when it has none);
    // the frame's later moves and resizes are kept in it.
    WorkspaceSettings& settings = workspace->selectSettings(path);
    int x = 0, y = 0, width = 0, height = 0;
    if (!settings.getWindow3D(x, y, width, height))
        return false;
    frame->getFrame()->move(x, y);
    frame->getWindow()->setWindowGeometry(width, height, &settings);
    placeModelSplitter(frame, settings, path);
    return true;
}

void PyxCommandObject::showNewModelWindow(ThreeDrawFrame* frame, bool placed)
{
    threeDrawClass_c* window = frame->getWindow();
    // The history keeps what the window was given as its first state (a
    // model read from its file notes that state itself); emptying it would
    // orphan the entities it holds.
    window->setModified(false);
    window->updateTitle();
    window->repaint();
    if (frame->getFrame()) {
        if (!placed)
            moveIntoWorkspaceView(frame->getFrame());
        frame->getFrame()->raise();
    }
}

int PyxCommandObject::openModel(const std::string& path)
{
    const MissingFilesReset reset;
    if (path.empty())
        return openNewModel();
    // Suite paths: the same file by either separator.
    const std::string name = backslashed(path);
    Node<ContainerModel>* node = models.head;
    for (int i = 0; i < models.count && node; ++i, node = node->nextNode()) {
        const std::string open = node->element->fileName;
        std::cout << "openName: " << open << std::endl;
        std::cout << "fileName: " << name << std::endl;
        if (open == name) {
            messageCallback("This model is already open in this copy of Plastor", 0);
            return 0;
        }
    }
    SatFileReader reader;
    const int status = reader.read(name.c_str(), false);
    if (status != SatRead) {
        std::string text = reader.statusMessage();
        // A project file is no model file, but the user who picked one must
        // learn where it is opened.
        if (status == SatWrongExtension && endsWithIgnoreCase(name, ".pxr"))
            text += "\nA project file (.pxr) is opened with File > Import > Model Report ..., "
                    "in the Registration task (Task menu).";
        messageCallback(text.c_str(), 0);
        return 0;
    }
    if (reader.isSingleScan() && openScanModel(reader) != nullptr)
        return 1;
    ThreeDrawFrame* frame = addModelWindow(name, std::make_unique<threeDrawMulti_c>(!reader.getHasViewpoints()));
    threeDrawClass_c* window = frame->getWindow();
    window->loadModel(reader);
    window->setFileName(name);
    bool schemaChanged = false;
    if (options_->AnnotationsInDatabase != 0) {
        auto* model = dynamic_cast<threeDrawMulti_c*>(window);
        if (model != nullptr) {
            // The annotations live in the database the model file names; a
            // model that names none gets one (after a question), whose name
            // is then saved with the model.
            AnnotationStore* store = model->getAnnotationStore();
            store->setDatabaseName(model->getSchemaName());
            if (!store->openDatabaseForModel(name, nullptr, nullptr)) {
                delete frame;
                return 0;
            }
            if (store->getDatabaseName() != model->getSchemaName()) {
                model->setSchemaName(store->getDatabaseName());
                schemaChanged = true;
            }
        }
    } else {
        openModelAnnotations(window, name);
    }
    showNewModelWindow(frame, placeModelWindow(frame, name));
    if (schemaChanged) {
        window->setModified(true);
        window->updateTitle();
    }
    runLog << "openModel ==> " << nativePath(name) << std::endl;
    return 1;
}

int PyxCommandObject::openNewModel()
{
    std::string path;
    QSqlDatabase connection;
    int dialect = -1;
    newModelDatabase.clear();
    if (promptNewModelPath(path, &connection, &dialect) != 0)
        return -1;
    ThreeDrawFrame* frame = addModelWindow(path, std::make_unique<threeDrawMulti_c>(true));
    auto* window = dynamic_cast<threeDrawMulti_c*>(frame->getWindow());
    window->setFileName(path);
    if (RotVkNode* world = window->getRootNode())
        world->setName(fileNamePart(path).substr(0, fileNamePart(path).find('.')).c_str());
    window->initEmptyPlan();
    if (options_->AnnotationsInDatabase != 0) {
        AnnotationStore* store = window->getAnnotationStore();
        store->setDatabase(connection, dialect);
        store->setDatabaseName(newModelDatabase);
        // The model file names its annotation database when it is saved.
        window->setSchemaName(newModelDatabase);
    } else {
        openModelAnnotations(window, path);
    }
    showNewModelWindow(frame);
    runLog << "openModel ==> new model " << nativePath(path) << std::endl;
    return 1;
}

ContainerS* PyxCommandObject::openScanModel(SatFileReader& reader)
{
    if (messageCallback("Load the Scan?", 2) != 1)
        return nullptr;
    const std::string found = findFileInSearchPath(enabledSearchDirectories(), reader.getScanName(), true);
    if (found.empty())
        return nullptr;
    ContainerS* holder = nullptr;
    if (found.find(".XYZim") != std::string::npos)
        holder = readInXYZim(found);
    else if (found.find(".wzc") != std::string::npos)
        holder = readInScan(found);
    if (holder == nullptr || holder->threeDWindow == nullptr)
        return nullptr;
    // The scan's window takes the model over.
    auto* frame = dynamic_cast<ThreeDrawFrame*>(holder->threeDWindow.data());
    threeDrawClass_c* window = frame ? frame->getWindow() : nullptr;
    if (window == nullptr)
        return nullptr;
    window->loadModel(reader);
    window->setFileName(reader.getPath());
    window->setModified(false);
    window->repaint();
    return holder;
}

int PyxCommandObject::openModelFromProject(const std::string& path)
{
    const MissingFilesReset reset;
    const std::string name = backslashed(path);
    ThreeDrawFrame* frame = addModelWindow(name, std::make_unique<threeDrawMulti_c>(false));
    auto* window = dynamic_cast<threeDrawMulti_c*>(frame->getWindow());
    window->setFileName(name);
    RotVkNode* world = window->getRootNode();
    if (world == nullptr || !world->readModelReport(name)) {
        delete frame;
        return 0;
    }
    window->initEmptyPlan();
    if (options_->AnnotationsInDatabase != 0) {
        if (!window->getAnnotationStore()->openDatabaseForReport(name)) {
            delete frame;
            return 0;
        }
    } else {
        openModelAnnotations(window, name);
    }
    // The model's window layout lies beside its project file.
    showNewModelWindow(frame, placeModelWindow(frame, name));
    runLog << "openModelFromProject ==> " << nativePath(name) << std::endl;
    return 1;
}

int PyxCommandObject::openModelFromDatabase(const std::string& name)
{
    const MissingFilesReset reset;
    // The model's name reaches the database's statements: name characters only.
    std::string model = name;
    stripInvalidNameCharacters(model);
    if (model.empty())
        return 0;
    const std::string schema = "Pyx_" + model;
    ThreeDrawFrame* frame = addModelWindow(name, std::make_unique<threeDrawMulti_c>(true));
    auto* window = dynamic_cast<threeDrawMulti_c*>(frame->getWindow());
    window->setFileName(name);
    window->setSchemaName(schema);
    // The tree is read from the model's database, which the window's
    // annotation store then uses too.
    RotVkNode* world = window->getRootNode();
    if (world == nullptr || !world->buildFromModelDatabase(model)) {
        delete frame;
        const std::string text = "The model \"" + model + "\" could not be read from the model database.";
        messageCallback(text.c_str(), 0);
        return 0;
    }
    window->initEmptyPlan();
    AnnotationStore* store = window->getAnnotationStore();
    store->setDatabaseName(schema);
    if (options_->AnnotationsInDatabase != 0) {
        if (!openDatabaseModelAnnotations(store, model, messageCallback)) {
            delete frame;
            return 0;
        }
    } else {
        // The annotations file lies in the models' folder under the model's name.
        const FileKindSettings* kind = options_->fileKind("Model");
        std::string folder = kind ? kind->currentDirectory : std::string();
        if (folder.empty() && kind)
            folder = kind->directory;
        if (!folder.empty()) {
            if (folder.back() != '\\')
                folder += '\\';
            openModelAnnotations(window, backslashed(folder) + model + ".sat");
        }
    }
    showNewModelWindow(frame);
    runLog << "openModelFromDatabase ==> " << schema << std::endl;
    return 1;
}
