#include "ScanProcesserWidget.h"

#include "ReaderErrorBox.h"

#include "GlobalOptionsFileParser.h"
#include "ProcessorLog.h"
#include "ScanProcesserAction.h"
#include "SplashScreen.h"

#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scanexchange/ProcessingHooks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <iostream>

namespace {

ScanProcesserWidget* theMainWindow = nullptr;

// Asked by the readers, on whichever thread converts the scan.
bool stopRequestedByWindow() { return theMainWindow && theMainWindow->stopRequested(); }

QString latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

}  // namespace

ScanProcesserWidget* mainProcessorWindow() { return theMainWindow; }

std::string scanPathOfRow(const QTreeWidgetItem* row)
{
    const QVariant stored = row->data(1, Qt::UserRole);
    return stored.isValid() ? stored.toByteArray().toStdString() : row->text(1).toLatin1().toStdString();
}

ScanProcesserWidget::ScanProcesserWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("Pyx Ferrowin"));
    registerProcessorResources();
    setWindowIcon(QIcon(QStringLiteral(":Icons/Server Pie 64 n p.png")));

    scanProcesserLayout = new QVBoxLayout(this);
    scanProcesserLayout->setObjectName("scanProcesserLayout");
    scanProcesserLayout->setContentsMargins(11, 11, 11, 11);
    scanProcesserLayout->setSpacing(6);

    controlGroupBox = new QGroupBox(this);
    controlGroupBox->setObjectName("controlGroupBox");
    auto* controlLayout = new QVBoxLayout(controlGroupBox);
    controlLayout->setObjectName("controlGroupBoxLayout");
    actionsList = new QTreeWidget(controlGroupBox);
    actionsList->setObjectName("actionsList");
    actionsList->setColumnCount(2);
    actionsList->setSortingEnabled(false);
    actionsList->setContextMenuPolicy(Qt::CustomContextMenu);
    controlLayout->addWidget(actionsList);
    destGroup = new QGroupBox(controlGroupBox);
    destGroup->setObjectName("destGroup");
    auto* destLayout = new QHBoxLayout(destGroup);
    destLayout->setObjectName("destLayout");
    destLayout->setContentsMargins(11, 11, 11, 11);
    destLayout->setSpacing(6);
    lineDest = new QLineEdit(destGroup);
    lineDest->setObjectName("lineDest");
    destLayout->addWidget(lineDest);
    pushButton5 = new QPushButton(destGroup);
    pushButton5->setObjectName("pushButton5");
    destLayout->addWidget(pushButton5);
    controlLayout->addWidget(destGroup);
    scanProcesserLayout->addWidget(controlGroupBox);

    filesGroup = new QGroupBox(this);
    auto* filesLayout = new QVBoxLayout(filesGroup);
    filesList = new QTreeWidget(filesGroup);
    filesList->setObjectName("filesList");
    filesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesList->setContextMenuPolicy(Qt::CustomContextMenu);
    filesLayout->addWidget(filesList);
    buttonGo = new QPushButton(filesGroup);
    buttonGo->setObjectName("buttonGo");
    filesLayout->addWidget(buttonGo);
    scanProcesserLayout->addWidget(filesGroup);

    layout2 = new QWidget(this);
    layout2->setObjectName("layout2");
    auto* statusLayout = new QVBoxLayout(layout2);
    statusLayout->setObjectName("layout8");
    statusLayout->setContentsMargins(11, 11, 11, 11);
    statusLayout->setSpacing(6);
    currentScanLabel = new QLabel(layout2);
    statusLayout->addWidget(currentScanLabel);
    progressLabel = new QLabel(layout2);
    progressLabel->setObjectName("progressLabel");
    statusLayout->addWidget(progressLabel);
    progressBar = new QProgressBar(layout2);
    progressBar->setObjectName("progressBar");
    progressBar->setMaximum(5);
    statusLayout->addWidget(progressBar);
    scanProcesserLayout->addWidget(layout2);

    generalMenu = new QMenu(filesList);
    generalMenu->addAction("Add Scans", this, &ScanProcesserWidget::addScansViaRightClickMenu);
    generalMenu->addAction("Remove All", this, &ScanProcesserWidget::removeAllFiles);
    generalMenu->addAction("Set All Images As Completed", this, &ScanProcesserWidget::setAllImagesAsCompleted);
    pasteAction = generalMenu->addAction("Paste", this, &ScanProcesserWidget::pasteInScans);
    itemMenu = new QMenu(filesList);
    itemMenu->addAction("Remove selection from list", this, &ScanProcesserWidget::removeSelectedScansFromList);

    languageChange();
    resize(QSize(700, 483).expandedTo(minimumSizeHint()));

    theMainWindow = this;
    processorlog::setProgressWidgets(progressLabel, progressBar);
    processorlog::installProcessorHooks();
    processing::Hooks hooks = processing::hooks();
    hooks.stopRequested = stopRequestedByWindow;
    processing::installHooks(hooks);
    registrationBuffers.release();

    connect(actionsList, &QTreeWidget::itemClicked, this, &ScanProcesserWidget::slotClicked);
    connect(actionsList, &QTreeWidget::itemChanged, this, &ScanProcesserWidget::slotOptionChanged);
    connect(pushButton5, &QPushButton::clicked, this, &ScanProcesserWidget::selectDestination);
    connect(buttonGo, &QPushButton::clicked, this, &ScanProcesserWidget::addScansViaRightClickMenu);
    connect(filesList, &QTreeWidget::customContextMenuRequested, this,
            &ScanProcesserWidget::filesListRMBMenuRequested);

    controlGroupBox->setEnabled(false);
    pushButton5->setEnabled(false);
    filesGroup->setEnabled(true);
    skipAnalysisRequested = false;
}

