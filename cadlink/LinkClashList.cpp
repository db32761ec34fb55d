/*
 * Encodes lists of objects as 32-bit words, either in the mapped clash area or in an array given
 * by setClashListArea. One Writer holds the state between calls, so the order matters: resetCL
 * fixes the translation and rewinds, clNewList opens a list, clBegin to clEnd write one object,
 * and clEndList closes the list. Counts are not known in advance, so their words are remembered by
 * position and filled in at the end.
 */
#include "LinkClashList.h"

#include "LinkClient.h"
#include "LinkSharedMemory.h"

#include <cstdio>
#include <cstring>

namespace {

struct Writer {
    std::uint32_t* testWords = nullptr;
    std::size_t testCount = 0;
    // Index of the next free word, not a byte offset.
    std::int64_t position = 16;
    // A count word of -1 means that no list was opened since the reset, and clEndList then leaves
    // the count alone.
    std::int64_t listCountWord = -1, listStart = 16;
    std::int32_t objectCount = 0;
    std::int64_t vertexCountWord = -1;
    std::int32_t vertexCount = 0;
    bool colourMark = false;
    bool full = false;
    double t[3] = {0, 0, 0};
    double origin[3] = {0, 0, 0};
};
Writer writer;

std::uint32_t* base()
{
    if (writer.testWords)
        return writer.testWords;
    return reinterpret_cast<std::uint32_t*>(getClashMapMemory());
}

std::size_t words()
{
    if (writer.testWords)
        return writer.testCount;
    return getClashMapMemory() ? kLinkClashAreaSize / 4 : 0;
}

// The last 800 bytes, 200 words, are kept as a reserve: an area of 1000 words counts as full
// beyond word 800. With no area the limit is -200, so clBegin refuses every object.
std::int64_t fullLimit()
{
    const std::int64_t bytes = static_cast<std::int64_t>(words()) * 4;
    return (bytes - 800) / 4;
}

// One word at a position; false (nothing written) when it lies outside.
bool storeInt(std::int64_t at, std::int32_t value)
{
    std::uint32_t* w = base();
    if (!w || at < 0 || at >= static_cast<std::int64_t>(words()))
        return false;
    std::memcpy(&w[at], &value, 4);
    return true;
}

bool storeFloat(std::int64_t at, float value)
{
    std::uint32_t* w = base();
    if (!w || at < 0 || at >= static_cast<std::int64_t>(words()))
        return false;
    std::memcpy(&w[at], &value, 4);
    return true;
}

std::int32_t loadInt(std::int64_t at)
{
    std::uint32_t* w = base();
    if (!w || at < 0 || at >= static_cast<std::int64_t>(words()))
        return 0;
    std::int32_t v;
    std::memcpy(&v, &w[at], 4);
    return v;
}

// Three float32 at the write position, or none of them when they would
// not all fit.
void storeTriple(float a, float b, float c)
{
    // Checked for all three words together, as a vertex cut in half would shift everything read
    // after it.
    if (writer.position + 3 > static_cast<std::int64_t>(words())) {
        writer.full = true;
        return;
    }
    storeFloat(writer.position, a);
    storeFloat(writer.position + 1, b);
    storeFloat(writer.position + 2, c);
    writer.position += 3;
}

}  // namespace

// Only the target changes; position and counts stay, so resetCL has to follow for writing to start
// at word 16 of the new area.
void setClashListArea(std::uint32_t* area, std::size_t wordCount)
{
    writer.testWords = wordCount ? area : nullptr;
    writer.testCount = wordCount;
}

int clashListPosition() { return static_cast<int>(writer.position); }

void setGlobalOriginInMetres(double x, double y, double z)
{
    writer.origin[0] = x;
    writer.origin[1] = y;
    writer.origin[2] = z;
}

int resetCL()
{
    // The position reached before the rewind is returned, which tells the caller how many words
    // were in use.
    const int used = static_cast<int>(writer.position);
    writer.full = false;
    double tx = 0, ty = 0, tz = 0;
    // Without a clash server the translation is taken as none.
    if (!getSystemTranslation(&tx, &ty, &tz))
        tx = ty = tz = 0;
    writer.t[0] = tx + writer.origin[0];
    writer.t[1] = ty + writer.origin[1];
    writer.t[2] = tz + writer.origin[2];
    storeInt(0, 0);
    storeInt(1, 1);
    storeInt(2, 1);
    writer.position = 16;
    writer.listStart = 16;
    writer.listCountWord = -1;
    writer.objectCount = 0;
    return used;
}

