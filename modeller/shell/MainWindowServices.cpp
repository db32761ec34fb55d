/*
 * Forwards window, status, cursor and dialog calls to function pointers in the shared
 * ShellToolkit. The pointers are read at call time, so callers work before the widget part is
 * installed and pick it up afterwards. A null pointer makes the call do nothing, answer a null
 * window or count as a cancelled dialog. The popup functions fill a FileDialogRequest and go
 * through runFileDialog, where an entry set by setFileDialogEntry takes precedence over the
 * toolkit's.
 */
#include "MainWindowServices.h"

#include "ColourNames.h"
#include "GlobalVariables.h"
#include "PyxFunctionality.h"
#include "ShellToolkit.h"

#include <QDir>
#include <QFile>

#include <array>

namespace {

// Colours that the shared name table does not hold and Qt does not know.
struct OwnColour {
    const char* name;
    QRgb rgb;
};
constexpr std::array<OwnColour, 2> ownColours = {{
    {"LightRed", qRgb(255, 128, 128)},
    {"taupe", qRgb(72, 60, 50)},
}};

// Null while the toolkit's dialog answers.
FileDialogEntry dialogEntry = nullptr;

// Without the widget part nobody can choose: the dialog is cancelled.
QStringList nothingChosen(FileDialogRequest&) { return {}; }

FileDialogEntry toolkitDialog()
{
    const FileDialogEntry toolkit = shellToolkit().fileDialog;
    return toolkit ? toolkit : nothingChosen;
}

}  // namespace

bool hasMainWindow() { return getMainWindow() != nullptr; }

// Null in two cases: no widget part is installed, or it is installed but has no window at the
// moment. Callers have to check the result each time.
QWidget* getMainWindow()
{
    QWidget* (*const window)() = shellToolkit().mainWindow;
    return window ? window() : nullptr;
}

GlobalVariables* currentOptions()
{
    // Starts as a null pointer; a non-zero return from getPyxFnc counts as "no options". The cast
    // below is unchecked and relies on item 2 being a GlobalVariables.
    unionType out(nullptr);
    if (getPyxFnc(&out, 1, 2, 0, 0) != 0)
        return nullptr;
    return static_cast<GlobalVariables*>(out.p);
}

QColor colourByName(const std::string& name)
{
    // Our own names are tried first and compare case-sensitively: "LightRed" gives 255, 128, 128
    // here, while "lightred" goes on to namedColour.
    for (const auto& own : ownColours)
        if (name == own.name)
            return QColor(own.rgb);
    const QColor colour = namedColour(name);
    return colour.isValid() ? colour : QColor(Qt::black);
}

QColor colourByIndex(int n)
{
    // The position is the colour number, so new names belong at the end: 9 is "LightRed", 29
    // "taupe". The size must match the list, since a slot without a name would be a null pointer,
    // from which no std::string can be built.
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

// Answers 0 whether or not the message was shown.
int showStatusMessage(const char* text)
{
    if (auto* const show = shellToolkit().statusMessage)
        show(text, Qt::black);
    return 0;
}

void showStatusMessageColoured(const char* text, const char* colourName)
{
    if (auto* const show = shellToolkit().statusMessage)
        show(text, colourByName(colourName ? colourName : "black"));
}

void setWaitCursor()
{
    if (auto* const set = shellToolkit().setWaitCursor)
        set();
}

void restoreCursor()
{
    if (auto* const restore = shellToolkit().restoreCursor)
        restore();
}

void setWidgetCursor(QWidget* widget, const QCursor& cursor)
{
    // The widget is checked here because the function installed by the widget part dereferences it
    // directly.
    if (auto* const set = shellToolkit().setWidgetCursor; set && widget)
        set(widget, cursor);
}

FileDialogEntry setFileDialogEntry(FileDialogEntry entry)
{
    // Taken before the new entry is stored. The answer is never null: without an override it is
    // the toolkit's dialog or nothingChosen, so it can be called directly.
    const FileDialogEntry previous = dialogEntry ? dialogEntry : toolkitDialog();
    dialogEntry = entry;
    return previous;
}

QStringList runFileDialog(FileDialogRequest& request)
{
    // A start in a drive's root ("c:\\") names nothing on this platform: the
    // user's own folder is where such a browse begins here.
    const QString start = request.startIn.trimmed();
    // Only a bare drive matches: "c:", "C:\" and "c:/" become the home folder, while "c:\temp" (7
    // characters) stays. The size test comes first and protects the index accesses. Trimming
    // serves the test alone; another start is passed on unchanged.
    if (start.size() >= 2 && start.size() <= 3 && start[0].isLetter() && start[1] == QLatin1Char(':') &&
        (start.size() == 2 || start[2] == QLatin1Char('\\') || start[2] == QLatin1Char('/')))
        request.startIn = QDir::homePath();
    return (dialogEntry ? dialogEntry : toolkitDialog())(request);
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
    // A cancelled dialog leaves the caller's name untouched.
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
    // No filter is set, so the toolkit's dialog skips its filter preselection.
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.parent = parent;
    request.objectName = "dirBrowser";
    request.caption = caption;
    request.startIn = startIn;
    const QStringList chosen = runFileDialog(request);
    return chosen.isEmpty() ? QString() : chosen.first();
}
