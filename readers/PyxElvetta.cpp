/*
 * Copies a PTZ scan to a grid point by point: the header gives the sizes and the transform, then
 * columns become grid lines and rows the points in them. The print operations stop after the
 * header. Each operation opens the file with a reader object of its own and turns an exception
 * into a note and a code.
 */
#include "PyxElvetta.h"

#include "ReaderFrame.h"

#include "platform/CPtzReader.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <cmath>
#include <iostream>

int16_t PyxElvetta::intensityOf(float value)
{
    // 0.5 gives 8192. A value that is no number fails the comparison below and so becomes 0.
    const float scaled = value * 16384.0f;
    // Values that are no number, negative or beyond the 16-bit field would
    // wrap into unrelated intensities; they are held to its ends.
    if (!(scaled > 0.0f))
        return 0;
    // 32768 does not fit int16_t: the field holds its bit pattern, which reads as 32768 again when
    // taken as unsigned.
    if (scaled >= 32768.0f)
        return int16_t(uint16_t(32768));
    return int16_t(uint16_t(int32_t(scaled)));
}

int PyxElvetta::convert()
{
    int code = readerOtherError;
    bool refused = false;
    {
        SimpleScanXLCore writer;
        try {
            CPtzReader reader;
            reader.Open(getInputFileName().c_str(), PtzReadDefault);
            reader.ReadHeader();
            const int columns = reader.GetCols();
            const int rows = reader.GetRows();
            double transform[4][4];
            reader.GetTransformation(transform);
            writer.setTransform(&transform[0][0]);
            writer.setSize(columns, rows);
            if (refuseEmptyGrid(columns, rows))
                return readerImageSizeError;
            writer.beginBlocks(100, getOutputFileName());
            ReaderProgress progress(0);
            bool accepted = true;
            for (int i = 0; i < columns && accepted; ++i)
                for (int j = 0; j < rows && accepted; ++j) {
                    // Zeroed for each cell, so a point that is not valid is still written, as
                    // zeros, and its neighbours keep their places.
                    double xyz[3] = {0, 0, 0};
                    float value = 0.0f;
                    reader.ReadPoint(i, j);
                    if (reader.IsValid()) {
                        reader.GetPoint(xyz);
                        reader.GetIntensity(value);
                    }
                    // A refused point ends both loops through their conditions.
                    accepted = writer.putPoint(i, j, xyz[0], xyz[1], xyz[2], intensityOf(value), 0.0f);
                    progress.report(i, j, columns, rows);
                }
            if (accepted && writer.closeXyzFile()) {
                code = readerNoError;
            } else {
                refused = true;
                code = readerCannotWrite;
                writer.freeArrays(0x40);
            }
        } catch (const std::exception& e) {
            noteReaderFailure(e.what());
            // Should freeArrays throw after a refusal, the code still tells of the grid file and
            // not of the scan.
            code = refused ? readerCannotWrite : readerOtherError;
        }
    }
    return code;
}

int PyxElvetta::printRegistered()
{
    try {
        CPtzReader reader;
        reader.Open(getInputFileName().c_str(), PtzReadDefault);
        reader.ReadHeader();
        double transform[4][4];
        reader.GetTransformation(transform);
        std::cout << (isIdentityTransform(&transform[0][0]) ? "1" : "0") << '\n'
                  << std::flush;
        return readerNoError;
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        return readerOtherError;
    }
}

int PyxElvetta::printSize()
{
    try {
        CPtzReader reader;
        reader.Open(getInputFileName().c_str(), PtzReadDefault);
        reader.ReadHeader();
        std::cout << reader.GetCols() << '\n'
                  << reader.GetRows() << '\n'
                  << std::flush;
        return readerNoError;
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        return readerOtherError;
    }
}

int PyxElvetta::describe()
{
    // Prints columns, rows and the flag, one to a line; the code returned is that of the second
    // call.
    printSize();
    return printRegistered();
}
