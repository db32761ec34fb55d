#include "BuildFlavour.h"

namespace {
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
