#pragma once
// File names that the exports make from names in the model (entity names,
// piping class names). Such a name only ever names a file in the folder
// the export chose: it steers no path.

#include <string>

// The name with every "/", "\" and ":" made "_", and leading dots made "_"
// (no "..", no hidden file, no drive or folder part).
std::string safeFileStem(const std::string& name);
