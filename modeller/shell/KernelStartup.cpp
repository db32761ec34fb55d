/*
 * Starts the kernel step by step, then builds the refinements and mesh managers that faceting
 * uses. This file owns those objects, while the kernel and the managers are handed plain pointers
 * to them, so freeFaceting detaches and deletes in a fixed order. An export makes its manager
 * current first and then calls facetEntity, which works through whichever manager is current.
 * Kernel failures that are reported go to runLog through reportKernelError.
 */
#include "KernelStartup.h"

#include "MeshManagers.h"
#include "RunLog.h"

#include <ErrorTables.h>
#include <Faceter.h>
#include <MESH_MANAGER.h>
#include <REFINEMENT.h>
#include <Startup.h>

#include <cstdio>
#include <memory>

namespace {

// Report text only, like the numbers passed along with it; nothing opens these paths.
constexpr const char* startupSource = "src\\PyxFunc\\initialiseAcis.cpp";

constexpr const char* faceterSource = "src\\ThreeDraw\\acisFaceter";

// Index 0 is coarse, index 1 fine. Declared ahead of the managers so that at program exit the
// managers are destroyed first.
std::unique_ptr<REFINEMENT> refinements[2];
std::unique_ptr<TRV_MESH_MANAGER> programManager;
std::unique_ptr<STL_SCALE_MESH_MANAGER> stlManager;
std::unique_ptr<VRML_MESH_MANAGER> vrmlManager;

bool useManager(MESH_MANAGER* manager, int line)
{
    const outcome result = api_set_mesh_manager(manager);
    if (!result.ok()) {
        reportKernelError(runLog, result.error_number(), faceterSource, line);
        return false;
    }
    return true;
}

}  // namespace

void reportKernelError(std::ostream& log, int error, const char* file, int line)
{
    log << "API Error:" << error << " in file: " << file << " at line: " << line << std::endl;
    log << "     ===> " << find_err_mess(error) << std::endl;
    // Rings the terminal bell; the flush makes it sound at once.
    std::printf("\a\n");
    std::fflush(stdout);
}

int initialiseAcis()
{
    // The lines name the calls of the routine this start-up follows.
    struct Step {
        outcome (*call)();
        int line;
    };
    outcome started = api_start_modeller(0);
    if (!started.ok()) {
        reportKernelError(runLog, started.error_number(), startupSource, 97);
        return 0;
    }
    initialize_base(nullptr);
    // The array order is the call order. A failure ends the start-up without undoing the steps
    // before it.
    static constexpr Step steps[] = {
        {api_initialize_kernel, 103},
        {api_initialize_faceter, 104},
        {api_initialize_skinning, 105},
        {api_initialize_local_ops, 106},
        {api_initialize_blending, 107},
    };
    for (const Step& step : steps) {
        outcome result = step.call();
        if (!result.ok()) {
            reportKernelError(runLog, result.error_number(), startupSource, step.line);
            return 0;
        }
    }
    // The result is not passed on: if only the faceting set-up fails, the log shows it and the
    // start-up still returns 1.
    setUpFaceter();
    return 1;
}

int setUpFaceter()
{
    // Makes a repeated call possible: the kernel lets go of the old objects before the assignments
    // below delete them.
    freeFaceting();
    for (int i = 0; i < 2; ++i) {
        refinements[i] = std::make_unique<REFINEMENT>();
        refinements[i]->set_mode(1);
        refinements[i]->set_surf_mode(0);
        refinements[i]->set_surface_deviation(0.02);
        // The two refinements differ only in this angle; the smaller one gives more facets on
        // curved faces.
        refinements[i]->set_normal_tol(i == 0 ? 45.0 : 18.0);
    }
    // All three managers start with the coarse refinement; selectRefinement changes that later.
    programManager = std::make_unique<TRV_MESH_MANAGER>(refinements[0].get());
    stlManager = std::make_unique<STL_SCALE_MESH_MANAGER>(refinements[0].get());
    vrmlManager = std::make_unique<VRML_MESH_MANAGER>(refinements[0].get());
    outcome result = api_set_mesh_manager(programManager.get());
    if (!result.ok()) {
        reportKernelError(runLog, result.error_number(), faceterSource, 214);
        return 1;
    }
    result = api_set_default_refinement(refinements[0].get());
    if (!result.ok()) {
        reportKernelError(runLog, result.error_number(), faceterSource, 215);
        return 1;
    }
    return 0;
}

void selectRefinement(bool coarse)
{
    REFINEMENT* shared = refinements[coarse ? 0 : 1].get();
    // The casts give the list one element type. Before setUpFaceter the managers are null and are
    // skipped. The kernel's default refinement is not changed here.
    for (ProgramMeshManager* manager : {static_cast<ProgramMeshManager*>(programManager.get()),
                                        static_cast<ProgramMeshManager*>(stlManager.get()),
                                        static_cast<ProgramMeshManager*>(vrmlManager.get())})
        if (manager != nullptr)
            manager->useRefinement(shared);
}

int facetEntity(ENTITY* entity)
{
    const outcome result = api_facet_entity(entity);
    if (!result.ok())
        reportKernelError(runLog, result.error_number(), faceterSource, 135);
    // The result is 1 even after a failure, so only the log tells the two apart.
    return 1;
}

bool useTrvMeshManager() { return useManager(programManager.get(), 222); }
bool useStlMeshManager() { return useManager(stlManager.get(), 227); }
bool useVrmlMeshManager() { return useManager(vrmlManager.get(), 241); }

void setStlOutputFile(FILE* file)
{
    if (stlManager)
        stlManager->setOutputFile(file);
}

void setVrmlOutputFile(FILE* file)
{
    if (vrmlManager)
        vrmlManager->set_output_file(file);
}

void freeFaceting()
{
    MESH_MANAGER* current = nullptr;
    if (api_get_mesh_manager(current).ok() && programManager && current == programManager.get())
        api_set_mesh_manager(nullptr);
    // Compared first, so a default refinement that somebody else has set stays in place.
    REFINEMENT* ref = nullptr;
    if (api_get_default_refinement(ref).ok() && refinements[0] && ref == refinements[0].get())
        api_set_default_refinement(nullptr);
    // The managers go before the refinements they point to. On pointers that are already null,
    // reset does nothing, so a second call is allowed.
    programManager.reset();
    stlManager.reset();
    vrmlManager.reset();
    refinements[0].reset();
    refinements[1].reset();
}

TRV_MESH_MANAGER* programMeshManager() { return programManager.get(); }
STL_SCALE_MESH_MANAGER* stlMeshManager() { return stlManager.get(); }
VRML_MESH_MANAGER* vrmlMeshManager() { return vrmlManager.get(); }
// Any other index gives null, as does a call before setUpFaceter.
REFINEMENT* programRefinement(int which) { return (which == 0 || which == 1) ? refinements[which].get() : nullptr; }
