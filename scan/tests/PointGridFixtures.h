/*
 * Supplies what point grid tests need around a grid: recorded messages, a private folder,
 * hand-built file bytes and a grid with predictable contents. A test typically holds a
 * GridMessages and a GridFolder for its whole length, since their destructors put the hook back
 * and delete the files. ByteBuilder collects bytes in either byte order, putHeaderFour appends a
 * header to it, and writeBytes stores the result for a reader. The message record is static and
 * therefore shared by the whole test program.
 */
#pragma once

#include "scan/images/XYZim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Answers the point grids' questions with a fixed answer and keeps what
// they said.
struct GridMessages {
    // The constructor sets this back to 1, so a test that wants another answer assigns it after
    // creating its GridMessages.
    static inline int answer = 1;
    static inline std::vector<std::pair<std::string, int>> said;
    static int hook(const char* text, int kind)
    {
        said.emplace_back(text ? text : "", kind);
        return answer;
    }
    GridMessages()
    {
        // The old hook is taken before the new one goes in, so the destructor can restore it.
        // Nested objects restore correctly, but the inner one clears what the outer had heard.
        saved = pointGridMessageHook();
        setPointGridMessageHook(hook);
        answer = 1;
        said.clear();
    }
    ~GridMessages() { setPointGridMessageHook(saved); }
    bool heard(const std::string& text) const
    {
        for (const auto& s : said)
            if (s.first == text)
                return true;
        return false;
    }
    PointGridMessageHook saved;
};

// A folder of its own per test, removed afterwards.
class GridFolder {
public:
    GridFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name keep parallel runs apart; outside a running test the name is
        // "x". Two folders in one test would share this path, and the second would wipe the first.
        path = std::filesystem::temp_directory_path() / ("pointgrid_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "x"));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~GridFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

inline std::vector<char> readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& file, const std::vector<char>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Little pieces of a hand-built file.
struct ByteBuilder {
    std::vector<char> bytes;
    bool big = false;
    // Bytes are reversed only when the caller marks a value and `big` is set, which presumes a
    // little-endian machine: i32(1) then gives 00 00 00 01. Set `big` before adding values, since
    // earlier bytes are not converted.
    void raw(const void* p, size_t n, bool swapValue = false)
    {
        const char* c = static_cast<const char*>(p);
        if (swapValue && big)
            for (size_t i = 0; i < n; ++i)
                bytes.push_back(c[n - 1 - i]);
        else
            bytes.insert(bytes.end(), c, c + n);
    }
    void i32(int32_t v) { raw(&v, 4, true); }
    void u32(uint32_t v) { raw(&v, 4, true); }
    void u16(uint16_t v) { raw(&v, 2, true); }
    void f32(float v) { raw(&v, 4, true); }
    void f64(double v) { raw(&v, 8, true); }
    void u8(uint8_t v) { bytes.push_back(char(v)); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, '\0'); }
    void text(const char* t, size_t field)
    {
        const size_t n = std::strlen(t);
        bytes.insert(bytes.end(), t, t + n);
        // The text must not be longer than its field: the difference is unsigned and would wrap to
        // a huge count. A text that fills the field gets no terminator.
        zeros(field - n);
    }
    size_t size() const { return bytes.size(); }
};

// A version-4 header laid down field by field.
struct HeaderFourFields {
    int32_t width = 0, height = 0;
    uint8_t intensity = 0, range = 0, points = 0;
    int32_t precision = 0;
    int32_t maskCount = 0, maskRecordCount = 0;
    const char* title = "";
    double ambiguity = 0;
};

inline void putHeaderFour(ByteBuilder& b, const HeaderFourFields& f)
{
    const size_t start = b.size();
    // The byte order flag: 1 for little-endian, 0 for big-endian. Zero has the same bytes in both
    // orders.
    b.i32(b.big ? 0 : 1);
    b.i32(4);
    b.text(f.title, 80);
    b.i32(f.width);
    b.i32(f.height);
    b.f64(1.5);  // H_FOV
    b.f64(2.5);  // V_FOV
    b.f64(0);
    b.f64(0);
    b.f64(1);  // axis
    for (int i = 0; i < 4; ++i)
        b.i32(10 + i);
    for (int i = 0; i < 3; ++i)
        b.i32(20 + i);
    b.u8(1);  // position valid
    // The flag ends at offset 165; three bytes of padding bring the doubles that follow to 168, a
    // multiple of 8.
    b.zeros(3);
    for (int i = 0; i < 3; ++i)
        b.f64(100 + i);
    for (int i = 0; i < 3; ++i)
        b.f64(0.5 * i);
    b.u8(f.intensity);
    b.u8(f.range);
    b.u8(f.points);
    b.zeros(1);
    b.i32(f.precision);
    b.i32(12);  // numberOfBits
    b.zeros(4);
    b.f64(f.ambiguity);
    b.f64(0.75);  // stand-off
    b.i32(f.maskCount);
    b.i32(f.maskRecordCount);
    b.i32(77);  // reserved 256
    for (int i = 0; i < 12; ++i)
        b.u8(uint8_t(0xA0 + i));  // reserved 260, carried unconverted
    b.i32(88);                    // reserved 272
    b.zeros(4);
    b.zeros(72);
    // Measured from `start`, so the check also holds when the builder already contains other
    // bytes.
    EXPECT_EQ(b.size() - start, 352u);
}

// A grid of w x h points with intensity i * 10 + 1 and range i + 1000 at index i.
// Point i = (column, row, 10 + i % 3) lies in front of the scanner.
inline void fillGrid(XYZim& grid, int w, int h, bool intensity = true, bool range = true)
{
    // On failure this leaves only fillGrid, and the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(grid.allocateGrid(w, h, intensity, range, true));
    for (int64_t i = 0; i < int64_t(w) * h; ++i) {
        if (intensity)
            grid.getIntensityArray()[i] = uint16_t(i * 10 + 1);
        if (range)
            grid.getRangeArray()[i] = uint16_t(i + 1000);
        float* p = grid.getPointArray() + 3 * i;
        // With w = 4, point 6 becomes column 2, row 1, depth 10. The depth stays between 10 and
        // 12, so no point lies at the origin.
        p[0] = float(i % w);
        p[1] = float(i / w);
        p[2] = float(10 + i % 3);
    }
}
