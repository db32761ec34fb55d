#pragma once

// Which program this process is. The modelling program and the scan
// processor share the core library but differ in a few numerical details
// (how the principal axes round their covariance and Jacobi tests); each
// program sets its flavour once at start-up, before any computation.
enum class BuildFlavour {
    ModellingProgram,  // the default
    ScanProcessor,
};

void setBuildFlavour(BuildFlavour flavour);
BuildFlavour buildFlavour();
