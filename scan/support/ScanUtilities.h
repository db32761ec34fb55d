#pragma once

#include "core/Vector.h"

#include <cstdint>
#include <string>

// Small helpers of the scan processor: rotation vectors, vector and text
// helpers, its command-line parser, the display lookup table and the
// point-grid header defaults.

// Rotation vector of a row-major 3 x 3 rotation matrix; written to out, or to
// a new Vector (owned by the caller) when out is null.
Vector* rotationVectorFromMatrix(const double* m, Vector* out);
Vector quaternionToRotationVector(double w, double x, double y, double z);
void clampUnit(double& x);

Vector* copyPointerTriple(Vector* dst, const Vector* src);
// The Vector that begins a record.
Vector* copyPointerTripleTo(const void* record, Vector* dst);
float normaliseFloatInPlace(FloatVector& v);

std::string toLowerCopy(const std::string& text);
// The text after the last slash or backslash.
const char* baseName(const char* path);
const char* lastCharPointer(const char* text, int character);
float roundHalfUp(float x);

// Command-line options of the form -x or /x; "x:" in the letters takes an
// argument. Answers the letter, '?', 0 for anything else, or -1 at the end.
// The position is the process's, as getopt's is: a reader's main thread walks
// its command line once, before it starts any other thread.
extern int optionIndex;
extern const char* optionArgument;
int nextCommandOption(int argc, char* const* argv, const char* optionLetters);

// Grey levels 0..239 for 16-bit samples by histogram equalisation.
bool equaliseHistogram(const uint16_t* values, uint32_t count, uint8_t* table, int length);
// The same walk over a histogram of 65536 counts: grey levels 0 to `levels`
// in `count` table entries (entry i from value i * 65536 / count). False for
// a count outside 1 to 65536.
bool equaliseHistogram(const uint32_t* histogram, int16_t* table, int count, int levels);
// The modelling program's grey table for a sample of intensities: the same
// walk, with independent smallest and largest value tests. False for a
// length outside 1 to 65536; a sample of zeros only gives an all-0 table.
bool equaliseIntensityTable(const uint16_t* values, uint32_t count, uint8_t* table, int length);

constexpr int pointGridHeaderSize = 480;
void newPointGridHeader(uint8_t* header);
uint8_t headerByteOrderCode(const uint8_t* header);
