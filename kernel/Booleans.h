#pragma once
// The Boolean cases the program uses, exact for its analytic surfaces:
//  - SUBTRACTION of a prism from a planar slab (a hole, or a cut across it),
//    done as a region difference in the slab's cap plane;
//  - SUBTRACTION of a coaxial cylinder from a cylinder or frustum (a bore);
//  - api_intersect with a one-sided planar sheet: the blank keeps what lies
//    behind the sheet face's outward normal.
// The result replaces the blank's contents in place and the blank keeps its
// transform; on success the tool is lost, on failure both are unchanged.
// Anything else fails with 1200 (1201: sheet too small, 1202: not coaxial).

#include "Topology.h"
#include "outcome.h"

enum BOOL_TYPE {
    UNION = 0,
    INTERSECTION = 1,
    SUBTRACTION = 2
};
enum NDBOOL_KEEP {
    NDBOOL_KEEP_NEITHER = 0,
    NDBOOL_KEEP_LEFT = 1,
    NDBOOL_KEEP_RIGHT = 2,
    NDBOOL_KEEP_BOTH = 3
};

outcome api_boolean(BODY* tool, BODY* blank, BOOL_TYPE type, NDBOOL_KEEP keep = NDBOOL_KEEP_NEITHER);
outcome api_intersect(BODY* tool, BODY* blank);
