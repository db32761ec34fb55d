/*
 * Supplies the start direction of circles and the topology that wraps a face chain into a body.
 */
#include "BuilderSupport.h"

#include "kernel/Topology.h"

SPAunit_vector seamDirection(const SPAunit_vector& d)
{
    // For d = +X this is zero, y × d gives -Z, and z × d is no longer, so -Z is returned.
    SPAvector m = x_axis * d;
    const SPAvector y = y_axis * d;
    if (y.len() > m.len())
        m = y;
    const SPAvector z = z_axis * d;
    if (z.len() > m.len())
        m = z;
    return normalise(m);
}

BODY* bodyAroundFaces(FACE* face)
{
    SHELL* shell = ACIS_NEW SHELL(face, nullptr, nullptr);
    LUMP* lump = ACIS_NEW LUMP(shell, nullptr);
    return ACIS_NEW BODY(lump);
}
