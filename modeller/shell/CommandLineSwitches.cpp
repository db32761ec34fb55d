/*
 * Reads the arguments one switch at a time and turns the known letters into global flags. The
 * position lives in switchIndex between calls and is not set back, so a second run goes on where
 * the first ended.
 */
#include "CommandLineSwitches.h"

int switchIndex = 1;
const char* switchArgument = nullptr;
bool connectivityReportSwitch = false;
bool bodyCheckSwitch = false;
bool traceSwitch = false;

int getCommandLineSwitch(int argc, char** argv, const char* options)
{
    if (argc <= 1 || switchIndex >= argc)
        return -1;
    const char* a = argv[switchIndex];
    if (a[0] == '?') {
        ++switchIndex;
        return '?';
    }
    if ((a[0] == '-' || a[0] == '/') && a[1] != '\0') {
        for (const char* o = options; *o; ++o) {
            if (*o == ':' || *o != a[1])
                continue;
            if (o[1] == ':') {
                // With "a:" in the options, "-a x" sets the argument to "x" and moves on by two.
                // If "-a" comes last, the argument is null and the index passes argc, which the
                // test at the top takes as the end.
                switchArgument = switchIndex + 1 < argc ? argv[switchIndex + 1] : nullptr;
                switchIndex += 2;
            } else {
                ++switchIndex;
            }
            return static_cast<unsigned char>(*o);
        }
    }
    ++switchIndex;
    return 0;
}

void parseCommandLineSwitches(int argc, char** argv)
{
    int letter;
    while ((letter = getCommandLineSwitch(argc, argv, "utrc")) != -1) {
        switch (letter) {
        case 'c':
            connectivityReportSwitch = true;
            break;
        case 'r':
            bodyCheckSwitch = true;
            break;
        case 't':
            traceSwitch = true;
            break;
        default:  // -u and everything else: no effect
            break;
        }
    }
}
