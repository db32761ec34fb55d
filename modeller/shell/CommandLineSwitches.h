#pragma once
// The modelling program's command-line switches ("-c", "/t", ...).

// Index of the next argument to look at; starts at 1.
extern int switchIndex;
// The argument of the last switch whose letter is followed by ":" in the option string.
extern const char* switchArgument;

extern bool connectivityReportSwitch;  // -c
extern bool bodyCheckSwitch;           // -r
extern bool traceSwitch;               // -t

// The next switch letter, '?' for an argument starting with "?", 0 for an
// argument that is no known switch, -1 when the arguments are used up. Only
// the second character counts ("-tx" is -t); letters are case-sensitive.
int getCommandLineSwitch(int argc, char** argv, const char* options);
// Runs the parser with "utrc" to the end and sets the switch flags.
void parseCommandLineSwitches(int argc, char** argv);
