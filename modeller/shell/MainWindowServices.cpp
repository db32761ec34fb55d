#include "MainWindowServices.h"

#include "GlobalVariables.h"
#include "PyxFunctionality.h"

#include <scan/support/ColourNames.h>

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <array>

namespace {

QPointer<QWidget> mainWindow;
QPointer<QWidget> workspace;
QPointer<QWidget> workspaceBackground;
QPointer<QTextEdit> statusField;

QStringList toolkitFileDialog(FileDialogRequest& request)
{
    QFileDialog dialog(request.parent, request.caption, request.startIn, request.filter);
    dialog.setObjectName(request.objectName);
    dialog.setOption(QFileDialog::DontResolveSymlinks, true);
    switch (request.kind) {
    case FileDialogRequest::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogRequest::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileDialogRequest::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!request.selectedFilter.isEmpty())
        dialog.selectNameFilter(request.selectedFilter);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    request.selectedFilter = dialog.selectedNameFilter();
    return accepted ? dialog.selectedFiles() : QStringList();
}

FileDialogEntry dialogEntry = toolkitFileDialog;

// Colours that the shared name table does not hold and Qt does not know.
struct OwnColour {
    const char* name;
    QRgb rgb;
};
constexpr std::array<OwnColour, 2> ownColours = {{
    {"LightRed", qRgb(255, 128, 128)},
    {"taupe", qRgb(72, 60, 50)},
}};

}  // namespace

QApplication* getApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }
bool hasMainWindow() { return !mainWindow.isNull(); }
QWidget* getMainWindow() { return mainWindow.data(); }
QWidget* getWorkspace() { return workspace.data(); }
QWidget* getWorkspaceBackground() { return workspaceBackground.data(); }
QTextEdit* getStatusTextField() { return statusField.data(); }

void registerMainWindow(QWidget* window, QWidget* space, QWidget* background, QTextEdit* field)
{
    mainWindow = window;
    workspace = space;
    workspaceBackground = background;
    statusField = field;
}

GlobalVariables* currentOptions()
{
    unionType out(nullptr);
    if (getPyxFnc(&out, 1, 2, 0, 0) != 0)
        return nullptr;
    return static_cast<GlobalVariables*>(out.p);
}

QIcon* iconSetFromXpm(const char** xpm)
{
    const QImage image(xpm);
    return new QIcon(QPixmap::fromImage(image));
}

QColor colourByName(const std::string& name)
{
    for (const auto& own : ownColours)
        if (name == own.name)
            return QColor(own.rgb);
    const QColor colour = namedColour(name);
    return colour.isValid() ? colour : QColor(Qt::black);
}

QColor colourByIndex(int n)
{
    static constexpr std::array<const char*, 35> names = {
        "white", "green", "blue", "yellow", "cyan", "magenta", "DarkRed",
        "DarkGreen", "DarkBlue", "LightRed", "LightGreen", "LightBlue", "LightYellow", "LightCyan",
        "purple", "lavender", "SeaGreen", "chocolate", "goldenrod", "NavyBlue", "wheat",
        "turquoise", "firebrick", "plum", "thistle", "chartreuse", "salmon", "orange",
        "OliveDrab", "taupe", "linen", "sienna", "tomato", "pink", "red"};
    if (n < 0 || n >= static_cast<int>(names.size()))
        return colourByName("black");
    return colourByName(names[static_cast<std::size_t>(n)]);
}

void setRichTextFontSize(QTextEdit* field, int size)
{
    if (!field || size <= 0)
        return;
    QFont font = field->document()->defaultFont();
    font.setPointSize(size);
    field->document()->setDefaultFont(font);
}

namespace {

void appendStatus(const char* text, const QColor& colour)
{
    QTextEdit* field = statusField.data();
    if (!field)
        return;
    QTextDocument* document = field->document();
    // Keep the field short: at most four paragraphs after the append.
    while (document->blockCount() > 3) {
        QTextCursor cursor(document->firstBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    field->setTextColor(colour);
    if (GlobalVariables* options = currentOptions())
        setRichTextFontSize(field, options->StatusAreaFontSize);
    const QString message = QString::fromLocal8Bit(text ? text : "");
    // Only a message that says it is rich text is taken as markup; anything
    // else (a path with "<", a name containing "qt") is shown as written.
    const bool rich = message.trimmed().startsWith("<qt>", Qt::CaseInsensitive) ||
                      message.trimmed().startsWith("<qt ", Qt::CaseInsensitive);
    field->append(rich ? message : "<qt>" + message.toHtmlEscaped() + "</qt>");
    if (QScrollBar* bar = field->verticalScrollBar())
        bar->setValue(bar->maximum());
}

}  // namespace

int showStatusMessage(const char* text)
{
    appendStatus(text, Qt::black);
    return 0;
}

void showStatusMessageColoured(const char* text, const char* colourName)
{
    appendStatus(text, colourByName(colourName ? colourName : "black"));
}

void setWaitCursor()
{
    if (getApplication())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void restoreCursor()
{
    if (getApplication())
        QApplication::restoreOverrideCursor();
}

void setWidgetPalette(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, colour);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    widget->setPalette(palette);
}

void unsetWidgetPalette(QWidget* widget)
{
    if (widget)
        widget->setPalette(QPalette());
}

FileDialogEntry setFileDialogEntry(FileDialogEntry entry)
{
    FileDialogEntry previous = dialogEntry;
    dialogEntry = entry ? entry : toolkitFileDialog;
    return previous;
}

QStringList runFileDialog(FileDialogRequest& request)
{
    // A start in a drive's root ("c:\\") names nothing on this platform: the
    // user's own folder is where such a browse begins here.
    const QString start = request.startIn.trimmed();
    if (start.size() >= 2 && start.size() <= 3 && start[0].isLetter() && start[1] == QLatin1Char(':') &&
        (start.size() == 2 || start[2] == QLatin1Char('\\') || start[2] == QLatin1Char('/')))
        request.startIn = QDir::homePath();
    return dialogEntry(request);
}

std::string fileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

bool popupFileDialog(std::string& name, const QString& startIn, const QString& filter, QWidget* parent,
                     const QString& caption, bool open)
{
    FileDialogRequest request;
    request.kind = open ? FileDialogRequest::OpenFile : FileDialogRequest::SaveFile;
    request.parent = parent;
    request.objectName = "fileBrowser";
    request.caption = caption;
    request.startIn = startIn;
    request.filter = filter;
    request.selectedFilter = filter;
    const QStringList chosen = runFileDialog(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    name = fileSystemName(chosen.first());
    return true;
}

QStringList popupOpenFilesDialog(const QString& filter, const QString& startIn, QWidget* parent,
                                 const QString& caption)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFiles;
    request.parent = parent;
    request.objectName = "fileBrowser";
    request.caption = caption;
    request.startIn = startIn;
    request.filter = filter;
    request.selectedFilter = filter;
    return runFileDialog(request);
}

QString popupDirectoryDialog(const QString& startIn, QWidget* parent, const QString& caption)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.parent = parent;
    request.objectName = "dirBrowser";
    request.caption = caption;
    request.startIn = startIn;
    const QStringList chosen = runFileDialog(request);
    return chosen.isEmpty() ? QString() : chosen.first();
}
