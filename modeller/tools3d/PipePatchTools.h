#pragma once
// Patches between two picked pipes (threeDrawClass_c's patchReducer,
// patchBend and patchValve) and the bend geometry behind the bend patch.

class BendObject;
class Global3DEntity;

// The bend that joins the first pipe's end to the second pipe's start
// tangentially, all positions in the first pipe's frame; not in the model
// tree, pipes untouched. With useFactor the bend radius is radiusFactor
// times the pipe's outside diameter; without, the bend starts at the first
// pipe's end. Two parallel pipes give a half-turn return bend midway between
// the first pipe's axis and the second pipe's start. Null (told) when the
// pipes cannot be joined or a pipe is too short for the bend.
BendObject* computePatchBend(Global3DEntity* firstPipe, Global3DEntity* secondPipe, int useFactor,
                             double radiusFactor);
// The same bend with both pipes trimmed to it when it has a body; returned
// also without a body (the caller tests it).
BendObject* patchBendTo(Global3DEntity* firstPipe, Global3DEntity* secondPipe, int useFactor, double radiusFactor);

inline constexpr const char* bendTooShortText = "Pipe segment(s) too short to patch this bend into place.";
inline constexpr const char* bendImpossibleText = "Operation cancelled.\nIt is not possible to perform this operation.";
inline constexpr const char* bendRadiusTooSmallText = "Bend radius is too small for this operation";
// The valve patch makes no valve: after its picks it tells so and leaves the
// model unchanged.
inline constexpr const char* valveNotMadeText = "Valve patching: no valve was made between the pipes.";
