/*
 * Describes one patch by a mask name, a grid name, a rotation, a translation and four window
 * numbers. The mask name is stored shortened, and the constructor, copy_step and split_owner all
 * bring it in through setSubMaskName. An entity can carry several of these attributes, so
 * findSubMaskAttrib steps from one to the next. The rotation and translation can be changed later
 * through api functions that back up first.
 */
#include "ATTRIB_SUBMASK.h"

#include "KernelCalls.h"

#include "core/PathFunctions.h"

TRV_CLASS_IMPL(ATTRIB_SUBMASK, ATTRIB_TRV, "submasks", 4, ATTRIB_SUBMASK_TYPE)

namespace {
constexpr const char* sourcePath = "src\\ApiTRV\\subMask";
}

ATTRIB_SUBMASK::ATTRIB_SUBMASK(ENTITY* owner, const char* subMask, const char* xyzim, double rx, double ry, double rz,
                               double tx, double ty, double tz, int w0, int w1, int w2, int w3)
    : ATTRIB_TRV(owner)
{
    setSubMaskName(subMask);
    backup();
    solids_detail::copyText(XYZimName, xyzim);
    backup();
    rotation = SPAvector(rx, ry, rz);
    translation = SPAvector(tx, ty, tz);
    backup();
    window[0] = w0;
    window[1] = w1;
    window[2] = w2;
    window[3] = w3;
}

void ATTRIB_SUBMASK::setSubMaskName(const char* name)
{
    backup();
    // A null name clears the stored one, and returning here keeps null away from the path
    // function.
    if (!name) {
        subMaskName[0] = '\0';
        return;
    }
    // Only the tail of the path is kept: data\scan1\part.msk is stored as scan1\part.msk, so the
    // name does not depend on where the tree above it lies.
    solids_detail::copyText(subMaskName, lastTwoPathComponents(name).c_str());
}

void ATTRIB_SUBMASK::save_data(ENTITY_LIST& list) const
{
    write_id_level("submasks", 4);
    ATTRIB_TRV::save_data(list);
    write_string(subMaskName);
    write_string(XYZimName);
    write_vector(rotation);
    write_vector(translation);
    // The four numbers are written without a count, so restore_data relies on the array having
    // exactly this size and order.
    for (int v : window)
        write_int(v);
}

void ATTRIB_SUBMASK::restore_data()
{
    ATTRIB_TRV::restore_data();
    read_string(subMaskName, sizeof subMaskName);
    read_string(XYZimName, sizeof XYZimName);
    rotation = read_vector();
    translation = read_vector();
    for (int& v : window)
        v = read_int();
}

void ATTRIB_SUBMASK::copy_step(ENTITY_LIST& list, const ATTRIB_SUBMASK* src, pointer_map* pm, int dpcpy_skip,
                               SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    setSubMaskName(src->subMaskName);
    solids_detail::copyText(XYZimName, src->XYZimName);
    rotation = src->rotation;
    translation = src->translation;
    for (int i = 0; i < 4; ++i)
        window[i] = src->window[i];
}

void ATTRIB_SUBMASK::debug_ent(FILE* fp) const
{
    ATTRIB_TRV::debug_ent(fp);
    std::fprintf(fp, "\tSubMask Name is %s\nXYZimName is %s\n", subMaskName, XYZimName);
}

void ATTRIB_SUBMASK::split_owner(ENTITY* newOwner)
{
    // The piece is built from the stored values through the full constructor, so a new field has
    // to be added there and here to reach split pieces.
    ACIS_NEW ATTRIB_SUBMASK(newOwner, subMaskName, XYZimName, rotation.x(), rotation.y(), rotation.z(),
                            translation.x(), translation.y(), translation.z(), window[0], window[1], window[2],
                            window[3]);
}

ATTRIB_SUBMASK* findSubMaskAttrib(const ENTITY* entity, const ATTRIB_SUBMASK* previous)
{
    if (!entity)
        return nullptr;
    // To walk all sub-masks, pass null first and then each result in turn. Once previous is given,
    // the entity serves only for the null test above, so previous should belong to that same
    // entity.
    ATTRIB* a = previous ? find_next_leaf_attrib(previous) : find_leaf_attrib(entity, ATTRIB_SUBMASK_TYPE);
    return static_cast<ATTRIB_SUBMASK*>(a);
}

namespace {
template <class Change>
outcome changeSubMask(ATTRIB_SUBMASK* attrib, int line, Change change)
{
    // Null is refused before the backup, and the backup precedes the change so that the old value
    // can be undone.
    return runSolidApi(
        [&](outcome& result) {
            if (!attrib) {
                result = outcome(solidApiFailure);
                return;
            }
            attrib->backup();
            change(*attrib);
        },
        {sourcePath, line});
}
}  // namespace

outcome api_submask_set_rotation(const SPAvector& rotation, ATTRIB_SUBMASK*& attrib)
{
    // The field is private and only the api function is a friend, so the assignment has to stand
    // in this lambda and not in the shared helper.
    return changeSubMask(attrib, __LINE__, [&](ATTRIB_SUBMASK& a) { a.rotation = rotation; });
}

outcome api_submask_set_translation(const SPAvector& translation, ATTRIB_SUBMASK*& attrib)
{
    return changeSubMask(attrib, __LINE__, [&](ATTRIB_SUBMASK& a) { a.translation = translation; });
}
