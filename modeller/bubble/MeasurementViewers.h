#pragma once
// The bubble viewers' side of keeping a measurement (MeasurementViewHooks):
// installed by the program's start-up, and by tests that keep measurements
// made in real viewers.

void installMeasurementViewHooks();
