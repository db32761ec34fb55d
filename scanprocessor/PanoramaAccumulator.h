#pragma once

#include "core/DefaultInitAllocator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The normal distribution functions of the brush.
double normalLowerTail(double x);
double bivariateNormalLowerQuadrant(double a, double b);
double bivariateNormalCdf(double a, double b);

// Splats scan points onto a panoramic grid (columns: 360 degrees of
// azimuth, rows: 180 degrees of polar angle) with a Gaussian brush, then
// averages and equalises the intensities onto 240 grey levels. Planes are
// column by column: cell (column c, row r) is element c * rows + r.
class PanoramaAccumulator {
public:
    PanoramaAccumulator(uint32_t rangeSubsample, float rangeUnit);
    ~PanoramaAccumulator();
    PanoramaAccumulator(const PanoramaAccumulator&) = delete;
    PanoramaAccumulator& operator=(const PanoramaAccumulator&) = delete;

    void setRangeScale(float unit) { rangeUnit = unit; }
    void setImageSize(uint32_t rows, uint32_t columns);
    void setMaxBrushSizes(int first, int second);
    // The current block: 3 floats per point, intensities, and colours (4 bytes
    // per point: red, green, blue, unused) or none.
    void setPointArrays(const float* points, const uint16_t* intensities, const uint8_t* colours);
    bool buildStructures();
    // The planes (with the colour planes when `colour`) and the buffers of
    // blocks of up to `blockPoints` points made ahead of the first block, as
    // the first addPoints would make them: false when the planes could not
    // be had (addPoints then tries again). Nothing when already built.
    bool prepareFor(uint32_t blockPoints, bool colour);
    // prepareFor without the block buffers: the planes alone, which
    // placeAhead may be placing beside (it makes the buffers it needs).
    bool preparePlanes(bool colour);
    // The first `count` points of the first block (3 floats each) placed
    // before its intensities and colours are there, while the planes may
    // still be made on another thread (it reads only the points and the
    // sizes): the next addPoints of `count` points sums them rather than
    // placing them again. False, and nothing kept, when it is not the first
    // block or the buffers could not be had.
    bool placeAhead(const float* blockPoints, uint32_t count);
    // The colour planes prepareFor made for a block kind that has none.
    void dropColourPlanes();
    // The current block's points into the planes. With `moreFollow` the
    // sums of the block's last chunk are left to run beside the placing of
    // the next block's first chunk (the values they read are kept with
    // them, so the block's arrays may be refilled at once): the planes,
    // brush and ranges are complete after settle or flatten.
    bool addPoints(uint32_t count, bool moreFollow = false);
    // The sums a block left for the next, into the planes.
    void settle();
    // The rows used (0 when already flattened) and the largest polar angle.
    uint32_t flatten(double& largestPolar);
    // The rows flatten keeps when the points' largest polar angle is
    // `largestPolar`: known before the points are added, it lets work that
    // needs the picture's height start early.
    uint32_t rowsUsedFor(double largestPolar) const;
    int greyAt(uint32_t column, uint32_t row, uint8_t& grey) const;
    int colourAt(uint32_t column, uint32_t row, uint32_t& colour) const;
    int rangeAt(uint32_t column, uint32_t row, uint16_t& range) const;
    void release();

    uint32_t columns() const { return W; }
    uint32_t rows() const { return H; }
    int brushRows() const { return brushRowCount; }
    int brushColumns() const { return brushColumnCount; }
    bool isFlattened() const { return flattened; }
    const std::vector<float>& kernel() const { return kernelWeights; }
    const std::vector<int16_t>& equalisationTable() const { return table; }
    const std::vector<float>& intensityPlane() const { return intensity; }
    const std::vector<float>& weightPlane() const { return weight; }
    const std::vector<float>& redPlane() const { return red; }
    double azimuthOf(double x, double y) const;
    // Fills the kernel for the current fractions and brush sizes.
    void buildBrush(double rowFraction, double columnFraction);

private:
    std::size_t brushStride() const;
    // The points of a chunk, for blocks of `count` points.
    static uint32_t chunkFor(uint32_t count, std::size_t stride);
    void adaptBrush(double polar);
    // The brush rows flatten leaves for the largest polar angle.
    int lastBrushRows(double polar) const;
    struct Placement;
    struct ChunkWork;
    // Points [first, first + count) of the current block placed into
    // `work`, brushes of `stride` weights each, with the sums of `before`
    // (when given) into the planes beside the placing.
    // With `values` the chunk's intensities and colours are taken from the
    // block's arrays; without, setChunkValues takes them before its sums.
    bool placeChunk(uint32_t first, uint32_t count, std::size_t stride, ChunkWork& work, const ChunkWork* before,
                    bool values = true);
    void setChunkValues(ChunkWork& work) const;
    // The planes, kernel, ranges and tables given back; the chunks kept.
    void dropPlanes();
    // The range cells the points of a placed chunk reach first, the largest
    // polar angle, and the brush of its last point as the current one: in
    // chunk order.
    void finishChunk(const ChunkWork& work, std::size_t stride);
    // The sums of a placed chunk into the rows of one band of the planes.
    void sumBand(const ChunkWork& work, int band, std::size_t stride);
    // Where point first + i of the current block goes and its brush (into
    // kernels + i * stride), for i in [from, to).
    void placePoints(uint32_t first, uint32_t from, uint32_t to, Placement* placed, float* kernels,
                     std::size_t stride);

