#pragma once
// The end patches of the 3D window's pipework: a dished end closing the
// picked end of a pipe, and a flange built on a pipe from two picked end
// positions and a position on the flange; and the extension of an object's
// end onto a plane.

class threeDrawClass_c;

// The window's patchPipeEnd makes the patch of the kind (ArDISHED_END 2 or
// ArFLANGE 5) on a picked pipe: 1 when the part was made (a named history
// state), 0 otherwise (nothing is made; a dished end the kernel cannot
// build is none either).
//
// Its extendToPlane extends or trims the picked end of a pipe, cone or steel
// section of the kind (0 any) so that it meets a picked plane; noun names
// the object in the prompts. The projection's result (non-zero when the
// object now ends in the plane), 0 when cancelled or nothing was done.

inline constexpr const char* dishedEndFailedText = "Dished-end could not be built! Dished-end construction cancelled.";
