/*
 * Converts the stored headers of point grids between byte orders and carries a version-3 header
 * over into the version-4 layout. Both conversions reverse each value in place through swapBytes
 * and then stamp the header with this machine's byte-order code. fromHeaderThree copies numbers as
 * it finds them, so a version-3 header in foreign order has to go through swapHeaderThree first.
 * The compile-time checks tie the structs to the file offsets on which the raw offsets in the code
 * depend.
 */
#include "XYZimHeader.h"

#include "ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

static_assert(offsetof(ImageHeaderFour, SizeXY) == 88);
static_assert(offsetof(ImageHeaderFour, imageCaptureTime) == 136);
static_assert(offsetof(ImageHeaderFour, positionValid) == 164);
static_assert(offsetof(ImageHeaderFour, ScannerPosition) == 168);
static_assert(offsetof(ImageHeaderFour, IntensityImagePresent) == 216);
static_assert(offsetof(ImageHeaderFour, Precision) == 220);
static_assert(offsetof(ImageHeaderFour, ambiguityInterval) == 232);
static_assert(offsetof(ImageHeaderFour, maskCount) == 248);
static_assert(offsetof(ImageHeaderFour, reserved260) == 260);
static_assert(offsetof(ImageHeaderFour, reserved272) == 272);
static_assert(offsetof(ImageHeaderFour, reserved280) == 280);
// swapHeaderThree addresses the capture words and the words from 360 by number, so a field that
// moves must stop the build here.
static_assert(offsetof(ImageHeaderThree, position) == 168);
static_assert(offsetof(ImageHeaderThree, orientation) == 264);
static_assert(offsetof(ImageHeaderThree, word360) == 360);
static_assert(offsetof(ImageHeaderThree, ambiguityInterval) == 384);
static_assert(offsetof(ImageHeaderThree, numberOfBits) == 400);
static_assert(offsetof(ImageHeaderThree, reserved) == 408);

int machineByteOrder()
{
    return hostByteOrder();
}

bool isBigEndianMachine()
{
    return machineByteOrder() != 1;
}

int swapBytes(int size, void* address)
{
    // Other sizes leave the memory untouched. For size 4 the bytes 01 02 03 04 become 04 03 02 01,
    // and a second call restores them.
    if (size != 2 && size != 4 && size != 8)
        return 0;
    unsigned char* p = static_cast<unsigned char*>(address);
    std::reverse(p, p + size);
    return size;
}

void swapTwoBytes(void* address)
{
    swapBytes(2, address);
}

namespace {

template <class T> void swapEach(T* values, int count)
{
    for (int i = 0; i < count; ++i)
        swapBytes(int(sizeof(T)), &values[i]);
}

}  // namespace

void swapHeaderThree(ImageHeaderThree& h)
{
    // The stamp is a single byte, so it is assigned, not reversed.
    h.byteOrder = uint8_t(machineByteOrder());
    swapBytes(4, &h.version);
    swapEach(h.size, 2);
    swapEach(h.fieldOfView, 2);
    swapEach(h.axis, 3);
    // The seven words of capture time and date; the position-valid byte at
    // 164 is a single byte and stays where it is (reversing it as part of a
    // word would move it out of its field and lose the pose).
    unsigned char* base = reinterpret_cast<unsigned char*>(&h);
    for (int offset = 136; offset < 164; offset += 4)
        swapBytes(4, base + offset);
    // Only the first three of the twelve doubles in each array are reversed; they are the ones
    // fromHeaderThree copies.
    swapEach(h.position, 3);
    swapEach(h.orientation, 3);
    // Five words, at 360, 364, 368, 372 and 376: word360, the three presence flags and precision.
    // The padding at 380 is left out.
    for (int offset = 360; offset < 380; offset += 4)
        swapBytes(4, base + offset);
    swapBytes(8, &h.ambiguityInterval);
    swapBytes(8, &h.standOffRange);
    swapBytes(4, &h.numberOfBits);
    swapBytes(4, &h.word404);
    swapEach(h.reserved, 18);
}

void ImageHeaderFour::swapBytes()
{
    // Inside this member the name swapBytes means the member itself, hence the leading :: on the
    // calls for single values. Byte-sized fields and gaps need no reversal.
    byteOrder = machineByteOrder();
    ::swapBytes(4, &XYZimVersionNumber);
    swapEach(SizeXY, 2);
    ::swapBytes(8, &H_FOV);
    ::swapBytes(8, &V_FOV);
    swapEach(scannerAxis, 3);
    swapEach(imageCaptureTime, 4);
    swapEach(imageCaptureDate, 3);
    swapEach(ScannerPosition, 3);
    swapEach(ScannerOrientation, 3);
    ::swapBytes(4, &Precision);
    ::swapBytes(4, &numberOfBits);
    ::swapBytes(8, &ambiguityInterval);
    ::swapBytes(8, &standOffRange);
    ::swapBytes(4, &maskCount);
    ::swapBytes(4, &maskRecordCount);
    ::swapBytes(4, &reserved256);
    ::swapBytes(4, &reserved272);
    swapEach(reserved280, 18);
}

void ImageHeaderFour::fromHeaderThree(const ImageHeaderThree& h)
{
    // XYZimVersionNumber is not touched here, so the target keeps the number it had.
    byteOrder = h.byteOrder;
    std::memcpy(TitleString, h.title, sizeof TitleString);
    SizeXY[0] = h.size[0];
    SizeXY[1] = h.size[1];
    H_FOV = h.fieldOfView[0];
    V_FOV = h.fieldOfView[1];
    std::copy(h.axis, h.axis + 3, scannerAxis);
    std::copy(h.captureTime, h.captureTime + 4, imageCaptureTime);
    std::copy(h.captureDate, h.captureDate + 3, imageCaptureDate);
    positionValid = h.positionValid;
    std::copy(h.position, h.position + 3, ScannerPosition);
    std::copy(h.orientation, h.orientation + 3, ScannerOrientation);
    // The version-3 flags are 32-bit words. Comparing with zero keeps a value such as 256 set,
    // where plain narrowing to a byte would make it 0.
    IntensityImagePresent = h.intensityPresent != 0;
    RangeImagePresent = h.rangePresent != 0;
    XYZImagePresent = h.pointsPresent != 0;
    Precision = h.precision;
    ambiguityInterval = h.ambiguityInterval;
    standOffRange = h.standOffRange;
    numberOfBits = h.numberOfBits;
    maskCount = maskRecordCount = 0;
    reserved256 = 0;
    std::memset(reserved260, 0, sizeof reserved260);
    reserved272 = 0;
    reserved276 = 0;
    std::memset(reserved280, 0, sizeof reserved280);
}
