// File > Save > Model in the running program: a model imported from a
// project has no model file of its own, so the save writes nothing (the
// project file least of all) and the status line says how to name one.

#include "RunningProgram.h"

#include <modeller/shell/MainWindowWidgets.h>

#include <QDir>
#include <QMenu>
#include <QTextEdit>

#include <fstream>
#include <iterator>

namespace {

using namespace running;

// Runs the program once on a small project file and records, from inside its event loop, what the
// save did; the expectations are checked after the program has ended. The helpers read back a
// file's bytes and the status text.
class SaveEntries : public RunningProgram {};

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The status field's last line.
std::string statusLine()
{
    QTextEdit* field = getStatusTextField();
    const QStringList lines = field != nullptr ? field->toPlainText().split('\n') : QStringList();
    // Text ending in a newline gives an empty last line: "a\n" splits into "a" and "".
    return lines.isEmpty() ? std::string() : lines.back().toStdString();
}

TEST_F(SaveEntries, SavingAnImportedProjectWritesNothingAndSaysHowToNameAModelFile)
{
    QDir().mkpath(QString::fromStdString(file("project")));
    const std::string project = file("project/site.pxr");
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before they are read back.
        std::ofstream(project, std::ios::binary)
            << "<model><viewpoint><Viewpoint:name>Station 1</Viewpoint:name></viewpoint></model>";
    }
    const std::string projectBytes = bytesOf(project);
    std::string said;
    bool saveEnabled = false;
    std::vector<std::string> asked;
    QStringList before, after;
    const QDir folder(QString::fromStdString(file("project")));
    run([&](PyxInterface* window) {
        for (QMenu* menu : window->findChildren<QMenu*>())
            if (menu->title().startsWith(QLatin1String("Task")))
                for (QAction* entry : menu->actions())
                    if (entry->text() == QLatin1String("Registration"))
                        entry->trigger();
        dialogAnswer = {QString::fromStdString(project)};
        action(window, "fileImportXmlAction")->trigger();
        dialogAnswer.clear();
        // A failure here leaves only the script; the window is still closed and the expectations
        // below still run.
        ASSERT_TRUE(waitFor([] { return activeThreeDrawWindow() != nullptr; })) << "the project did not open";
        QTest::qWait(50);
        // Drops what the import asked, so that only the save's messages count.
        messages.clear();
        before = folder.entryList(QDir::Files);
        QAction* save = action(window, "fileSaveModelAction");
        saveEnabled = save->isEnabled();
        save->trigger();
        QTest::qWait(50);
        said = statusLine();
        // Copied now, since closing the window after the script may add messages.
        asked = messages;
        after = folder.entryList(QDir::Files);
    });
    EXPECT_TRUE(saveEnabled);
    EXPECT_EQ(said, "The model has no model file yet: File > Save As > Model names one.");
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(bytesOf(project), projectBytes);
    // Compares names only; the project's content is covered by the byte comparison.
    EXPECT_EQ(after.join(", ").toStdString(), before.join(", ").toStdString()) << "the save wrote a file";
}

}  // namespace
