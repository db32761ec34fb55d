// Reads back every input kept from fuzzing the converted scan reader: each
// must give a clean answer, read or refused, never a crash.

#include "WzcExercise.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

TEST(WzcCorpus, EveryKeptInputReadsCleanly)
{
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path dir = root / "fuzz" / "corpus" / "wzc_reader";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const int status = exerciseWzcBytes(file.readAll());
        // The hand-made seeds are valid scans and must stay readable.
        const std::string name = entry.path().filename().string();
        if (name.rfind("small_", 0) == 0 || name.rfind("wide_", 0) == 0) {
            EXPECT_EQ(status, 1) << name;
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}
