/*
 * Keeps the records of the batch's scans, owns its tasks, and shows both in the window's lists
 * when there is a window. Callers reach a task by name to set its parameters or run it, and the
 * first task that fits answers. Adding a task also indexes the tree items of its int, double and
 * string parameters, so that applyScannerModelDefaults can set a value in the task and then
 * refresh its text in the tree. Tasks therefore have to be added before the defaults are applied,
 * and the indexed pointers are borrowed from the tree.
 */
#include "ScanProcesser.h"

#include "GlobalOptionsFileParser.h"
#include "ProcessorLog.h"
#include "ScanProcesserAction.h"
#include "ScanProcesserWidget.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "scan/images/WZCImage.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string lowerExtension(const std::string& path)
{
    std::string e = pathExtension(path);
    // The cast matters: tolower is undefined for negative values, which a plain char gives for
    // bytes above 127.
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

QString latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

// The whole number at the start of the line, -1 when none can be read.
int leadingNumber(std::istream& in)
{
    // Consumes one whole line per call, so two calls read the first two lines of a ptx file. A
    // line "1024 points" gives 1024; a stream that did not open gives -1 at getline.
    std::string line;
    if (!std::getline(in, line))
        return -1;
    int value = -1;
    if (std::sscanf(line.c_str(), "%d", &value) != 1)
        return -1;
    return value;
}

// Row order is the type code plus one, and the columns are rangeMax, rangeMin, intensityMax,
// intensityMin, deadRegion. The names are also the endings of option keys, so renaming a row
// changes which options are read.
const ScannerModelDefaults modelTable[] = {
    {"Alder", 209712, 300, 32768, 50, 24.0},
    {"Birch", 53500, 800, 32768, 200, 24.0},
    {"Cedar", 79000, 300, 32768, 50, 24.0},
    {"Dogwood", 187300, 300, 32768, 25, 21.0},
};

}  // namespace

const ScannerModelDefaults* scannerModelDefaults(int type)
{
    // Code -1 gives row 0 and code 2 gives row 3. The pointer refers to a static table, so the
    // caller does not free it.
    if (type < -1 || type > 2)
        return nullptr;
    return &modelTable[type + 1];
}

bool allTasksLocked()
{
    // The fallback of 0 makes an absent key count as unlocked.
    for (const char* key :
         {"LimitRangeLocked", "LimitIntensityLocked", "MixPixLocked", "GeneratePngLocked", "GenerateBubbleLocked"})
        if (readIntOption("ConverterOptions", key, 0) == 0)
            return false;
    return true;
}

ScanProcesser::ScanProcesser(ScanProcesserWidget* window) : mainWindow(window) {}

ScanProcesser::~ScanProcesser() = default;

QWidget* ScanProcesser::dialogParent() const { return mainWindow; }

QTreeWidgetItem* ScanProcesser::parameterItem(const std::string& key) const
{
    auto it = parameterItems.find(key);
    return it == parameterItems.end() ? nullptr : it->second;
}

void ScanProcesser::addScans(const std::vector<ScanProperties>& records)
{
    for (const ScanProperties& record : records) {
        WZCImage image;
        image.loadFile(record.path, 1, 24.0f);
        const std::string scannerId = "    " + std::to_string(image.getHeaderInt(11014, 0)) + " ";
        // A size of -1 stays in the row for an extension handled by none of the branches below,
        // and for a ptx whose first lines hold no number.
        int sizeX = -1, sizeY = -1;
        const std::string e = lowerExtension(record.path);
        if (e == "wzc") {
            sizeX = image.getSizeX();
            sizeY = image.getSizeY();
        } else if (e == "wzs") {
            // Integer division rounds the width down to a multiple of 4: 1023 / 4 * 4 is 1020.
            sizeX = image.getHeaderInt(4, 0) / 4 * 4;
            sizeY = image.getHeaderInt(2, 0);
        } else if (e == "ptx") {
            std::ifstream in(nativePath(record.path));
            sizeX = leadingNumber(in);
            sizeY = leadingNumber(in);
        }
        // Paths are compared exactly, so two spellings of one file are two scans. Records are
        // appended as the loop goes, which also catches a path repeated within the same call.
        bool listed = false;
        for (const ScanProperties& s : scans)
            listed = listed || s.path == record.path;
        if (listed)
            continue;
        scans.push_back(record);
        // The record is kept even when there is no list to show it in.
        if (!mainWindow || !mainWindow->filesList)
            continue;
        auto* row = new QTreeWidgetItem;
        row->setText(0, latin1(pathFileName(record.path)));
        // Shown in the platform's form; the suite's form is the row's key.
        row->setText(1, nativeQPath(record.path));
        // The path is stored as raw bytes, so the key survives unchanged whatever conversion
        // column 1 applies for display.
        row->setData(1, Qt::UserRole, QByteArray::fromStdString(record.path));
        row->setText(2, latin1(scannerId));
        row->setText(3, QString::number(sizeX));
        row->setText(4, QString::number(sizeY));
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        row->setCheckState(0, record.completed ? Qt::Checked : Qt::Unchecked);
        mainWindow->filesList->addTopLevelItem(row);
    }
    processorlog::setProcessingStatus("");
}

