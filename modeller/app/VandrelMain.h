#pragma once

// The modelling program's start-up, event loop and shut-down; always -1.
int vandrelMain(int argc, char** argv);
