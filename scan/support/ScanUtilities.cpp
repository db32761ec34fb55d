/*
 * Gathers independent helpers for rotations, strings, command-line options, histogram equalisation
 * and a binary header. The equalisation entry points differ in how they gather the histogram and
 * check their input, then share equaliseLevels, which builds a grey value for each 16-bit
 * intensity. rotationVectorFromMatrix relies on quaternionToRotationVector for its sign
 * convention. The option reader keeps its position in two globals, so it serves one command line
 * and one thread at a time.
 */
#include "ScanUtilities.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

// Starts at 1 to pass over the program name; nextCommandOption moves it on between calls.
int optionIndex = 1;
const char* optionArgument = nullptr;

void clampUnit(double& x)
{
    x = std::clamp(x, -1.0, 1.0);
}

// Needs w within -1 to 1, or acos gives NaN. The vector has the opposite sense to the usual one: w
// = cos 45° gives 360° - 90° = 270°, wrapped to -90°. Apart from half turns, q and -q give the
// same vector.
Vector quaternionToRotationVector(double w, double x, double y, double z)
{
    const double n = std::sqrt(x * x + y * y + z * z);
    // Too short to give an axis: the tiny vector is returned as it is instead of being divided by
    // its length.
    if (n <= std::ldexp(1.0, -52))
        return Vector(x, y, z);
    double angle = 2.0 * M_PI - 2.0 * std::acos(w);
    if (angle > M_PI)
        angle -= 2.0 * M_PI;
    return Vector(x, y, z) * (angle / n);
}

// Takes nine values row by row. A null matrix or a failed solve leaves the unit quaternion and so
// gives a zero vector. With a null out the result is allocated with new and belongs to the caller.
Vector* rotationVectorFromMatrix(const double* m, Vector* out)
{
    double q[4] = {1.0, 0.0, 0.0, 0.0};  // w, x, y, z
    if (m) {
        const double m00 = m[0], m01 = m[1], m02 = m[2];
        const double m10 = m[3], m11 = m[4], m12 = m[5];
        const double m20 = m[6], m21 = m[7], m22 = m[8];
        Eigen::Matrix4d k;
        // The symmetric matrix whose eigenvector of largest eigenvalue is the quaternion, ordered
        // x, y, z, w. Its signs give the inverse rotation, which quaternionToRotationVector turns
        // back: rows (0,-1,0), (1,0,0), (0,0,1) end as (0, 0, pi/2).
        k << m00 - m11 - m22, m01 + m10, m02 + m20, m12 - m21,
            m01 + m10, m11 - m00 - m22, m12 + m21, m20 - m02,
            m02 + m20, m12 + m21, m22 - m00 - m11, m01 - m10,
            m12 - m21, m20 - m02, m01 - m10, m00 + m11 + m22;
        k /= 3.0;
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d> solver(k);
        if (solver.info() == Eigen::Success) {
            // Eigen sorts the eigenvalues in increasing order, so the last column belongs to the
            // largest. Its sign is arbitrary.
            const Eigen::Vector4d v = solver.eigenvectors().col(3);
            q[0] = v(3);
            q[1] = v(0);
            q[2] = v(1);
            q[3] = v(2);
        }
    }
    // Rounding can push w just past 1, where acos would give NaN.
    clampUnit(q[0]);
    const Vector r = quaternionToRotationVector(q[0], q[1], q[2], q[3]);
    if (!out)
        out = new Vector;
    *out = r;
    return out;
}

Vector* copyPointerTriple(Vector* dst, const Vector* src)
{
    dst->x = src->x;
    dst->y = src->y;
    dst->z = src->z;
    return dst;
}

Vector* copyPointerTripleTo(const void* record, Vector* dst)
{
    // Copying bytes lets the record lie at any alignment; it must hold at least sizeof(Vector)
    // bytes.
    std::memcpy(dst, record, sizeof(Vector));
    return dst;
}

// Returns the length before scaling; a zero vector stays unchanged and gives 0.
float normaliseFloatInPlace(FloatVector& v)
{
    const float len = vectorLength(v);
    if (len != 0.0f) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
    return len;
}

