// The point of a pipe's axis under a window point: the pick of a split or a
// branch position on a pipe drawn in the 3D window.
#include "PipeObject.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MessageBox.h"

Vector PipeObject::project2DPtOnAxis(double x, double y)
{
    RotVkNode* host = getHostNode();
    if (host == nullptr) {
        showMessage("Error in PipeObject::project2DPtOnAxis - getHostNode is NULL", 0);
        return Vector();
    }
    threeDrawClass_c* window = host->getWindow();
    if (window == nullptr) {
        showMessage("Error in PipeObject::project2DPtOnAxis - getGraphParent is NULL", 0);
        return Vector();
    }
    Vector local;
    if (!axisPointUnderPick(x, y, local)) return Vector();
    bool found = false;
    Vector foot;
    return getNearestPoint(foot, local, found);
}
