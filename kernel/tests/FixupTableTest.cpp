#include "kernel/ENTITY.h"
#include "kernel/KernelInternal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Field numbers stand for field addresses: slot n of one array.
struct Filing {
    int field;
    intptr_t index;
};

struct FixupCase {
    std::string name;
    // The filings of each object, in the order they are made.
    std::vector<std::vector<Filing>> filed;
    // The fields taken while each object is fixed, in the order taken.
    std::vector<std::vector<int>> taken;
    // Filings made once fixing has begun, after the first object's takes.
    std::vector<Filing> filedLate;
};

// What the table answers for each take: the field's last filing, once.
std::vector<std::pair<bool, intptr_t>> expected(const FixupCase& c)
{
    std::map<int, std::pair<intptr_t, bool>> last;  // field -> (index, taken)
    for (const auto& object : c.filed)
        for (const Filing& f : object)
            last[f.field] = {f.index, false};
    std::vector<std::pair<bool, intptr_t>> out;
    for (std::size_t n = 0; n < c.taken.size(); ++n) {
        for (int field : c.taken[n]) {
            auto it = last.find(field);
            if (it == last.end() || it->second.second) {
                out.emplace_back(false, -7);
                continue;
            }
            it->second.second = true;
            out.emplace_back(true, it->second.first);
        }
        if (n == 0)
            for (const Filing& f : c.filedLate)
                last[f.field] = {f.index, false};
    }
    return out;
}

// Fields numbered from this on lie far apart, as an object's fields and an
// array of its own may: no two of them within 32 kilobytes.
constexpr int farFields = 200;
constexpr std::size_t farApart = 5000;  // pointers between far fields

std::vector<std::pair<bool, intptr_t>> answered(const FixupCase& c)
{
    std::vector<void*> fields(farFields, nullptr);
    std::vector<void*> far(40 * farApart, nullptr);
    auto at = [&](int field) {
        return field < farFields ? &fields[static_cast<std::size_t>(field)]
                                 : &far[static_cast<std::size_t>(field - farFields) * farApart];
    };
    kernel_fixup::scope table;
    for (const auto& object : c.filed) {
        table.begin_object();
        for (const Filing& f : object)
            kernel_fixup::file_index(at(f.field), f.index);
    }
    std::vector<std::pair<bool, intptr_t>> out;
    for (std::size_t n = 0; n < c.taken.size(); ++n) {
        table.begin_fixing(n);
        for (int field : c.taken[n]) {
            intptr_t index = -7;
            const bool found = kernel_fixup::take_index(at(field), index);
            out.emplace_back(found, found ? index : -7);
        }
        if (n == 0)
            for (const Filing& f : c.filedLate)
                kernel_fixup::file_index(at(f.field), f.index);
    }
    return out;
}

// An object of n fields numbered from first, filed with indexes from base.
std::vector<Filing> run(int first, int n, intptr_t base)
{
    std::vector<Filing> out;
    for (int i = 0; i < n; ++i)
        out.push_back({first + i, base + i});
    return out;
}

std::vector<int> fieldsOf(const std::vector<Filing>& filings, bool reversed = false)
{
    std::vector<int> out;
    for (const Filing& f : filings)
        out.push_back(f.field);
    if (reversed)
        out.assign(out.rbegin(), out.rend());
    return out;
}

