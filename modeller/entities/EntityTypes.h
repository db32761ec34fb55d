#pragma once
// The small codes every modelled entity carries: what was fitted or built
// (the fit type, also the catalogue's category code), which branch of the
// entity classes it is, its connection-status bits, and a group's behaviour
// and category.

#include "modeller/solids/FitTypes.h"

// The enumerator name of a fit type ("ArPIPE"), for the consistency reports;
// null for codes without a name.
const char* arTypeName(int fitType);
// The standards catalogue's category word of a fit type ("Pipe"); "ArUNKNOWN"
// for every code without one.
const char* arTypeCategoryWord(int fitType);
// Section kinds and the two group kinds: 10 to 15, 20, 21, 31 to 35.
bool isGroupOrSectionType(int fitType);

enum EntityKind : int {
    EkBASE = 0,
    EkOBJECT = 1,
    EkGROUP = 2,
    EkCLOUD = 3,
    EkUNFIT = 4,
};

enum ConnectionStatus : unsigned char {
    CsOPEN_END = 1,
    CsOPEN_BRANCH = 2,
    CsMISALIGNED = 4,
    CsFOREIGN_LINK = 8,
};

enum GroupBehaviour : int {
    GbGROUP = 1,
    GbCLOUD = 2,
    GbUNFIT = 3,
    GbCOLLECTION = 4,
};

enum GroupCategory : int {
    GcOTHER = 0,
    GcPIPEWORK = 1,
    GcEQUIPMENT = 2,
    GcSTRUCTURE = 3,
    GcCOLLECTION = 4,
};

// A display or stored colour.
struct RGBColour {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};
