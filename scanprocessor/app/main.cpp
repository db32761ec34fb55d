/*
 * Passes the command line to runScanProcessor and returns its result as exit status.
 */
#include "StartUp.h"

int main(int argc, char** argv)
{
    return runScanProcessor(argc, argv);
}
