#pragma once
// After the kernel rolled a history state, the entities follow their kernel
// entities: objects their node pointers, groups and unfitted groups their
// group nodes; entities whose kernel entities came back are made again, and
// those whose kernel entities went are dropped without touching the kernel.

class DELTA_STATE;
class threeDrawClass_c;

void syncEntitiesWithKernel(threeDrawClass_c* window, DELTA_STATE* rolled);
// Makes every window run the sync after its undo and redo (defined with
// the windows, beside the hook it fills).
void installEntitySync();
