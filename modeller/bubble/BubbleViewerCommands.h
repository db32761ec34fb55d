#pragma once
// Measuring modes of the active bubble viewer. No bubble viewer is ever
// active yet, so each does what it does without one: nothing.

void bubbleMeasure1();
void bubbleMeasure3();
void bubbleMeasure4();
void bubbleMeasure5();
// Structural-steel fitting by measuring.
void bubbleMeasure7();
