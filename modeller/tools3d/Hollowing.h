#pragma once
// Hollowing a solid pipe into a tube, blending two pipes or two sections
// into one, and finding the two construction planes of a section group
// (members of threeDrawClass_c; see ThreeDrawClass.h).

// The bore a hollowed pipe of outer radius r gets: nine tenths of r, but a
// wall never thicker than 0.02 model units.
double hollowInnerRadius(double outerRadius);
