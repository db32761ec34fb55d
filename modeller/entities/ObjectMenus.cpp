/*
 * Builds the pop-up menus of the model tree and carries out the entry a user picks. One master
 * list of texts is filtered by a table code into a menu per kind of entity, once, on first use. A
 * picked position is turned back into an entry number with the same filter, and that number leads
 * to a callback on the entity or to a function registered in a slot. Entry numbers are positions
 * in the text list, so the texts, the filter and the dispatch must stay in step.
 */
#include "ObjectMenus.h"

#include "core/Seam.h"
#include "EntityHost.h"
#include "ThreeDEntity.h"

#include "modeller/shell/CommandLineSwitches.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/ListViewIcons.h"
#include "modeller/shell/RunLog.h"

#include <QIcon>
#include <QPixmap>

#include <array>
#include <initializer_list>

namespace {

// Lives as one static object for the whole run: the entries are given the addresses of the four
// submenu lists, so these lists must not move or be destroyed while a menu is in use. The tables
// hold copies of the entries.
struct Menus {
    bool built = false;
    PopFunctionList entries;
    PopFunctionList displayBranch, groupKinds, displayObjects, clouds;
    std::array<PopFunctionList, menuTableCount> tables;
    int tablesBuilt = 0;
};

// Made on first call, so it does not depend on the order in which static objects of other sources
// are set up.
Menus& menus()
{
    static Menus m;
    return m;
}

// The group-kind entries show the picture of a group of that category (kind + 1).
// The pictures are made with the list views, possibly after the menus: the
// entries keep pointers to these icons, which are filled once the pictures exist.
QIcon* groupKindIcon(int kind)
{
    // Valid kinds are 0 to 3. The icons are made once and not freed here, because menu entries go
    // on pointing to them.
    static std::array<QIcon*, 4> icons{};
    QIcon*& icon = icons[static_cast<std::size_t>(kind)];
    if (icon == nullptr)
        icon = new QIcon;
    return icon;
}

// Does nothing until the list-view pictures exist, then runs once. It assigns into the existing
// icons instead of replacing them, so entries already built show the picture too. A kind whose
// picture is missing keeps its empty icon, since filled is set before the loop.
void refreshGroupKindIcons()
{
    static bool filled = false;
    if (filled || !listViewPixmapsReady())
        return;
    filled = true;
    for (int kind = 0; kind < 4; ++kind)
        if (const QPixmap* picture = listBasePixmap(listIconBase(20, 0, false, kind + 1)); picture && !picture->isNull())
            *groupKindIcon(kind) = QIcon(*picture);
}

// The position of a text is its entry number: "&Colour ..." is 0 and "Create &New Group" is 24. A
// text added or removed in the middle shifts all later numbers, on which tableEntries and the
// dispatch rely. An ampersand marks the shortcut letter.
const char* const entryTexts[menuEntryCount] = {
    "&Colour ...",
    "Co&nstrained Fit ...",
    "&Display",
    "&Fit",
    "Chan&ge Diameter ...",
    "&Save ...",
    "&Read ...",
    "&Add Objects from 3D ...",
    "Dele&te",
    "O&bject Information ...",
    "R&ename ...",
    "Ob&ject Placement ...",
    "&Clone plane ...",
    "Dec&imate",
    "Accept Mes&h",
    "Microstation Export",
    "Add Defa&ult Connectors",
    "DDP export ",
    "visiPlan ",
    "Save Mesh to File",
    "Read Mesh from File ",
    "Attach Acti&ve Plan ...",
    "Relocate &Plan ...",
    "Detach P&lan",
    "Create &New Group",
    "&Display Objects",
    "&Clouds",
    "&Activate",
    "&De-activate",
    "&Clip",
    "&Retrieve",
    "&Load ...",
    "&Rename ...",
    "&Push ...",
    "Pu&ll ...",
    "&Thin",
    "SCAD export",
    "Quorbel export ",
    "Activate ",
    "Deactivate ",
    "Intelligent Export ",
    "Group Information ...",
    "Change properties ...",
    "Set Tag ...",
    "Order Connected",
    "Update connection status",
    "Update Reference Objects",
    "PDS export ",
    "Dump Object Details ",
};

// Gives the entry numbers of one table; their order here has no effect, because they end up as
// flags and menus follow the master list. The menus are built once but the flags are worked out at
// each call, so bodyCheckSwitch has to be settled before the first menu is asked for.
std::vector<int> tableEntries(int code)
{
    switch (code) {
    case MtNODE:
        if (bodyCheckSwitch)
            return {24, 25, 26, 45, 46};
        return {24, 25, 26, 45};
    case MtPLANE:
        return {0, 2, 8, 9, 10, 11, 12, 15, 21, 22, 23};
    case MtPIPE:
    case MtFLANGE:
    case MtBEND:
        return {0, 2, 4, 8, 9, 10, 11, 12, 15};
    case MtCONE:
    case MtSPHERE:
    case MtPOINT:
    case MtDISHED_END:
    case MtIBEAM:
    case MtCBEAM:
    case MtLBEAM:
    case MtTBEAM:
    case MtSQUARE_SECTION:
    case MtUSER_PROFILE:
    case MtROUND_SECTION:
        return {0, 2, 8, 9, 10, 11, 12, 15};
    case MtMESH:
        return {0, 2, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20};
    case MtOTHER:
        return {0, 2, 8, 9, 11, 12, 15, 43};
    case MtUNFIT_PIPE:
    case MtUNFIT_FLANGE:
    case MtUNFIT_BEND:
        return {2, 4, 8, 9, 10};
    case MtUNFIT_CONE:
    case MtUNFIT_SPHERE:
    case MtUNFIT_DISHED_END:
    case MtUNFIT_IBEAM:
    case MtUNFIT_CBEAM:
    case MtUNFIT_LBEAM:
    case MtUNFIT_TBEAM:
    case MtUNFIT_SQUARE_SECTION:
    case MtUNFIT_USER_PROFILE:
        return {2, 8, 9, 10};
    case MtCOMPOSITE_GROUP:
        return {0, 2, 7, 8, 11, 12, 15, 37, 38, 39, 40, 41, 42, 44};
    case MtPIPE_FLOW:
        return {0, 2, 7, 8, 10, 11, 12, 37};
    case MtUNFIT_MESH:
        return {2, 8, 9, 10, 19, 20};
    case MtCLOUD:
        return {27, 28, 29, 30, 31, 35};
    default:
        return {};
    }
}

void fill(PopFunctionList& list, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        list.emplace_back(t);
}

// All slots start out null, and runSlot answers 0 for an entry nobody has registered.
std::array<MenuAction, menuEntryCount>& actions()
{
    static std::array<MenuAction, menuEntryCount> a{};
    return a;
}

void traceIndex(const char* heading, int index)
{
    if (modelEntityDebug)
        runLog << heading << index << std::endl;
}

int runSlot(ThreeDEntity* entity, int entry, int submenuPosition)
{
    MenuAction a = actions()[static_cast<std::size_t>(entry)];
    return a ? a(entity, entry, submenuPosition) : 0;
}

}  // namespace

