/*
 * Registers the program's attribute and entity classes with the kernel through static restore_def
 * objects, and holds the switches the builders share. Each definition ties a parent's subclass
 * list, a name, a type code and a restore function to the class's own subclass list, which is how
 * the class tree is formed. The work happens during static initialisation, before main;
 * registerSolidClasses afterwards only counts the codes that were filled in. The switches and the
 * message function are plain globals without locking.
 */
#include "SolidRegistry.h"

#include "ATTRIB_CONNECT.h"
#include "ATTRIB_FLOORPLANPTR.h"
#include "ATTRIB_FT.h"
#include "ATTRIB_GIFIMAGE.h"
#include "ATTRIB_IDD.h"
#include "ATTRIB_KEY_STRING.h"
#include "ATTRIB_LABEL.h"
#include "ATTRIB_NODE_PTR.h"
#include "ATTRIB_SUBMASK.h"
#include "AcisNode.h"
#include "ENTITY_FLOORPLAN.h"
#include "GroupNode.h"

#include "kernel/restore_def.h"

// The codes are constant-initialised to -1 before any constructor runs, so a code filled in during
// static initialisation is not overwritten later.
int ATTRIB_TRV_TYPE = -1;
int ATTRIB_NODE_PTR_TYPE = -1;
int ATTRIB_CONNECT_TYPE = -1;
int ATTRIB_FLOORPLANPTR_TYPE = -1;
int ATTRIB_FT_TYPE = -1;
int ATTRIB_GIFIMAGE_TYPE = -1;
int ATTRIB_IDD_TYPE = -1;
int ATTRIB_KEY_STRING_TYPE = -1;
int ATTRIB_LABEL_TYPE = -1;
int ATTRIB_SUBMASK_TYPE = -1;
int ENTITY_TRV_TYPE = -1;
int ENTITY_FLOORPLAN_TYPE = -1;
int GroupNode_TYPE = -1;
int AcisNode_TYPE = -1;

// Overrides the kernel's weak default.
FILE* debug_file_ptr = stdout;

bool preBetaSave = false;
// makeSectionBody sets this to 1 for its face sweep and back to 0 afterwards, also when the sweep
// throws.
int suppressAttribSplit = 0;

