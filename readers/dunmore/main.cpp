/*
 * Registers the Riegl class first: without it operations give 1.
 */
#include "readers/PyxDunmore3DD.h"
#include "readers/ReaderFrame.h"

int main(int argc, char** argv)
{
    registerRiegl3ddLibrary();
    return readerMain<PyxDunmore3DD>(argc, argv);
}
