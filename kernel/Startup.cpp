/*
 * Switches the modeller on and off, and deletes and copies entities on request. One flag,
 * g_started, makes a repeated start harmless and decides what the api_initialize calls return.
 * Both copy calls go through copy_list, which gathers everything to be copied, copies each object
 * and then turns the copies' pointers from indexes into addresses.
 */
#include "ApiBracket.h"
#include "DEBUG_LIST.h"
#include "ErrorTables.h"
#include "History.h"
#include "KernelInternal.h"
#include "Startup.h"
#include "Topology.h"

#include <vector>

void kernel_reset_file_settings();
void kernel_reset_faceter();

module_debug api_module_header("api", 0);

namespace {
bool g_started = false;

outcome started_or(const char* name)
{
    // Returned before the bracket is entered, so an unstarted modeller does not reach it.
    if (!g_started)
        return outcome(kernel_errors::NOT_STARTED);
    API_BEGIN
    kernel_check_fail(name);
    API_END
    return result;
}
}

outcome api_start_modeller(int)
{
    if (g_started)
        return outcome(0);
    g_started = true;
    set_logging(TRUE);
    kernel_reset_file_settings();
    api_module_header.debug_level = 0;
    api_set_int_option("history_checks", 0);
    api_set_int_option("delete_forward_states", 1);
    api_set_int_option("show_warning_msg", 1);
    api_set_int_option("compress_bb", 0);
    get_default_stream();
    return outcome(0);
}

// Does not look at g_started, so it runs the same clean-up on a modeller that was not started. The
// flag is cleared last.
outcome api_stop_modeller()
{
    kernel_history::shut_down();
    kernel_reset_faceter();
    dmap.clear();
    kernel_reset_file_settings();
    set_logging(TRUE);
    acis_interrupt(FALSE);
    kernel_fail_next(nullptr, 0);
    g_started = false;
    return outcome(0);
}

logical modeller_started() { return g_started ? TRUE : FALSE; }
logical initialize_base(base_configuration*) { return TRUE; }
outcome api_initialize_kernel() { return started_or("api_initialize_kernel"); }
outcome api_initialize_faceter() { return started_or("api_initialize_faceter"); }
outcome api_initialize_skinning() { return started_or("api_initialize_skinning"); }
outcome api_initialize_local_ops() { return started_or("api_initialize_local_ops"); }
outcome api_initialize_blending() { return started_or("api_initialize_blending"); }

outcome api_del_entity(ENTITY* e)
{
    API_BEGIN
    kernel_check_fail("api_del_entity");
    if (!e)
        sys_error(kernel_errors::NULL_ENTITY);
    e->lose();
    API_END
    return result;
}

outcome api_delent(ENTITY* e) { return api_del_entity(e); }

namespace {
void copy_list(const ENTITY_LIST& roots, ENTITY_LIST& copies)
{
    ENTITY_LIST list;
    for (int i = 0; i < roots.count(); ++i)
        list.add(roots[i]);
    // The list grows while it is scanned: everything owned, and every attribute.
    for (int i = 0; i < list.count(); ++i)
        list[i]->copy_scan(list, SCAN_COPY, FALSE);
    // Pointer fields of the copies wait for their targets in this table.
    kernel_fixup::scope fixups;
    // made[i] is the copy of list[i]. This shared numbering is what fix_pointers relies on, so the
    // list's order must not change from here on.
    std::vector<ENTITY*> made(static_cast<std::size_t>(list.count()), nullptr);
    for (int i = 0; i < list.count(); ++i) {
        fixups.begin_object();
        made[static_cast<std::size_t>(i)] = list[i]->copy_data(list, nullptr, FALSE, SCAN_COPY);
    }
    fixups.set_array_count(static_cast<intptr_t>(made.size()));
    // An entry without a copy is passed over but keeps its number, so the others still match.
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i]) {
            fixups.begin_fixing(i);
            made[i]->fix_pointers(made.data(), SCAN_COPY);
        }
    // Each root is looked up, not taken by its position, since a root given twice stands in the
    // list once.
    for (int i = 0; i < roots.count(); ++i)
        copies.add(made[static_cast<std::size_t>(list.lookup(roots[i]))]);
}
}

outcome api_copy_entity_list(const ENTITY_LIST& list, ENTITY_LIST& copies)
{
    API_BEGIN
    kernel_check_fail("api_copy_entity_list");
    // Collected locally first, so that an error in the copying leaves the caller's list as it was.
    ENTITY_LIST made;
    copy_list(list, made);
    copies.add(made);
    API_END
    return result;
}

outcome api_copy_body(BODY* body, BODY*& copy)
{
    API_BEGIN
    kernel_check_fail("api_copy_body");
    if (!body)
        sys_error(kernel_errors::NULL_ENTITY);
    ENTITY_LIST roots, made;
    roots.add(body);
    copy_list(roots, made);
    // The body is the only root, so its copy comes first.
    copy = static_cast<BODY*>(made[0]);
    API_END
    return result;
}
