#pragma once
// The orthophoto's z-buffer file: width x height little-endian IEEE-754
// float32 values and nothing else, bottom image row first; the size comes
// from the PNG of the same name.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// Reads count values; false (out untouched) for a source shorter than
// 4 x count bytes. Bytes beyond are ignored.
bool readOrthophotoZBuffer(std::istream& in, std::size_t count, std::vector<float>& out);
bool readOrthophotoZBuffer(const std::string& name, std::size_t count, std::vector<float>& out);
// Writes the values little-endian whatever the host's byte order.
void writeOrthophotoZBuffer(std::ostream& out, const std::vector<float>& values);
