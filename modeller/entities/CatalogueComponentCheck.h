#pragma once
// Whether an object is a catalogue component. The objects below the
// catalogue component class ask it (a primitive beside one is written by it
// in the macro export); the class answers from where its objects are made,
// as soon as that code is loaded. Without the class linked no object is one.

class ThreeDEntity;

using CatalogueComponentCheck = bool (*)(const ThreeDEntity* object);

// Sets the check and answers the one it replaces.
CatalogueComponentCheck setCatalogueComponentCheck(CatalogueComponentCheck check);

// False for null, and for every object while no check is set.
bool isCatalogueComponent(const ThreeDEntity* object);
