// Cases that need the library layer changed under a reader: a class that
// is not registered, an object without the main interface, the PTZ call
// order.

#include "ReaderTestSupport.h"

#include "platform/CPtzReader.h"
#include "platform/FaroScanLibrary.h"
#include "platform/Riegl3ddLibrary.h"
#include "platform/StandInScanWriter.h"
#include "readers/PyxCalder.h"
#include "readers/PyxDunmore3DD.h"
#include "readers/PyxDunmoreRXP.h"
#include "readers/PyxElvetta.h"

#include <limits>
#include <sstream>
#include <utility>

namespace {

// A COM object that answers only IUnknown.
class BareObject final : public IUnknown {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        // A successful query hands the caller a reference of its own, to be given back with
        // Release.
        if (iid == IID_IUnknown) {
            *object = this;
            ++refs_;
            return S_OK;
        }
        *object = nullptr;
        // COM asks for a null pointer along with a failed query, hence the line before.
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        // Kept in a local, because refs_ is gone once the object has deleted itself.
        const uint32_t left = --refs_;
        if (!left)
            delete this;
        return left;
    }

private:
    // Private, so that outside code can end the object only through Release.
    ~BareObject() = default;
    // The first reference belongs to whoever creates the object.
    uint32_t refs_ = 1;
};

// Diverts std::cout for as long as the object lives, so a test can read or silence what a reader
// prints.
class CapturedOutput {
public:
    CapturedOutput() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(old_); }
    std::string text() const { return text_.str(); }

private:
    // Declared before old_, whose initialiser already uses this buffer.
    std::ostringstream text_;
    std::streambuf* old_;
};

}  // namespace

TEST(CalderLibrary, MissingMainInterfaceGives1AndUnregisteredClassGives7)
{
    TempDir dir;
    const std::string scan = dir.file("scan.fls");
    FaroStandInHeader h;
    h.columns = 1;
    h.rows = 1;
    {
        FaroStandInWriter w(scan, h);
        w.addPoint(1, 1, 1, 1);
        ASSERT_TRUE(w.finish());
    }
    const std::string out = dir.file("scan.xyz");
    // The class can now be created but lacks the main interface, which convert and describe answer
    // with different codes.
    registerComClass(CLSID_FaroScanLibrary, [] { return new BareObject; });
    {
        CapturedOutput captured;
        PyxCalder reader(scan, out, false);
        EXPECT_EQ(reader.convert(), 1);
        EXPECT_EQ(reader.describe(), 7);
        // Standard output belongs to progress and sizes, so a failure must leave it empty.
        EXPECT_EQ(captured.text(), "");
    }
    // A failed operation has to undo its COM initialisation as a successful one does.
    EXPECT_FALSE(comInitialised());
    // From here on the class cannot be created at all, and convert gives 7 instead of 1.
    unregisterComClass(CLSID_FaroScanLibrary);
    {
        PyxCalder reader(scan, out, false);
        EXPECT_EQ(reader.convert(), 7);
        EXPECT_EQ(reader.printSize(), 7);
    }
    EXPECT_FALSE(comInitialised());
    // Puts the real class back for the tests that follow. The same scan then converts, which shows
    // that the failures above came from the library and not from the file.
    registerFaroScanLibrary();
    PyxCalder reader(scan, out, false);
    EXPECT_EQ(reader.convert(), 0);
    EXPECT_FALSE(comInitialised());
}

TEST(DunmoreLibrary, UnreachableLibraryGives1ForEveryOperation)
{
    TempDir dir;
    const std::string out = dir.file("scan.xyz");
    // Variant 0 has no class registered, variant 1 a class without the scan interface; the reader
    // must answer both alike.
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 0)
            unregisterComClass(CLSID_Riegl3ddLibrary);
        else
            registerComClass(CLSID_Riegl3ddLibrary, [] { return new BareObject; });
        // No such file is written here: the expected 1 speaks of the library, not of the scan.
        PyxDunmore3DD reader(dir.file("any.3dd"), out, false);
        EXPECT_EQ(reader.convert(), 1);
        EXPECT_EQ(reader.printSize(), 1);
        EXPECT_EQ(reader.printRegistered(), 1);
        EXPECT_EQ(reader.describe(), 1);
        EXPECT_FALSE(comInitialised());
    }
    // Later tests in this process need the real class again.
    registerRiegl3ddLibrary();
}

