/*
 * Turns a status code into its message by using the code as index into a constant table.
 * scanStatusText hands out the raw entry; formatScanStatus copies that entry and puts a file name
 * where it asks for one. Nothing here changes at run time, so both can be called from several
 * threads.
 */
#include "ScanStatusCode.h"

namespace {

// The position is the code: a text inserted or removed in the middle shifts every later one away
// from its ScanStatusCode value. A new text goes at the end, with scanStatusCount raised to match;
// a count larger than the list would leave null entries.
const char* const statusTexts[scanStatusCount] = {
    "Successful read of Scan file.",
    "Unoccupied Scan, ready for images.",
    "Could not open file '%s' ",
    "Invalid Scan file extension!",
    "Length of Scan file '%s' does not match declared contents!",
    "Invalid Scan file extension!",
    "Do not have permission to write file '%s'",
    "Successful write of Scan file.",
    "Nothing to write!",
    "Length of Scan file '%s' does not match declared contents!",
    "[XYZim copy constructor being called.]",
    "Unknown Scan file format!",
    "[XYZimTwo converted to XYZimThree using:\n ambiguityInterval = %lf\nnumberOfBits = %d\nstandOffRange = %lf.]",
    "A file with this name already exists\nDo you wish to overwrite existing file?",
    "Could not open ASCII Scan file '%s'!",
    "Successful read of ASCII Scan file.",
    "Cannot allocate memory!",
    "Could not open *.img Scan file '%s'!",
    "Invalid *.img Scan file extension!",
    "Cannot allocate memory!",
    "The Scan has zero size!",
    "The sub-image size is out of range!\nHit OK to truncate the sub-image.",
    "The Scan directory is unavailable!",
    "The file is already open in the current session!",
    "Attempting to overwrite XYZim v2/3 file with XYZim v4 masks!",
    "No Scan masks to rewrite to file!",
    "Dimensions of Scan in file and current mask dimensions are inconsistent!",
    "Successful read of Scan file.",
    "Successful write of Scan file.",
    "Operation cancelled: Unable to allocate enough memory",
    "Scan operation successful.",
    "Azimuth glitch with Scan file!",
    "A target of that name already exists!",
    "Signature indicates the file is a WZS and not a WZC",
    "Signature indicates the file is NOT really a WZS",
    "No offset found in for this Scan. Will try .ini file",
    "Cannot dela with this offset ",
    "Write error. Output file removed. \n   File System may be full ",
    "Cannot write out a WZC1 format file",
    "Unrecognised Read File Format.\n  Must be either wzc or wzs",
    "WZS file corrupted",
    "CRD file contains bad data at line %d",
    "Survey file contains duplicate points.  See measurement log area for details.",
};

}  // namespace

const char* scanStatusText(int code)
{
    // A code out of range gives an empty text, not null, because formatScanStatus builds a
    // std::string from the result.
    return (code >= 0 && code < scanStatusCount) ? statusTexts[code] : "";
}

std::string formatScanStatus(int code, const std::string& fileName)
{
    // The name is put in by hand, never through printf: a file name is not
    // a format.
    std::string text = scanStatusText(code);
    // Code 2 with a.wzs gives "Could not open file 'a.wzs' ". Other marks, such as the %d of entry
    // 41, stay in the text.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, fileName);
    return text;
}
