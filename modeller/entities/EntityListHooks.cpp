// The shell's list views reach entities through its hook table; the
// entities fill the part that is theirs.
#include "Global3DEntity.h"
#include "NodeCommands.h"
#include "ObjectMenus.h"
#include "ThreeDEntity.h"

#include "modeller/shell/ListEntityHooks.h"

namespace {

// A static_cast from void* makes no pointer adjustment, so a row must have been stored as exactly
// a ThreeDEntity*, not as a pointer to a derived class.
ThreeDEntity* entityOf(void* row) { return static_cast<ThreeDEntity*>(row); }

// Collects the entity's connection findings as flags that can occur together; 0 means none of them
// holds, or there is no entity.
int connectionStateOf(void* row)
{
    ThreeDEntity* e = entityOf(row);
    if (e == nullptr)
        return 0;
    int bits = 0;
    if (e->hasForeignConnection())
        bits |= foreignConnection;
    if (e->hasMisalignedConnection())
        bits |= misalignedConnection;
    if (e->hasOpenConnection())
        bits |= openConnection;
    if (e->hasOpenBranchConnection())
        bits |= openBranchConnection;
    return bits;
}

}  // namespace

void installEntityListHooks()
{
    installNodeMenuActions();
    installConnectorDump();
    ListEntityHooks& hooks = listEntityHooks();
    hooks.getParentEntity = [](void* row) -> void* {
        ThreeDEntity* e = entityOf(row);
        return e ? e->getParentEntity() : nullptr;
    };
    hooks.getPopUpMenuCode = [](void* row) { return entityGetPopUpMenuCode(entityOf(row)); };
    hooks.createObjectMenuFilters = [](void* row, int, std::vector<int>& hide, std::vector<int>& hideInSubMenu) {
        menuFilterForEntity(entityOf(row), hide, hideInSubMenu);
    };
    hooks.getObjectMenuTable = [](int table) { return getMenuTable(table); };
    // The hook table passes untyped pointers: owner has to be a RotVkNode* and result an int*,
    // because the casts here check nothing.
    hooks.linkCallModCtrlByPosition = [](void* owner, void* row, int table, int entry, void* result, int subEntry) {
        linkCallModCtrlByPosition(static_cast<RotVkNode*>(owner), entityOf(row), table, entry,
                                  static_cast<int*>(result), subEntry);
    };
    hooks.setCurrentEntity = [](void* row, bool clear) { entitySetCurrentEntity(entityOf(row), clear ? 1 : 0); };
    hooks.hiLiteIn3Draw = [](void* row, bool on) { entityHiLiteIn3Draw(entityOf(row), on ? 1 : 0); };
    hooks.centreInView = [](void* row) { entityCentreInView(entityOf(row)); };
    // The null test comes first because the host node is read from the entity itself.
    hooks.isActiveGroup = [](void* row) {
        ThreeDEntity* e = entityOf(row);
        return e != nullptr && entityIsActiveGroup(e->getHostNode(), e) != 0;
    };
    hooks.connectionState = connectionStateOf;
    // The kind test guards the unchecked downcast: only an EkOBJECT entity is treated as a
    // Global3DEntity, and a row of another kind, or an empty one, is ignored.
    hooks.markConnector = [](void* row, int id, int type, int subtype) {
        ThreeDEntity* e = entityOf(row);
        if (e && e->getEntityKind() == EkOBJECT)
            highlightObjectConnector(static_cast<Global3DEntity*>(e), id, type, subtype);
    };
}
