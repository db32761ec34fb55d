#pragma once
// Starting the solid-modelling kernel and the program's faceting defaults.

#include <ostream>

class MESH_MANAGER;
class REFINEMENT;

// Starts the kernel and its components in order; the first failing step is
// reported in the kernel error format and ends the start-up: 1 when every
// step succeeded, 0 otherwise. On success the faceting set-up follows.
int initialiseAcis();
// Two refinements and three mesh managers; the program's mesh manager and the
// first refinement become the kernel's current ones. False when a call failed.
bool initialiseFaceting();
// Frees what initialiseFaceting made (the kernel's current ones are cleared).
void freeFaceting();

// The three-line report of a failed kernel call.
void reportKernelError(std::ostream& log, int error, const char* file, int line);

MESH_MANAGER* programMeshManager();
MESH_MANAGER* stlMeshManager();
MESH_MANAGER* vrmlMeshManager();
REFINEMENT* programRefinement(int which);  // 0 or 1