// A list opens with its number and an object count of 0 that clEndList replaces. Returns the
// position of the first object, or the unchanged position when the two words do not fit.
int clNewList(int number)
{
    writer.objectCount = 0;
    if (writer.position + 2 > static_cast<std::int64_t>(words())) {
        writer.full = true;
        return static_cast<int>(writer.position);
    }
    writer.listStart = writer.position;
    storeInt(0, loadInt(0) + 1);
    storeInt(writer.position, number);
    storeInt(writer.position + 1, 0);
    writer.listCountWord = writer.position + 1;
    writer.position += 2;
    return static_cast<int>(writer.position);
}

void clEndList()
{
    if (writer.listCountWord >= 0)
        storeInt(writer.listCountWord, writer.objectCount);
    writer.objectCount = 0;
    // The closing 0 does not move the position, so the next list or object overwrites it.
    storeInt(writer.position, 0);
}

// Only the start of the newest list is kept, so just one list can be taken back after each
// clNewList.
void clRemoveLastList()
{
    storeInt(0, loadInt(0) - 1);
    writer.position = writer.listStart;
}

void clBegin(int code)
{
    // The reserve is tested here, before an object starts. At the limit 200 words are left: 3 for
    // the header and 3 for a colour leave room for 64 vertices.
    writer.full = writer.position > fullLimit();
    if (writer.full)
        return;
    storeInt(writer.position, 1);
    storeInt(writer.position + 1, code);
    writer.vertexCountWord = writer.position + 2;
    writer.vertexCount = 0;
    // The colour belongs to the object it was written for.
    writer.colourMark = false;
    writer.position += 3;
}

void clColor3f(double a, double b, double c)
{
    if (writer.full)
        return;
    writer.colourMark = true;
    // The components are stored in reverse: (1, 0.5, 0) becomes 0, 0.5, 1.
    storeTriple(static_cast<float>(c), static_cast<float>(b), static_cast<float>(a));
}

void clVertex3d(double x, double y, double z)
{
    if (writer.full)
        return;
    const std::int64_t before = writer.position;
    // The translation is subtracted in double, before narrowing. With a translation of 500000, x =
    // 500000.123 keeps its 0.123, while a float32 of the full value would round to 500000.125.
    storeTriple(static_cast<float>(x / 1.0 - writer.t[0]), static_cast<float>(y / 1.0 - writer.t[1]),
                static_cast<float>(z / 1.0 - writer.t[2]));
    if (writer.position != before)
        ++writer.vertexCount;
}

// Written like a vertex but left out of the vertex count.
void clMaxMin3d(double x, double y, double z)
{
    if (writer.full)
        return;
    storeTriple(static_cast<float>(x / 1.0 - writer.t[0]), static_cast<float>(y / 1.0 - writer.t[1]),
                static_cast<float>(z / 1.0 - writer.t[2]));
}

void clEnd()
{
    if (writer.full)
        return;
    ++writer.objectCount;
    // The sign tells the reader whether a colour triple comes before the vertices: 4 vertices are
    // stored as 4 without a colour and as -4 with one.
    storeInt(writer.vertexCountWord, writer.colourMark ? -writer.vertexCount : writer.vertexCount);
}

void printCArrayPos()
{
    std::printf("carrayPos = %d\n", static_cast<int>(writer.position));
    std::fflush(stdout);
}

// Word 0 is raised by clNewList, so the result is the number of lists, not of objects; it is 0
// while no area is mapped.
int getNumberOfObjectsInList() { return loadInt(0); }

// Compares the current position with the limit, whereas memoryOverFlowIsImminent reports the flag
// left by the last clBegin or by a write that did not fit.
int syncIsRequired() { return writer.position > fullLimit() ? 1 : 0; }

int memoryOverFlowIsImminent() { return writer.full ? 1 : 0; }
