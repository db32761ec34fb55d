// What a hooked plan draws over its drawing: the model's scan sites, the
// pictures placed on the plan and the model window's eye with its heading.

#include "DXFHooked.h"
#include "DXFReader.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The symbol size the flat lists of the program were last built with.
double flatSizeCache = 0.0;

double scanSiteSize()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr ? options->SizeOfScanSitesInPlan : 2.0;
}

void disc(double s, float r, float g, float b)
{
    glColor3f(r, g, b);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_POLYGON);
    for (int a = 0; a < 360; a += 10) {
        const double t = a * 0.017453292519943295;
        glVertex3d(s * std::cos(t), s * std::sin(t), 0.0);
    }
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_LINES);
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(0.0, s, 0.0);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_LOOP);
    for (int a = 0; a < 360; a += 10) {
        const double t = a * 0.017453292519943295;
        glVertex3d(s * std::cos(t), s * std::sin(t), 0.0);
    }
    glEnd();
}

const float siteColours[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

} // namespace

void DXFHooked::freeScanSites()
{
    delete[] scanSiteNames;
    delete[] scanSitePositions;
    delete[] scanSiteLoaded;
    delete[] scanSiteCurrent;
    delete[] scanSiteShown;
    scanSiteNames = nullptr;
    scanSitePositions = nullptr;
    scanSiteLoaded = scanSiteCurrent = scanSiteShown = nullptr;
    scanSiteCount = 0;
}

void DXFHooked::drawExtraBits(int printing)
{
    plotScanSites(printing);
    plotPictureSites();
    if (!printing)
        drawViewMarker();
}

void DXFHooked::resetMeasureLine()
{
    lineStart = Vector(0.0, 0.0, 0.0);
    lineEnd = Vector(0.0, 0.0, 0.0);
}

int DXFHooked::plotScanSites(int printing)
{
    if (!showScanSites || hookedData == nullptr || getDrawing() == nullptr)
        return 0;
    if (scanSitesDirty && parentFrame != nullptr) {
        hookedData->getScanSitesLimits(cachedLowerLimit, cachedUpperLimit);
        const int count = parentFrame->countScanSites(cachedLowerLimit, cachedUpperLimit);
        freeScanSites();
        // No site between the limits: nothing is kept and the next draw asks
        // again.
        if (count > 0) {
            scanSitesDirty = false;
            scanSiteNames = new const char*[count]();
            scanSitePositions = new Vector[count]();
            scanSiteLoaded = new unsigned char[count]();
            scanSiteCurrent = new unsigned char[count]();
            scanSiteShown = new unsigned char[count]();
            scanSiteCount = count;
            parentFrame->getScanSites(cachedLowerLimit, cachedUpperLimit, count, scanSiteNames, scanSitePositions,
                                      scanSiteLoaded, scanSiteCurrent, scanSiteShown);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < scanSiteCount; ++i) {
        const Vector& at = scanSitePositions[i];
        const FloatVector p =
            modelToPlan(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
        glPushMatrix();
        glTranslated(p.x, p.y, p.z);
        if (scanSiteShown[i])
            drawScanSite(i, printing);
        glPopMatrix();
    }
    return scanSiteCount;
}

void DXFHooked::buildFlatSiteLists(double s)
{
    if (flatSiteLists[0] == 0)
        for (unsigned& id : flatSiteLists)
            id = static_cast<unsigned>(allocateListId());
    for (int l = 0; l < 3; ++l) {
        glNewList(flatSiteLists[l], GL_COMPILE);
        disc(s, siteColours[l][0], siteColours[l][1], siteColours[l][2]);
        glEndList();
    }
}

void DXFHooked::drawScanSite(int index, int printing)
{
    const DXFDrawing* d = getDrawing();
    const double scale = d->getFloorPlanScale();
    const double r = d->getViewScale() / scale;
    const double size = scanSiteSize();
    const double s = scale * size;
    const double k = r > 0.2 ? 5.0 * r : 1.0;
    const bool loadedSite = scanSiteLoaded[index] != 0;
    const bool currentSite = scanSiteCurrent[index] != 0;
    double z = -1.0;
    if (loadedSite)
        z = -0.75;
    if (currentSite)
        z = -0.5;
    if (printing)
        z = -1.0;
    glPushMatrix();
    glTranslated(0.0, 0.0, z);
    glScaled(k, k, k);
    if (printing) {
        disc(s, siteColours[0][0], siteColours[0][1], siteColours[0][2]);
    } else {
        if (flatSiteLists[0] == 0 || std::fabs(size - flatSizeCache) > 0.01) {
            flatSizeCache = size;
            buildFlatSiteLists(s);
        }
        // The current colour wins over the loaded one.
        glCallList(flatSiteLists[currentSite ? 1 : (loadedSite ? 2 : 0)]);
    }
    glPopMatrix();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void DXFHooked::plotPictureSites()
{
    if (!showPictures || hookedData == nullptr || viewer == nullptr || viewer->isIsometric())
        return;
    DXFReader* reader = DXFViewerP::sharedReader();
    const DXFDrawing* d = getDrawing();
    if (reader == nullptr || d == nullptr)
        return;
    const double z = d->getViewScale();
    const Node<DXFPictureData>* n = hookedData->getPictures().head;
    for (int i = 0; i < hookedData->pictureCount() && n != nullptr; ++i, n = n->nextNode()) {
        const FloatVector at = n->element->getPosition();
        const FloatVector p = modelToPlan(at.x, at.y, 0.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(p.x, p.y, 0.0);
        glRotated(n->element->getDirection() + hookedData->getDirection(), 0.0, 0.0, 1.0);
        glScaled(2.5 * z, 2.5 * z, 1.0);
        reader->getMarkers()->call(0);
    }
}

void DXFHooked::drawViewMarker()
{
    DXFReader* reader = DXFViewerP::sharedReader();
    const DXFDrawing* d = getDrawing();
    if (reader == nullptr || d == nullptr || hookedData == nullptr)
        return;
    const Vector eye = getEyePosition();
    const FloatVector p =
        modelToPlan(static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z));
    const Vector dir = parentFrame != nullptr ? parentFrame->modelViewDirection() : Vector(1.0, 0.0, 0.0);
    const double heading = std::atan2(dir.y, dir.x) * 57.29577951308232 + hookedData->getDirection();
    const double z = d->getViewScale();
    glMatrixMode(GL_MODELVIEW);
    glDepthFunc(GL_ALWAYS);
    glPushMatrix();
    glTranslated(p.x, p.y, p.z);
    glRotated(heading, 0.0, 0.0, 1.0);
    glScaled(5.0 * z, 5.0 * z, 1.0);
    reader->getMarkers()->call(1);
    glPopMatrix();
    glDepthFunc(GL_LEQUAL);
}
