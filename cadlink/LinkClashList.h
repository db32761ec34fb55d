#pragma once
// The clash list: geometry handed to the clash server through the shared
// area "clashMap", written like an immediate-mode drawing interface
// (begin, colour, vertex, end) into 32-bit words. Word 0 counts the lists,
// words 1 and 2 hold 1, the lists start at word 16. No write goes past the
// last word of the area: what would not fit is dropped and the list marked
// full, for the caller to send what is there and start again.
#include <cstddef>
#include <cstdint>

void setGlobalOriginInMetres(double x, double y, double z);
int resetCL();
int clNewList(int number);
void clEndList();
void clRemoveLastList();
void clBegin(int code);
void clColor3f(double a, double b, double c);
void clVertex3d(double x, double y, double z);
void clMaxMin3d(double x, double y, double z);
void clEnd();
void printCArrayPos();
int getNumberOfObjectsInList();
int syncIsRequired();
int memoryOverFlowIsImminent();

// The write position (a word number), for tests and the element scans.
int clashListPosition();
// Places the writer on another area (tests; 0 words: back to "clashMap").
void setClashListArea(std::uint32_t* words, std::size_t wordCount);
