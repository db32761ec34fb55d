#pragma once
// The CAD side's shared areas of the link and its use of view pictures:
// the picture area "mapfile" that the modelling program fills on
// "Picture", the clash list area "clashMap", and per view a picture and a
// depth picture; a depth pixel turns back into a model point through the
// view's kept matrices (as GLU's unprojection does), a whole picture into
// coloured points, and the tentative point into a small marker.
//
// Every read of a picture stays inside the area it lies in: sizes come from
// the areas as mapped, never from a peer alone.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kLinkPictureAreaSize = 5 * 1024 * 1024;
constexpr std::size_t kLinkClashAreaSize = 20 * 1024 * 1024;
constexpr int kLinkMarkerCount = 25;

// One point of a point list: position, then colour from 0 to 1.
struct LinkScanPoint {
    double x, y, z;
    float red, green, blue, alpha;
};
static_assert(sizeof(LinkScanPoint) == 40, "the scan-point record is 40 bytes");

// Maps "mapfile" and "clashMap" (the latter cleared at its first word);
// makeConnection calls it once per process through its hook.
void mapLinkAreas();
// Installs mapLinkAreas as makeConnection's hook.
void useLinkSharedMemory();
unsigned char* getSharedMemPlastor();
unsigned char* getClashMapMemory();

// The screen size that the per-view areas are made for (0 until set).
void setLinkScreenSize(int width, int height);
void mapViewportImages(unsigned char* pictures[], float* depths[], int count, int screen);
unsigned char* getSharedMem(int view);
float* getDepthImage(int view);
// How many bytes the view's picture (and depth picture) areas hold.
std::size_t linkViewAreaSize(int view);

int getPoint(int x, int y, double* X, double* Y, double* Z, int width, int unused, int view);
int getPointZBuffer(int x, int y, double* X, double* Y, double* Z, int width, int unused, int view);

void setTentativePoint(const double point[3]);
void getTentativePoint(double point[3]);
void drawTentativePoint(int flag);
int* getDrawTentativePoint(int* flag, int view);
// Marks the tentative point in the view's picture (red and green of each
// marker pixel inside the viewport set to 255), when the view's draw flag
// is set; nothing is written outside the view's picture area.
void markTentativeInPicture(int view, int width, int height, int bytesPerPixel);
int getTentativeMarker(LinkScanPoint* records, int* count, int unused, int view);
// pictureBytes and depthCount bound what is read of picture and depth
// (when 0: the view area they lie in, if any); records holds room for
// `room` records (when 0: width x height, as the caller provides).
int getViewPoints(LinkScanPoint* records, int* count, const unsigned char* picture, const float* depth, int unused,
                  int view, std::size_t room = 0, std::size_t pictureBytes = 0, std::size_t depthCount = 0);

// GLU's projections, column-major matrices; false when there is no point.
bool linkUnProject(double winX, double winY, double winZ, const double modelView[16], const double projection[16],
                   const int viewport[4], double* objX, double* objY, double* objZ);
bool linkProject(double objX, double objY, double objZ, const double modelView[16], const double projection[16],
                 const int viewport[4], double* winX, double* winY, double* winZ);
// The inverse of the product GLU's unprojection forms; false when singular.
bool linkUnProjectMatrix(const double modelView[16], const double projection[16], double inverse[16]);
bool unprojectWithInverse(double x, double y, double z, const double inverse[16], int width, int height,
                          double out[3]);
