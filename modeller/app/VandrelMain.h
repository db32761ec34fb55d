#pragma once

// The modelling program's start-up, event loop and shut-down; always -1.
int vandrelMain(int argc, char** argv);

class PyxInterface;
// Called with the main window just before the event loop starts (tests use it
// to act on the running program); null by default.
extern void (*vandrelBeforeEventLoop)(PyxInterface* window);
