#pragma once
// The "Log Window" of the measuring tools and registration checks, without
// widgets: the text goes to the main window's log (MeasurementLogText.h) when
// the program has one, and nowhere otherwise.

// Shows the main window's log dock and appends the text to its log.
void appendMeasurementLog(const char* text);
