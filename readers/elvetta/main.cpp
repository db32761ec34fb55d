/*
 * Runs the PTZ reader in the frame, which returns its code.
 */
#include "readers/PyxElvetta.h"
#include "readers/ReaderFrame.h"

int main(int argc, char** argv)
{
    return readerMain<PyxElvetta>(argc, argv);
}
