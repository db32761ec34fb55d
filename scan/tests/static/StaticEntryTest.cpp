// A scan-library object made during static initialisation, before main and
// before the core library's own file-scope objects: its constructor reports
// the unset trace slot, and that report must neither crash nor be lost.

#include "scan/targets/CompBrowserEntry.h"

#include <gtest/gtest.h>

namespace {

CompBrowserEntry madeBeforeMain(nullptr);

TEST(StaticScanObjects, AnEntryMadeBeforeMainHasToldItsUnsetSlotOnce)
{
    EXPECT_EQ(madeBeforeMain.getParentEntry(), nullptr);
    // The slot was told when the static entry was made; a second entry
    // made now tells nothing more.
    testing::internal::CaptureStderr();
    const CompBrowserEntry another(&madeBeforeMain);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(another.getParentEntry(), &madeBeforeMain);
}

}  // namespace
