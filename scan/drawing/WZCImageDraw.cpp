/*
 * Draws an image's grids, then its active clouds and target crosses, into the current OpenGL
 * context. The display limits are pointers chosen before any grid is drawn, and each grid's
 * intensity window is set through them. Mode 1 leaves out the grids but still draws clouds and
 * crosses.
 */
#include "scan/images/WZCImage.h"

#include <GL/gl.h>

#include <cmath>

void WZCImage::chooseOverviewSource()
{
    if (overviewSource != 0)
        return;
    if (hasIntensity()) {
        limitLow = &(this->ImageCore::intensityMin);
        limitHigh = &(this->ImageCore::intensityMax);
    } else if (hasRange()) {
        limitLow = &(this->ImageCore::rangeMin);
        limitHigh = &(this->ImageCore::rangeMax);
    } else {
        return;
    }
    // Keeps the window from having zero width: limits 7 and 7 become 7 and 8, written into the
    // image's own maximum.
    if (*limitLow == *limitHigh)
        *limitHigh = *limitLow + 1;
    overviewGrid.setIntensityWindow(*limitLow, *limitHigh, lookupTable);
}

void WZCImage::drawInView(int a, int mode, bool withOverview, int style)
{
    if (a < 1)
        a = 1;
    chooseOverviewSource();
    if (mode != 1) {
        if (withOverview) {
            overviewGrid.setIntensityWindow(*limitLow, *limitHigh, lookupTable);
            overviewGrid.draw(style);
        }
        for (Node<PartialBox>* n = partialBoxes.head; n; n = n->next) {
            PartialBox* box = n->element;
            // Compared before the new step is stored, since a changed step means the box's grid
            // must be set up again.
            const bool stepChanged = box->gridStep != a;
            box->gridStep = a;
            CartImage& grid = gridOfBox(box);
            if (grid.temporary)
                continue;
            if (grid.isEmpty() || stepChanged)
                setUpBoxGrid(box, a);
            grid.setIntensityWindow(*limitLow, *limitHigh, lookupTable);
            grid.draw(style);
        }
    }
    // One begin/end pair spans all clouds because drawPoints opens none itself.
    glBegin(GL_POINTS);
    for (Node<SubMask>* n = clouds.head; n; n = n->next)
        if (n->element->isActive())
            n->element->drawPoints();
    glEnd();
    drawTargetCrosses();
}

void WZCImage::drawTargetCrosses()
{
    for (const auto& entry : getTargets())
        drawTargetCross(entry.second.position, entry.second.activeMark != 0);
}

void WZCImage::drawTargetCross(const FloatVector& p, bool marked)
{
    glBegin(GL_LINES);
    if (marked)
        glColor3f(1.0f, 1.0f, 0.0f);
    else
        glColor3f(1.0f, 0.0f, 0.0f);
    // GL_LINES joins vertices in pairs, giving three arms of length 0.2 centred on p.
    glVertex3f(p.x - 0.1f, p.y, p.z);
    glVertex3f(p.x + 0.1f, p.y, p.z);
    glVertex3f(p.x, p.y + 0.1f, p.z);
    glVertex3f(p.x, p.y - 0.1f, p.z);
    glVertex3f(p.x, p.y, p.z + 0.1f);
    glVertex3f(p.x, p.y, p.z - 0.1f);
    glEnd();
}
