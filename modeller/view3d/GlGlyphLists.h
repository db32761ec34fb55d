#pragma once
// GL text drawn with bitmap glyphs.

// The 256 display lists of one glyph each (glBitmap) for GL text, built once
// per shared GL context group from the program's fixed font; the list base
// (0 when no GL context is current). The 3D windows and the bubble views
// draw text with them.
unsigned bubbleFontLists();
