#pragma once

// Makes libgcrypt ready for use (version check, no secure memory pool) the
// first time any of our code needs it. Safe to call repeatedly; returns false
// when the installed library cannot be initialised.
bool ensureGcryptReady();
