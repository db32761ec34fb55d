#pragma once
// The clipped mark of a cloud: the disabled bit of the features attribute
// of its group node, so that it goes with the model through saving, undo
// and redo.

class Cloud;

bool cloudIsClipped(const Cloud& cloud);
// Deselects the cloud and sets the mark (making the attribute when missing);
// false when the kernel refused.
bool cloudSetClipped(Cloud& cloud);
// Clears the mark when the attribute exists; false when the kernel refused.
bool cloudClearClipped(Cloud& cloud);
