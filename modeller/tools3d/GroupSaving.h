#pragma once
// Saving selected groups (threeDrawClass_c::saveSelectedGroups, with the
// model save) and the catalogue components placed outside a patch:
// threeDrawClass_c::placeCatalogueComponent and rebuildStandardBend.

#include "modeller/view3d/ThreeDrawClass.h"