// The caller assigns to the returned reference to register an action. A number out of range gets a
// shared dummy that is emptied on each such call, so an action stored there is not reached by
// runSlot.
MenuAction& menuActionSlot(int entry)
{
    static MenuAction none = nullptr;
    if (entry < 0 || entry >= menuEntryCount) {
        none = nullptr;
        return none;
    }
    return actions()[static_cast<std::size_t>(entry)];
}

NodeMenuAction& nodeMenuActionSlot()
{
    static NodeMenuAction slot = nullptr;
    return slot;
}

// flags must have room for menuEntryCount values. They are cleared before the table is checked, so
// an unknown table leaves an empty menu and not leftover values.
void setMenuPopulationFlags(unsigned char* flags, int table)
{
    for (int i = 0; i < menuEntryCount; ++i)
        flags[i] = 0;
    if (table < 0 || table >= menuTableCount) {
        runLog << "ThreeDEntity::setMenuPopulationFlags ==> ERROR!! unknown table ID " << table << std::endl;
        return;
    }
    for (int e : tableEntries(table))
        flags[e] = 1;
}

// Runs its body once. The master list has to be complete before the tables are made, because each
// table takes copies of its entries.
void initialiseModCntrlMenus()
{
    Menus& m = menus();
    if (m.built)
        return;
    m.built = true;
    fill(m.displayBranch, {"&Show Object Branch", "&Hide Object Branch", "Show &Only this Object Branch",
                           "&Enable Object Branch", "&Disable Object Branch"});
    int kindIndex = 0;
    // The order of these names sets the submenu position, which is also the icon's kind:
    // "Structure" is 2 and gets the picture of category 3.
    for (const char* kind : {"Pipework", "Equipment", "Structure", "Collection"})
        m.groupKinds.emplace_back(kind, groupKindIcon(kindIndex++));
    refreshGroupKindIcons();
    fill(m.displayObjects, {"&Show All Objects", "&Hide All Objects", "&Enable All Objects", "&Disable All Objects"});
    fill(m.clouds, {"Move &All Clouds to Cloudbasket", "Move &Unused Clouds to Cloudbasket"});
    for (int i = 0; i < menuEntryCount; ++i) {
        PopFunctionList* sub = nullptr;
        if (i == MeDISPLAY)
            sub = &m.displayBranch;
        else if (i == MeCREATE_NEW_GROUP)
            sub = &m.groupKinds;
        else if (i == MeDISPLAY_OBJECTS)
            sub = &m.displayObjects;
        else if (i == MeCLOUDS)
            sub = &m.clouds;
        m.entries.emplace_back(entryTexts[i], nullptr, sub);
    }
    unsigned char flags[menuEntryCount];
    for (int code = 0; code < menuTableCount; ++code) {
        setMenuPopulationFlags(flags, code);
        int index = 0;
        // index runs along with the entries, so flags[i] decides on entry i whether or not it is
        // taken.
        for (const PopFunction& entry : m.entries) {
            if (flags[index++])
                m.tables[static_cast<std::size_t>(code)].push_back(entry);
        }
        ++m.tablesBuilt;
    }
    if (modelEntityDebug)
        runLog << "ThreeDEntity::initialiseModCntrlMenus ==> have created " << m.tablesBuilt << " menus, and "
               << menuEntryCount << " total available entries" << std::endl;
}