TEST(DunmoreIntensity, AmplitudeTable)
{
    // The cases include both ends of the range: an amplitude of -2 is held at 0, one of 1e30 at
    // 32768.
    const std::vector<std::pair<std::pair<float, float>, int>> cases = {
        {{1.0f, 0.2f}, 26553}, {{1.0f, 0.5f}, 32768}, {{1.0f, 0.0f}, 20000}, {{1.0f, 0.39f}, 32768}, {{0.0087f, 0.3f}, 0}, {{1.0f, -2.0f}, 0}, {{1.0f, 1e30f}, 32768}};
    // Compared as unsigned, because 32768 in an int16_t reads as -32768.
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(uint16_t(PyxDunmore3DD::intensityOf(in.first, in.second)), expected)
            << in.first << " " << in.second;
}

TEST(ElvettaIntensity, ValueTable)
{
    // 0.00005 scales to about 0.82 and is cut to 0. 2.0 lands exactly on the upper limit, and 1e20
    // would not fit the integer conversion without it.
    const std::vector<std::pair<float, int>> cases = {
        {0.5f, 8192}, {1.0f, 16384}, {0.00005f, 0}, {-0.5f, 0}, {2.0f, 32768}, {1e20f, 32768}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(uint16_t(PyxElvetta::intensityOf(value)), expected) << value;
}

TEST(ElvettaLibrary, ReadsColumnAfterColumn)
{
    TempDir dir;
    const std::string scan = dir.file("scan.ptz");
    PtzStandInHeader h;
    h.columns = 2;
    h.rows = 3;
    {
        PtzStandInWriter w(scan, h);
        // The six points are alike, since only the order of the calls is checked.
        for (int n = 0; n < 6; ++n)
            w.addPoint(true, 1, 1, 1, 0.5f);
        ASSERT_TRUE(w.finish());
    }
    std::vector<std::pair<int, int>> calls;
    // The observer is shared by all CPtzReader objects and holds a reference to calls, so it must
    // be cleared before this test ends.
    CPtzReader::setReadPointObserver([&](int c, int r) { calls.emplace_back(c, r); });
    PyxElvetta reader(scan, dir.file("scan.xyz"), false);
    EXPECT_EQ(reader.convert(), 0);
    CPtzReader::setReadPointObserver({});
    // The row runs fastest: three rows of column 0, then three of column 1.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(calls, expected);
}

TEST(BrisantReflectance, InfiniteReflectanceCountsAsNoneAndLeavesTheScaleToFiniteOnes)
{
    TempDir dir;
    const std::string scan = dir.file("scan.rxp");
    const float inf = std::numeric_limits<float>::infinity();
    {
        RxpStandInWriter w(scan);
        w.lineStartUp();
        w.shot({{1, 0, 0, inf}});
        w.shot({{2, 0, 0, 0.5f}});  // the largest finite magnitude
        w.shot({{3, 0, 0, 0.25f}});
        // The second target must be dropped. Were its reflectance of 1 counted, it would be the
        // largest, and the 0.5 shot would give 8192 instead of 0.
        w.shot({{4, 0, 0, -inf}, {5, 0, 0, 1}});
        ASSERT_TRUE(w.finish());
    }
    const std::string out = dir.file("scan.xyz");
    {
        CapturedOutput captured;
        PyxDunmoreRXP reader(scan, out, false);
        EXPECT_EQ(reader.convert(), 0);
    }
    Grid g;
    readGrid(out, g);
    ASSERT_TRUE(g.valid);
    ASSERT_EQ(g.lines, 1);
    ASSERT_EQ(g.points, 4);
    // With 0.5 as the largest, the 0.5 shot gives 0 and the 0.25 shot 16384 - 32768 x 0.25 = 8192.
    // The infinite ones give 0 because they have no usable reflectance.
    const int expected[] = {0, 0, 8192, 0};
    for (int j = 0; j < 4; ++j) {
        // x numbers the shots from 1 to 4, so this shows that a shot of infinite reflectance keeps
        // its place and its coordinates.
        EXPECT_EQ(g.at(0, j).x, float(j + 1)) << j;
        EXPECT_EQ(g.at(0, j).intensity, expected[j]) << j;
    }
}
