/*
 * Passes the arguments on; the result becomes the exit status.
 */
#include "VandrelMain.h"

int main(int argc, char** argv) { return vandrelMain(argc, argv); }
