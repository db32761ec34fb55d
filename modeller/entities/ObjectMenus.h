#pragma once
// The context menus of entities: one list of 49 entries built once, and one
// table (a subset in list order) per table code 0 to 33.

#include "modeller/shell/PopFunction.h"

#include <vector>

class RotVkNode;
class ThreeDEntity;

enum ModCntrlMenuEntry : int {
    MeCOLOUR = 0,
    MeCONSTRAINED_FIT,
    MeDISPLAY,
    MeFIT,
    MeCHANGE_DIAMETER,
    MeSAVE,
    MeREAD,
    MeADD_OBJECTS_FROM_3D,
    MeDELETE,
    MeOBJECT_INFORMATION,
    MeRENAME,
    MeOBJECT_PLACEMENT,
    MeCLONE_PLANE,
    MeDECIMATE,
    MeACCEPT_MESH,
    MeMICROSTATION_EXPORT,
    MeADD_DEFAULT_CONNECTORS,
    MeDDP_EXPORT,
    MeVISIPLAN_EXPORT,
    MeSAVE_MESH,
    MeREAD_MESH,
    MeATTACH_PLAN,
    MeRELOCATE_PLAN,
    MeDETACH_PLAN,
    MeCREATE_NEW_GROUP,
    MeDISPLAY_OBJECTS,
    MeCLOUDS,
    MeACTIVATE,
    MeDEACTIVATE,
    MeCLIP,
    MeRETRIEVE,
    MeLOAD,
    MeRENAME_CLOUD,
    MePUSH,
    MePULL,
    MeTHIN,
    MeSCAD_EXPORT,
    MeQUORBEL_EXPORT,
    MeACTIVATE_GROUP,
    MeDEACTIVATE_GROUP,
    MeINTELLIGENT_EXPORT,
    MeGROUP_INFORMATION,
    MeCHANGE_PROPERTIES,
    MeSET_TAG,
    MeORDER_CONNECTED,
    MeUPDATE_CONNECTION_STATUS,
    MeUPDATE_REFERENCE_OBJECTS,
    MePDS_EXPORT,
    MeDUMP_OBJECT_DETAILS,
};

inline constexpr int menuEntryCount = 49;
inline constexpr int menuTableCount = 34;

enum PopUpMenuTable : int {
    MtNODE = 0,
    MtPLANE,
    MtPIPE,
    MtCONE,
    MtSPHERE,
    MtPOINT,
    MtFLANGE,
    MtBEND,
    MtDISHED_END,
    MtIBEAM,
    MtCBEAM,
    MtLBEAM,
    MtTBEAM,
    MtSQUARE_SECTION,
    MtUSER_PROFILE,
    MtMESH,
    MtOTHER,
    MtROUND_SECTION,
    MtUNFIT_PIPE,
    MtUNFIT_CONE,
    MtUNFIT_SPHERE,
    MtUNFIT_FLANGE,
    MtUNFIT_BEND,
    MtUNFIT_DISHED_END,
    MtCOMPOSITE_GROUP,
    MtPIPE_FLOW,
    MtUNFIT_IBEAM,
    MtUNFIT_CBEAM,
    MtUNFIT_LBEAM,
    MtUNFIT_TBEAM,
    MtUNFIT_SQUARE_SECTION,
    MtUNFIT_USER_PROFILE,
    MtUNFIT_MESH,
    MtCLOUD,
};

// Builds the entry list, the submenus and the tables once per program.
void initialiseModCntrlMenus();
// Clears flags (menuEntryCount bytes) and sets those of the table's entries;
// an unknown code leaves it clear and writes a run-log line.
void setMenuPopulationFlags(unsigned char* flags, int table);
// Null for codes outside 0 to 33.
PopFunctionList* getMenuTable(int table);
const PopFunctionList& menuEntryList();
// The index of the (position + 1)-th set flag; -1 when there is none.
int entryIndexFromPosition(const unsigned char* flags, int position);
// Positions of the entity's table to leave out, and positions of its
// display-branch submenu to leave out.
void menuFilterForEntity(ThreeDEntity* entity, std::vector<int>& positions, std::vector<int>& submenuPositions);
int getEntityTypeFromMenuIndex(int submenuPosition);

// The menu actions; each is given the entity and answers whether it acted.
// Filled by the modules that carry the actions; an empty slot does nothing.
using MenuAction = int (*)(ThreeDEntity* entity, int entry, int submenuPosition);
MenuAction& menuActionSlot(int entry);
using NodeMenuAction = int (*)(RotVkNode* node, int entry, int submenuPosition);
NodeMenuAction& nodeMenuActionSlot();

int linkCallModCtrl(ThreeDEntity* entity, int entry, int* done, int submenuPosition);
int linkCallModCtrlByPosition(RotVkNode* node, ThreeDEntity* entity, int table, int position, int* done,
                              int submenuPosition);
