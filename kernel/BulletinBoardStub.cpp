/*
 * Counts how deeply API brackets nest; an unmatched end leaves zero.
 */
#include "ApiBracket.h"

namespace {
int g_depth = 0;
}

void api_bb_begin(logical) { ++g_depth; }
void api_bb_end(outcome&, logical, logical)
{
    if (g_depth > 0)
        --g_depth;
}
int api_bb_depth() { return g_depth; }
