#pragma once
// Places the scan nodes named in a scanner locations file ("*.crd") at the
// listed positions (importScannerLocations); the caller runs it only with an
// active 3D window.

void singleTargetRegistrationCommand();
