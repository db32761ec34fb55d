#pragma once
// Small routines of the program's start-up: its version, the user and host
// names, the lines written just before the event loop, and the PDF reader.

#include <string>

// "a.b.c.d" of the program: the build's version (the program file carries no
// version resource on this platform).
std::string fileVersionString(const std::string& path);

// The user and computer names, "noUser" and "noComputer" until found.
extern char userName[256];
extern char computerName[256];
// Prints "User name:  %s\n\n" and "Computer name:  %s\n\n" for each name found.
void printUserAndComputerNames();

// Writes the operating system line; false (this is not Windows XP).
bool logOsVersion();
// The UTC time line, the system line and the GL driver probe (when one is installed).
void logRunEnvironment();
void setGlDriverProbe(void (*probe)());

// The registered PDF reader's command: a value without double quotes whole,
// otherwise cut after its second double quote (empty with only one).
std::string findPdfReaderCommand();
// Where the command comes from (the desktop's opener by default).
void setPdfReaderSource(std::string (*source)());
