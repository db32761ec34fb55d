#pragma once
// Starting the solid-modelling kernel and the program's faceting defaults.

#include "MeshManagers.h"

#include <cstdio>
#include <ostream>

class ENTITY;
class REFINEMENT;

// Starts the kernel and its components in order; the first failing step is
// reported in the kernel error format and ends the start-up: 1 when every
// step succeeded, 0 otherwise. On success the faceting set-up follows.
int initialiseAcis();
// Two refinements (coarse 45 and fine 18 degrees) and the three mesh
// managers; the display manager and the coarse refinement become the
// kernel's current ones. 0, or 1 after a logged kernel failure.
int setUpFaceter();
// Frees what setUpFaceter made (the kernel's current ones are cleared).
void freeFaceting();
// The coarse (true) or the fine refinement for all three managers.
void selectRefinement(bool coarse);
// Facets the entity through the current mesh manager (the exports); a
// failure is logged; 1.
int facetEntity(ENTITY* entity);
// Make that manager the kernel's current one; false after a logged failure.
bool useTrvMeshManager();
bool useStlMeshManager();
bool useVrmlMeshManager();
void setStlOutputFile(FILE* file);
void setVrmlOutputFile(FILE* file);

// The three-line report of a failed kernel call.
void reportKernelError(std::ostream& log, int error, const char* file, int line);

TRV_MESH_MANAGER* programMeshManager();
STL_SCALE_MESH_MANAGER* stlMeshManager();
VRML_MESH_MANAGER* vrmlMeshManager();
REFINEMENT* programRefinement(int which);  // 0 or 1