    struct Placement {
        bool valid = false;
        double polar = -1;  // below 0 when the point has no direction
        int rows = 0, columns = 0;
        int64_t firstRow = 0, firstColumn = 0;
        std::size_t rangeCell = 0;
        double range = 0;
    };

    bool flattened = false;
    bool built = false;
    uint32_t W = 10000, H = 5000;
    uint32_t rowsUsed = 5000;
    uint32_t s = 1;
    uint32_t rangeRows = 0, rangeColumns = 0;
    int maxBrushFirst = 5, maxBrushSecond = 5;
    int brushRowCount = 5, brushColumnCount = 5;
    double inverseBrushRows = 0.2, inverseBrushColumns = 0.2;
    uint32_t halfBrushRows = 2, halfBrushColumns = 2;
    double largestPolar = 0;
    float rangeUnit = 1.0f;
    std::vector<float> intensity, red, green, blue, weight;
    std::vector<float> kernelWeights;
    std::vector<uint16_t> rangeGrid;
    std::vector<uint32_t> histogram;
    std::vector<int16_t> table;
    const float* points = nullptr;
    const uint16_t* intensities = nullptr;
    const uint8_t* colours = nullptr;
    bool intensityOnly = false;
    // The rows [first, end) of each placed brush; none for a point not placed.
    struct RowSpan {
        int32_t first = INT32_MAX, end = INT32_MIN;
    };
    // Allocated without zeroing: a chunk's brushes and band lists are
    // written before they are read, by the placing threads, which then
    // also touch their pages first, side by side, rather than one thread
    // zeroing tens of megabytes before the placing starts.
    template <class T>
    using UnzeroedAllocator = DefaultInitAllocator<T>;
    // A chunk of the current block, placed: the places and brushes of its
    // points, and its row bands for the sums: the points of each band, in
    // point order, listed part by part as they were placed. Two of them,
    // so that one chunk's sums run while the next is placed.
    struct ChunkWork {
        uint32_t first = 0, count = 0;
        int bands = 1;
        // The chunk's own intensities and colours (its point i at i), in
        // the block's arrays or, for a chunk whose sums outlive its block,
        // in the copies below.
        const uint16_t* intensities = nullptr;
        const uint8_t* colours = nullptr;
        std::vector<uint16_t> keptIntensities;
        std::vector<uint8_t> keptColours;
        std::vector<Placement> placements;
        std::vector<float, UnzeroedAllocator<float>> kernels;
        // Part k's points of band b: the first bandCounts[k * bands + b] of
        // bandPoints from (k * bands + b) * partStride.
        int parts = 1;
        uint32_t partStride = 0;
        std::vector<uint32_t> bandCounts;
        std::vector<uint32_t, UnzeroedAllocator<uint32_t>> bandPoints;
    };
    ChunkWork chunkWork[2];
    // The chunk whose sums wait for the next block, and the work the next
    // chunk is placed into.
    const ChunkWork* pending = nullptr;
    int nextWork = 0;
    // The block count placeAhead placed for, and the points of it placed.
    uint32_t aheadCount = 0, aheadPlaced = 0;
    // The sums of `work`, its range cells and brush, alone.
    void sumChunk(const ChunkWork& work, std::size_t stride);
    // The intensities and colours of `work` copied into it.
    bool keepValues(ChunkWork& work);
    std::vector<RowSpan> rowSpans;
    // Each row's band, and each part's count of points per band, then
    // where its next point of a band goes.
    std::vector<uint16_t> rowBand;
    uint32_t halfBrushColumnsAtMost = 2, halfBrushRowsAtMost = 2;
};
