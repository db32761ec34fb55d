#pragma once
// The MicroStation BASIC export writes its primitives into numbered part
// files under HOME, each a complete "Sub main" ... "End Sub" program, and a
// master file that runs them one after the other. MicroStation's BASIC
// refuses overlong programs, so the objects move the export on to the next
// part file once the current one has grown past a limit.

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

struct BasicMacroFiles {
    // A part file is closed and the next begun once it has grown past this
    // many bytes.
    static constexpr std::streamoff partLimit = 50000;

    std::string home;
    std::string exportName;
    // The number of the part file being written.
    int macroCounter = 0;
    // The master file the key-in lines go to (null: none).
    std::ostream* master = nullptr;
    // The part file being written (null: no BASIC export is running).
    std::unique_ptr<std::ofstream> part;
    // The part file's position when it was begun.
    std::streamoff startPosition = 0;
};

BasicMacroFiles& basicMacroFiles();

// Opens part file macroCounter ("HOME/name_N.bas"), appends the key-in line
// that runs it to the master, starts its program and makes it the export's
// text stream. False, with no text stream left, when it cannot be opened.
bool beginBasicMacroPart();

// While the MicroStation export runs: when the current part file has grown
// past the limit since it was begun, ends and closes it and begins the next.
void splitBasicMacroFile();
