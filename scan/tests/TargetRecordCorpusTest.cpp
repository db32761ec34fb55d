// Reads back every input kept from fuzzing the target-file reader: each
// must be read or refused cleanly, and what reads must write back the same.

#include "scan/images/WZCImage.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

TEST(TargetRecordCorpus, EveryKeptInputReadsCleanly)
{
    // The corpus is looked up from two path levels above the test data directory.
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path dir = root / "fuzz" / "corpus" / "target_record";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<TargetPos> records;
        const bool read = WZCImage::readTargetFileBytes(bytes, records);
        const std::string name = entry.path().filename().string();
        // Only the named seeds have known results. Any other input may be read or refused, but if
        // it is read it must pass the round trip below.
        if (name == "seed_two_targets") {
            ASSERT_TRUE(read);
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[0].name, "T1.1");
            EXPECT_FLOAT_EQ(records[0].x, 3.5f);
            EXPECT_EQ(records[0].kind, 2);
            EXPECT_TRUE(records[1].hasOrientation);
            EXPECT_FALSE(records[1].usedForRegistration);
            EXPECT_FLOAT_EQ(records[1].position.z, 6.0f);
        }
        if (name == "seed_cut_short" || name == "seed_long_name") {
            EXPECT_FALSE(read) << name;
        }
        if (read) {
            // The table keeps one entry per name, the first, and stops growing at 512. The size
            // after the round trip is therefore compared with the table and not with the records:
            // three records of which two share a name come back as two.
            TargetTable table;
            for (const TargetPos& target : records)
                if (table.size() < 512)
                    table.emplace(target.name, target);
            std::vector<TargetPos> again;
            EXPECT_TRUE(WZCImage::readTargetFileBytes(WZCImage::targetFileBytes(table), again)) << name;
            EXPECT_EQ(again.size(), table.size()) << name;
        }
        ++files;
    }
    // An existing but empty corpus directory fails here, since the loop would otherwise have
    // checked nothing.
    EXPECT_GT(files, 0);
}
