#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QImage;

// Median-cut reduction of a true-colour picture to at most 256 colours,
// chosen over a histogram of CIE L*a*b* cells (256 L x 64 A x 64 B).

struct QuantiserColour {
    int red = 0, green = 0, blue = 0;
};

void initColourConversion();
void rgbToLab(int red, int green, int blue, double& L, double& a, double& b);
// Channels 0 to 255, unrounded.
void labToRgb(double L, double a, double b, double& red, double& green, double& blue);
void labCellOf(double L, double a, double b, int& Lq, int& Aq, int& Bq);
// The histogram cell (Lq, Aq >> 2, Bq >> 2) of a colour as (L << 12) | (A << 6) | B.
uint32_t histogramCellOf(int red, int green, int blue);

class ColourQuantiser {
public:
    struct Box {
        int Lmin = 0, Lmax = 255, Lsplit = 0;
        int Amin = 0, Amax = 63, Asplit = 0;
        int Bmin = 0, Bmax = 63, Bsplit = 0;
        int64_t spread = 0;
        uint64_t population = 0;
        uint64_t errorL = 0, errorA = 0, errorB = 0;
    };

    explicit ColourQuantiser(int wantedColours);

    // Counts a picture's cells (one per pixel, from histogramCellOf).
    void addCells(const uint32_t* cells, std::size_t count);
    std::vector<uint32_t>& histogram() { return counts; }
    // Median cut: the palette (at most the wanted count), brightest first.
    void selectColours();
    void prepareInverseMap();
    // Palette index of a pixel's cell, filling the inverse map on first use;
    // counts the use.
    int mapCell(uint32_t cell);
    // mapCell of every cell, in place, on up to `threads` threads: each
    // distinct cell's entry is filled once, the uses counted as one by one.
    void mapCells(uint32_t* cells, std::size_t count, int threads);

    const std::vector<QuantiserColour>& palette() const { return colours; }
    std::vector<uint64_t>& useCounts() { return uses; }
    const std::vector<Box>& boxes() const { return boxList; }

private:
    void shrinkBox(Box& box, int colourCount) const;
    int findBoxToSplit(int k, char& axis) const;
    QuantiserColour boxColour(const Box& box) const;
    void fillInverseCell(uint32_t cell);
    uint32_t at(int L, int A, int B) const { return counts[(uint32_t(L) << 12) | (uint32_t(A) << 6) | uint32_t(B)]; }

    int wanted;
    std::vector<uint32_t> counts;  // histogram, then the inverse map (index + 1)
    std::vector<Box> boxList;
    std::vector<QuantiserColour> colours;
    std::vector<int> cellL, cellA, cellB;  // palette in cell units
    std::vector<uint64_t> uses;
};

// Keeps the used entries, merges equal colours, sorts by use (most first).
// `table` maps every old index to its new one; answers the new count.
int compactPalette(std::vector<QuantiserColour>& colours, std::vector<uint64_t>& counts, std::vector<int>& table);

// Reduces the picture in place to an 8-bit indexed one of at most
// `colourCount` used colours (method 2, median cut, is the only one).
bool quantiseImage(QImage& image, int method, int colourCount);
