// The bubble view's recorded view positions (".ssq" files) and its picture
// saved as PNG.

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/shell/MessageBox.h"

#include "fuzz/recorded_views_case.h"
#include "scan/bubbles/BubbleStore.h"
#include "core/NativePath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Views = std::vector<PlastorBubbleView::RecordedView>;

// Makes the application on first use and keeps it for the whole process. Qt holds on to argc and
// argv for the application's lifetime, which is why both are static.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_recorded_views_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// A bubble whose grey value changes along both rows and columns, so that views of different places
// differ. The remainder keeps values below 240: column 100 of row 50 gets 33 + 25 = 58. Returns
// null if the store does not open, which SetUp asserts against.
std::unique_ptr<BubbleStore> gradientBubble()
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(4);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) picture[r * 720 + c] = uint8_t((c / 3 + r / 2) % 240);
    return store;
}

// Binary mode keeps the bytes as they are on disk. A file that does not open reads as an empty
// string, so a comparison with expected text fails instead of stopping the test.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs in the folder while it lives.
struct InFolder {
    // The old folder is stored before the change, and the destructor goes back to it even when an
    // assertion leaves the test early.
    explicit InFolder(const QString& path) : saved(QDir::currentPath()) { QDir::setCurrent(path); }
    ~InFolder() { QDir::setCurrent(saved); }
    QString saved;
};

TEST(BubbleRecordedViews, LinesOfThreeFieldsReadByTheirLeadingNumbers)
{
    struct Case {
        const char* text;
        Views views;
    };
    // Lines with two, four or no fields are dropped, while a last line without a newline counts. A
    // field gives the number it starts with, so 12abc is 12 and 1.5e1zz is 15, and a field that
    // starts with none gives 0.
    const Case cases[] = {
        {"100,50,2\n200,60,0.5\n", {{100, 50, 2.0}, {200, 60, 0.5}}},
        {"1,2\n3,4,5,6\n\n7,8,9", {{7, 8, 9.0}}},
        {"12abc,x,1.5e1zz\r\n", {{12, 0, 15.0}}},
        {",,\n", {{0, 0, 0.0}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlastorBubbleView::parseRecordedViews(c.text), c.views) << c.text;
    // Numbers are written with six significant digits, so 2.0 becomes 2 and a longer scale comes
    // back rounded.
    EXPECT_EQ(PlastorBubbleView::formatRecordedViews({{100, 50, 2.0}, {3, 4, 0.1234567}}), "100,50,2\n3,4,0.123457\n");
}

TEST(BubbleRecordedViewsCorpus, KeptInputsReadBackAlike)
{
    const fs::path dir = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "recorded_views";
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    // The number of views each named input must yield. Other files in the folder need only give a
    // count that is not negative.
    const std::map<std::string, int> seeds = {{"two_views", 2}, {"skipped_lines", 2}, {"bad_numbers", 2}};
    std::size_t named = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const int kept = recorded_views_case::readRecordedViews(bytes.data(), bytes.size());
        EXPECT_GE(kept, 0) << entry.path();
        const auto seed = seeds.find(entry.path().filename().string());
        if (seed != seeds.end()) {
            EXPECT_EQ(kept, seed->second) << seed->first;
            ++named;
        }
    }
    // Fails when a named input has gone from the folder, which the loop alone would pass over.
    EXPECT_EQ(named, seeds.size());
}

// Gives each test its own folder, bubble and view. The view is built on a plain pointer to the
// store, so it is declared after the store and is destroyed before it.
class BubbleRecordedViewsView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A widget can be built only once the application exists, so this comes before the view.
        application();
        store = gradientBubble();
        ASSERT_TRUE(store);
        view = std::make_unique<PlastorBubbleView>(nullptr, nullptr, store.get());
        view->setViewSize(200, 100);
        ASSERT_TRUE(folder.isValid());
    }
    // The message entry is global; without this reset a later test would still call the function
    // set here.
    void TearDown() override { setMessageBoxEntry(nullptr); }
    QTemporaryDir folder;
    std::unique_ptr<BubbleStore> store;
    std::unique_ptr<PlastorBubbleView> view;
};

