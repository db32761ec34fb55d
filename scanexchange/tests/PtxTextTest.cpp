/*
 * Tests the PTX text layer against simpler or more general readers that serve as reference.
 * Reading lines in batches must give what reading them singly gives, a number must match
 * std::from_chars, and the one-pass reading of a point line must match the splitter. Numbers are
 * compared by their bytes, so even the sign of a zero has to agree.
 */
#include "scanexchange/PtxText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(PtxText, ReadLinesGivesTheLinesOfReadLineAcrossBufferEdges)
{
    // About 2.5 MB of lines of many lengths, so that lines straddle the
    // reader's buffer edges, with carriage returns, empty lines and a last
    // line without its line end.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("lines.ptx").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        for (int k = 0; k < 60000; ++k) {
            out << std::string(std::size_t(k * 7919 % 83), char('a' + k % 26));
            out << (k % 5 == 0 ? "\r\n" : "\n");
        }
        out << "the last one";
    }
    std::vector<std::string> expected;
    {
        PtxTextFile file;
        ASSERT_TRUE(file.open(path));
        std::string line;
        while (file.readLine(line))
            expected.push_back(line);
    }
    // 60000 lines from the loop and the last one, which has no line end.
    ASSERT_EQ(expected.size(), 60001u);

    // One line at a time, a step that does not divide 60001 (77 full batches leave 172 lines), and
    // a step larger than the whole file.
    for (std::size_t step : {std::size_t(1), std::size_t(777), std::size_t(100000)}) {
        PtxTextFile file;
        ASSERT_TRUE(file.open(path));
        std::vector<char> text;
        std::vector<std::size_t> ends;
        std::vector<std::string> got;
        while (std::size_t n = file.readLines(step, text, ends)) {
            // The ends belong to the current call only, so the lines are copied out before the
            // next one.
            ASSERT_EQ(ends.size(), n);
            for (std::size_t k = 0; k < n; ++k) {
                // Lines lie in the text one after another with one character between them, and
                // ends holds the offset behind each. Ends 2, 3 and 6 mean a line of two
                // characters, an empty one, and one from 4 to 6.
                const std::size_t begin = k == 0 ? 0 : ends[k - 1] + 1;
                got.emplace_back(text.data() + begin, ends[k] - begin);
            }
        }
        EXPECT_EQ(got, expected) << "in steps of " << step;
    }
}

TEST(PtxFields, SplitKeepsEmptyFieldsAndCutsAtTheLastCarriageReturn)
{
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"1 2,3\t4", {"1", "2", "3", "4"}},
        {"1,,2 ", {"1", "", "2", ""}},
        {"", {""}},
        {"1 2 3\r", {"1", "2", "3"}},
        {"1 2\r3 4", {"1", "2"}},
        {"a\rb c\rd e", {"a\rb", "c"}},
        {"1 2 3 4 5 6 7 8 9 10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const Case& c : cases) {
        PtxFields f;
        f.split(c.line);
        std::vector<std::string> got;
        // count goes on past the fields that are kept: ten fields give a count of 10 but only
        // eight can be read, so the index is limited by both.
        for (int i = 0; i < std::min(f.count, PtxFields::kMaxFields); ++i)
            got.emplace_back(f.at(i));
        EXPECT_EQ(got, c.fields) << c.line;
    }
    PtxFields ten;
    ten.split("1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(ten.count, 10);
}

