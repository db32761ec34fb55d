// The clash list written into an area of the test's own.
#include "cadlink/LinkClashList.h"
#include "cadlink/LinkClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each test starts with the link closed, a zero origin and an empty list in a freshly filled area.
class ClashListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        closeConnection();
        // The fill pattern is not zero, so a zero read back later was written by the list code.
        area.assign(5242880, 0xdeadbeef);
        setClashListArea(area.data(), area.size());
        setGlobalOriginInMetres(0, 0, 0);
        resetCL();
    }
    // Detaches the area before the vector that owns it is destroyed.
    void TearDown() override { setClashListArea(nullptr, 0); }
    std::int32_t word(std::size_t i) const
    {
        std::int32_t v;
        std::memcpy(&v, &area[i], 4);
        return v;
    }
    float value(std::size_t i) const
    {
        float v;
        std::memcpy(&v, &area[i], 4);
        return v;
    }
    std::vector<std::uint32_t> area;
};

TEST_F(ClashListTest, AListWithOneColouredObjectFillsWordsZeroToThirty)
{
    clNewList(7);
    clBegin(3);
    clColor3f(0.1, 0.2, 0.3);
    clVertex3d(1, 2, 3);
    clVertex3d(4, 5, 6);
    clEnd();
    clEndList();
    const std::int32_t header[] = {1, 1, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(word(i), header[i]) << i;
    // The list starts at word 16 with its number, 7. The object follows at 18: word 19 holds
    // clBegin's argument, and word 20 the vertex count, negative because a colour comes next. The
    // colour lies in reverse order at 21 to 23, the vertices at 24 to 29.
    EXPECT_EQ(word(16), 7);
    EXPECT_EQ(word(17), 1);
    EXPECT_EQ(word(18), 1);
    EXPECT_EQ(word(19), 3);
    EXPECT_EQ(word(20), -2);
    EXPECT_FLOAT_EQ(value(21), 0.3f);
    EXPECT_FLOAT_EQ(value(22), 0.2f);
    EXPECT_FLOAT_EQ(value(23), 0.1f);
    const float vertices[] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(value(24 + i), vertices[i]);
    EXPECT_EQ(word(30), 0);
    EXPECT_EQ(getNumberOfObjectsInList(), 1);
    // The position rests on the closing zero, not after it.
    EXPECT_EQ(clashListPosition(), 30);

    clRemoveLastList();
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(clashListPosition(), 16);
}

TEST_F(ClashListTest, AnUncolouredObjectCountsItsVerticesPositive)
{
    clNewList(1);
    clMaxMin3d(0, 0, 0);
    clMaxMin3d(1, 1, 1);
    clBegin(2);
    clVertex3d(1, 1, 1);
    clEnd();
    clEndList();
    // Two range points take words 18 to 23, so the object starts at 24 and its count stands at 26,
    // followed directly by the vertex.
    EXPECT_EQ(word(18 + 6), 1);
    EXPECT_EQ(word(18 + 6 + 2), 1);
    // resetCL returns the position reached before the reset: 18 + 6 + 3 + 3 = 30.
    EXPECT_EQ(resetCL(), 30);
}

TEST_F(ClashListTest, TheGlobalOriginIsTakenOffEveryVertex)
{
    setGlobalOriginInMetres(100, 200, 0);
    resetCL();
    clNewList(1);
    clBegin(2);
    clVertex3d(101, 202, 3);
    clEnd();
    EXPECT_FLOAT_EQ(value(21), 1);
    EXPECT_FLOAT_EQ(value(22), 2);
    EXPECT_FLOAT_EQ(value(23), 3);
}

TEST_F(ClashListTest, PastTheLimitObjectsAreDroppedAndNothingIsWrittenPastTheArea)
{
    clNewList(1);
    // Fill to just past the limit: 5,242,680 words.
    while (clashListPosition() <= 5242680) {
        clBegin(2);
        if (memoryOverFlowIsImminent())
            break;
        // An object takes 3 words and 60 * 3 for its vertices, 183 in all. One begun right at the
        // limit therefore ends at 5,242,863, inside the 200 words of margin.
        for (int i = 0; i < 60; ++i)
            clVertex3d(i, i, i);
        clEnd();
    }
    EXPECT_EQ(syncIsRequired(), 1);
    // Once the list is full, none of the calls below may move the position.
    const int before = clashListPosition();
    clBegin(2);
    EXPECT_EQ(memoryOverFlowIsImminent(), 1);
    clVertex3d(1, 1, 1);
    clColor3f(1, 1, 1);
    clMaxMin3d(1, 1, 1);
    clEnd();
    EXPECT_EQ(clashListPosition(), before);
    EXPECT_LE(before, 5242880);
    resetCL();
    EXPECT_EQ(memoryOverFlowIsImminent(), 0);
}

TEST_F(ClashListTest, AVertexThatWouldRunOffTheEndIsDropped)
{
    // A small area: the limit lies below zero, so only the margin guards it.
    std::vector<std::uint32_t> small(210, 0);
    setClashListArea(small.data(), small.size());
    resetCL();
    clNewList(1);
    clBegin(2);  // position 18 > limit 10: full
    EXPECT_EQ(memoryOverFlowIsImminent(), 1);
    std::vector<std::uint32_t> tiny(20, 0);
    setClashListArea(tiny.data(), tiny.size());
    resetCL();
    // Starting from 16, one point of three words would end at 19 and a second at 22, beyond the 20
    // words.
    for (int i = 0; i < 10; ++i)
        clMaxMin3d(i, i, i);  // no full test before range points: bounded by the area
    EXPECT_LE(clashListPosition(), 20);
    EXPECT_EQ(memoryOverFlowIsImminent(), 1);
}

TEST(ClashListUnmapped, BeforeAnyAreaEveryObjectFindsTheListFull)
{
    // Run without the fixture, so there is no area at all; the object must be refused and not
    // counted.
    setClashListArea(nullptr, 0);
    resetCL();
    clNewList(1);
    clBegin(2);
    EXPECT_EQ(memoryOverFlowIsImminent(), 1);
    clVertex3d(1, 2, 3);
    EXPECT_EQ(getNumberOfObjectsInList(), 0);
}

}  // namespace