std::string toLowerCopy(const std::string& text)
{
    std::string out = text;
    // tolower is undefined for negative values other than EOF, hence the cast for characters above
    // 127.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result points into path and lives no longer than it. "C:\scans\a.wzs" gives "a.wzs", "a/b/"
// gives an empty text, and "//" gives its last "/".
const char* baseName(const char* path)
{
    if (!path)
        return path;
    const char* last = nullptr;
    bool onlySeparators = *path != '\0';
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            last = p;
        else
            onlySeparators = false;
    }
    if (!last)
        return path;
    return onlySeparators ? last : last + 1;
}

const char* lastCharPointer(const char* text, int character)
{
    return std::strrchr(text, character);
}

float roundHalfUp(float x)
{
    // Halves go upward for either sign: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(x + 0.5f);
}

// Answers -1 once the arguments are used up, the letter of a known option, and 0 for another word,
// which the caller then finds at optionIndex - 1.
int nextCommandOption(int argc, char* const* argv, const char* optionLetters)
{
    if (argc == 1 || optionIndex >= argc)
        return -1;
    const char* w = argv[optionIndex];
    if (!w) {
        ++optionIndex;
        return 0;
    }
    if (w[0] == '?')
        return '?';
    // An empty letter or ':' must not reach strchr: it would match the terminator or the argument
    // marker in optionLetters.
    if ((w[0] == '-' || w[0] == '/') && w[1] != '\0' && w[1] != ':') {
        const char* found = std::strchr(optionLetters, w[1]);
        if (found) {
            if (found[1] == ':') {
                // With letters "o:v", "-o out" sets optionArgument to "out" and passes over both
                // words; as the last word, "-o" gives null.
                optionArgument = optionIndex + 1 < argc ? argv[optionIndex + 1] : nullptr;
                optionIndex += 2;
            } else {
                optionIndex += 1;
            }
            return w[1];
        }
    }
    optionIndex += 1;
    return 0;
}

namespace {

// The equalisation walk shared by the scan processor's display table and
// the modelling program's grey table: boundaries every `mean non-empty
// count` samples between the first and last repeated intensity, grey steps
// of 239 / boundaries, every `65536 / length`-th entry handed out.
std::vector<int16_t> equaliseLevels(const std::vector<uint32_t>& histogram, uint64_t total, uint32_t minValue,
                                    uint32_t maxValue, int levels)
{
    uint32_t first = UINT32_MAX;
    for (uint32_t b = 0; b < 65536; ++b)
        if (histogram[b] > 1) {
            first = b;
            break;
        }
    if (first == UINT32_MAX)
        first = minValue;
    // No minimum was ever recorded: start the walk at the one maximum.
    if (first > 65535)
        first = maxValue;
    uint32_t last = maxValue;
    for (uint32_t b = 65535; b > minValue && b > 0; --b)
        if (histogram[b] > 1) {
            last = b;
            break;
        }
    uint32_t nonEmpty = 0;
    for (uint32_t b = 0; b < 65536; ++b)
        if (histogram[b])
            ++nonEmpty;
    // The mean number of samples per occupied intensity: 1000 samples over 10 intensities give
    // 100.
    const uint64_t threshold = nonEmpty ? total / nonEmpty : 0;
    std::vector<uint32_t> boundaries;
    uint64_t sum = 0;
    for (uint32_t b = first; b <= last && b < 65536; ++b) {
        sum += histogram[b];
        // Each boundary closes a group of at least threshold samples, so crowded intensities get
        // more grey steps.
        if (sum >= threshold) {
            boundaries.push_back(b);
            sum = 0;
        }
    }
    const double step = boundaries.empty() ? 1.0 : double(levels) / double(boundaries.size());
    std::vector<int16_t> lut(65536);
    double g = 0.0;
    size_t next = 0;
    for (uint32_t v = 0; v < 65536; ++v) {
        // Boundaries 100, 200, 300, 400 with 239 levels step by 59.75: below 100 gives 0, from 100
        // 59, from 200 119, from 300 179, from 400 239. Once they are used up, the 0 keeps adding
        // steps and the clamp holds the top level.
        const uint32_t boundary = next < boundaries.size() ? boundaries[next] : 0;
        if (v >= boundary) {
            if (next < boundaries.size())
                ++next;
            g += step;
        }
        g = std::clamp(g, 0.0, double(levels));
        lut[v] = static_cast<int16_t>(g);
    }
    return lut;
}

void equaliseWalk(const std::vector<uint32_t>& histogram, uint64_t total, uint32_t minValue, uint32_t maxValue,
                  uint8_t* table, int length)
{
    const std::vector<int16_t> lut = equaliseLevels(histogram, total, minValue, maxValue, 239);
    if (length <= 0)
        return;
    // A length of 256 takes every 256th entry of the full table.
    const int stride = 65536 / length;
    for (int i = 0; i < length; ++i)
        table[i] = uint8_t(lut[size_t(i) * size_t(stride) & 0xFFFF]);
}

}  // namespace

