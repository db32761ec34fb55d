/*
 * Converts an RXP stream to a grid by reading it twice: pass 0 measures the grid, pass 1 writes
 * the points. The grid file is opened between the two, once the size is known and an empty scan
 * has been turned away. The print operations need pass 0 alone and share one query.
 */
#include "PyxDunmoreRXP.h"

#include "ReadRXP.h"
#include "ReaderFrame.h"

#include "scanexchange/SimpleScanXLCore.h"

#include <iostream>

int PyxDunmoreRXP::convert()
{
    int code = readerOtherError;
    bool refused = false;
    {
        SimpleScanXLCore writer;
        try {
            ReadRXP reader;
            // Set before pass 0, because the end of that pass hands the writer its transform and
            // size.
            reader.setWriter(&writer);
            reader.readPass(getInputFileName(), 0);
            if (refuseEmptyGrid(reader.lineCount(), reader.pointsPerLine())) {
                // brisant tells its failures on standard output as well.
                std::cout << "the stream has no targets to convert\n"
                          << std::flush;
                return readerImageSizeError;
            }
            writer.beginBlocks(100, getOutputFileName());
            reader.readPass(getInputFileName(), 1);
            // A grid that could not be closed is as lost as one whose point
            // was refused.
            refused = reader.pointRefused() || !writer.closeXyzFile();
            if (refused) {
                code = readerCannotWrite;
                writer.freeArrays(0x40);
            } else {
                code = readerNoError;
            }
        } catch (const std::exception& e) {
            std::cout << e.what() << '\n'
                      << std::flush;
            noteReaderFailure(e.what());
            code = readerOtherError;
        }
    }
    return code;
}

int PyxDunmoreRXP::query(int what)
{
    try {
        ReadRXP reader;
        // Without a writer pass 0 only counts.
        reader.readPass(getInputFileName(), 0);
        // The sizes come before the flag: 3 prints lines, points per line and then the flag.
        if (what & 1)
            std::cout << reader.lineCount() << '\n'
                      << reader.pointsPerLine() << '\n';
        // The flag is fixed, as pass 0 also gives the writer a fixed identity transform.
        if (what & 2)
            std::cout << "1\n";
        std::cout << std::flush;
        return readerNoError;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n'
                  << std::flush;
        noteReaderFailure(e.what());
        return readerOtherError;
    }
}

int PyxDunmoreRXP::printRegistered()
{
    return query(2);
}

int PyxDunmoreRXP::printSize()
{
    return query(1);
}

int PyxDunmoreRXP::describe()
{
    return query(3);
}
