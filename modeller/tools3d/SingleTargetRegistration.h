#pragma once
// Places the scan nodes named in a scanner locations file ("*.crd") at the
// listed positions; the caller runs it only with an active 3D window. The
// 3D windows it works on are not part of this program yet: it does nothing.

void singleTargetRegistrationCommand();
