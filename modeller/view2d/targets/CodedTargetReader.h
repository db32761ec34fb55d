#pragma once
// Reads the number printed on a survey target with three retro-reflective
// dots: the checkerboard in the middle gives the black and white levels, six
// grey code cells give a base-4 number with a check digit.
#include <cstdint>
#include <string>
#include <vector>

namespace targets {

// The scan seen by the reader: contiguous per-pixel arrays, row-major,
// width x height. points holds x, y, z per pixel (scan frame, metres),
// intensity the 16-bit scanner intensity; usable may be null (all usable).
struct CodedTargetImage {
    int width = 0;
    int height = 0;
    const double* points = nullptr;
    const float* range = nullptr;
    const uint16_t* intensity = nullptr;
    const uint8_t* usable = nullptr;
};

struct GridRecord {
    double x = 0, y = 0, z = 0;  // in the target frame
    double range = 0;
    double intensity = 0;  // scanner value * 2^-14
    int usable = 0;
};

// Grey level 0..3 of a cell value (0 white, 1 black).
int codeLevelOfValue(double value);
// Strip cell 1..6 of a code point's y, 0 for none.
int stripCellOf(double y);

class CodedTargetReader {
public:
    // Set by the caller.
    double centre[3] = {0, 0, 0};  // replaced by its rotated value
    double pixelRow = 0;
    double pixelColumn = 0;
    int window[4] = {0, 0, 0, 0};  // x0, x1, y0, y1 inclusive; narrowed here
    const CodedTargetImage* image = nullptr;
    bool stripLayout = false;  // the option that names unnamed targets

    // Filled here.
    double rotation[4][4] = {};
    int gridOrigin[2] = {0, 0};  // first column, first row
    int gridColumns = 0;
    int gridRows = 0;
    std::vector<GridRecord> grid;
    int gridWindow[4] = {0, 0, 0, 0};  // columns then rows, end exclusive
    std::vector<GridRecord> points;
    std::vector<GridRecord> innerPoints;
    std::vector<GridRecord> codePoints;
    int levels[6] = {0, 0, 0, 0, 0, 0};  // levels[k] is cell 6 - k

    int readCode(const double dot1[3], const double dot2[3], const double dot3[3], double h,
                 double a, double b, double c, int codeOffset, int checkOffset, bool& valid,
                 std::string& error, const double targetPosition[3]);
    bool buildPointGrid(double r, bool rebuild, const double targetPosition[3]);
    bool readRingSectors(double angle, double a, double b, double c, std::string& error);
    bool readStripCells(double angle, double a, double c, std::string& error);
    int code2number2(int codeOffset, int checkOffset, bool& valid) const;

private:
    void makeRotation(const double targetPosition[3]);
    void rotate(const double in[3], double out[3]) const;
    bool splitPoints(bool ring, double angle, double a, double b, double c, double& white,
                     double& black, std::string& error);
    bool levelsFromCells(std::vector<double> cells[6], double white, double black,
                         std::string& error);
};

}  // namespace targets
