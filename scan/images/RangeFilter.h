#pragma once

#include <cstdint>

// A filter over a float64 image of width x height (pixel (c, r) at
// c + r * width) with an optional kernel of (2 radiusX + 1) x (2 radiusY + 1)
// weights, weight (i, j) at (2 radiusX + 1) * (j + radiusY) + i + radiusX.
struct RangeFilter {
    double* kernel = nullptr;  // owned
    int32_t radiusX = 0;
    int32_t radiusY = 0;
    const double* data = nullptr;  // not owned
    int32_t width = 0;
    int32_t height = 0;

    RangeFilter() = default;
    RangeFilter(const RangeFilter&) = delete;
    RangeFilter& operator=(const RangeFilter&) = delete;
    ~RangeFilter() { release(); }

    void clear();
    void init(const double* values, int w, int h, double* ownedKernel = nullptr, int rx = 0, int ry = 0);
    void release();

    double valueAt(int row, int column) const;
    // New arrays of width x height; the caller frees them with delete[].
    double* convolve() const;
    int gaussianRadius(double sigma, double percent);
    double* gaussianSmooth(double sigmaX, double sigmaY, double percent);
    double* columnDifferences(int halfWidth, int);
    double* rowDifferences(int, int halfHeight);
    void structureTensor(int column, int row, int radius, double& coherence, double& orientation) const;
    bool orientedKernel(double sigma, double percent, double coherence, double angle);
    double* coherenceSmooth(double sigma, double percent, int radius, double scale);
    double* gradientSmooth(double sigma, double percent, int radius, double scale);
    int kernelRows() const { return 2 * radiusY + 1; }

private:
    double* differences(bool alongRows, int half);
    bool kernelInside(int column, int row) const
    {
        return column >= radiusX && column < width - radiusX && row >= radiusY && row < height - radiusY;
    }
};
