#pragma once

// Support services of the C numeric routines.

// Report channel of the numeric routines (allocation failures, SVD trouble).
// Deliberately silent: the routines' own return values are the only sign of
// a failure. Answers 42, which no caller reads.
int numericError(const char* message, int code);

// count pointers, pointer i at base + i*step doubles, so that a contiguous
// block can be indexed as rows. Freed by the caller with std::free; null when
// the allocation fails.
double** makeRowPointers(int count, int step, double* base);

// printf-style formatting into the calling thread's buffer of 2560
// characters, which that thread's next call overwrites. Output that does not
// fit is cut.
const char* formatToStaticBuffer(const char* format, ...) __attribute__((format(printf, 1, 2)));