namespace {

// Subclass list heads: constant-initialised, so the order in which static
// constructors run does not matter.
restore_def* ATTRIB_TRV_subclasses = nullptr;
// A class needs its own list head even without subclasses, because its restore_def takes one as
// the last argument.
restore_def* ATTRIB_NODE_PTR_subclasses = nullptr;
restore_def* ATTRIB_CONNECT_subclasses = nullptr;
restore_def* ATTRIB_FLOORPLANPTR_subclasses = nullptr;
restore_def* ATTRIB_FT_subclasses = nullptr;
restore_def* ATTRIB_GIFIMAGE_subclasses = nullptr;
restore_def* ATTRIB_IDD_subclasses = nullptr;
restore_def* ATTRIB_KEY_STRING_subclasses = nullptr;
restore_def* ATTRIB_LABEL_subclasses = nullptr;
restore_def* ATTRIB_SUBMASK_subclasses = nullptr;
restore_def* ENTITY_TRV_subclasses = nullptr;
restore_def* ENTITY_FLOORPLAN_subclasses = nullptr;
restore_def* GroupNode_subclasses = nullptr;
restore_def* AcisNode_subclasses = nullptr;

// In the family's order; children may come before the parent they hang under.
restore_def nodePtr_def(ATTRIB_TRV_subclasses, "nodePtr", &ATTRIB_NODE_PTR_TYPE, ATTRIB_NODE_PTR::restore_entity,
                        ATTRIB_NODE_PTR_subclasses);
// In ACIS the string is the class's name in save files, so changing one stops stored models from
// restoring as that class.
restore_def connection_def(ATTRIB_TRV_subclasses, "connection", &ATTRIB_CONNECT_TYPE, ATTRIB_CONNECT::restore_entity,
                           ATTRIB_CONNECT_subclasses);
restore_def floorPlanPtr_def(ATTRIB_TRV_subclasses, "floorPlanPtr", &ATTRIB_FLOORPLANPTR_TYPE,
                             ATTRIB_FLOORPLANPTR::restore_entity, ATTRIB_FLOORPLANPTR_subclasses);
restore_def features_def(ATTRIB_TRV_subclasses, "features", &ATTRIB_FT_TYPE, ATTRIB_FT::restore_entity,
                         ATTRIB_FT_subclasses);
restore_def gifImage_def(ATTRIB_TRV_subclasses, "gifImage", &ATTRIB_GIFIMAGE_TYPE, ATTRIB_GIFIMAGE::restore_entity,
                         ATTRIB_GIFIMAGE_subclasses);
restore_def identify_def(ATTRIB_TRV_subclasses, "identify", &ATTRIB_IDD_TYPE, ATTRIB_IDD::restore_entity,
                         ATTRIB_IDD_subclasses);
restore_def key_string_def(ATTRIB_TRV_subclasses, "key_string", &ATTRIB_KEY_STRING_TYPE,
                           ATTRIB_KEY_STRING::restore_entity, ATTRIB_KEY_STRING_subclasses);
restore_def label_def(ATTRIB_TRV_subclasses, "label", &ATTRIB_LABEL_TYPE, ATTRIB_LABEL::restore_entity,
                      ATTRIB_LABEL_subclasses);
restore_def submasks_def(ATTRIB_TRV_subclasses, "submasks", &ATTRIB_SUBMASK_TYPE, ATTRIB_SUBMASK::restore_entity,
                         ATTRIB_SUBMASK_subclasses);
// The name "trv" is registered twice, here under the kernel's attributes and below under its
// entities. The parent list tells the two apart, so neither may be moved to the other's list.
restore_def attrib_trv_def(ATTRIB_subclasses, "trv", &ATTRIB_TRV_TYPE, ATTRIB_TRV::restore_entity,
                           ATTRIB_TRV_subclasses);
restore_def floorPlan_def(ENTITY_TRV_subclasses, "floorPlan", &ENTITY_FLOORPLAN_TYPE, ENTITY_FLOORPLAN::restore_entity,
                          ENTITY_FLOORPLAN_subclasses);
restore_def entity_trv_def(ENTITY_subclasses, "trv", &ENTITY_TRV_TYPE, ENTITY_TRV::restore_entity,
                           ENTITY_TRV_subclasses);
restore_def groupNode_def(ENTITY_TRV_subclasses, "groupNode", &GroupNode_TYPE, GroupNode::restore_entity,
                          GroupNode_subclasses);
restore_def node_def(ENTITY_TRV_subclasses, "node", &AcisNode_TYPE, AcisNode::restore_entity, AcisNode_subclasses);

AnnotationMessageFunction annotationMessage = nullptr;

}  // namespace

// Named on every link line that uses this library (CMakeLists.txt), so the
// registrations come along even into a program that calls nothing here.
extern "C" {
// C linkage fixes the symbol's spelling, so a new name here needs the same change on the link
// lines.
int solids_registrations_anchor = 14;
}

int registerSolidClasses()
{
    // A new class needs an entry here besides its type code, list head and restore_def; without
    // the entry it would be registered but not counted.
    const int* codes[] = {&ATTRIB_NODE_PTR_TYPE, &ATTRIB_CONNECT_TYPE, &ATTRIB_FLOORPLANPTR_TYPE, &ATTRIB_FT_TYPE,
                          &ATTRIB_GIFIMAGE_TYPE, &ATTRIB_IDD_TYPE, &ATTRIB_KEY_STRING_TYPE, &ATTRIB_LABEL_TYPE,
                          &ATTRIB_SUBMASK_TYPE, &ATTRIB_TRV_TYPE, &ENTITY_FLOORPLAN_TYPE, &ENTITY_TRV_TYPE,
                          &GroupNode_TYPE, &AcisNode_TYPE};
    int registered = 0;
    // A code still at -1 adds nothing, so a result below 14 means that some class has no kernel
    // code yet.
    for (const int* code : codes)
        registered += *code >= 1000 ? 1 : 0;
    return registered;
}

// The pointer is null until a function is set, and passing null clears it again; callers of the
// getter must test the result before calling through it.
void setAnnotationMessageFunction(AnnotationMessageFunction function) { annotationMessage = function; }
AnnotationMessageFunction annotationMessageFunction() { return annotationMessage; }