bool equaliseHistogram(const uint16_t* values, uint32_t count, uint8_t* table, int length)
{
    std::vector<uint32_t> histogram(65536, 0);
    uint32_t maxValue = 0;
    uint32_t minValue = UINT32_MAX;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = values[i];
        // Zero counts as no sample and enters neither the histogram nor the total.
        if (!v)
            continue;
        ++histogram[v];
        ++total;
        if (v > maxValue)
            maxValue = v;
        else if (v < minValue)
            minValue = v;
    }
    equaliseWalk(histogram, total, minValue, maxValue, table, length);
    return true;
}

// The histogram must hold 65536 entries, and here entry 0 counts like the others.
bool equaliseHistogram(const uint32_t* histogram, int16_t* table, int count, int levels)
{
    // The limits keep the stride at 1 or more and the levels within int16_t.
    if (!histogram || !table || count < 1 || count > 65536 || levels < 0 || levels > 32767)
        return false;
    std::vector<uint32_t> counts(histogram, histogram + 65536);
    uint64_t total = 0;
    uint32_t low = UINT32_MAX, high = 0;
    for (uint32_t v = 0; v < 65536; ++v) {
        if (!counts[v])
            continue;
        total += counts[v];
        low = std::min(low, v);
        high = v;
    }
    if (low == UINT32_MAX)
        low = 0;
    const std::vector<int16_t> lut = equaliseLevels(counts, total, low, high, levels);
    const int stride = 65536 / count;
    for (int i = 0; i < count; ++i)
        table[i] = lut[size_t(i) * size_t(stride) & 0xFFFF];
    return true;
}

bool equaliseIntensityTable(const uint16_t* values, uint32_t count, uint8_t* table, int length)
{
    if (length < 1 || length > 65536 || !table)
        return false;
    std::vector<uint32_t> histogram(65536, 0);
    uint32_t maxValue = 0;
    uint32_t minValue = UINT32_MAX;
    uint64_t total = 0;
    // Null values are treated like an empty input, which ends in a table of zeros and true.
    for (uint32_t i = 0; values && i < count; ++i) {
        const uint32_t v = values[i];
        if (!v)
            continue;
        ++histogram[v];
        ++total;
        if (v > maxValue)
            maxValue = v;
        if (v < minValue)
            minValue = v;
    }
    // Nothing but zeros: no range to equalise.
    if (total == 0) {
        std::fill(table, table + length, uint8_t(0));
        return true;
    }
    equaliseWalk(histogram, total, minValue, maxValue, table, length);
    return true;
}

// The buffer needs at least 408 bytes. Bytes 1-3, 380-383 and 388-403 are not written and keep
// what the caller had there.
void newPointGridHeader(uint8_t* header)
{
    header[0] = 0;
    const int32_t version = 3;
    // memcpy stores the number in the machine's own byte order and needs no alignment of the
    // buffer.
    std::memcpy(header + 4, &version, 4);
    std::memset(header + 8, 0, 80);
    std::memset(header + 88, 0, 24);
    const double axis[3] = {0.0, 0.0, 1.0};
    std::memcpy(header + 112, axis, sizeof axis);
    std::memset(header + 136, 0, 32);
    std::memset(header + 168, 0, 192);
    std::memset(header + 360, 0, 20);
    std::memset(header + 384, 0, 4);
    std::memset(header + 404, 0, 4);
}

uint8_t headerByteOrderCode(const uint8_t* header)
{
    return header[0];
}
