#pragma once
// Starting and stopping the modeller, and the kernel's debug module.
//
// The kernel's process-wide state (the history streams and bulletin boards,
// the error marks and outcome records, the active file and its versions, the
// faceter's manager and scratch, the small-block pools, the entity registry
// and restore tables, the debug map and pointer names) belongs to one thread:
// the modelling program calls the kernel from its GUI thread only, and no
// worker path (meshing, fits, scan reading, report export) calls into it.
// The mesh's solid body is built after the reconstruction's workers end.

#include "ENTITY.h"
#include "outcome.h"

class base_configuration;

class module_debug {
public:
    module_debug(const char* name, int level = 0) : debug_level(level), name_(name) {}
    const char* name() const { return name_; }
    int debug_level;

private:
    const char* name_;
};

// "api", debug level 0; tests may raise it.
extern module_debug api_module_header;

// The first call sets up tables, logging, save version 6.0, debug level 0 and
// the default options; a second call succeeds and does nothing.
outcome api_start_modeller(int memory_size = 0);
// For tests: frees every entity and history object and returns to the unstarted state.
outcome api_stop_modeller();
logical modeller_started();
logical initialize_base(base_configuration* config = nullptr);
outcome api_initialize_kernel();
outcome api_initialize_faceter();
outcome api_initialize_skinning();
outcome api_initialize_local_ops();
outcome api_initialize_blending();

// Loses the entity (and what it owns) inside a bracket.
outcome api_del_entity(ENTITY* e);
outcome api_delent(ENTITY* e);
// Copies the entities of list with everything they own and every attribute,
// by copy_scan, copy_data and fix_pointers; copies[i] belongs to list[i].
outcome api_copy_entity_list(const ENTITY_LIST& list, ENTITY_LIST& copies);
class BODY;
outcome api_copy_body(BODY* body, BODY*& copy);
