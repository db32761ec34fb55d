/*
 * Registers the Faro class first: without it convert gives 7.
 */
#include "readers/PyxCalder.h"
#include "readers/ReaderFrame.h"

int main(int argc, char** argv)
{
    registerFaroScanLibrary();
    return readerMain<PyxCalder>(argc, argv, &PyxCalder::runTest);
}
