#include "ShellToolkit.h"

#include "core/Seam.h"

ShellToolkit& shellToolkit()
{
    // Only null pointers: set up before any static initialiser asks for it.
    static ShellToolkit toolkit;
    return toolkit;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("shellToolkit", [] { return shellToolkit().members(); });
}  // namespace
