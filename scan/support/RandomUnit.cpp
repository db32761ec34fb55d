#include "RandomUnit.h"

#include <cstdint>

namespace {

// Each thread its own sequence, started at 1 as the C library's is: region
// outlines are optimised on the fits' workers, and one sequence shared by
// threads would neither repeat nor be free of races.
thread_local uint32_t state = 1;

// The C standard's portable rand(): 15 bits per call.
int next15Bits()
{
    state = state * 1103515245u + 12345u;
    return int((state / 65536u) % 32768u);
}

}  // namespace

double randomUnit()
{
    return next15Bits() / 32767.0;
}

void seedRandomUnit(unsigned seed)
{
    state = seed;
}
