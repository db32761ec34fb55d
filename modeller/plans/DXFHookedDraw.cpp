// What a hooked plan draws over its drawing: the model's scan sites, the
// pictures placed on the plan and the model window's eye with its heading.

#include "DXFHooked.h"
#include "DXFReader.h"

#include "core/NativeFile.h"
#include "modeller/shell/GlobalOptionsFileParser.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/XorOverlay.h"

#include <QFile>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The symbol sizes the flat and the isometric lists of the program were
// last built with.
double flatSizeCache = 0.0;
double isoSizeCache = 0.0;

// A spheroid of horizontal semi-axis full and vertical semi-axis half, shaded
// in the colour of `kind` (0 blue, 1 yellow, 2 red).
void spheroid(double full, double half, int kind)
{
    const double deg = 0.017453292519943295;
    const GLfloat ambient[4] = {0.1f, 0.5f, 0.8f, 1.0f}, diffuse[4] = {0.2f, 0.0f, 0.4f, 1.0f},
                  specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10.0f);
    auto ring = [&](int k, int j, double& x, double& y, double& z) {
        const double radius = full * std::sin(18.0 * k * deg);
        x = radius * std::cos(18.0 * (j % 20) * deg);
        y = radius * std::sin(18.0 * (j % 20) * deg);
        z = half * std::cos(18.0 * k * deg);
    };
    auto shade = [&](int j, int k) {
        const double c = 0.5 + 0.15 * (1.0 + std::cos(36.0 * j * deg)) * std::sin(18.0 * k * deg);
        if (kind == 0)
            glColor3d(0.0, 0.0, c);
        else if (kind == 1)
            glColor3d(c, c, 0.0);
        else
            glColor3d(c, 0.0, 0.0);
    };
    double x, y, z;
    glBegin(GL_QUADS);
    for (int k = 1; k <= 8; ++k)
        for (int j = 0; j < 20; ++j) {
            shade(j, k);
            ring(k, j, x, y, z);
            glVertex3d(x, y, z);
            ring(k + 1, j, x, y, z);
            glVertex3d(x, y, z);
            shade((j + 1) % 20, k);
            ring(k + 1, j + 1, x, y, z);
            glVertex3d(x, y, z);
            ring(k, j + 1, x, y, z);
            glVertex3d(x, y, z);
        }
    glEnd();
    const float ends[3][4] = {{0, 0, 1, 0.8f}, {1, 1, 0, 0.8f}, {1, 0, 0, 0.8f}};
    glColor4fv(ends[kind]);
    glBegin(GL_TRIANGLES);
    for (int j = 0; j < 20; ++j) {
        glVertex3d(0.0, 0.0, half);
        ring(1, j, x, y, z);
        glVertex3d(x, y, z);
        ring(1, j + 1, x, y, z);
        glVertex3d(x, y, z);
        glVertex3d(0.0, 0.0, -half);
        ring(9, j + 1, x, y, z);
        glVertex3d(x, y, z);
        ring(9, j, x, y, z);
        glVertex3d(x, y, z);
    }
    glEnd();
}

double scanSiteSize()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr ? options->SizeOfScanSitesInPlan : 2.0;
}

