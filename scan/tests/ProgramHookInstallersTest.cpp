/*
 * Checks that callbacks handed to the hook setters are the ones the scan library and CartImage
 * call. The recording callbacks append to the shared list calls, whose order the test reads after
 * a message and an ASCII save. Hooks outlive the test body, so each group is set to null once its
 * calls are made.
 */
#include "ScanImageFixtures.h"
#include "scan/images/CartImage.h"
#include "scan/support/ProgramHookInstallers.h"
#include "scan/support/ScanHooks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;
int begin(const char* title, int total, int)
{
    calls.push_back(std::string(title) + " " + std::to_string(total));
    return 0;
}
// Records nothing, so the number of progress steps has no effect on the entries checked.
void step(int, int, int) {}
void end() { calls.push_back("end"); }
int current() { return 0; }
int message(const char* text, int)
{
    calls.push_back(std::string("message ") + text);
    return 1;
}

}  // namespace

TEST(ProgramHookInstallers, ReachTheLibraryAndTheCartesianImage)
{
    calls.clear();
    setCoreMessageHook(message);
    setScanProgressBegin(begin);
    setScanProgressEnd(end);
    EXPECT_EQ(scanHooks.message, &message);
    EXPECT_EQ(scanHooks.progressBegin, &begin);
    scanMessage("hello", 0);
    // With the library's hooks cleared here, the later "Saving ASCII 4" entry can only come
    // through the Cartesian image's own hook.
    setCoreMessageHook(nullptr);
    setScanProgressBegin(nullptr);
    setScanProgressEnd(nullptr);

    WZCImage scan;
    makeScan(scan, 4, 2);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(4, 2, 0, 0, 4, 2, 1, 1, &scan));
    setCartProgressBegin(begin);
    setCartProgressStep(step);
    setCartProgressEnd(end);
    setCartProgressCurrent(current);
    std::ostringstream out;
    grid.saveAscii(out, nullptr, false);
    setCartProgressBegin(nullptr);
    setCartProgressStep(nullptr);
    setCartProgressEnd(nullptr);
    setCartProgressCurrent(nullptr);
    // Guards the two indexed reads below; further entries are allowed.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "message hello");
    EXPECT_EQ(calls[1], "Saving ASCII 4");
    // The owner a pick reports and the picked cells, as the 3D window stores them.
    EXPECT_EQ(grid.setOwner(&scan), &scan);
    ASSERT_TRUE(grid.allocatePickSet());
    grid.setPicked(0);
    grid.setPicked(0);  // every call counts
    EXPECT_TRUE(grid.isPicked(0));
    EXPECT_EQ(grid.pickedCount(), 2);
    grid.setCurrentCell(0);
    // Starting from -1 shows that the zeros below were written by the call.
    int column = -1, row = -1;
    grid.currentCellPosition(column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
}
