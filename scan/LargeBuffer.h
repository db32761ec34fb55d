#pragma once

#include <cstddef>

// Memory for large arrays that are filled once and kept: mask words, the
// record pieces of an image read side by side, the samples of a whole
// image. Large requests are mapped on their own in huge pages where the
// system allows: faulting in fresh memory then costs one fault per 2 MB
// instead of one per 4 KB page (for a mask of a large scan, several times
// the cost of filling it), threads that fault side by side contend far
// less, and the memory goes back in one unmapping. Smaller requests, and
// every request in sanitizer builds (whose checks cover only the
// allocator's memory), come from the allocator.
//
// largeAllocate answers nullptr when the memory cannot be had; what it
// gives is freed only by largeFree (nullptr allowed), from any thread.
void* largeAllocate(size_t bytes);
void largeFree(void* memory);
