#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// How many scans a batch converts at once: each conversion holds its scan's
// grids in memory, so the count is what the memory the machine has free
// holds of the largest scan, never more than the scans. A conversion keeps
// about one core busy over its run (only its text parse spreads wider), so
// a batch of more scans than cores starts them all, up to twice the cores,
// instead of leaving most cores idle while its last few convert.

// What a scan's conversion allocates follows from the grid it is read
// into and the picture the grid is resampled onto, not from its points
// alone: the picture covers a whole turn of the scanner at the scan's own
// angular step (2 pi / step columns by pi / step rows) whatever part of the
// turn the scan covers, and the converted scan's images are of the
// picture's columns.
struct ScanShape {
    int64_t lines = 0;          // of the grid (a PTX's columns)
    int64_t pointsPerLine = 0;  // (a PTX's rows)
    // Radians between neighbouring lines; 0 when no point told it, which
    // leaves the picture at its default size.
    double angularStep = 0;
    // The largest angle from the zenith a point of the scan can have (its
    // columns' lowest rows); 0 when not known, which takes the picture's
    // every row.
    double lowestZenith = 0;
    bool colour = false;
    int64_t textBytesPerPoint = 0;  // of a PTX's point lines
};

// Each part of a PTX, in the file's order: the sizes its header gives and,
// from the points of its first columns (or of the first that hold a
// return), the angular step and colours. Each part's end is looked for
// where the length of its lines puts it, its lines passed over unparsed
// only when it is not there. False, with no part, when the reader would
// refuse the file: it does not begin with a PTX header, or a part does not
// begin with its sizes or announces more points than the file can hold.
bool readPtxShapes(const std::string& path, std::vector<ScanShape>& parts);
// The PTX's first part, as above.
bool readPtxShape(const std::string& path, ScanShape& shape);

// The memory a conversion of a scan of that shape takes at its peak, above
// what the process held before it: the larger of the reading of the text
// into the grid and the making of the picture, converted scan, flat
// pictures and bubbles from it.
int64_t conversionPeakBytes(const ScanShape& shape);

// The memory one scan's conversion is expected to take at its peak: for a
// PTX (or a list of them) from its largest part's shape, a part after
// others with what they leave (a PTX the reader refuses, which is not
// converted, takes the fixed part alone), for another foreign scan (its
// header read by its reader program only) the picture of the default size
// or of a cell a byte of its file, for a scan of the program's own formats
// from the sizes of its header (its images' pixels and their overlap mask,
// a raw scan's samples) and its file; a fixed part for each.
int64_t scanPeakBytes(const std::string& path);

// The machine's memory available to new work (MemAvailable, else the free
// memory), 0 when unknown.
int64_t availableMemoryBytes();

// The scans to convert at once: at most twice `cores`, `scans` and `limit`
// (when above 0), and as many of the largest peak as three quarters of
// `available` hold (no bound when it is 0); at least 1.
int batchWorkerCount(int cores, int scans, int64_t largestPeak, int64_t available, int limit);

// How many of a batch's scans read their files at once: the reading of a
// few keeps the disk busy, while the scans already read are converted on
// the other cores. Were they all read together they would all finish
// reading at the end of the read, leaving the cores idle through it.
int batchReadingTurns(int cores);

// Turns at reading the scans' files: at most `turns` scans hold one at a
// time; of the scans waiting, the largest (its expected peak) is let in
// first, then the earliest of the list, so that the last to finish
// converting after the read are the smallest.
class ReadingTurns {
public:
    explicit ReadingTurns(int turns) : free(turns > 0 ? turns : 1) {}
    ReadingTurns(const ReadingTurns&) = delete;
    ReadingTurns& operator=(const ReadingTurns&) = delete;

    void enter(int64_t size, std::size_t order);
    void leave();
    // The scans waiting for a turn.
    std::size_t waiting() const;

    // A turn held for its scope.
    class Turn {
    public:
        Turn(ReadingTurns* turns, int64_t size, std::size_t order) : held(turns)
        {
            if (held)
                held->enter(size, order);
        }
        ~Turn()
        {
            if (held)
                held->leave();
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        ReadingTurns* held;
    };

private:
    struct Waiter {
        int64_t size;
        std::size_t order;
    };
    mutable std::mutex lock;
    std::condition_variable changed;
    int free;
    std::vector<Waiter> queue;
};
