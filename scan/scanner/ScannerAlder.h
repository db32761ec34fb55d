#pragma once

#include "scan/images/WZCImageCore.h"

#include "scanexchange/PointGrid.h"
#include "scanexchange/Xpoint.h"

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// A scan built from a grid of Cartesian points: each point is resampled
// into the equal-angle pixel grid of a converted scan (scanner type -1).
class ScannerAlder : public WZCImageCore {
public:
    explicit ScannerAlder(bool constructVirtualBase = true);
    ~ScannerAlder() override;

    // Builds the scan from a grid held in memory; always true.
    virtual bool buildFromPointGrid(const PointGrid& grid);

    // The builders' console report goes to this log while it is open, else
    // to standard output; standard output itself is never redirected.
    void setLogPath(const std::string& path) { logPath = path; }
    bool openLog(const std::string& path);
    void closeLog();
    std::ostream& report() { return logFile.is_open() ? static_cast<std::ostream&>(logFile) : std::cout; }
    // Where buildFromPointGrid writes the points it could not place, one
    // "x y z" line each; nothing is written while it is empty.
    void setLostPointsPath(const std::string& path) { lostPointsPath = path; }

    // The pixel a point falls into and where inside it.
    struct Placement {
        bool placeable = false;
        int column = 0;
        int row = 0;
        double fx = 0;
        double fy = 0;
        int cx = 0;
        int cy = 0;
        int sx = 0;
        int sy = 0;
        uint16_t range = 0;
        uint16_t fine = 0;
    };
    Placement place(const float* p) const;
    // The same, given the point's distance d (the root of x * x + y * y + z * z
    // in double) when the caller has worked it out already.
    Placement place(const float* p, double d) const;
    bool occupied(int column, int row)
    {
        if (plain.range.empty())
            return rangeImage.getPixel(column, row) != 0;
        if (unsigned(column) >= unsigned(width) || unsigned(row) >= unsigned(height))
            return false;
        const uint16_t* samples = plain.range[size_t(column)];
        return samples && samples[row] != 0;
    }

protected:
    bool setUpAlder(const double* transform, int width, int height, bool fineRange);
    void prepareDeletionMask();
    void writePixel(int column, int row, uint16_t range, uint16_t fine, uint16_t encoder, uint16_t intensity);
    bool placeInSparePixel(const Placement& p, uint16_t intensity);
    // Makes every line of the four images hold all its samples and keeps
    // their arrays, so that the pixel by pixel work of a build reads and
    // writes them directly; false (nothing kept) unless every line is plain
    // and unpacked. The arrays stay valid until dropPlainColumns, which must
    // come before anything that reshapes a line (packing, compressing).
    bool takePlainColumns();
    void dropPlainColumns();

    // The samples of column c of each image are range[c][0, height), ...
    struct PlainColumns {
        std::vector<uint16_t*> range, fine, intensity, encoder;
        bool empty() const { return range.empty(); }
    };
    PlainColumns plain;
    // Gives the plain columns up however its scope is left.
    struct PlainColumnsHeld {
        ScannerAlder& scan;
        ~PlainColumnsHeld() { scan.dropPlainColumns(); }
    };

    std::ofstream logFile;
    std::string logPath;
    std::string lostPointsPath;
    ImageMask* deletionMask = nullptr;
    int width = 0;
    int height = 0;
    double angularStep = 0;
};

// The same for a simple-scan grid file too large to hold at once, read in
// chunks of 128 grid lines.
class ScannerAlderXL : public ScannerAlder {
public:
    explicit ScannerAlderXL(bool constructVirtualBase = true);
    ~ScannerAlderXL() override;

    // False when the grid file cannot be opened or the images cannot be had;
    // conversionFailure() then says why when the reason is known.
    virtual bool convertSimpleScan(const std::string& path);
    const std::string& conversionFailure() const { return failure; }

    // Fills empty pixels of columns first..last from at least eight of their
    // nine neighbourhood pixels, in column order, each filled pixel counting
    // for the holes after it. Plain lines are read and written as arrays;
    // packed or compressed ones pixel by pixel, to the same result.
    void fillHoles(int firstColumn, int lastColumn);

    const std::vector<Xpoint>& lostPoints() const { return lost; }

private:
    std::vector<Xpoint> lost;
    std::string failure;
};
