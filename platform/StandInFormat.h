#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Layout of the stand-in scan containers (StandInScans.md describes them in
// full). All fields little-endian; each container starts with its maker's
// 8-byte magic and a 32-bit format version.
namespace standin {

constexpr uint32_t kVersion = 1;
constexpr size_t kMagicSize = 8;

inline constexpr char kFaroMagic[kMagicSize + 1] = "SI-FARO\x1a";
inline constexpr char kRxpMagic[kMagicSize + 1] = "SI-RXP\r\x1a";
inline constexpr char k3ddMagic[kMagicSize + 1] = "SI-3DD\r\x1a";
inline constexpr char kPtzMagic[kMagicSize + 1] = "SI-PTZ\r\x1a";

// FARO: magic, version, columns, rows, flags, position (3 f64), axis (3 f64),
// angle (f64); then column after column, rows records of x, y, z (f32) and
// the 32-bit value.
constexpr uint32_t kFaroColourFlag = 1;  // values are 0xRRGGBB colours
constexpr size_t kFaroHeaderSize = 80;
constexpr size_t kFaroPointSize = 16;

// RXP: magic, version; then packets to the end of the file, each a kind
// byte, a zero byte, a 16-bit payload length and the payload.
constexpr size_t kRxpHeaderSize = 12;
constexpr size_t kRxpPacketHeaderSize = 4;
enum RxpPacketKind : uint8_t {
    kRxpLineStartUp = 1,
    kRxpLineStartDown = 2,
    kRxpShot = 3,               // echo count byte, then per echo x, y, z, reflectance (f32)
    kRxpUnsolicitedMessage = 4  // the message bytes
};
constexpr size_t kRxpEchoSize = 16;
constexpr unsigned kRxpMaxEchoes = 3;

// 3DD: magic, version, lines, points per line, ready flag, 16 f64 matrix as
// the library hands it over (columns first); then per point number x, y, z,
// amplitude (f32).
constexpr size_t k3ddHeaderSize = 152;
constexpr size_t k3ddPointSize = 16;

// PTZ: magic, version, columns, rows, a zero word, 16 f64 transform rows
// first; then column after column, rows records of x, y, z, intensity (f32)
// and a flags word (bit 0: measured).
constexpr size_t kPtzHeaderSize = 152;
constexpr size_t kPtzPointSize = 20;
constexpr uint32_t kPtzValidFlag = 1;

inline bool hasMagic(const unsigned char* data, uint64_t size, const char* magic)
{
    return size >= kMagicSize + 4 && std::memcmp(data, magic, kMagicSize) == 0;
}

template <class T>
T get(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void put(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

}  // namespace standin