TEST_F(BubbleRecordedViewsView, SavedRecordsTakeTheFirstFreeNumberAndNeverWriteOverAFile)
{
    const std::string dir = folder.path().toStdString();
    {
        std::ofstream(dir + "/storedSequence0.ssq") << "keep me\n";
    }
    // A link under the next name (to a file that does not exist) is not
    // written through either.
    ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), (dir + "/storedSequence1.ssq").c_str()), 0);
    // Number 0 is a file and number 1 a link, so the first free number is 2. A test for existence
    // that follows links would take number 1 as free, since its target is missing.
    view->setRecordedViews({{100, 50, 2.0}, {120, 50, 2.0}});
    std::string error;
    const std::string path = view->saveRecordedViews(dir, error);
    EXPECT_EQ(path, dir + "/storedSequence2.ssq") << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(readText(path), "100,50,2\n120,50,2\n");
    EXPECT_EQ(readText(dir + "/storedSequence0.ssq"), "keep me\n");
    // The link's target would exist now if the records had been written through it.
    EXPECT_FALSE(fs::exists(dir + "/elsewhere"));

    EXPECT_TRUE(view->saveRecordedViews(dir + "/missing", error).empty());
    EXPECT_NE(error.find("Cannot create"), std::string::npos) << error;
}

TEST_F(BubbleRecordedViewsView, RecordingWithF6EndsWithEscapeInANewFile)
{
    // Recording saves into the working folder, so the test's own folder is made current first.
    const InFolder here(folder.path());
    QTest::keyClick(view.get(), Qt::Key_F6);
    ASSERT_TRUE(view->isRecording());
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isRecording());
    // A copy, because loading replaces the view's list and the later checks compare against what
    // was recorded.
    const Views recorded = view->getRecordedViews();
    ASSERT_GE(recorded.size(), 2u);
    for (std::size_t i = 1; i < recorded.size(); ++i) EXPECT_FALSE(recorded[i] == recorded[i - 1]) << i;
    const std::string path = folder.path().toStdString() + "/storedSequence0.ssq";
    EXPECT_EQ(PlastorBubbleView::parseRecordedViews(readText(path)), recorded);

    // Loaded again and replayed with F5 until Escape.
    ASSERT_TRUE(view->loadRecordedViews(path));
    EXPECT_FALSE(view->loadRecordedViews(folder.path().toStdString() + "/none.ssq"));
    EXPECT_EQ(view->getRecordedViews(), recorded) << "a file that does not open changes nothing";
    std::vector<int> seen;
    QTimer watch;
    // The F5 key click returns only when the replay ends, so the timer has to look at the view and
    // press Escape from inside it. The sixth tick ends the replay.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        seen.push_back(view->getCentreColumn());
        if (seen.size() >= 6) QTest::keyClick(view.get(), Qt::Key_Escape);
    });
    watch.start(5);
    QTest::keyClick(view.get(), Qt::Key_F5);
    watch.stop();
    EXPECT_FALSE(view->isPlaying());
    ASSERT_GE(seen.size(), 6u);
    // The replay may show a column many times or be stopped midway, so the test asks that each
    // column seen was recorded, not that the order matches.
    for (int column : seen) {
        bool recordedColumn = false;
        for (const auto& v : recorded) recordedColumn = recordedColumn || v.column == column;
        EXPECT_TRUE(recordedColumn) << column;
    }
}

// Globals, because the message entry is a plain function pointer and cannot capture. Tests set the
// kind to -1 first, so -1 afterwards means no message came, and 0 is the kind of an error.
int lastKind = -1;
std::string lastText;
int answerMessage(const char* text, int kind)
{
    lastKind = kind;
    lastText = text;
    return 1;
}

TEST_F(BubbleRecordedViewsView, AFailedSaveOfTheRecordsIsReported)
{
    QTemporaryDir gone;
    const InFolder here(gone.path());
    // The folder is removed while it is the working folder, so no file can be created there and
    // the save must fail. The working folder is restored before the temporary folder's destructor
    // runs.
    ASSERT_TRUE(gone.remove());
    setMessageBoxEntry(&answerMessage);
    lastKind = -1;
    view->startRecording();
    view->stopRecording();
    EXPECT_EQ(lastKind, 0);
    EXPECT_NE(lastText.find("not saved"), std::string::npos) << lastText;
}

