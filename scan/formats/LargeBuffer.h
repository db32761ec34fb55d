#pragma once

#include <cstddef>

// Memory for large arrays that are filled once and kept: mask words, the
// record pieces of an image read side by side. Large requests are mapped on their own and, when given back, kept
// (up to a bound) for the next requests of about their size: a scan load
// after a load then reuses memory instead of faulting in fresh pages one
// by one, which costs more than filling them (for a mask, several times
// more). Smaller requests, and every request in sanitizer builds (whose
// checks cover only the allocator's memory), come from the allocator.
//
// A child process does not get the mapped blocks: a fork leaves them
// writable in place instead of shared until the next write.
//
// largeAllocate answers nullptr when the memory cannot be had; what it
// gives is freed only by largeFree (nullptr allowed), from any thread.
void* largeAllocate(size_t bytes);
// As largeAllocate, but every byte reads zero, and a large block's pages
// are in place: memory reused from a kept mapping (or taken from the
// allocator) is cleared, and a fresh mapping, which reads zero untouched,
// has its pages faulted in, either in bands on several threads.
void* largeAllocateZeroed(size_t bytes);
void largeFree(void* memory);
// The bytes of the mappings given back and kept for the next requests.
size_t largeBytesKept();
// Gives every kept mapping back to the system (from any thread): for when no
// load is about to follow.
void largeReleaseKept();
