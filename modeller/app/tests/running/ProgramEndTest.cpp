// What the program leaves behind in its process when it ends: the library
// steps it served (a scan converted from a point grid reports its progress)
// still run, before the next start-up, with no window to show progress in.

#include "RunningProgram.h"

#include <modeller/shell/ProgressMeter.h>

#include <QApplication>

namespace {

using namespace running;

class ProgramEnd : public RunningProgram {};

TEST_F(ProgramEnd, AScanConvertedAfterTheProgramEndedShowsNoProgressBox)
{
    run([](PyxInterface*) {});
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the program's application is gone";
    EXPECT_TRUE(writeSphereWallScan(temp.path().toStdString() + "/after.wzc"));
    EXPECT_EQ(progressMeter, nullptr);
}

}  // namespace
