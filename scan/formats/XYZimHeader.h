#pragma once

#include <cstdint>

// Byte-order codes as the point grid files store them: 1 little-endian,
// 0 big-endian, 999 any other order.
int machineByteOrder();
bool isBigEndianMachine();
// Reverses 2, 4 or 8 bytes in place; answers the size, or 0 (nothing done)
// for any other size.
int swapBytes(int size, void* address);
void swapTwoBytes(void* address);

// The version-3 header of point grid files (480 bytes), read only.
struct ImageHeaderThree {
    uint8_t byteOrder = 0;
    uint8_t gap1[3] = {};
    int32_t version = 3;
    char title[80] = {};
    int32_t size[2] = {};
    double fieldOfView[2] = {};
    double axis[3] = {0, 0, 1};
    int32_t captureTime[4] = {};
    int32_t captureDate[3] = {};
    uint8_t positionValid = 0;
    uint8_t gap2[3] = {};
    double position[12] = {};
    double orientation[12] = {};
    int32_t word360 = 0;
    int32_t intensityPresent = 0;
    int32_t rangePresent = 0;
    int32_t pointsPresent = 0;
    int32_t precision = 0;
    int32_t gap3 = 0;
    double ambiguityInterval = 0;
    double standOffRange = 0;
    int32_t numberOfBits = 0;
    int32_t word404 = 0;
    int32_t reserved[18] = {};
};
static_assert(sizeof(ImageHeaderThree) == 480);

void swapHeaderThree(ImageHeaderThree& header);

// The version-4 header (352 bytes), held in the grid exactly as stored.
struct ImageHeaderFour {
    int32_t byteOrder = 0;
    int32_t XYZimVersionNumber = 4;
    char TitleString[80] = {};
    int32_t SizeXY[2] = {};
    double H_FOV = 0;
    double V_FOV = 0;
    double scannerAxis[3] = {0, 0, 1};
    int32_t imageCaptureTime[4] = {};
    int32_t imageCaptureDate[3] = {};
    uint8_t positionValid = 0;
    uint8_t gap165[3] = {};
    double ScannerPosition[3] = {};
    double ScannerOrientation[3] = {};
    uint8_t IntensityImagePresent = 0;
    uint8_t RangeImagePresent = 0;
    uint8_t XYZImagePresent = 0;
    uint8_t gap219 = 0;
    int32_t Precision = 0;
    int32_t numberOfBits = 0;
    int32_t gap228 = 0;
    double ambiguityInterval = 0;
    double standOffRange = 0;
    int32_t maskCount = 0;
    int32_t maskRecordCount = 0;
    int32_t reserved256 = 0;
    uint8_t reserved260[12] = {};
    int32_t reserved272 = 0;
    uint8_t reserved276 = 0;
    uint8_t gap277[3] = {};
    int32_t reserved280[18] = {};

    void swapBytes();
    void fromHeaderThree(const ImageHeaderThree& header);
};
static_assert(sizeof(ImageHeaderFour) == 352);
