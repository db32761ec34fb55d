// A steel section's connectors are not drawn: its ends are plain to see.

#include "ExtrudedSection.h"

bool ExtrudedSection::drawConnectors() { return true; }
