#pragma once
// The primitive writers of the MicroStation BASIC, DDP and visiPlan
// exports and the CAD link's import-channel senders. Every writer writes to
// the stream it is given (the export driver's current file); lengths are
// metres as the objects supply them.

#include "core/Vector.h"

#include <fstream>
#include <iosfwd>
#include <string>

class QIODevice;

// What the writers keep for the whole run of the program.
struct PrimitiveExportSettings {
    // Metres to the CAD file's unit in the MicroStation export (1000, 100 or 1).
    double macroScale = 1.0;
    // The running "Volumenr" of the visiPlan rows; never reset.
    int rowCounter = 1;
    // Factors on x and y of the visiPlan rows (the y axis is mirrored there).
    int xSign = 1;
    int ySign = -1;
    // The connected peer of the CAD link's import channel (null: none).
    QIODevice* importPeer = nullptr;

    // The MicroStation export's numbered macro ("<directory>/<name>_<counter>.bas")
    // and its master macro; null outside that export. The numbered macro is
    // reopened in place when it fills, so the streams the writers were given
    // stay valid. It is either replacedMacroStream(), whose macros are
    // written through replacement files put in place whole when each ends,
    // or a std::ofstream of the caller's.
    std::ostream* numberedMacro = nullptr;
    std::ostream* masterMacro = nullptr;
    std::string macroDirectory;
    std::string exportName;
    int macroCounter = 0;
    // Where the current numbered macro began on its stream.
    std::streamoff macroStartPosition = 0;
};

PrimitiveExportSettings& primitiveExportSettings();

// The largest numbered macro MicroStation is given, in bytes.
constexpr std::streamoff kMacroSizeLimit = 50000;

// Opens the numbered macro of the current counter on numberedMacro, names it
// in the master macro and writes its opening lines. False when the file
// could not be opened (the stream is then failed and writes nothing).
bool openNumberedMacro();
// Ends the current numbered macro's file (the "End Sub" line is the
// caller's); false when it could not be written, which is told.
bool closeNumberedMacro();
// The stream of numbered macros written through replacement files.
std::ostream& replacedMacroStream();
// Called after every BASIC block: a numbered macro grown past the limit is
// ended and the export goes on in the next numbered macro. Nothing outside
// the MicroStation export.
void continueMacroIfFull();

// "%.4f" of metres x 1000, x 100, and of the value itself.
std::string formatExportMillimetres(double metres);
std::string formatExportCentimetres(double metres);
std::string formatExportNumber(double value);
// "%.4f %.4f": the bearing from +X (negative toward -Y) and the elevation
// above the horizontal plane, in degrees; a vertical direction has the
// bearing 90.
std::string formatDdpDirection(Vector direction);

// The BASIC block that places a sphere with its radius locked, lengths in
// the macro scale.
void writeBasicSphere(std::ostream& out, const Vector& centre, double radius);
// The two DDP half-sphere records ("003 " name 1 and name 2).
void writeDdpSphere(std::ostream& out, const std::string& name, const Vector& centre, double radius);
// One "Spheres" row of the ASCII volume list; raises the row counter.
void writeAsciiSphere(std::ostream& out, const std::string& name, const Vector& centre, double radius);

// Pushes a "Sphere" object (centre, radius) to the import peer; nothing
// without one.
void sendSphereToCad(const Vector& centre, double radius);
// Pushes a "Layers" object: the element settings (object level, colour and
// weight, centreline level and colour) of the objects that follow.
void sendLayersToCad(int objectLevel, int objectColour, int objectWeight, int centrelineLevel, int centrelineColour);
// Pushes a "Cell" object: the 3 x 3 placement row by row, the origin, then
// the cell library's and the cell's names, each counted with its NUL.
void sendCellToCad(const std::string& libraryName, const std::string& cellName, const double rotation[9],
                   const Vector& origin);

// The program-wide message function (text, kind) for this module's
// messages; null: they go to the standard error stream.
using ExportMessageFunction = void (*)(const char* text, int kind);
void setExportMessageCallback(ExportMessageFunction function);
void reportExportMessage(const std::string& text, int kind);

// A name as one file-name component: separators, ':', "..", control
// characters and the double quote become '_', so that a group's name can
// neither steer where a file goes nor end a quoted macro line.
std::string exportFileComponent(const std::string& name);
// Text for inside a quoted BASIC key-in: the double quote and line ends
// become '_'.
std::string basicQuotedText(const std::string& text);
