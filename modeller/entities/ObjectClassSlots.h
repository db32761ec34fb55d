#pragma once
// What the entities' code asks of the object classes above it: the pipes'
// radius and ends, a new pipe, the catalogue search over the model, a
// plane's normal and a mesh's edits. The program's start-up fills the slots
// (installObjectClassSlots); an empty slot answers as though the object were
// no pipe, plane or mesh and the search found nothing.

#include "core/SeamStatus.h"

#include <string>

class Global3DEntity;
class RotVkNode;
class ThreeDEntity;
struct Vector;

struct ObjectClassSlots {
    // The pipe's outer radius (0 when none); the object is a pipe (isPipe()).
    double (*pipeRadius)(Global3DEntity& pipe) = nullptr;
    // Rebuilds the pipe with the radius: 1 when rebuilt, 0 when nothing changed.
    int (*setPipeRadius)(Global3DEntity& pipe, double radius, int force) = nullptr;
    // Moves the pipe's end nearer near onto point and rebuilds it.
    int (*extendPipeToPoint)(Global3DEntity& pipe, const Vector& point, const Vector& near) = nullptr;
    // A new pipe from a to b rolled towards reference, with the size text as
    // its "de" key, under node and parent (its body is null when the build failed).
    Global3DEntity* (*newPipe)(const Vector& a, const Vector& b, const Vector& reference, double radius,
                               RotVkNode* node, const char* name, ThreeDEntity* parent,
                               const std::string& sizeText) = nullptr;
    // Starts the catalogue search afresh with the terms of the two texts;
    // false with a status message when a text does not parse.
    bool (*startCatalogueSearch)(const std::string& searchText, const std::string& replaceText) = nullptr;
    // Ends the search: rebuilds the matched components into the model at
    // node and empties the search; the number of objects matched.
    int (*finishCatalogueSearch)(RotVkNode* node) = nullptr;
    // The plane's unit normal in its node's frame; false when the object is
    // no plane.
    bool (*planeNormal)(Global3DEntity& plane, Vector& normal) = nullptr;
    // A mesh still held as a mesh model (fit type ArDMESH), whose menu
    // edits it; the edits answer false when the object is none.
    bool (*isUnacceptedMesh)(ThreeDEntity& object) = nullptr;
    // Takes away percent of the mesh's pairs.
    bool (*decimateMesh)(ThreeDEntity& mesh, int percent) = nullptr;
    // Turns the mesh model into a body; false when nothing changed.
    bool (*acceptMesh)(ThreeDEntity& mesh) = nullptr;
    // Reads the mesh model from a file, or writes it to one; false when the
    // file could not be read or written.
    bool (*loadMesh)(ThreeDEntity& mesh, const std::string& path) = nullptr;
    bool (*saveMesh)(ThreeDEntity& mesh, const std::string& path) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(pipeRadius), SEAM_MEMBER(setPipeRadius),
                SEAM_MEMBER(extendPipeToPoint), SEAM_MEMBER(newPipe),
                SEAM_MEMBER(startCatalogueSearch), SEAM_MEMBER(finishCatalogueSearch),
                SEAM_MEMBER(planeNormal), SEAM_MEMBER(isUnacceptedMesh),
                SEAM_MEMBER(decimateMesh), SEAM_MEMBER(acceptMesh),
                SEAM_MEMBER(loadMesh), SEAM_MEMBER(saveMesh)};
    }
};
static_assert(sizeof(ObjectClassSlots) == 12 * sizeof(void (*)()), "a new slot is listed in members()");
ObjectClassSlots& objectClassSlots();
