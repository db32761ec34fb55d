#pragma once
// What the numbered-code texts of the AutoPlant export share: the size
// text of the component or pipe being written, and the numbering of the
// connection-point blocks.

#include <string>

// The size text the numbered codes write ("1" at program start); the
// component or the pipe being exported sets it.
std::string& autoPlantCurrentSize();

// The code of the next connection-point block, 3000 + 20 x counter; the
// counter goes up by one.
int nextCodeBlock(int& counter);

// The body lines of a plain pipe of that radius: the blocks 3000 and 3020
// with their point references, size texts, the diameter in the export's
// length unit and the plain end types.
std::string getPipeCodeText(double radius);
