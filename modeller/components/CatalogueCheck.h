#pragma once
// Whether an open catalogue file is fit for use, and the engine's start-up.
// The engine keeps a catalogue only when it passes; one that fails is
// dropped silently.

#include <string>

class Forge;
class ForgeDatabase;

// True when the catalogue answers its component query with a first
// component that reads without error and builds. A file that is no
// catalogue (a foreign, truncated or corrupt file) fails with the query's
// status text as the catalogue's error; an empty catalogue fails with an
// empty text; a first component that does not read or build fails with the
// component's text. The component made for the check is not kept; the
// records it read enter the caches of `owner` (the program's engine when
// null).
bool checkCatalogue(ForgeDatabase& catalogue, Forge* owner = nullptr);

// Brings the program's engine up once: connects the catalogues (each
// checked) and fills the standards by category. Answers the failure text
// for the run log (empty when everything read). Later calls reconnect
// nothing and refill nothing already filled.
std::string initialiseForge();
