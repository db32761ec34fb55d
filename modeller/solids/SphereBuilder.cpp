/*
 * Builds a sphere as a single face without a loop and wraps it in a body; the api form does this
 * inside runSolidApi and turns a null body into solidApiFailure.
 */
#include "SphereBuilder.h"

#include "BuilderSupport.h"
#include "KernelCalls.h"

#include "kernel/Topology.h"

BODY* makeSphereBody(const SPAposition& centre, double radius)
{
    FACE* face = ACIS_NEW FACE(nullptr, nullptr, ACIS_NEW SPHERE(centre, radius), FORWARD);
    return bodyAroundFaces(face);
}

outcome api_make_sphere(SPAposition centre, double radius, BODY*& body)
{
    return runSolidApi(
        [&](outcome& result) {
            BODY* made = makeSphereBody(centre, radius);
            body = made;
            result = made ? outcome(0) : outcome(solidApiFailure);
        },
        {}, "api_make_sphere");
}
