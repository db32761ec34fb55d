/*
 * Checks how BASIC macro output is divided into numbered part files once a part grows past
 * BasicMacroFiles::partLimit. The fixture points the shared export state at a temporary folder,
 * begins part 0 and restores the state afterwards. Tests fill the current stream, call
 * splitBasicMacroFile and then look at the counter, the files and the master text, which gains one
 * line for each part begun.
 */
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/primitives/MacroFileSplit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MacroFileSplitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Taken before the first change, because TearDown assigns the whole state back.
        saved = macroExportState();
        macroExportState().microStation = true;
        BasicMacroFiles& f = basicMacroFiles();
        f.home = dir.path().toStdString();
        f.exportName = "Pipe1";
        f.macroCounter = 0;
        f.master = &master;
        ASSERT_TRUE(beginBasicMacroPart());
    }
    void TearDown() override
    {
        BasicMacroFiles& f = basicMacroFiles();
        // Releases the part file while its folder still exists; the master pointer is cleared
        // because its stream ends with the fixture.
        f.part.reset();
        f.master = nullptr;
        macroExportState() = saved;
    }
    std::string partPath(int n) const
    {
        return dir.path().toStdString() + "/Pipe1_" + std::to_string(n) + ".bas";
    }
    // Writes bytes to the current part file through the export stream.
    static void fill(std::streamoff bytes) { *macroExportState().exportTextStream << std::string(bytes, 'x'); }

    QTemporaryDir dir;
    MacroExportState saved;
    std::ostringstream master;
};

// Must equal the start of a part byte for byte, since its length also enters the limit arithmetic
// below.
const char* const kPartStart = "Sub main\nDim point As MbePoint, point2 As MbePoint\nDim endOfFilePos as Long\n";

TEST_F(MacroFileSplitTest, APartFilePastTheLimitIsEndedAndTheNextBegun)
{
    EXPECT_EQ(macroExportState().exportTextStream, basicMacroFiles().part.get());
    EXPECT_EQ(macroExportState().exportTextStream->precision(), 8);
    // The program's opening lines count: at the limit the part goes on.
    const std::streamoff opening = static_cast<std::streamoff>(std::string(kPartStart).size());
    // Leaves the part one byte short of the limit. The next byte reaches it exactly, and neither
    // call may split.
    fill(BasicMacroFiles::partLimit - opening - 1);
    splitBasicMacroFile();
    fill(1);
    splitBasicMacroFile();
    EXPECT_EQ(basicMacroFiles().macroCounter, 0);
    // One byte more and the next part begins.
    fill(1);
    splitBasicMacroFile();
    EXPECT_EQ(basicMacroFiles().macroCounter, 1);
    *macroExportState().exportTextStream << "next\n";
    // Closing flushes the buffered text, which readAll could otherwise miss.
    basicMacroFiles().part->close();

    const std::string first = readAll(partPath(0));
    EXPECT_EQ(first.rfind(kPartStart, 0), 0u);
    // The limit, the one byte beyond it and the 8 characters of the closing "End Sub" line.
    EXPECT_EQ(first.size(), static_cast<std::size_t>(BasicMacroFiles::partLimit + 1 + 8));
    EXPECT_EQ(first.substr(first.size() - 8), "End Sub\n");
    EXPECT_EQ(readAll(partPath(1)), std::string(kPartStart) + "next\n");
    const std::string home = dir.path().toStdString();
    EXPECT_EQ(master.str(), "MbeSendKeyin \"macro " + home + "\\Pipe1_0.bas \"\n" + "MbeSendKeyin \"macro " + home +
                                "\\Pipe1_1.bas \"\n");
}

TEST_F(MacroFileSplitTest, OnlyTheMicroStationExportSplits)
{
    // Twice the limit, so that only the cleared flag can hold the split back.
    fill(2 * BasicMacroFiles::partLimit);
    macroExportState().microStation = false;
    splitBasicMacroFile();
    EXPECT_EQ(basicMacroFiles().macroCounter, 0);
    // Another export writing to its own stream is left alone too.
    macroExportState().microStation = true;
    // The part file is still past its limit, so a check that ignored which stream is current would
    // split here.
    std::ostringstream other;
    macroExportState().exportTextStream = &other;
    splitBasicMacroFile();
    EXPECT_EQ(basicMacroFiles().macroCounter, 0);
    EXPECT_EQ(macroExportState().exportTextStream, &other);
}

TEST_F(MacroFileSplitTest, APartFileThatCannotBeOpenedLeavesNoStream)
{
    // Changed after part 0 was opened, so only the opening of the next part fails: a file stream
    // does not create folders.
    basicMacroFiles().home = dir.path().toStdString() + "/missing";
    fill(BasicMacroFiles::partLimit + 1);
    splitBasicMacroFile();
    EXPECT_EQ(macroExportState().exportTextStream, nullptr);
    EXPECT_EQ(basicMacroFiles().part, nullptr);
    // The full part is still ended properly although no new one could follow.
    EXPECT_EQ(readAll(partPath(0)).substr(readAll(partPath(0)).size() - 8), "End Sub\n");
}

}  // namespace
