// Building a window's model from a restored kernel entity list: a model
// window grows its tree from the list, a single-scan window fills the fixed
// tree it already has.

#include "ThreeDrawClass.h"

#include "modeller/model/RotVkNode.h"

#include "kernel/ENTITY_LIST.h"

int threeDrawClass_c::buildFromEntityList(ENTITY_LIST&) { return 0; }

int threeDrawMulti_c::buildFromEntityList(ENTITY_LIST& list)
{
    RotVkNode* root = getRootNode();
    if (root == nullptr) return 0;
    root->buildFromAcisList(list, nullptr);
    // Bodies that found no place in the tree are kept where the next save
    // writes them again.
    root->collectLostObjects();
    loadSat();
    return 1;
}

int threeDrawSingle_c::buildFromEntityList(ENTITY_LIST& list)
{
    // The tree never changes shape: the root, the cloud basket, the
    // viewpoint and its scan node take what belongs to their levels.
    if (RotVkNode* root = getRootNode()) root->buildAcisAsSingle(list);
    return 1;
}
