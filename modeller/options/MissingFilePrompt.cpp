#include "MissingFilePrompt.h"

#include "MainWindowServices.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"

#include <QPointer>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include <new>

int missingFileAnswer = 0;
bool missingFileLoopRunning = false;
QString selectedFilterExtension;

namespace {

// The main window owns the dialog: the pointer goes with it.
QPointer<EventMuncherControlPopUp> instance;
MissingFileFoundHook foundHook;

// The nested loop the caller runs while the question is open.
QEventLoop* waitingLoop = nullptr;

}  // namespace

void setMissingFileFoundHook(MissingFileFoundHook hook) { foundHook = std::move(hook); }

EventMuncherControlPopUp::EventMuncherControlPopUp(QWidget* parent, const char* fileName, bool browseMode)
    : QDialog(parent), fileName_(fileName ? fileName : "")
{
    setObjectName("EventMuncherControlPopUp");
    setModal(false);
    resize(439, 105);
    setMinimumSize(0, 105);
    setMaximumSize(32767, 105);
    setWindowTitle("Warning");
    setSizeGripEnabled(false);

    auto* top = new QVBoxLayout(this);
    top->setObjectName("EventMuncherControlPopUpLayout");
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    auto* layout90 = new QVBoxLayout;
    layout90->setObjectName("Layout90");
    top->addLayout(layout90);

    auto* layout89 = new QHBoxLayout;
    layout89->setObjectName("Layout89");
    layout89->setSpacing(6);
    PixmapLabel2 = new QLabel(this);
    PixmapLabel2->setObjectName("PixmapLabel2");
    PixmapLabel2->setMaximumSize(24, 24);
    PixmapLabel2->setScaledContents(true);
    PixmapLabel2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    layout89->addWidget(PixmapLabel2);
    auto* layout88 = new QVBoxLayout;
    layout88->setObjectName("Layout88");
    textLabel = new QLabel(QString::fromStdString("Could not find " + fileName_ + " in the search path."), this);
    textLabel->setObjectName("textLabel");
    textLabel_2 = new QLabel(browseMode ? "Click 'Browse ...' to locate this file."
                                        : "To try again, edit the search path and then click Retry.",
                             this);
    textLabel_2->setObjectName("textLabel_2");
    layout88->addWidget(textLabel);
    layout88->addWidget(textLabel_2);
    layout89->addLayout(layout88);
    layout90->addLayout(layout89);

    auto* layout86 = new QHBoxLayout;
    layout86->setObjectName("Layout86");
    layout86->setSpacing(6);
    retryButton = new QPushButton(browseMode ? "&Browse ..." : "&Retry", this);
    retryButton->setObjectName("retryButton");
    retryButton->setToolTip(browseMode ? "Browse the file system for the file."
                                       : "Edit the search path, and then click here to try reloading this file.");
    retryButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    retryButton->setAutoDefault(true);
    retryButton->setDefault(true);
    ignoreButton = new QPushButton("&Ignore", this);
    ignoreButton->setObjectName("ignoreButton");
    ignoreButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    ignoreButton->setAutoDefault(false);
    ignoreButton->setDefault(false);
    ignoreButton->setToolTip("Ignore this file.");
    ignoreAllButton = new QPushButton("Ignore &All", this);
    ignoreAllButton->setObjectName("ignoreAllButton");
    ignoreAllButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    ignoreAllButton->setAutoDefault(false);
    ignoreAllButton->setToolTip("Ignore all files that cannot be found in the search path.");
    layout86->addWidget(retryButton);
    layout86->addItem(new QSpacerItem(19, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout86->addWidget(ignoreButton);
    layout86->addItem(new QSpacerItem(19, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout86->addWidget(ignoreAllButton);
    layout90->addLayout(layout86);

    if (browseMode)
        connect(retryButton, &QPushButton::released, this, &EventMuncherControlPopUp::browseFile);
    else
        connect(retryButton, &QPushButton::released, this, &EventMuncherControlPopUp::retry);
    connect(ignoreButton, &QPushButton::released, this, &EventMuncherControlPopUp::ignore);
    connect(ignoreAllButton, &QPushButton::released, this, &EventMuncherControlPopUp::ignoreAll);
}

void EventMuncherControlPopUp::setFileName(const std::string& name)
{
    fileName_ = name;
    textLabel->setText(QString::fromStdString("Could not find \"" + name + "\" in the search path."));
}

void EventMuncherControlPopUp::answer(int value)
{
    missingFileAnswer = value;
    answering_ = true;
    hide();
    answering_ = false;
    if (missingFileLoopRunning) {
        missingFileLoopRunning = false;
        if (waitingLoop)
            waitingLoop->exit(0);
    }
}

void EventMuncherControlPopUp::retry() { answer(1); }
void EventMuncherControlPopUp::ignore() { answer(2); }
void EventMuncherControlPopUp::ignoreAll() { answer(3); }

void EventMuncherControlPopUp::reject()
{
    ignoreAll();
    QDialog::reject();
}

void EventMuncherControlPopUp::closeEvent(QCloseEvent* event)
{
    // The window's close button: ignore this one file.
    if (!answering_ && isVisible())
        ignore();
    event->accept();
}

void EventMuncherControlPopUp::browseFile()
{
    std::string chosen;
    const std::string extension = pathExtension(fileName_);
    const bool found = popupFileDialog(chosen, QString(), QString::fromStdString("*." + extension), this,
                                       QString::fromStdString("Search for file " + fileName_), true);
    if (found && !chosen.empty() && foundHook)
        foundHook(fileName_, chosen);
    answer(5);
}

EventMuncherControlPopUp* eventMuncherControlPopUp() { return instance; }

int eventMuncherControlPromptBox(const char* fileName, bool browseMode)
{
    const std::string name = fileName ? fileName : "";
    if (!instance) {
        instance = new (std::nothrow) EventMuncherControlPopUp(getMainWindow(), name.c_str(), browseMode);
        if (!instance)
            return -1;
    }
    missingFileAnswer = 0;
    instance->setFileName(name);
    instance->show();
    return 0;
}

FilterFileDialog::FilterFileDialog(QWidget* parent, const char* name, bool modal) : QFileDialog(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setAcceptMode(QFileDialog::AcceptSave);
}

void FilterFileDialog::setSelection(const QString& text)
{
    selectFile(text);
    selectionText = text;
}

namespace {

// The name without its last extension: from the last point after the last
// separator on.
QString withoutExtension(const QString& name)
{
    const qsizetype separator = std::max(name.lastIndexOf('\\'), name.lastIndexOf('/'));
    const qsizetype point = name.lastIndexOf('.');
    return point > separator ? name.left(point) : name;
}

}  // namespace

void FilterFileDialog::updateFilename(const QString& filter)
{
    const qsizetype point = filter.lastIndexOf('.');
    const qsizetype bracket = filter.lastIndexOf(')');
    QString extension;
    if (point >= 0)
        extension = bracket > point ? filter.mid(point, bracket - point) : filter.mid(point);
    const QString selected = selectedFiles().value(0);
    if (!selected.isEmpty()) {
        QString name = withoutExtension(selected);
        if (name.isEmpty() || name.endsWith('/'))
            name = withoutExtension(selectionText);
        setSelection(name + extension);
    }
    selectedFilterExtension = extension;
}

std::string runFilteredSaveDialog(const FilteredSaveRequest& request)
{
    FilterFileDialog dialog(getMainWindow(), "Save File Dialog", true);
    QStringList filters;
    for (const std::string& filter : request.filters)
        filters << QString::fromStdString(filter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(QString::fromStdString(request.selectedFilter));
    dialog.setWindowTitle(QString::fromStdString(request.caption));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(nativeQPath(request.directory));
    dialog.setSelection(nativeQPath(request.selection));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, &FilterFileDialog::updateFilename);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return pathFromQString(dialog.selectedFiles().front());
}

void installFilteredSaveDialog()
{
    FilteredSaveDialogSlots& dialog = filteredSaveDialog();
    dialog.run = runFilteredSaveDialog;
    dialog.lastExtension = [] { return selectedFilterExtension.toStdString(); };
}

// The nested loop a caller runs on the question: shown elsewhere, it is
// left by the answer.
int waitForMissingFileAnswer()
{
    QEventLoop loop;
    waitingLoop = &loop;
    missingFileLoopRunning = true;
    if (instance && instance->isVisible())
        loop.exec();
    missingFileLoopRunning = false;
    waitingLoop = nullptr;
    return missingFileAnswer;
}
