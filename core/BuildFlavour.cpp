#include "BuildFlavour.h"

namespace {
// Written once by the program's start-up before any thread starts; workers
// only read it.
BuildFlavour currentFlavour = BuildFlavour::ModellingProgram;
}

void setBuildFlavour(BuildFlavour flavour)
{
    currentFlavour = flavour;
}

BuildFlavour buildFlavour()
{
    return currentFlavour;
}