ScanProcesserWidget::~ScanProcesserWidget()
{
    registrationBuffers.release();
    if (theMainWindow == this) {
        processorlog::setProgressWidgets(nullptr, nullptr);
        processing::Hooks hooks = processing::hooks();
        hooks.stopRequested = nullptr;
        processing::installHooks(hooks);
        theMainWindow = nullptr;
    }
}

void ScanProcesserWidget::languageChange()
{
    setWindowTitle(tr("Pyx Ferrowin "));
    actionsList->clear();
    actionsList->setHeaderLabels({tr("Tasks"), QString()});
    filesList->clear();
    filesList->setHeaderLabels(
        {tr("Name"), tr("Path"), tr("Scanner ID"), tr("SizeX"), tr("SizeY"), tr("Registered")});
    buttonGo->setText(tr("Add Scans"));
    pushButton5->setText(tr("Browse"));
    controlGroupBox->setTitle("Control");
    filesGroup->setTitle("Files");
    currentScanLabel->setText(QString());
    destGroup->setTitle(tr("Destination Directory"));
}

void ScanProcesserWidget::rewireButton(void (ScanProcesserWidget::*from)(), void (ScanProcesserWidget::*to)(),
                                       const char* text)
{
    if (from)
        disconnect(buttonGo, &QPushButton::clicked, this, from);
    connect(buttonGo, &QPushButton::clicked, this, to);
    buttonGo->setText(tr(text));
}

void ScanProcesserWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    runState = 2;
    stopFlag = true;
    processorlog::logLine("GUI Signaled to exit");
}

void ScanProcesserWidget::setTaskChecked(const std::string& name, bool on)
{
    const QString text = latin1(name);
    for (QTreeWidgetItem* item = actionsList->topLevelItem(0); item; item = actionsList->itemBelow(item))
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->text(0) == text)
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void ScanProcesserWidget::setRegisteredText(const std::string& path, bool registered)
{
    for (int i = 0; i < filesList->topLevelItemCount(); ++i)
        if (scanPathOfRow(filesList->topLevelItem(i)) == path) {
            filesList->topLevelItem(i)->setText(5, registered ? "Yes" : "No");
            return;
        }
}

void ScanProcesserWidget::refreshProcessedFlag(ScanProperties& properties)
{
    for (int i = 0; i < filesList->topLevelItemCount(); ++i)
        if (scanPathOfRow(filesList->topLevelItem(i)) == properties.path) {
            properties.completed = filesList->topLevelItem(i)->checkState(0) == Qt::Checked;
            return;
        }
}

std::string ScanProcesserWidget::userSettingsDirectory()
{
    const char* home = std::getenv("HOME");
    if (!home)
        home = std::getenv("TEMP");
    return std::string(home ? home : "") + "\\";
}

void ScanProcesserWidget::selectDestination()
{
    QString answer;
    if (chooseFolderHook)
        answer = chooseFolderHook();
    else
        answer = QFileDialog::getExistingDirectory(this, "Choose a directory", lineDest->text(),
                                                   QFileDialog::ShowDirsOnly);
    if (answer.isEmpty())
        return;
    destinationText = pathFromQString(answer);
    lineDest->setText(nativeQPath(destinationText));
}

void ScanProcesserWidget::filesListRMBMenuRequested(QPoint pos)
{
    if (runState != 1)
        return;
    if (filesList->itemAt(pos)) {
        itemMenu->popup(filesList->viewport()->mapToGlobal(pos + QPoint(0, itemMenu->height())));
        return;
    }
    pasteAction->setEnabled(readClipboardScanList(nullptr));
    generalMenu->popup(filesList->viewport()->mapToGlobal(pos + QPoint(0, int(generalMenu->height() / 2.0))));
}

