#pragma once
// One scan window of an orthophoto run: the scan node, its two transforms
// and the block of image columns and rows the painter visits (the maxima
// are not visited; a maxCol of 9999 stands for the scan's last column).

class ImageNode;

class ImagePartialInfo {
public:
    ImagePartialInfo(ImageNode* node, const double* worldToScan, const double* scanToWorld, int minCol, int minRow,
                     int maxCol, int maxRow);
    virtual ~ImagePartialInfo();

    ImageNode* node = nullptr;  // not owned
    double worldToScan[16];     // row-major, column vectors (x, y, z, 1)
    double scanToWorld[16];
    int minCol = 0;
    int minRow = 0;
    int maxCol = 0;
    int maxRow = 0;
};