void ScanProcesser::removeScan(const std::string& path)
{
    // One match is enough because addScans keeps paths unique. Returning straight after the erase
    // also matters, since erase invalidates the iterator. The row in the window's list is not
    // touched here.
    for (auto it = scans.begin(); it != scans.end(); ++it)
        if (it->path == path) {
            scans.erase(it);
            return;
        }
}

void ScanProcesser::markScanCompleted(const std::string& path)
{
    for (ScanProperties& s : scans)
        if (s.path == path) {
            s.completed = true;
            return;
        }
}

void ScanProcesser::clear()
{
    // Destroys the tasks, so pointers obtained from findTaskByType or findTaskByName dangle
    // afterwards. The item index is dropped without deleting the tree items, and the base folder
    // stays as it was.
    tasks.clear();
    scans.clear();
    parameterItems.clear();
}

void ScanProcesser::addTask(ScanProcesserAction* task, bool enabled)
{
    // Ownership passes to the list here, whether or not there is a window. The enabled argument
    // goes no further than the check box of the top item.
    tasks.emplace_back(task);
    const bool editable = readIntOption("ConverterOptions", "OptionsEditable", 1) != 0;
    if (!mainWindow || !mainWindow->actionsList)
        return;
    // Built apart from the tree, so that filling the items signals no change.
    auto* top = new QTreeWidgetItem;
    top->setText(0, latin1(task->getName()));
    top->setCheckState(0, enabled ? Qt::Checked : Qt::Unchecked);
    // The OptionsEditable option governs the int and double values alone; the string and bool
    // items below get fixed flags.
    const Qt::ItemFlags valueFlags = editable ? (Qt::ItemIsEnabled | Qt::ItemIsEditable) : Qt::ItemIsEnabled;
    std::vector<std::pair<std::string, QTreeWidgetItem*>> indexed;
    for (const auto& [key, value] : task->getIntParameters()) {
        auto* item = new QTreeWidgetItem(QStringList{latin1(key), QString::number(value)});
        item->setFlags(valueFlags);
        top->addChild(item);
        indexed.emplace_back(key, item);
    }
    for (const auto& [key, value] : task->getDoubleParameters()) {
        auto* item = new QTreeWidgetItem(QStringList{latin1(key), QString::number(value, 'f', 4)});
        item->setFlags(valueFlags);
        top->addChild(item);
        indexed.emplace_back(key, item);
    }
    for (const auto& [key, value] : task->getStringParameters()) {
        // The tree shows the tag of a string parameter, not its text.
        auto* item = new QTreeWidgetItem(QStringList{latin1(key), QString::number(value.tag)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        top->addChild(item);
        indexed.emplace_back(key, item);
    }
    for (const auto& [key, value] : task->getBoolParameters()) {
        // Bool items carry their value in the check box and are left out of the index, so
        // parameterItem does not find them.
        auto* item = new QTreeWidgetItem(QStringList{latin1(key)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
        top->addChild(item);
    }
    // emplace keeps an existing entry. When two tasks share a key, parameterItem goes on returning
    // the item of the task added first.
    for (const auto& [key, item] : indexed)
        parameterItems.emplace(key, item);
    mainWindow->actionsList->addTopLevelItem(top);
    mainWindow->actionsList->resizeColumnToContents(0);
    mainWindow->actionsList->resizeColumnToContents(1);
}

ScanProcesserAction* ScanProcesser::findTaskByType(int type) const
{
    // Returns a borrowed pointer to the first match in the order of adding, or null.
    for (const auto& task : tasks)
        if (task && task->getType() == type)
            return task.get();
    return nullptr;
}

ScanProcesserAction* ScanProcesser::findTaskByName(const std::string& name) const
{
    for (const auto& task : tasks)
        if (task && task->getName() == name)
            return task.get();
    return nullptr;
}

bool ScanProcesser::setTaskBool(const std::string& taskName, const std::string& key, bool value)
{
    ScanProcesserAction* task = findTaskByName(taskName);
    // A task or key that does not exist gives false and changes nothing.
    if (!task || !task->setBoolParameter(key, value))
        return false;
    // Range data goes with the bubble image, so switching it on also ticks that task in the
    // window. Switching it off leaves the tick alone.
    if (key == "Generate with Range Data" && task->getBoolParameter(key) && mainWindow)
        mainWindow->setTaskChecked("Generate Bubble Image", true);
    return true;
}

bool ScanProcesser::setTaskInt(const std::string& taskName, const std::string& key, int value)
{
    ScanProcesserAction* task = findTaskByName(taskName);
    return task && task->setIntParameter(key, value);
}

bool ScanProcesser::setTaskDouble(const std::string& taskName, const std::string& key, double value)
{
    ScanProcesserAction* task = findTaskByName(taskName);
    return task && task->setDoubleParameter(key, value);
}

bool ScanProcesser::setTaskText(const std::string& taskName, const std::string& key, const std::string& text, int tag)
{
    ScanProcesserAction* task = findTaskByName(taskName);
    return task && task->setStringParameter(key, StringParameter{text, tag});
}

bool ScanProcesser::runTask(const std::string& taskName, const std::string& outputBasePath, WZCImage& image)
{
    for (const auto& task : tasks) {
        // Tasks of type ReadScanOptionsTask hold settings and are passed over, even when their
        // name is the one asked for. The other runTask and taskActsOn use the same test and have
        // to stay in step with it.
        if (!task || task->getType() == ReadScanOptionsTask || task->getName() != taskName)
            continue;
        // The folder is written into the task and remains there after the run, unlike in the const
        // overload, which passes it as an argument.
        task->setBaseFolder(baseFolder);
        return task->run(image, outputBasePath);
    }
    return false;
}

bool ScanProcesser::runTask(const std::string& taskName, const std::string& outputBasePath, WZCImage& image,
                            const std::string& scanBaseFolder) const
{
    for (const auto& task : tasks) {
        if (!task || task->getType() == ReadScanOptionsTask || task->getName() != taskName)
            continue;
        return task->run(image, outputBasePath, scanBaseFolder);
    }
    return false;
}

bool ScanProcesser::taskActsOn(const std::string& taskName, bool foreignScan) const
{
    for (const auto& task : tasks) {
        if (!task || task->getType() == ReadScanOptionsTask || task->getName() != taskName)
            continue;
        // The first task that passes the filter decides, just as in runTask; later ones of the
        // same name are not asked.
        return task->actsOn(foreignScan);
    }
    return false;
}

// Goes through the scans in order and writes the same parameters each time, so the last scan with
// a known model decides. With an Alder scan followed by a Birch scan, and no options set, the
// range limits end as 800 to 53500.
void ScanProcesser::applyScannerModelDefaults()
{
    WZCImage image;
    int maxRange = 0, minRange = 0, maxIntensity = 0, minIntensity = 0;
    double deadRegion = 24.0;
    for (const ScanProperties& scan : std::vector<ScanProperties>(scans)) {
        const int status = image.loadFile(scan.path, 1, 24.0f);
        // A file of unrecognised format takes the row for -1, Alder. A recognised one with a code
        // outside the table is skipped and leaves the earlier values in place.
        const ScannerModelDefaults* model =
            status == ScanUnrecognisedFormat ? scannerModelDefaults(-1) : scannerModelDefaults(image.getScannerType());
        if (!model)
            continue;
        const std::string name = model->name;
        // The table supplies the fallback, and an option such as "RangeLimitMaxAlder" overrides
        // it.
        maxRange = readIntOption("ConverterOptions", "RangeLimitMax" + name, model->rangeMax);
        minRange = readIntOption("ConverterOptions", "RangeLimitMin" + name, model->rangeMin);
        maxIntensity = readIntOption("ConverterOptions", "IntensityLimitMax" + name, model->intensityMax);
        minIntensity = readIntOption("ConverterOptions", "IntensityLimitMin" + name, model->intensityMin);
        // The angle passes through float, so an option of 24.1 is stored and shown as 24.10000038.
        deadRegion = float(readDoubleOption("ConverterOptions", "DeadRegionAngle" + name, model->deadRegion));

        auto showValue = [&](const std::string& key, const QString& text) {
            if (QTreeWidgetItem* item = parameterItem(key))
                item->setText(1, text);
        };
        auto applyInt = [&](const char* task, const char* key, int value) {
            // The tree text changes only after the task has accepted the value, which keeps the
            // two from drifting apart when the task or key is absent.
            if (setTaskInt(task, key, value))
                showValue(key, QString::number(value));
        };
        applyInt("Limit Range", "maxRange", maxRange);
        applyInt("Limit Range", "minRange", minRange);
        applyInt("Limit Intensity", "maxIntensity", maxIntensity);
        applyInt("Limit Intensity", "minIntensity", minIntensity);
        if (setTaskDouble("Read Scan Options", "Dead Region (in degrees)", deadRegion))
            showValue("Dead Region (in degrees)", QString::number(deadRegion, 'f', 8));
    }
}