void ScanProcesserWidget::resetButton() { removeAllFiles(); }

void ScanProcesserWidget::removeAllFiles()
{
    filesList->selectAll();
    if (!filesList->selectedItems().isEmpty())
        removeSelectedScansFromList();
}

void ScanProcesserWidget::removeSelectedScansFromList()
{
    const QList<QTreeWidgetItem*> selected = filesList->selectedItems();
    for (QTreeWidgetItem* row : selected) {
        const std::string path = scanPathOfRow(row);
        delete row;
        if (processer)
            processer->removeScan(path);
        forgetReaderError(path);
    }
    if (buttonGo->text() == tr("Reset"))
        rewireButton(&ScanProcesserWidget::resetButton, &ScanProcesserWidget::addScansViaRightClickMenu, "Add Scans");
    else if (buttonGo->text() == tr("Process"))
        rewireButton(&ScanProcesserWidget::processButton, &ScanProcesserWidget::addScansViaRightClickMenu,
                     "Add Scans");
}

void ScanProcesserWidget::setAllImagesAsCompleted()
{
    for (int i = 0; i < filesList->topLevelItemCount(); ++i)
        filesList->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void ScanProcesserWidget::skipScanAnalysis()
{
    skipAnalysisRequested = true;
    buttonGo->setText(tr("Skipping Analysis....."));
    buttonGo->setEnabled(false);
    QCoreApplication::processEvents();
}

// ---- task builders ----------------------------------------------------------

void ScanProcesserWidget::addConverterTasks()
{
    if (!processer)
        return;
    auto make = [&](int type) {
        auto* task = new ScanProcesserAction(processer);
        task->setType(type);
        return task;
    };
    ScanProcesserAction* options = make(ReadScanOptionsTask);
    options->addDoubleParameter("Dead Region (in degrees)",
                                float(readDoubleOption("ConverterOptions", "DeadRegionAngle", 24.0)));
    options->addBoolParameter("Make output files half resolution",
                              readIntOption("ConverterOptions", "HalfResolutionOutput", 0) == 1);
    processer->addTask(options, true);

    ScanProcesserAction* mixed = make(MaskMixedPixelTask);
    mixed->addIntParameter("maxNeighbours", readIntOption("ConverterOptions", "MaskMixedMaxNeighbours", 2));
    mixed->addDoubleParameter("rejectionAngle", readDoubleOption("ConverterOptions", "MaskMixedRejectionAngle", 5.0));
    readIntOption("ConverterOptions", "MixPixOn", 1);
    processer->addTask(mixed, true);

    processer->addTask(make(GenerateRegistrationFileTask), readIntOption("ConverterOptions", "UseIniOn", 0) == 1);
    if (externalTransformEnabled)
        processer->addTask(make(ApplyExternalTransformTask),
                           readIntOption("ConverterOptions", "ApplyExtTransOn", 0) == 1);

    ScanProcesserAction* additional = make(AdditionalOptionsTask);
    additional->addBoolParameter("Apply Colour Bubble Correction",
                                 readIntOption("ImporterOptions", "ColourBubbleCorrection", 0) == 1);
    processer->addTask(additional, true);
}

void ScanProcesserWidget::addImporterTasks()
{
    if (!processer)
        return;
    auto* xyz = new ScanProcesserAction(processer);
    xyz->setType(GenerateXyzFileTask);
    processer->addTask(xyz, readIntOption("ImporterOptions", "GenerateXYZOn", 1) == 1);
    auto* colour = new ScanProcesserAction(processer);
    colour->setType(ExtractColourTask);
    processer->addTask(colour, readIntOption("ImporterOptions", "ExtractColour", 1) == 1);
}

void ScanProcesserWidget::addCommonTasks()
{
    if (!processer)
        return;
    auto* images = new ScanProcesserAction(processer);
    images->setType(GenerateImagesTask);
    images->addBoolParameter("Create Bubble", true);
    images->addBoolParameter("Create Png", true);
    processer->addTask(images, true);

    auto* intensity = new ScanProcesserAction(processer);
    intensity->setType(LimitIntensityTask);
    intensity->addIntParameter("minIntensity", readIntOption("ConverterOptions", "IntensityLimitMin", 50));
    intensity->addIntParameter("maxIntensity", readIntOption("ConverterOptions", "IntensityLimitMax", 32768));
    processer->addTask(intensity, readIntOption("ConverterOptions", "LimitIntensityOn", 1) == 1);

    auto* range = new ScanProcesserAction(processer);
    range->setType(LimitRangeTask);
    range->addIntParameter("minRange", readIntOption("ConverterOptions", "RangeLimitMin", 300));
    range->addIntParameter("maxRange", readIntOption("ConverterOptions", "RangeLimitMax", 79000));
    processer->addTask(range, readIntOption("ConverterOptions", "LimitRangeOn", 1) == 1);
}

// ---- options tree -------------------------------------------------------------

bool isIntegerText(const QString& text)
{
    for (QChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isDecimalText(const QString& text)
{
    for (QChar c : text)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    return true;
}

void ScanProcesserWidget::slotClicked(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    const bool editable = readIntOption("ConverterOptions", "OptionsEditable", 1) != 0;
    if (item->parent() && column == 1 && editable) {
        editedItem = item;
        editedValueBefore = item->text(1);
        actionsList->editItem(item, 1);
    }
    if (!(item->flags() & Qt::ItemIsUserCheckable) || !processer)
        return;
    const std::string text = item->text(0).toLatin1().toStdString();
    struct Lock {
        const char *task, *section, *on, *locked;
    };
    static const Lock locks[] = {
        {"Generate XYZ File", "ImporterOptions", "GenerateXYZOn", "GenerateXYZLocked"},
        {"Limit Range", "ConverterOptions", "LimitRangeOn", "LimitRangeLocked"},
        {"Limit Intensity", "ConverterOptions", "LimitIntensityOn", "LimitIntensityLocked"},
        {"Mask Mixed Pixel", "ConverterOptions", "MixPixOn", "MixPixLocked"},
        {"Apply External Transform", "ConverterOptions", "ApplyExtTransOn", "ApplyExtTransLocked"},
    };
    const int onDefaults[] = {1, 1, 1, 1, 0};
    for (int i = 0; i < 5; ++i)
        if (text == locks[i].task) {
            const int on = readIntOption(locks[i].section, locks[i].on, onDefaults[i]);
            const int locked = readIntOption(locks[i].section, locks[i].locked, 0);
            if (locked == 1)
                item->setCheckState(0, on == 1 ? Qt::Checked : Qt::Unchecked);
            return;
        }
    const bool checked = item->checkState(0) == Qt::Checked;
    if (text == "Read Scan Options" || text == "Additional Options") {
        item->setCheckState(0, Qt::Checked);
    } else if (text == "Extract Colour (If Available)") {
        readIntOption("ImporterOptions", "ExtractColour", 1);
        extractColourWanted = checked;
    } else if (text == "Apply Colour Bubble Correction") {
        colourBubbleCorrectionWanted = checked;
    } else if (text == "Generate Images") {
        processer->setTaskBool("Generate Images", "Create Png", checked);
        processer->setTaskBool("Generate Images", "Create Bubble", checked);
        for (int i = 0; i < 2 && i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    } else if (text == "Make output files half resolution") {
        processer->setTaskBool("Read Scan Options", text, checked);
    } else if (text == "Create Png" || text == "Create Bubble") {
        processer->setTaskBool("Generate Images", text, checked);
        if (QTreeWidgetItem* parent = item->parent()) {
            const ScanProcesserAction* images = processer->findTaskByName("Generate Images");
            const bool png = images && images->getBoolParameter("Create Png");
            const bool bubble = images && images->getBoolParameter("Create Bubble");
            parent->setCheckState(0, png && bubble ? Qt::Checked
                                                   : (png || bubble ? Qt::PartiallyChecked : Qt::Unchecked));
        }
    }
}

void ScanProcesserWidget::slotOptionChanged(QTreeWidgetItem* item, int column)
{
    if (!item || !item->parent() || column == 0 || !processer)
        return;
    const std::string task = item->parent()->text(0).toLatin1().toStdString();
    const std::string key = item->text(0).toLatin1().toStdString();
    const QString value = item->text(1);
    bool set = false;
    bool tryDecimal = false;
    if (isIntegerText(value)) {
        std::cout << "It's an integer" << std::endl;
        bool ok = false;
        const int number = value.toInt(&ok);
        set = processer->setTaskInt(task, key, ok ? number : 0);
        tryDecimal = !set;
    }
    if (!set && (tryDecimal || !isIntegerText(value)) && isDecimalText(value)) {
        std::cout << "It's a double" << std::endl;
        bool ok = false;
        const double number = value.toDouble(&ok);
        set = processer->setTaskDouble(task, key, ok ? number : 0.0);
    } else if (!set && !isDecimalText(value)) {
        std::cout << "It's a string" << std::endl;
        set = processer->setTaskText(task, key, value.toLatin1().toStdString(), 0);
    }
    if (!set) {
        // The restored text passes through here again; a previous text that
        // is refused as well is left alone instead of looping.
        static bool restoring = false;
        if (restoring)
            return;
        QMessageBox box(QMessageBox::Warning, "Warning", "Bad data", QMessageBox::Ok);
        box.exec();
        restoring = true;
        item->setText(1, editedValueBefore);
        restoring = false;
    }
}
