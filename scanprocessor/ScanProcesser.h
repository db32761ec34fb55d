#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;
class QWidget;
class ScanProcesserAction;
class ScanProcesserWidget;
class WZCImage;

// One scan of the batch.
class ScanProperties {
public:
    ScanProperties() = default;
    explicit ScanProperties(const std::string& path, bool completed = false) : path(path), completed(completed) {}
    ScanProperties(const ScanProperties&) = default;
    ScanProperties& operator=(const ScanProperties&) = default;
    virtual ~ScanProperties() = default;

    std::string path;
    bool completed = false;
};

// The task list of the batch with the records of its scans. Fills the main
// window's options tree ("actionsList") and scan list ("filesList") when it
// has a window.
class ScanProcesser {
public:
    explicit ScanProcesser(ScanProcesserWidget* mainWindow);
    virtual ~ScanProcesser();
    ScanProcesser(const ScanProcesser&) = delete;
    ScanProcesser& operator=(const ScanProcesser&) = delete;

    void addScans(const std::vector<ScanProperties>& records);
    void removeScan(const std::string& path);
    void markScanCompleted(const std::string& path);
    void clear();

    void addTask(ScanProcesserAction* task, bool enabled);
    ScanProcesserAction* findTaskByType(int type) const;
    ScanProcesserAction* findTaskByName(const std::string& name) const;

    bool setTaskBool(const std::string& taskName, const std::string& key, bool value);
    bool setTaskInt(const std::string& taskName, const std::string& key, int value);
    bool setTaskDouble(const std::string& taskName, const std::string& key, double value);
    bool setTaskText(const std::string& taskName, const std::string& key, const std::string& text, int tag);

    void setBaseFolder(const std::string& folder) { baseFolder = folder; }
    const std::string& getBaseFolder() const { return baseFolder; }

    bool runTask(const std::string& taskName, const std::string& outputBasePath, WZCImage& image);
    // The same with the scan's base folder handed to the task for this run
    // alone: the tasks are shared by the scans converted side by side.
    bool runTask(const std::string& taskName, const std::string& outputBasePath, WZCImage& image,
                 const std::string& scanBaseFolder) const;
    // Whether the task runTask runs by that name changes anything of a scan
    // of that kind (no task by the name changes nothing).
    bool taskActsOn(const std::string& taskName, bool foreignScan) const;

    void applyScannerModelDefaults();

    const std::vector<ScanProperties>& getScans() const { return scans; }
    const std::vector<std::unique_ptr<ScanProcesserAction>>& getTasks() const { return tasks; }
    QTreeWidgetItem* parameterItem(const std::string& key) const;
    ScanProcesserWidget* getMainWindow() const { return mainWindow; }
    // Parent of the boxes the tasks show.
    QWidget* dialogParent() const;

private:
    std::vector<ScanProperties> scans;
    std::vector<std::unique_ptr<ScanProcesserAction>> tasks;
    std::map<std::string, QTreeWidgetItem*> parameterItems;
    std::string baseFolder;
    ScanProcesserWidget* mainWindow;
};

// The five lock keys of the locked configuration are all set; read in order,
// stopping at the first that is 0.
bool allTasksLocked();

// The scanner models by type code: -1 Alder, 0 Birch, 1 Cedar, 2 Dogwood.
struct ScannerModelDefaults {
    const char* name;
    int rangeMax, rangeMin, intensityMax, intensityMin;
    double deadRegion;
};
// Null for a code outside the four.
const ScannerModelDefaults* scannerModelDefaults(int scannerType);
