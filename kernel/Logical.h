#pragma once
// Kernel-wide basic scalar types.

typedef int logical;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Sense of a face, coedge or edge relative to its geometry.
enum REVBIT {
    FORWARD = 0,
    REVERSED = 1
};

inline REVBIT reverse_sense(REVBIT s) { return s == FORWARD ? REVERSED : FORWARD; }
