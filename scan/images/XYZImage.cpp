/*
 * Sets image type 2 on construction and hands whole-file reads and writes to the grid.
 */
#include "XYZImage.h"

XYZImage::XYZImage(bool mostDerived) : XYZim(mostDerived)
{
    setImageType(2);
}

int readPointGrid(XYZim& grid, const std::string& path)
{
    return grid.readXYZimFile(path);
}

int writePointGrid(XYZim& grid, const std::string& path)
{
    return grid.writeXYZimFile(path);
}
