// What the libraries below the program have to tell reaches the user of the
// running program: a point file that cannot be read is named in a message
// box, not on standard output.

#include "RunningProgram.h"

#include <QFile>

#include <algorithm>
#include <string>

namespace {

bool holdsText(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

class LibraryMessages : public running::RunningProgram {};

}  // namespace

TEST_F(LibraryMessages, AnUnreadablePointFileIsToldInAMessageBox)
{
    // Its header gives no point counts.
    const std::string damaged = file("damaged.ptx");
    {
        QFile out(QString::fromStdString(damaged));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("columns rows\n1 2 3 0.5\n");
    }
    // The file is named as this platform shows paths.
    const std::string expected = "damaged.ptx' does not match declared contents!";
    std::string printed;
    EXPECT_EQ(run([&](PyxInterface* window) {
                  running::dialogAnswer = {QString::fromStdString(damaged)};
                  testing::internal::CaptureStdout();
                  // File > Import > PTX, the damaged file chosen.
                  running::action(window, "fileImportPTXScanAction")->trigger();
                  QCoreApplication::processEvents();
                  printed = testing::internal::GetCapturedStdout();
                  running::dialogAnswer.clear();
              }),
              -1);
    EXPECT_TRUE(holdsText(running::messages, "Length of Scan file '") && holdsText(running::messages, expected)) << testing::PrintToString(running::messages);
    EXPECT_EQ(printed.find("does not match declared contents"), std::string::npos) << printed;
}
