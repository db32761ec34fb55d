/*
 * Runs libgcrypt's start-up under a static initialiser, so concurrent first callers wait and even
 * a failure is kept.
 */
#include "GcryptLibrary.h"

#include <gcrypt.h>

bool ensureGcryptReady()
{
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return true;  // done by the program
        // This call also initialises the library, so it must precede the controls below.
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}
