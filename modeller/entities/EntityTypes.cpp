/*
 * Looks up texts for fit type codes and tests which codes are sections or groups. The two tables
 * do not cover the same codes: ArVALVE has a category word but no enumerator name, and ArCONE the
 * reverse. The texts are string literals, so callers neither free nor change them.
 */
#include "EntityTypes.h"

const char* arTypeName(int fitType)
{
    switch (fitType) {
    case ArUNKNOWN: return "ArUNKNOWN";
    case ArDISHED_END: return "ArDISHED_END";
    case ArCONE: return "ArCONE";
    case ArSPHERE: return "ArSPHERE";
    case ArFLANGE: return "ArFLANGE";
    case ArBEND: return "ArBEND";
    case ArPIPE: return "ArPIPE";
    case ArPOINT: return "ArPOINT";
    case ArPLANE: return "ArPLANE";
    case ArCBEAM: return "ArCBEAM";
    case ArIBEAM: return "ArIBEAM";
    case ArLBEAM: return "ArLBEAM";
    case ArTBEAM: return "ArTBEAM";
    case ArSQUARE_SECTION: return "ArSQUARE_SECTION";
    case ArUSER_DEFINED_PROFILE: return "ArUSER_DEFINED_PROFILE";
    case ArMESH: return "ArMESH";
    case ArDMESH: return "ArDMESH";
    case ArUNIVERSAL_BEAM: return "ArUNIVERSAL_BEAM";
    case ArUNIVERSAL_COLUMN: return "ArUNIVERSAL_COLUMN";
    case ArCHANNEL: return "ArCHANNEL";
    case ArANGLE: return "ArANGLE";
    case ArROUND_SECTION: return "ArROUND_SECTION";
    // Callers must test for null before printing, since streaming a null char pointer is
    // undefined.
    default: return nullptr;
    }
}

const char* arTypeCategoryWord(int fitType)
{
    switch (fitType) {
    case ArDISHED_END: return "Dished End";
    case ArFLANGE: return "Flange";
    case ArPIPE: return "Pipe";
    case ArTBEAM: return "TBeam";
    case ArSQUARE_SECTION: return "Square Section";
    case ArVALVE: return "Valve";
    case ArELBOW: return "Elbow";
    case ArREDUCER: return "Reducer";
    case ArTEE: return "Tee";
    case ArUNIVERSAL_BEAM: return "Beam";
    case ArUNIVERSAL_COLUMN: return "Column";
    case ArCHANNEL: return "Channel";
    case ArANGLE: return "Angle";
    case ArROUND_SECTION: return "Round Section";
    case ArACTUATOR: return "Actuator";
    case ArNOZZLE: return "Nozzle";
    case ArEQUIPMENT: return "Equipment";
    case ArOLET: return "Olet";
    case ArCATALOGUE_BEND: return "Bend";
    case ArUNCLASSIFIED: return "Unclassified";
    case ArSPACER: return "Spacer";
    case ArGASKET: return "Gasket";
    // The result is never null, but this fallback looks like an enumerator name: ArBEND ends here,
    // while ArCATALOGUE_BEND gives "Bend".
    default: return "ArUNKNOWN";
    }
}

bool isGroupOrSectionType(int t)
{
    // The bounds are bare numbers, so they must follow any renumbering of the fit types. 15 and 31
    // pass; 16, 22 and 30 do not.
    return (t >= 10 && t <= 15) || t == 20 || t == 21 || (t >= 31 && t <= 35);
}
