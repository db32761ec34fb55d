#pragma once
// Measuring modes of the active bubble viewer (nothing without one): points,
// an annotation, a pipe, two pipes.

void bubbleMeasure1();
void bubbleMeasure3();
void bubbleMeasure4();
void bubbleMeasure5();
// Structural-steel fitting by measuring.
void bubbleMeasure7();
