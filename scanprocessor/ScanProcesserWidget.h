#pragma once

#include "RegistrationPreparation.h"
#include "ScanProcesser.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QHBoxLayout;
class WZCImage;

// The scan processor's one window: the options tree of the tasks, the
// destination folder, the scan list, the action button whose meaning
// follows the state of the work, and the status line with its progress bar.
class ScanProcesserWidget : public QWidget {
    Q_OBJECT
public:
    explicit ScanProcesserWidget(QWidget* parent = nullptr, const char* name = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~ScanProcesserWidget() override;

    // 1 idle, 0 busy, 3 paused, 2 exit requested. The GUI thread's alone.
    int runState = 1;
    // Whether the window was closed during a run: any thread may ask.
    bool stopRequested() const { return stopFlag.load(); }
    bool skipAnalysisRequested = false;
    bool externalTransformEnabled = false;
    std::string destinationText;
    std::string scanBaseFolder;
    RegistrationBuffers registrationBuffers;
    QTreeWidgetItem* editedItem = nullptr;
    QString editedValueBefore;

    void setScanProcesser(ScanProcesser* owner) { processer = owner; }
    ScanProcesser* scanProcesser() const { return processer; }
    void setExternalTransformEnabled(bool on) { externalTransformEnabled = on; }
    void setTaskChecked(const std::string& name, bool on);
    void setRegisteredText(const std::string& path, bool registered);
    void refreshProcessedFlag(ScanProperties& properties);
    static std::string userSettingsDirectory();
    void freeRegistrationBuffers() { registrationBuffers.release(); }

    // Task builders.
    void addConverterTasks();
    void addImporterTasks();
    void addCommonTasks();

    // Adding and analysing scans.
    bool askForScans(std::vector<ScanProperties>& list);
    bool browseForScans(std::vector<ScanProperties>& list);
    static bool readClipboardScanList(std::vector<std::string>* names = nullptr);
    static void appendScanFiles(const std::vector<std::string>& names, std::vector<ScanProperties>& list);
    std::vector<ScanProperties> mergeWithScanList(const std::vector<ScanProperties>& newList);
    void analyseScans(const std::vector<ScanProperties>& list);
    void queryThirdPartyImages();
    void buildOptionsTree(const std::vector<ScanProperties>& list);
    // The options tree tall enough for the rows it shows.
    void fitOptionsTreeHeight();
    void buildAnalysisSummary(std::string& summary, std::string& details);
    void summariseFileTypes(const std::vector<std::string>& extensions, std::string& summary);
    void checkScanRegistration(const std::vector<ScanProperties>& list, std::string& summary, std::string& details);
    bool isScanRegistered(const std::string& path);
    void describeDestination(const std::vector<ScanProperties>& list, std::string& summary);
    void checkColourPhotos(const std::vector<ScanProperties>& list, std::string& summary);

    // The batch.
    // Groups of two or more rows whose scans share a base name, and so the
    // one converted scan the batch would write for them.
    std::vector<std::vector<std::string>> outputClashes();
    // Names every clash in a box and answers false; true when there is none.
    // The box offers to take all but the first scan of each name off the
    // list, which is then analysed again (so "Process" is offered again).
    bool refuseOutputClashes();
    void removeLaterScansOfEachName(const std::vector<std::vector<std::string>>& clashes);
    bool confirmOverwrite(const std::string& destination);
    int listExistingOutputs(const std::string& destination, std::string& lines);
    // Any thread may run it, on scans of its own.
    static void applyOverlapMask(WZCImage& image);
    // What every scan of a batch is converted with, and one scan of it.
    struct BatchPlan;
    struct BatchScan;

    // Project file and target export.
    bool writePxrFile(const std::string& destination);
    std::array<double, 3> computeSystemTranslation(const std::string& destination);

    // The widgets, by their object names.
    QVBoxLayout* scanProcesserLayout = nullptr;
    QGroupBox* controlGroupBox = nullptr;
    QTreeWidget* actionsList = nullptr;
    QGroupBox* destGroup = nullptr;
    QLineEdit* lineDest = nullptr;
    QPushButton* pushButton5 = nullptr;
    QGroupBox* filesGroup = nullptr;
    QTreeWidget* filesList = nullptr;
    QPushButton* buttonGo = nullptr;
    QWidget* layout2 = nullptr;
    QLabel* currentScanLabel = nullptr;
    QLabel* progressLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QMenu* generalMenu = nullptr;
    QMenu* itemMenu = nullptr;
    QAction* pasteAction = nullptr;

    // For tests: answers the file dialogs in place of the user (empty list:
    // cancelled) when set.
    static inline std::function<QStringList()> openFilesHook;
    static inline std::function<QString()> saveFileHook;
    static inline std::function<QString()> chooseFolderHook;
    // The most scans a batch converts at once; 0: as many as the cores and
    // the memory allow. Both are read by runBatch on the GUI thread before
    // its workers start.
    static inline int batchWorkerLimit = 0;
    // For tests: the memory a batch takes as available at its start; 0:
    // what the machine has then.
    static inline int64_t batchAvailableMemory = 0;
    // For tests: called on the thread converting a scan as its conversion
    // comes to each checked row of the options tree (done false) and once
    // past it (done true), whether or not the row's task acts on that scan.
    // Read by runBatch on the GUI thread before its workers start.
    static inline std::function<void(const std::string& scan, const std::string& row, bool done)> batchRowHook;

public slots:
    void slotClicked(QTreeWidgetItem* item, int column);
    void slotOptionChanged(QTreeWidgetItem* item, int column);
    virtual void languageChange();
    virtual void processButton();
    virtual void selectDestination();
    virtual void saveTargetInfo();
    virtual void resetButton();
    virtual void pauseButton();
    virtual void resumeButton();
    virtual void filesListRMBMenuRequested(QPoint pos);
    virtual void pasteInScans();
    virtual void addScansViaRightClickMenu();
    virtual void removeAllFiles();
    virtual void removeSelectedScansFromList();
    virtual void setAllImagesAsCompleted();
    virtual void skipScanAnalysis();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Connects the action button to one slot with its text.
    void rewireButton(void (ScanProcesserWidget::*from)(), void (ScanProcesserWidget::*to)(), const char* text);
    struct BatchView;
    // The batch's scans, several at once on threads of their own; the GUI
    // thread starts them, keeps the window and hands each scan's results
    // over in the order of the list.
    void runBatch();
    void finishBatchScan(BatchScan& scan);
    // The scans finished at the head of those started, in the order of the
    // list, handed over to the window.
    void handOverFinishedScans();
    // A status text (kind 0), progress maximum (1) or value (2) of the
    // batch's scan `index`, on the GUI thread; shown when that scan leads.
    void batchReport(unsigned serial, std::size_t index, int kind, const std::string& text, int value);
    void showBatchLead();
    // The end of a run's status line: "Conversion Finished", its errors, and
    // the scans of other formats left unconverted because no task that
    // converts them was checked.
    std::string finishedStatusText();

    // Of this run: the rows processed, and the foreign scans among them for
    // which nothing that writes a converted scan was selected.
    int processedRows = 0;
    int nothingSelectedScans = 0;
    // The scans of this run that were refused (they did not load, or their
    // reader refused them and nothing was written): the project file does
    // not look for outputs of theirs.
    std::vector<std::string> refusedScans;
    bool refusedInThisRun(const std::string& path) const;
    // Of a run the window's closing stopped: the scans converted and those
    // not, for the end of its status line.
    std::string stoppedRunText;
    std::atomic<bool> stopFlag = false;
    BatchView* batchView = nullptr;

    ScanProcesser* processer = nullptr;
};

// The scan processor's one main window (the status functions reach it).
ScanProcesserWidget* mainProcessorWindow();

// The scan's path as the suite keeps it (the row shows the platform's form).
std::string scanPathOfRow(const QTreeWidgetItem* row);

// The eight scan extensions; `foreign` set for the six of other formats.
bool classifyScanFile(const std::string& path, bool* foreign = nullptr);
// Lower-cased extension of each path in order; without keepDuplicates each once.
std::vector<std::string> fileExtensionList(const std::vector<ScanProperties>& list, bool keepDuplicates);
// "Name1;;Name2;;..." of the scan file dialogs.
QString fileDialogFilters();
// The filter of every scan format there is a reader for: the last one.
QString allScanFormatsFilter();
// The "Choose a file" dialog of "Add Scans": several existing files, the
// scan filters, opening on the filter of every format.
void prepareScanFileDialog(QFileDialog& dialog);
// The names typed into the dialog's name field (one name, or several each
// between double quotes), as clean absolute paths in `directory`; a name
// that begins with "~" is in the home folder, as the dialog takes it, unless
// `directory` holds it as typed.
QStringList typedFileNames(const QString& text, const QString& directory);
// The typed names the dialog did not hand back, each once.
QStringList namesNotTaken(const QStringList& typed, const QStringList& chosen);
// A clipboard URI as a suite path: "file:///" or "file:" dropped, percent
// decoding, Latin-1; a Linux path keeps its leading separator.
std::string pathFromUriListEntry(const std::string& entry);
// The two photograph candidates of a native scan, in test order.
std::vector<std::string> colourPhotoCandidates(const std::string& path);
bool isIntegerText(const QString& text);
bool isDecimalText(const QString& text);
