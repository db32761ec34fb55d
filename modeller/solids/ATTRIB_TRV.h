#pragma once
// Base of the program's kernel attributes: the save id "trv" at level 2 and
// the place under which every attribute class of the program registers.

#include "SolidRegistry.h"
#include "TrvProtocol.h"

class ATTRIB_TRV : public ATTRIB {
public:
    explicit ATTRIB_TRV(ENTITY* owner = nullptr) : ATTRIB(owner) {}
    TRV_CLASS_MEMBERS(ATTRIB_TRV)
};