TEST_F(BubbleRecordedViewsView, PictureIsSavedAsPngThroughAReplacement)
{
    // The dot in the folder name matters: cutting the path at its last dot would turn
    // shots.v1/plain into shots.png.
    const QString dir = folder.path() + "/shots.v1";
    ASSERT_TRUE(QDir().mkpath(dir));
    const std::string chosen = (dir + "/view.jpeg").toStdString();
    {
        // The old content is no picture, so the load below succeeds only if the file was replaced.
        std::ofstream(dir.toStdString() + "/view.png") << "old";
    }
    std::string error;
    ASSERT_TRUE(view->saveViewAsPng(chosen, error)) << error;
    QImage saved;
    ASSERT_TRUE(saved.load(dir + "/view.png", "PNG")) << "the old file replaced whole";
    EXPECT_EQ(saved.size(), view->getImage().size());
    EXPECT_EQ(saved.pixel(100, 50), view->getImage().pixel(100, 50));
    ASSERT_TRUE(view->saveViewAsPng((dir + "/plain").toStdString(), error));
    EXPECT_TRUE(QFile::exists(dir + "/plain.png")) << "the folder's dot is not the extension";

    EXPECT_FALSE(view->saveViewAsPng((folder.path() + "/missing/view.png").toStdString(), error));
    EXPECT_FALSE(error.empty());
    setMessageBoxEntry(&answerMessage);
    lastKind = -1;
    EXPECT_FALSE(view->saveViewAsPngReported((folder.path() + "/missing/view.png").toStdString()));
    EXPECT_EQ(lastKind, 0) << "a failed write is reported as an error";
    EXPECT_NE(lastText.find("not saved"), std::string::npos) << lastText;
    // The two files are view.png and plain.png. Hidden files are listed too, so a leftover under a
    // dot name would be counted.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left behind";
}

// A folder whose name is not UTF-8 (Latin-1 "caf\xE9"), in the system's
// form; made and emptied by its bytes, which Qt's temporary folder cannot.
struct Latin1Folder {
    explicit Latin1Folder(const QString& parent) : name(QFile::encodeName(parent).toStdString() + "/caf\xE9")
    {
        made = ::mkdir(name.c_str(), 0700) == 0;
    }
    // The entries go first because rmdir removes only an empty folder. The object is local to its
    // test, so this runs before the fixture removes the parent folder.
    ~Latin1Folder()
    {
        for (const std::string& entry : folderEntries(name)) ::unlink((name + "/" + entry).c_str());
        ::rmdir(name.c_str());
    }
    std::string name;
    bool made = false;
};

TEST_F(BubbleRecordedViewsView, RecordsAndPicturesKeepTheBytesOfTheirNames)
{
    const Latin1Folder latin(folder.path());
    ASSERT_TRUE(latin.made);
    {
        SCOPED_TRACE("records saved in a working folder that is not UTF-8, loaded again");
        const QString saved = QDir::currentPath();
        // Entered by its bytes with chdir, since a QString path may not carry a byte that is not
        // UTF-8.
        ASSERT_EQ(::chdir(latin.name.c_str()), 0);
        setMessageBoxEntry(&answerMessage);
        lastKind = -1;
        view->startRecording();
        view->recordCurrentView();
        view->stopRecording();
        QDir::setCurrent(saved);
        EXPECT_EQ(lastKind, -1) << lastText;
        const Views recorded = view->getRecordedViews();
        // Emptied so that equal views afterwards must have come from the file.
        view->setRecordedViews({});
        EXPECT_TRUE(view->loadRecordedViews(latin.name + "/storedSequence0.ssq"));
        EXPECT_EQ(view->getRecordedViews(), recorded);
    }
    struct Case {
        const char* what;
        std::string chosen;
        std::string written;  // in the system's form
    };
    const std::string base = QFile::encodeName(folder.path()).toStdString();
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/shots.v1"));
    // The first two names are passed as raw system bytes and the third through suitePath, yet all
    // three are read back in the system's form. A hex escape runs on while hex digits follow, so a
    // name changed to have a letter from a to f right after \xE9 would need the literal split.
    const Case cases[] = {
        {"a folder that is not UTF-8", latin.name + "/view.jpeg", latin.name + "/view.png"},
        {"a name that is not UTF-8", base + "/caf\xE9.jpeg", base + "/caf\xE9.png"},
        {"named in the suite's form", suitePath(base + "/shots.v1/plain"), base + "/shots.v1/plain.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_TRUE(view->saveViewAsPng(c.chosen, error)) << error;
        // Searching backwards from position 0 can match only at the start, so this checks the
        // file's first four bytes.
        EXPECT_EQ(readText(c.written).rfind("\x89PNG", 0), 0u) << "a PNG file under that name";
        ::unlink(c.written.c_str());
    }
}

}  // namespace
