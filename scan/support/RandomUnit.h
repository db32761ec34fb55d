#pragma once

// A value from 0 to 1: a 15-bit random number divided by 32767. The
// modelling program's random choices were made for a C library whose rand()
// stops at 32767; the C library here goes to 2^31 - 1, so the 15 bits come
// from a generator of our own, the same on every platform.
double randomUnit();
// Restarts the calling thread's sequence (the C library's srand); every
// thread draws from a sequence of its own.
void seedRandomUnit(unsigned seed);
