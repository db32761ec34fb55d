#pragma once

// Points carried through the kernel's transforms.

#include "Vector.h"
#include "kernel/SPAtransf.h"

// position * transform, as a Vector.
Vector transformPosition(const SPAposition& position, const SPAtransf& transform);
