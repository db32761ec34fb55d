#pragma once
// Gives the entities' code and the model tree the object classes they
// cannot name: the pipe's slots (objectClassSlots) and the rebuild's
// factories by fit type and behaviour (setDefaultObjectFactories). The
// program's start-up calls it once, as do the tests that load or edit objects.
void installObjectClassSlots();
