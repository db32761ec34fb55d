#pragma once
// The small codes every modelled entity carries: what was fitted or built
// (the fit type, also the catalogue's category code), which branch of the
// entity classes it is, its connection-status bits, and a group's behaviour
// and category.

// Fit type; -1 in an entity that has none yet.
enum ArType : int {
    ArUNKNOWN = 1,
    ArDISHED_END = 2,
    ArCONE = 3,
    ArSPHERE = 4,
    ArFLANGE = 5,
    ArBEND = 6,
    ArPIPE = 7,
    ArPOINT = 8,
    ArPLANE = 9,
    ArCBEAM = 10,
    ArIBEAM = 11,
    ArLBEAM = 12,
    ArTBEAM = 13,
    ArSQUARE_SECTION = 14,
    ArUSER_DEFINED_PROFILE = 15,
    ArCOMPOSITE_GROUP = 20,
    ArPIPE_FLOW = 21,
    ArCLOUD = 22,
    ArMESH = 24,
    ArDMESH = 25,
    ArVALVE = 26,
    ArSTANDARD_COMPONENT = 27,
    ArELBOW = 28,
    ArREDUCER = 29,
    ArTEE = 30,
    ArUNIVERSAL_BEAM = 31,
    ArUNIVERSAL_COLUMN = 32,
    ArCHANNEL = 33,
    ArANGLE = 34,
    ArROUND_SECTION = 35,
    ArACTUATOR = 36,
    ArREFERENCE_GROUP = 37,
    ArNOZZLE = 38,
    ArEQUIPMENT = 39,
    ArOLET = 40,
    ArCATALOGUE_BEND = 41,
    ArUNCLASSIFIED = 42,
    ArSPACER = 43,
    ArGASKET = 44,
};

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
