#pragma once
// The fixed text fields of the plan records and the DXF drawing.

// Copies `source` into a fixed field of `capacity` bytes (terminator
// included). A longer text is cut and the cut is written to the run log
// with `what` naming the field. Returns the length stored.
int dxfCopyField(char* field, int capacity, const char* source, const char* what);

// The part of a plan or picture path after its last '/' or '\', as the
// plan records name their files in either form.
const char* baseNameOf(const char* path);