// Refreshes the icons on each call, since the pictures may have appeared after the menus were
// built. An unknown table gives null. The list stays owned here.
PopFunctionList* getMenuTable(int table)
{
    initialiseModCntrlMenus();
    refreshGroupKindIcons();
    if (table < 0 || table >= menuTableCount)
        return nullptr;
    return &menus().tables[static_cast<std::size_t>(table)];
}

const PopFunctionList& menuEntryList()
{
    initialiseModCntrlMenus();
    return menus().entries;
}

// Counts set flags only, because ++seen is not reached for a clear one. With entries 2, 4, 8, 9
// and 10 set, position 3 is entry 9. A negative position, or one past the last set flag, gives -1.
int entryIndexFromPosition(const unsigned char* flags, int position)
{
    int seen = -1;
    for (int i = 0; i < menuEntryCount; ++i) {
        if (flags[i] && ++seen == position)
            return i;
    }
    return -1;
}

// Reports menu positions, not entry numbers, of the entries that the entity marks. With a table of
// 2, 4, 8, 9 and 10 and a mark on 8, the result is position 2. Marks on entries outside the
// entity's table are passed over.
void menuFilterForEntity(ThreeDEntity* entity, std::vector<int>& positions, std::vector<int>& submenuPositions)
{
    positions.clear();
    submenuPositions.clear();
    if (entity == nullptr)
        return;
    unsigned char marked[menuEntryCount] = {};
    entity->adjustMenuPopulationFlags(marked);
    unsigned char table[menuEntryCount];
    setMenuPopulationFlags(table, entity->getPopUpMenuCode());
    int position = 0;
    for (int i = 0; i < menuEntryCount; ++i) {
        if (!table[i])
            continue;
        if (marked[i])
            positions.push_back(position);
        ++position;
    }
    // These are positions in the branch display submenu that match the present state: 0 or 1 for
    // selected or not, 3 or 4 for enabled or not.
    submenuPositions.push_back(entity->isSelected() ? 0 : 1);
    submenuPositions.push_back(entity->isEnabled() ? 3 : 4);
}

// Positions 0 to 3 are the four group kinds. The value 666 marks any other position, and
// linkCallModCtrl tests for it before creating a group.
int getEntityTypeFromMenuIndex(int submenuPosition)
{
    return (submenuPosition >= 0 && submenuPosition <= 3) ? 20 : 666;
}

namespace {

// The cases follow the order of the displayBranch texts, so a change to one needs the same change
// in the other. A position outside 0 to 4 does nothing.
int displaySubmenu(ThreeDEntity* entity, int position)
{
    traceIndex("ThreeDEntity::displaySubmenu ==> calling menu index ", position);
    switch (position) {
    case 0:
        entity->showBranchCallback();
        break;
    case 1:
        entity->hideBranchCallback();
        break;
    case 2:
        entity->showOnlyBranchCallback();
        break;
    case 3:
        entity->enableBranchCallback();
        break;
    case 4:
        entity->disableBranchCallback();
        break;
    default:
        break;
    }
    return 1;
}

}  // namespace

