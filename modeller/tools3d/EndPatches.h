#pragma once
// The end patches of the 3D window's pipework: a dished end closing the
// picked end of a pipe, and a flange built on a pipe from two picked end
// positions and a position on the flange.

class threeDrawClass_c;

// The patch of the kind (ArDISHED_END 2 or ArFLANGE 5) on a picked pipe:
// 1 when the part was made (a named history state), 0 otherwise (nothing
// is made; a dished end the kernel cannot build is none either).
int patchPipeEnd(threeDrawClass_c* window, int kind);

inline constexpr const char* dishedEndFailedText = "Dished-end could not be built! Dished-end construction cancelled.";