TEST(PtxFields, AWholeNumberIsTheNumberFromCharsReads)
{
    // Each field, read as one number and nothing else, bit for bit as
    // std::from_chars reads it (the sign of a zero included).
    for (const char* text : {"0.000000", "-0.000000", "12.345678", "-5.999999", "0.1", "7", "-42", "+2.5",
                             "123456789012345", "1234567890123456", "0.30000000000000004", "99999.999999999",
                             "1e3", "-1.5E-2", ".5", "5.", "1.2.3", "", "-", "+", "abc", "1x", "inf", "nan",
                             "1e400"}) {
        PtxFields f;
        f.split(text);
        // Starting at -1 shows that wholeNumber stores 0 when it refuses a field, and does not
        // leave the variable as it was.
        double value = -1.0;
        const bool whole = f.wholeNumber(0, value);
        std::string_view view(text);
        // std::from_chars does not accept a leading plus, but wholeNumber does. A lone "+" becomes
        // empty here and so counts as no number.
        if (!view.empty() && view.front() == '+')
            view.remove_prefix(1);
        double reference = 0.0;
        const auto r = std::from_chars(view.data(), view.data() + view.size(), reference);
        // Reading must reach the end of the text: "1.2.3" stops at the second point and is
        // refused, while "inf" and "nan" pass. "1e400" fails through its range error.
        const bool referenceWhole = !view.empty() && r.ec == std::errc() && r.ptr == view.data() + view.size();
        EXPECT_EQ(whole, referenceWhole) << text;
        // std::from_chars stores the part it could read, 1 for "1x", so the reference has to be
        // reset before the comparison.
        if (!referenceWhole)
            reference = 0.0;
        // Comparing with == would take -0.0 for 0.0 and would never find a NaN equal to itself.
        EXPECT_EQ(std::memcmp(&value, &reference, sizeof value), 0) << text << " " << value << " " << reference;
    }
}

// The one-pass reading of a point line takes only lines whose every field
// it reads as the splitter and the number readers do, and for those gives
// their count, numbers (bit for bit) and whole numbers; every other line
// is left to the general path.
TEST(PtxFields, APlainPointLineReadsAsItsFieldsRead)
{
    struct Case {
        const char* line;
        bool plain;
    };
    // The table also marks the limits of the quick path: 15 digits in a coordinate are taken and
    // 16 refused, 18 digits in a colour field are taken and 19 refused. A point needs digits on
    // both sides, so "5." and ".5" go to the general path although both are numbers.
    const Case cases[] = {
        {"1.500000 -2.250000 0.000000 0.500000 12 34 56", true},
        {"-0.000000 0.000000 -0.000000 0.500000 0 0 0", true},
        {"1 2 3", true},
        {"1 2 3 0.25", true},
        {"1,2,3,0.25", true},
        {"1\t2\t3\t0.25\t7\t8\t9", true},
        {"1 2 3 0.5 12 34", true},
        {"1 2 3 0.5 -12 300 -0", true},
        {"123456789012345 2 3", true},
        {"99999.9999999999 0.1 3", true},
        {"1 2 3 0.5 999999999999999999 1 2", true},
        {"1 2 3 0.5 12 34 56\r", false},
        {"1 2 3\r", false},
        {"1 2 3 0.5\r12 34 56", false},
        {"1 2\r3 4", false},
        {"1  2 3", false},
        {"1 2 3 ", false},
        {" 1 2 3", false},
        {"1 2", false},
        {"1", false},
        {"", false},
        {"+1 2 3", false},
        {"1e3 2 3", false},
        {"1 2 3 0.5 12.7 34 56", false},
        {"1 2 3 0.5 12 34 56 78", false},
        {"1234567890123456 2 3", false},
        {"1 2 3 0.5 9999999999999999999 1 2", false},
        {"5. 2 3", false},
        {".5 2 3", false},
        {"1 2 x", false},
        {"1 2 3 0.5 a b c", false},
        {"1;2;3", false},
    };
    for (const Case& c : cases) {
        const std::string_view line(c.line);
        ptxtext::PlainPoint point;
        const bool plain = ptxtext::plainPoint(line.data(), line.data() + line.size(), point);
        EXPECT_EQ(plain, c.plain) << c.line;
        // After a refusal the contents of point are not looked at.
        if (!plain)
            continue;
        PtxFields f;
        f.split(line);
        EXPECT_EQ(point.count, f.count) << c.line;
        // The first four fields are decimal numbers; the fields from index 4 on are whole numbers,
        // stored from whole[0]. A line of seven fields thus fills number[0] to number[3] and
        // whole[0] to whole[2], and one of three fields skips the second loop.
        for (int i = 0; i < std::min(f.count, 4); ++i) {
            double value = -1.0;
            ASSERT_TRUE(f.wholeNumber(i, value)) << c.line << " field " << i;
            EXPECT_EQ(std::memcmp(&value, &point.number[i], sizeof value), 0) << c.line << " field " << i;
        }
        for (int i = 4; i < f.count; ++i)
            EXPECT_EQ(point.whole[i - 4], f.integer(i)) << c.line << " field " << i;
    }
}

}  // namespace
