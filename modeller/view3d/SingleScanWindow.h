#pragma once
// Operations the single-scan window and the model window share at start-up.

// Makes a GL context once (on a hidden surface), reads the driver's
// renderer name and version and writes them to the run log as two lines,
// "GL_RENDERER: " and "GL_VERSION: " each followed by the driver's text
// (or "unavailable" when no context can be made). Run once at start-up.
void probeGlDriver();