// The symbol size as the options file on disk holds it now (the options
// dialog of another window or program may have saved a new one since this
// program read its options); a missing file or key, or a text that is no
// positive number, leaves the size.
void rereadScanSiteSize()
{
    GlobalVariables* options = currentOptions();
    if (options == nullptr || options->optionsFilePath().empty())
        return;
    QFile file;
    if (!openNativeFile(file, options->optionsFilePath(), QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    // A document of its own: the program's options document and the file
    // itself stay untouched whatever the file holds.
    GlobalOptionsFileParser onDisk{std::string()};
    double value = 0.0;
    if (text.isEmpty() || !onDisk.setContent(text) ||
        !onDisk.getReal("Miscellaneous", "SizeOfScanSitesInPlan", value))
        return;
    if (std::isfinite(value) && value > 0.0)
        options->SizeOfScanSitesInPlan = value;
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

// The text after the last backslash.
const char* afterLastBackslash(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '\\')
            base = p + 1;
    return base;
}

// One unit a pixel over the viewport, exclusive-or drawing, no depth test.
void setupLabelOverlay(int x, int y, int width, int height)
{
    (void)x;
    (void)y;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluOrtho2D(0.0, width, 0.0, height);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glDisable(GL_DEPTH_TEST);
    glColor3f(0.9f, 0.7f, 0.3f);
}

const float siteColours[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

}  // namespace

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
    scanSiteNameStore.clear();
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
            // The names are the plan's own: the frame's texts change with its next answer.
            scanSiteNameStore.assign(static_cast<size_t>(count), std::string());
            for (int i = 0; i < count; ++i) {
                scanSiteNameStore[static_cast<size_t>(i)] = scanSiteNames[i] != nullptr ? scanSiteNames[i] : "";
                scanSiteNames[i] = scanSiteNameStore[static_cast<size_t>(i)].c_str();
            }
        }
    }
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < scanSiteCount; ++i) {
        const Vector& at = scanSitePositions[i];
        const FloatVector p =
            modelToPlan(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
        glPushMatrix();
        glTranslated(p.x, p.y, p.z);
        if (scanSiteShown[i]) {
            if (viewer != nullptr && viewer->isIsometric())
                drawScanSiteIsometric(i, printing);
            else
                drawScanSite(i, printing);
        }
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
    if (flatSiteLists[0] == 0)
        rereadScanSiteSize();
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
    if ((r <= 0.2 && showNames) || printing)
        drawSiteLabel(index, printing, s);
}

void DXFHooked::drawSiteLabel(int index, int printing, double s, bool overlay)
{
    DXFReader* reader = DXFViewerP::sharedReader();
    if (reader == nullptr)
        return;
    DXFText::setFont(reader->getCharsSet());
    const DXFCharsSet* font = DXFText::font();
    if (font == nullptr || scanSiteNames[index] == nullptr || viewer == nullptr)
        return;
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    if (gluProject(0.0, 0.0, 0.0, modelView, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        return;
    // A site on the border or outside the view has no label.
    if (!(wx > 0.0 && wx < viewport[2] && wy > 0.0 && wy < viewport[3]))
        return;
    DXFText label;
    label.setValue(afterLastBackslash(scanSiteNames[index]));
    for (int k = 0; k < label.numChars; ++k)
        label.setGlyph(k, font->glyphOf(label.value[k]));
    label.setHeight(10.0f);
    if (printing)
        label.setColour(FloatVector(1.0f, 1.0f, 1.0f));
    else if (scanSiteCurrent[index])
        label.setColour(FloatVector(1.0f, 0.0f, 0.0f));
    else
        label.setColour(FloatVector(1.0f, 1.0f, 0.0f));
    label.setEdgeCorners();
    const double w = label.getMaxEdge().x - label.getMinEdge().x;
    const double h = label.getMaxEdge().y - label.getMinEdge().y;
    if (!(w > 0.0))
        return;
    const GLuint id = static_cast<GLuint>(viewer->nextListId());
    glNewList(id, GL_COMPILE);
    label.plot();
    glEndList();
    if (overlay) {
        // One unit a pixel over the whole view, drawn with XOR.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        setupLabelOverlay(viewport[0], viewport[1], viewport[2], viewport[3]);
        glTranslated(wx - w, wy, 0.0);
        glScaled(2.0 * s / w, 2.0 * s / w, 1.0);
        glCallList(id);
        glDeleteLists(id, 1);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glDisable(GL_COLOR_LOGIC_OP);
        glEnable(GL_DITHER);
        glEnable(GL_DEPTH_TEST);
        glFlush();
        return;
    }
    glPushMatrix();
    glScaled(2.0 * s / w, 2.0 * s / w, 1.0);
    glTranslated(-0.45 * w, -h, 0.0);
    glCallList(id);
    glPopMatrix();
    glDeleteLists(id, 1);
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

void DXFHooked::drawScanSiteIsometric(int index, int printing)
{
    const DXFDrawing* d = getDrawing();
    const double scale = d->getFloorPlanScale();
    const double size = scanSiteSize();
    if (isoSiteLists[0] == 0 || std::fabs(size - isoSizeCache) > 0.01) {
        isoSizeCache = size;
        if (isoSiteLists[0] == 0)
            for (unsigned& id : isoSiteLists)
                id = static_cast<unsigned>(allocateListId());
        for (int l = 0; l < 3; ++l) {
            glNewList(isoSiteLists[l], GL_COMPILE);
            spheroid(size * scale, size * 0.5 * scale, l);
            glEndList();
        }
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The current colour wins over the loaded one.
    glCallList(isoSiteLists[scanSiteCurrent[index] ? 1 : (scanSiteLoaded[index] ? 2 : 0)]);
    // Names at any zoom in this view.
    if (showNames || printing)
        drawSiteLabel(index, printing, scale * size, true);
}

void DXFHooked::drawLine(const Vector& a, const Vector& b)
{
    const bool previous = lineStart.x != 0.0 || lineStart.y != 0.0 || lineStart.z != 0.0 || lineEnd.x != 0.0 ||
                          lineEnd.y != 0.0 || lineEnd.z != 0.0;
    if (viewer == nullptr || getDrawing() == nullptr || !viewer->makeContextCurrent()) {
        lineStart = a;
        lineEnd = b;
        return;
    }
    GLdouble modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    beginXorOverlay(modelView, projection);
    auto onPlan = [this](const Vector& v) {
        FloatVector p = modelToPlan(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        p.z = 0.0f;
        return p;
    };
    const FloatVector p0 = onPlan(lineStart), p1 = onPlan(lineEnd), n0 = onPlan(a), n1 = onPlan(b);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    // Under XOR the previous line drawn again is erased.
    if (previous) {
        glVertex3f(p0.x, p0.y, p0.z);
        glVertex3f(p1.x, p1.y, p1.z);
    }
    glVertex3f(n0.x, n0.y, n0.z);
    glVertex3f(n1.x, n1.y, n1.z);
    glEnd();
    lineStart = a;
    lineEnd = b;
    endXorOverlay(modelView, projection);
}
