#include "RandomUnit.h"

#include <cstdint>

namespace {

uint32_t state = 1;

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
