/*
 * Saves and exports the target table of a small scan into a temporary directory, then reads back
 * the binary target file and the text listing written beside it. The export also replaces the
 * scan's reference targets, but only once the file has been written, so the tests check that list
 * after success and after failure. The last test needs no files: it follows the targets into a
 * caller's pointer list, a list view and a scene node.
 */
#include "ScanImageFixtures.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <list>
#include <sstream>
#include <string>

namespace {

std::string readBytes(const std::string& path)
{
    // A file that can't be opened also yields an empty string, so a caller expecting empty content
    // has to check separately that the file exists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}

TargetPos target(const char* name, float x, float y)
{
    TargetPos t(name, FloatVector(1, 2, 3), FloatVector(0, 0, 1), 2);
    t.x = x;
    t.y = y;
    return t;
}

// The hook is a plain function pointer without a context argument, so the texts are static and
// shared by all instances; keep one alive at a time. The constructor drops texts left by an
// earlier test, and the destructor sets the hook to null rather than restoring a previous one.
struct Messages {
    static inline std::vector<std::string> texts;
    static int hook(const char* text, int)
    {
        texts.push_back(text);
        return 1;
    }
    Messages()
    {
        texts.clear();
        scanHooks.message = hook;
    }
    ~Messages() { scanHooks.message = nullptr; }
};

}  // namespace

TEST(TargetListFile, NamesOfTheFileAndItsListing)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    // A target extension is kept in the case given, while a missing or different one becomes .tgt.
    // The listing takes the same base name with .asc.
    struct Case {
        const char* given;
        const char* file;
        const char* listing;
    } cases[] = {
        {"a.TGT", "a.TGT", "a.asc"},
        {"noext", "noext.tgt", "noext.asc"},
        {"b.txt", "b.tgt", "b.asc"},
    };
    for (const Case& c : cases) {
        WZCImage scan;
        makeScan(scan, 6, 4);
        scan.getTargets().clear();
        EXPECT_EQ(scan.saveTargetFile(d + c.given), ScanWritten) << c.given;
        EXPECT_TRUE(exists(d + c.file)) << c.file;
        EXPECT_TRUE(exists(d + c.listing)) << c.listing;
        // An empty target list: a count of 0 and a listing without heading.
        EXPECT_EQ(readBytes(d + c.file), std::string(4, '\0'));
        EXPECT_EQ(readBytes(d + c.listing), "");
    }
}

TEST(TargetListFile, RecordsListingAndReferenceTargets)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/t.tgt";
    WZCImage scan;
    makeScan(scan, 6, 4);
    scan.getTargets().clear();
    scan.getTargets()["T1"] = target("T1", 2.7f, 1.2f);
    scan.getTargets()["T2"] = target("T2", 40.0f, 1.0f);  // outside the image
    ASSERT_EQ(scan.exportCalibrationTargets(path), ScanWritten);
    const std::string bytes = readBytes(path);
    // A 4-byte count is followed by 164 bytes per target, so two targets make 332 bytes. T2 is
    // counted although it lies outside the image.
    ASSERT_EQ(bytes.size(), 4u + 2u * 164u);
    // The count is big-endian. The explicit length 4 is needed because the literal starts with a
    // null byte and would otherwise give an empty string.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0\2", 4));
    EXPECT_EQ(scan.getReferenceTargets().size(), 2u);
    const std::string listing = readBytes(dir.path().toStdString() + "/t.asc");
    std::istringstream in(listing);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Targets in target List");
    std::getline(in, line);
    // Eight decimals show the float nearest to 2.7, hence 2.70000005. Calling rfind with position
    // 0 tests for a prefix.
    EXPECT_EQ(line.rfind("T1 2.70000005 1.20000005 ", 0), 0u) << line;
    std::getline(in, line);  // orientation line
    std::getline(in, line);
    float p[3];
    // The pixel position is truncated, not rounded: 2.7, 1.2 selects pixel 2, 1, whose computed
    // point must appear in the second T1 line.
    scan.computePoint(2, 1, p);
    std::ostringstream expected;
    expected << std::fixed << std::setprecision(8) << " " << p[0] << "," << p[1] << "," << p[2];
    EXPECT_NE(line.find(expected.str()), std::string::npos) << line;
    EXPECT_EQ(line.rfind("T1 ", 0), 0u);
    // The listing is written before the export takes the targets as references.
    EXPECT_EQ(listing.find("Reference targets used for calibration"), std::string::npos);
    // A second export with other targets replaces the reference list.
    scan.getTargets().clear();
    scan.getTargets()["T3"] = target("T3", 1, 1);
    ASSERT_EQ(scan.exportCalibrationTargets(path), ScanWritten);
    ASSERT_EQ(scan.getReferenceTargets().size(), 1u);
    EXPECT_EQ(scan.getReferenceTargets().begin()->first, "T3");
    const std::string second = readBytes(dir.path().toStdString() + "/t.asc");
    // T1 is still listed as a reference here, although the list already holds T3: the listing
    // shows the references as they stood before this export.
    const size_t heading = second.find("\nReference targets used for calibration\nT1 ");
    EXPECT_NE(heading, std::string::npos) << second;
}

TEST(TargetListFile, FailuresLeaveTheReferenceList)
{
    QTemporaryDir dir;
    Messages messages;
    WZCImage scan;
    makeScan(scan, 6, 4);
    scan.getTargets()["T1"] = target("T1", 1, 1);
    scan.getReferenceTargets()["R"] = target("R", 1, 1);
    // The directory "none" doesn't exist, so opening the file fails. The message names just the
    // file, without its path.
    EXPECT_EQ(scan.exportCalibrationTargets(dir.path().toStdString() + "/none/x.tgt"), ScanCannotWrite);
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts.back(), "Do not have permission to write file 'x.tgt'");
    EXPECT_EQ(scan.getReferenceTargets().count("R"), 1u);
    // Without an intensity image nothing is written.
    scan.setHasIntensity(false);
    const std::string path = dir.path().toStdString() + "/y.tgt";
    EXPECT_EQ(scan.exportCalibrationTargets(path), ScanNothingToWrite);
    EXPECT_EQ(messages.texts.back(), "Nothing to write!");
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(scan.getReferenceTargets().count("R"), 1u);
    EXPECT_EQ(scan.getStatusCode(), ScanNothingToWrite);
}

TEST(TargetListFile, CopiesAndAttachments)
{
    WZCImage scan;
    makeScan(scan, 6, 4);
    scan.getTargets().clear();
    // The null entry shows that copyTargetList appends: it survives both calls, and the list ends
    // as null, A, B.
    std::list<TargetPos*> list = {nullptr};
    scan.copyTargetList(list);
    EXPECT_EQ(list.size(), 1u);
    scan.getTargets()["A"] = target("A", 1, 1);
    scan.getTargets()["B"] = target("B", 1, 1);
    scan.copyTargetList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ((*std::next(list.begin()))->name, "A");
    // Any distinct address will do for the view and the node, since the test only compares the
    // pointers.
    auto* view = reinterpret_cast<GenericListView*>(&list);
    scan.attachTargetsToListView(view);
    EXPECT_EQ(scan.getTargets().at("B").getListView(), view);
    EXPECT_EQ(scan.getTargets().at("B").ownerList, &scan.getTargets());
    auto* node = reinterpret_cast<RotVkNode*>(&list);
    scan.attachTargetsToNode(node);
    EXPECT_EQ(scan.getTargets().at("A").getParentNode(), node);
}
