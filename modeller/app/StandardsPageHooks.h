#pragma once
// Points the options' "Standards" page at the active 3D model window's
// working standards and at the component engine's standard names.

void installStandardsPageHooks();
