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

// The memory one scan's conversion is expected to take at its peak: for a
// PTX its columns x rows (its header) times the bytes a cell of the grids
// and pictures made from it, for other scans a multiple of the file's size;
// a fixed part for either.
int64_t scanPeakBytes(const std::string& path);

// The machine's memory available to new work (MemAvailable), 0 when unknown.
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
