#pragma once

#include <string>

// Result codes of the scan library's file operations; the index of the
// message table is the code.
enum ScanStatusCode : int {
    ScanReadOk = 0,
    ScanUnoccupied = 1,
    ScanCannotOpen = 2,
    ScanBadExtension = 3,
    ScanLengthMismatch = 4,
    ScanCannotWrite = 6,
    ScanWriteOk = 7,
    ScanNothingToWrite = 8,
    ScanUnknownFormat = 11,
    ScanFileExists = 13,
    ScanNoMemory = 16,
    ScanZeroSize = 20,
    ScanRead = 27,
    ScanWritten = 28,
    ScanReadError = 29,
    ScanOperationSuccessful = 30,
    ScanTargetExists = 32,
    ScanIsRawScan = 33,
    ScanNotRawScan = 34,
    ScanWriteErrorRemoved = 37,
    ScanCannotWriteVersion1 = 38,
    ScanUnrecognisedFormat = 39,
    ScanRawCorrupt = 40,
};

constexpr int scanStatusCount = 43;

// The message of a code, unformatted; empty for a code outside the table.
const char* scanStatusText(int code);
// The message with the file's name part in place of "%s".
std::string formatScanStatus(int code, const std::string& fileName);
