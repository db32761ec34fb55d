#pragma once
// Whether an open catalogue file is fit for use. The engine keeps a
// catalogue only when it passes; one that fails is dropped silently.

class ForgeDatabase;

// True when the catalogue answers its component query with a first
// component. A file that is no catalogue (a foreign, truncated or corrupt
// file) fails with the query's status text as the catalogue's error; an
// empty catalogue fails with an empty text.
bool checkCatalogue(ForgeDatabase& catalogue);