// The return value is 1 in every case; success is told through done, which starts at 1 and is
// changed only by the diameter change, the fits and the three submenu entries.
int linkCallModCtrl(ThreeDEntity* entity, int entry, int* done, int submenuPosition)
{
    traceIndex("ThreeDEntity::linkCallModCtrl ==> calling menu index ", entry);
    int localDone = 1;
    // done may be null; a local variable then takes its place, so the cases can write to d without
    // a test.
    int& d = done ? *done : localDone;
    d = 1;
    if (entity == nullptr)
        return 1;
    switch (entry) {
    case MeCOLOUR:
        entity->colourCallback();
        break;
    case MeCHANGE_DIAMETER:
        d = entity->changeDiameterCallback() ? 1 : 0;
        break;
    case MeSAVE:
        entity->saveCallback();
        break;
    case MeREAD:
        entity->readCallback();
        break;
    case MeDELETE:
        entity->deleteCallback();
        break;
    case MeOBJECT_INFORMATION:
    case MeGROUP_INFORMATION:
        entity->informationCallback();
        break;
    case MeRENAME:
    case MeRENAME_CLOUD:
    case MeCHANGE_PROPERTIES:
    case MeSET_TAG:
        entity->renameCallback();
        break;
    case MeOBJECT_PLACEMENT:
        entity->changeTransformCallback();
        break;
    case MeACTIVATE:
        entity->activateCloudsCallback();
        break;
    case MeDEACTIVATE:
        entity->deactivateCloudsCallback();
        break;
    case MeLOAD:
        entity->loadCloudCallback();
        break;
    case MeACTIVATE_GROUP:
    case MeDEACTIVATE_GROUP:
        entity->activateGroupCallback(entry == MeACTIVATE_GROUP);
        break;
    case MeDISPLAY:
        displaySubmenu(entity, submenuPosition);
        break;
    case MeADD_OBJECTS_FROM_3D:
        entity->addToFrom3D();
        break;
    case MeADD_DEFAULT_CONNECTORS:
        entity->addDefaultConnectors();
        break;
    case MePDS_EXPORT:
        break;
    case MeCONSTRAINED_FIT:
    case MeFIT:
        d = runSlot(entity, entry, submenuPosition);
        break;
    case MeCREATE_NEW_GROUP:
    case MeDISPLAY_OBJECTS:
    case MeCLOUDS:
        traceIndex(entry == MeCREATE_NEW_GROUP  ? "ThreeDEntity::viewlistCreateNewSubmenu==> calling menu index "
                   : entry == MeDISPLAY_OBJECTS ? "ThreeDEntity::viewlistDisplaySubmenu ==> calling menu index "
                                                : "ThreeDEntity::viewlistCloudsSubmenu ==> calling menu index ",
                   submenuPosition);
        // Leaves before the slot runs when no group kind was picked, so there is no repaint and
        // done stays 1.
        if (entry == MeCREATE_NEW_GROUP && getEntityTypeFromMenuIndex(submenuPosition) == 666)
            break;
        d = runSlot(entity, entry, submenuPosition);
        // A history state is noted only when the action reported success, and not for the display
        // submenu, while the repaint below follows in either case.
        if (entry != MeDISPLAY_OBJECTS && d)
            windowNoteHistoryState(entity->getGraphParent());
        hostRepaint(entity->getHostNode());
        break;
    case MeUPDATE_CONNECTION_STATUS:
    case MeUPDATE_REFERENCE_OBJECTS:
        runLog << "ThreeDEntity::linkCallModCtrl ==> ERROR! menuIndex = " << entry << std::endl;
        break;
    default:
        // An entry of -1, as entryIndexFromPosition gives for a position not in the menu, ends
        // here; it must not reach runSlot, which uses it as an array index.
        if (entry < 0 || entry >= menuEntryCount) {
            runLog << "ThreeDEntity::linkCallModCtrl ==> ERROR! menuIndex = " << entry << std::endl;
            break;
        }
        runSlot(entity, entry, submenuPosition);
        break;
    }
    return 1;
}

// table must be the one the menu was shown from, or the position leads to another entry. The
// entity takes precedence over the node when both are given; with neither, the result is -1.
int linkCallModCtrlByPosition(RotVkNode* node, ThreeDEntity* entity, int table, int position, int* done,
                              int submenuPosition)
{
    unsigned char flags[menuEntryCount];
    setMenuPopulationFlags(flags, table);
    const int entry = entryIndexFromPosition(flags, position);
    if (entity)
        return linkCallModCtrl(entity, entry, done, submenuPosition);
    if (node) {
        NodeMenuAction a = nodeMenuActionSlot();
        // Node actions count from entry 24, the first of the node table: position 1 is entry 25
        // and is passed on as 1, position 3 is entry 45 and becomes 21. done is not written on
        // this path.
        return a ? a(node, entry - 24, submenuPosition) : 0;
    }
    runLog << "linkCallModCtrl ==> both threeD and rvk are NULL !!" << std::endl;
    return -1;
}

// The seams declared here, in the list the start-up checks.
namespace {
// This object is built during static initialisation, so it hands over a function that looks at the
// slot when called and not the slot's value at that moment.
const SeamListing listedSeam("nodeMenuActionSlot", [] { return static_cast<bool>(nodeMenuActionSlot()); });
}  // namespace
