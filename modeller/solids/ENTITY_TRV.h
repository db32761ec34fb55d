#pragma once
// Base of the program's free-standing kernel entities: the save id "trv" at
// level 1 and the place under which every entity class of the program registers.

#include "SolidRegistry.h"
#include "TrvProtocol.h"

class ENTITY_TRV : public ENTITY {
public:
    ENTITY_TRV() = default;
    TRV_CLASS_MEMBERS(ENTITY_TRV)
    int lookup(int create) const override;
};
