#pragma once
// Where the mesh library reports status texts; the default writes the text,
// a blank and the level as one line on standard output.

using MeshMessageHook = void (*)(const char* text, int level);
void setMeshMessageHook(MeshMessageHook hook);
void meshMessage(const char* text, int level);
