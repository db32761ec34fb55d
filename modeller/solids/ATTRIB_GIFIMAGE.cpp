/*
 * Stores a picture's file name, position, direction, shown flag and version as an attribute and
 * carries them through saving, restoring and copying. save_data and restore_data must keep one
 * field order, base class first, because each read takes the next value in the record. The three
 * setters defined here call backup before they write, so the history holds the former value.
 */
#include "ATTRIB_GIFIMAGE.h"

TRV_CLASS_IMPL(ATTRIB_GIFIMAGE, ATTRIB_TRV, "gifImage", 3, ATTRIB_GIFIMAGE_TYPE)

ATTRIB_GIFIMAGE::ATTRIB_GIFIMAGE(int ver, ENTITY* owner, int shown, const char* name, const SPAposition& pos,
                                 float dir)
    : ATTRIB_TRV(owner), version(ver), viewerShown(shown), picPos(pos), direction(dir)
{
    solids_detail::copyText(fileName, name);
}

void ATTRIB_GIFIMAGE::save_data(ENTITY_LIST& list) const
{
    write_id_level("gifImage", 3);
    ATTRIB_TRV::save_data(list);
    write_int(version);
    write_int(viewerShown);
    write_string(fileName);
    write_position(picPos);
    write_float(direction);
}

void ATTRIB_GIFIMAGE::restore_data()
{
    ATTRIB_TRV::restore_data();
    version = read_int();
    viewerShown = read_int();
    read_string(fileName, sizeof fileName);
    picPos = read_position();
    direction = read_float();
}

void ATTRIB_GIFIMAGE::copy_step(ENTITY_LIST& list, const ATTRIB_GIFIMAGE* src, pointer_map* pm, int dpcpy_skip,
                                SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    version = src->version;
    viewerShown = src->viewerShown;
    // Both buffers have the same fixed size, so the whole array goes across, terminator included,
    // without measuring the text.
    std::memcpy(fileName, src->fileName, sizeof fileName);
    picPos = src->picPos;
    direction = src->direction;
}

void ATTRIB_GIFIMAGE::setFileName(const char* name)
{
    backup();
    solids_detail::copyText(fileName, name);
}

void ATTRIB_GIFIMAGE::setPosition(const SPAposition& p)
{
    backup();
    picPos = p;
}

void ATTRIB_GIFIMAGE::setDirection(float d)
{
    backup();
    direction = d;
}
