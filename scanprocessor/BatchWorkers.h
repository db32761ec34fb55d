#pragma once

#include <cstdint>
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