// Every field taken back gets the index of its last filing, once, whatever
// order the fields are taken in and whichever object is being fixed.
TEST(FixupTable, EachFieldGetsItsLastFilingOnceInAnyOrder)
{
    const std::vector<Filing> a = run(0, 3, 10), b = run(3, 4, 20), big = run(100, 45, 300);
    std::vector<Filing> bigTwice = big;
    bigTwice.push_back({120, 999});
    const std::vector<FixupCase> cases = {
        {"in filing order", {a, b}, {fieldsOf(a), fieldsOf(b)}, {}},
        {"reversed within each object", {a, b}, {fieldsOf(a, true), fieldsOf(b, true)}, {}},
        {"reversed within a long object", {a, big}, {fieldsOf(a), fieldsOf(big, true)}, {}},
        {"one field filed twice, the later wins",
         {{{0, 1}, {1, 2}, {0, 3}}, b},
         {{0, 1, 0}, fieldsOf(b)},
         {}},
        {"a long object filing one field twice", {a, bigTwice}, {fieldsOf(a), fieldsOf(bigTwice)}, {}},
        {"a field never filed, then the rest", {a, b}, {{0, 50, 1, 2}, {50, 3, 4, 5, 6}}, {}},
        {"fields of another object", {a, b}, {{3, 4, 0}, {1, 2, 5, 6}}, {}},
        {"each field taken twice", {a, b}, {{0, 0, 1, 1, 2}, {3, 4, 4, 5, 6, 2}}, {}},
        {"objects with nothing filed", {{}, a, {}, b}, {{}, fieldsOf(a), {0}, fieldsOf(b)}, {}},
        {"more takes than objects", {a}, {fieldsOf(a), fieldsOf(b)}, {}},
        {"filings once fixing has begun", {a, b}, {fieldsOf(a), {3, 4, 5, 6, 1, 60}}, {{4, 77}, {1, 78}, {60, 79}}},
    };
    for (const FixupCase& c : cases)
        EXPECT_EQ(answered(c), expected(c)) << c.name;
}

// Fields far apart (an object's own and those of an array it holds, far
// off in memory) are told apart and taken back as near ones are.
TEST(FixupTable, FieldsFarApartAreTakenBackAsNearOnes)
{
    const std::vector<Filing> a = run(0, 3, 10), b = run(3, 4, 20);
    // Near fields, then far ones, then near ones again, in one object.
    const std::vector<Filing> mixed = {{10, 1}, {200, 2}, {201, 3}, {11, 4}, {230, 5}, {12, 6}};
    const std::vector<Filing> allFar = run(210, 5, 40);
    std::vector<Filing> longFar = run(20, 30, 100);
    for (int i = 0; i < 5; ++i)
        longFar.push_back({215 + i, 200 + i});
    const std::vector<FixupCase> cases = {
        {"in filing order", {a, mixed, allFar, b}, {fieldsOf(a), fieldsOf(mixed), fieldsOf(allFar), fieldsOf(b)}, {}},
        {"reversed within each object",
         {mixed, allFar},
         {fieldsOf(mixed, true), fieldsOf(allFar, true)},
         {}},
        {"a long object ending far", {a, longFar}, {fieldsOf(a), fieldsOf(longFar, true)}, {}},
        {"a far field filed twice, the later wins",
         {{{200, 1}, {10, 2}, {200, 3}}, allFar},
         {{200, 10, 200}, fieldsOf(allFar)},
         {}},
        {"far fields of another object", {mixed, allFar}, {{210, 211, 200}, {201, 212, 213, 214, 10, 11, 12, 230}}, {}},
        {"the next object's fields taken first",
         {a, mixed, allFar, b},
         {fieldsOf(a), fieldsOf(b), fieldsOf(allFar), fieldsOf(mixed)},
         {}},
        {"far filings once fixing has begun",
         {mixed, allFar},
         {fieldsOf(mixed), {210, 211, 239, 200, 212}},
         {{239, 77}, {200, 78}, {211, 79}}},
    };
    for (const FixupCase& c : cases)
        EXPECT_EQ(answered(c), expected(c)) << c.name;
}

// Outside a restore or copy nothing is filed and nothing taken back.
TEST(FixupTable, NoTableOutsideARestoreOrCopy)
{
    void* field = nullptr;
    kernel_fixup::file_index(&field, 4);
    intptr_t index = -7;
    EXPECT_FALSE(kernel_fixup::take_index(&field, index));
    EXPECT_EQ(index, -7);
}

}  // namespace
