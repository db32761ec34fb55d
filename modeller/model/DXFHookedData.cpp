/*
 * Keeps the picture list of one plan record and the single set of database hooks that the whole
 * program shares. A picture is tied to its record and its kernel attribute first and joins the
 * list last; lookups then walk that list from the head.
 */
#include "DXFHookedData.h"

#include "DXFCopyField.h"

#include "modeller/solids/ENTITY_FLOORPLAN.h"

#include <cstring>

namespace {

DXFPlanDatabaseHooks databaseHooks;

}  // namespace

DXFPlanDatabaseHooks setDXFPlanDatabaseHooks(const DXFPlanDatabaseHooks& hooks)
{
    // The old set is returned by value, so a caller can install its own hooks and later put these
    // back.
    const DXFPlanDatabaseHooks previous = databaseHooks;
    databaseHooks = hooks;
    return previous;
}

const DXFPlanDatabaseHooks& dxfPlanDatabaseHooks() { return databaseHooks; }

DXFHookedData::~DXFHookedData() { pictures.freeNodes(1); }

void DXFHookedData::setFilename(const char* name)
{
    dxfCopyField(fileName, sizeof(fileName), name != nullptr ? name : "", "plan file name");
}

std::string DXFHookedData::getFileBaseName() const { return baseNameOf(fileName); }

int DXFHookedData::addPictureData(DXFPictureData* picture, ENTITY_FLOORPLAN* planEntity, ATTRIB_GIFIMAGE*& attrib)
{
    if (picture == nullptr)
        return 1;
    picture->setParentBag(this);
    // Must come before the update: with an attribute present updateAcisAttrib rewrites it, with
    // null it makes one on planEntity.
    picture->setAcisAttrib(attrib);
    attrib = picture->updateAcisAttrib(planEntity);
    // The picture joins even when no attribute was made; attrib is then null and the answer still
    // 0.
    pictures.addTail(picture);
    return 0;
}

void DXFHookedData::removePictureData(DXFHookedData* record, DXFPictureData* picture)
{
    if (record == nullptr || picture == nullptr)
        return;
    record->pictures.removeElement(picture);
}

DXFPictureData* DXFHookedData::findPictureByName(const char* name) const
{
    // Both sides lose their directories, so "a/x.gif" finds "b\x.gif".
    const char* wanted = baseNameOf(name != nullptr ? name : "");
    const Node<DXFPictureData>* n = pictures.head;
    for (int i = 0; i < pictures.count && n != nullptr; ++i, n = n->nextNode())
        if (std::strcmp(baseNameOf(n->element->getFileName()), wanted) == 0)
            return n->element;
    return nullptr;
}

DXFPictureData* DXFHookedData::pictureAt(int index) const
{
    // A negative index or one past the end matches no node and gives null.
    const Node<DXFPictureData>* n = pictures.head;
    for (int i = 0; i < pictures.count && n != nullptr; ++i, n = n->nextNode())
        if (i == index)
            return n->element;
    return nullptr;
}
