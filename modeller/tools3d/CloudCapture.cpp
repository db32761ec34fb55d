// Cloud capture from the lasso outline (filled by the capture itself).
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

int threeDrawClass_c::createCloudFromSelection(int)
{
    if (oglClass != nullptr) oglClass->getLassoPoints().clear();
    return 0;
}

int threeDrawClass_c::captureFromDisplayGrids() { return 0; }

void threeDrawClass_c::cloudFromGridCells(const std::vector<CartImage*>&, const std::vector<RotVkNode*>&) {}
