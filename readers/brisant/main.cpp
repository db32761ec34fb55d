/*
 * Runs the RXP reader in the frame; -t just returns 0.
 */
#include "readers/PyxDunmoreRXP.h"
#include "readers/ReaderFrame.h"

int main(int argc, char** argv)
{
    return readerMain<PyxDunmoreRXP>(argc, argv);
}
