#pragma once

// The built-in single-stroke font that plan texts are drawn with. The font is
// held as a pen-plotter text (glyph count, character list, spacing tolerance,
// then PU/PD/PA commands with the glyphs laid out one after another); parsing
// it gives one display list per glyph and the metrics texts are laid out by.

#include "core/Vector.h"

#include <string>
#include <vector>

class DXFReader;

class DXFCharsSet {
public:
    explicit DXFCharsSet(DXFReader* reader);
    ~DXFCharsSet();
    DXFCharsSet(const DXFCharsSet&) = delete;
    DXFCharsSet& operator=(const DXFCharsSet&) = delete;

    // 0 on success, 1 on failure (reported through the reader's message hook).
    int parseCharsSet();

    // A font text of the same format to parse instead of the built-in one
    // (an empty text stands for none); nullptr restores the built-in font.
    void replaceFontText(const char* text);
    static const char* builtInFontText();

    bool isInitialised() const { return initialised != 0; }
    const char* getChars() const { return chars; }
    int getCount() const { return count; }
    const int* getListIds() const { return listIds; }
    const int* getWidths() const { return widths; }
    int getMaxY() const { return maxY; }
    int getMinY() const { return minY; }
    int getAverageWidth() const { return averageWidth; }
    int getSpaceWidth() const { return spaceWidth; }
    int getCharSpacing() const { return charSpacing; }
    double getCellAspect() const { return averageWidth ? double(maxY - minY) / averageWidth : 0.0; }
    // The glyph of a character, -1 when it has none.
    int glyphOf(char c) const;

    // The strokes of each glyph of the last parse, in font units (x from the
    // glyph's left edge), as they were compiled.
    using Stroke = std::vector<FloatVector>;
    const std::vector<std::vector<Stroke>>& glyphStrokes() const { return strokes; }

private:
    void finishGlyph(int index, double& smallestGap, int& largestWidth, int& previousMaxX);

    unsigned char initialised = 0;
    DXFReader* reader;
    char chars[300] = {0};
    int count = 0;
    int* listIds = nullptr;
    int* widths = nullptr;
    int maxY = -100000;
    int minY = 100000;
    int averageWidth = 0;
    int spaceWidth = 0;
    int charSpacing = 0;
    std::string fontText;
    bool replaced = false;
    std::string replacement;
    std::vector<std::vector<Stroke>> strokes;
};
