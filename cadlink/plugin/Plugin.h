#pragma once
// The CAD plug-in on top of the link client: start-up and unload, view
// synchronisation and the link/design coordinate conversions, the scan
// point commands and hooks, the elements made for imported objects, and
// the menus and dialog hooks. Everything here runs on the host's main
// thread except the import channel's reader, which hands each object over
// to the main thread through the host's idle queue.
#include "cadlink/LinkClient.h"
#include "cadlink/LinkImport.h"
#include "cadlink/LinkSharedMemory.h"
#include "platform/cadhost/CadHost.h"

#include <cstdint>
#include <string>

// ---- link coordinates and views ----
double masterUnitsPerMetre();
double uorsPerMetre(void* modelRef);
void linkPointToDesign(const DPoint3d* src, DPoint3d* dst, double scale);
// The global origin of the active model, in design units.
DPoint3d linkGlobalOrigin();
int getLinkViewParameters(DPoint3d* origin, DPoint3d* centre, DPoint3d* delta, RotMatrix* rotation, double* activeZ,
                          int view);
// 64 below 64, else rounded up to a multiple of 64.
int paddedPictureSize(int size);
void getViewPictureSize(int view, int* width, int* height, int* paddedWidth, int* paddedHeight);
// The x offset of a view's pixels in the modelling program's padded picture.
int viewPickOffset(int width, int paddedWidth);
// The view's offset inside its window, as last read.
void keptViewOffset(int* x, int* y);
// The window last looked up by the view synchronisation or a pick.
HostWindow* keptLinkWindow();
// Forgets the kept window (a new design, tests).
void forgetLinkWindow();
extern bool pointsHidden;
bool syncViewpoint(int view);
int syncViewAndPicture(int view);
int syncCursorViewAndPicture();
int syncUserViewAndPicture(void*, void*, void*, void*, const std::int32_t* record);
void updateActiveViews();
// The per-view data the view transients draw.
bool getContext(LinkScanPoint** points, int* count, int view);
void getTentative(LinkScanPoint** points, int* count, int view);
int* getDrawTentPoint(int* flag, int view);
int getScreenSizeC(int* width, int* height);
DPoint3d* dpFromDoubleC(const DPoint3d* src, DPoint3d* dst, double scale);
double mdlModelRef_getUorPerMasterScaleC(void* modelRef);

// ---- start-up, transients, pictures ----
extern int optionsResolution;
extern int optionsDensity;
extern int optionsLayerNumber;
int pluginMain();
int pluginUnloadCleanUp();
IViewTransients* linkViewTransients();
void drawLinkPicture(int width, int height, int a3, int a4, int x, int y, int bytesPerPixel,
                     const unsigned char* pixels);
void drawLinkGreyPicture(int width, int height, int a3, int a4, const unsigned char* pixels);
int pluginTestFnGL();
int fileIoInitialize(void*, void*, void* value, int version);
// The colour component of a point record: trunc(c x 254) mod 255.
int transientComponent(float c);

// ---- scan point commands and hooks ----
int densitySampleCount(int density);
int lassoDensityCode(int density);
// 0 x, 1 y, 2 z from the third row of a view rotation.
int viewAxisCode(const RotMatrix& rotation);
bool pickScanPointUnderCursor(DPoint3d* linkPoint);
void pluginIdPoint();
void pluginZoom();
void pluginZextents();
void pluginVolume();
void pluginResetVolume();
void pluginSetActiveZDepth();
void pluginTogglePoints();
void pluginImport();
int pluginTentativePointSelected(void*, DPoint3d* point);
int pluginInputMonitor(const unsigned char* element);
void clearLastPickedPoint();

// ---- elements for imported objects ----
struct ImportSymbology {
    bool received = false;
    int solidLevel = 0, solidColour = 0, solidWeight = 0, axisLevel = 0, axisColour = 0;
};
ImportSymbology& importSymbology();
void setImportSymbology(int solidLevel, int solidColour, int solidWeight, int axisLevel, int axisColour);
int createPipeOrConeElement(const DPoint3d* first, const DPoint3d* second, double radius1, double radius2,
                            int elementClass);
int createBendElement(const RotMatrix* rotation, const DPoint3d* first, const DPoint3d* second,
                      const DPoint3d* centre, double bendRadius, double pipeRadius, double sweep);
int createSphereElement(const DPoint3d* centre, double radius);
int createPlaneElement(const DPoint3d* normal, double thickness, const DPoint3d* points, int count);
int createPlaneWithHolesElement(const DPoint3d* normal, double thickness, const DPoint3d* points, int count,
                                int holeCount, const std::int32_t* holeSizes, const DPoint3d* holePoints);
int createDishedElement(const RotMatrix* rotation, const DPoint3d points[6]);
int placeImportedCell(const char* libraryPath, const char* cellName, const RotMatrix* rotation,
                      const DPoint3d* origin);
// The plug-in's import handler: the object is made into elements on the
// host's main thread (through its idle queue) before it is acknowledged.
bool makeImportedElementsOnMainThread(const LinkImportObject& object);
// Set at unload: an object still waiting for the main thread is dropped.
#include <atomic>
extern std::atomic<bool> importAbandoned;
// Makes the elements of one object on the calling thread.
bool makeImportedElements(const LinkImportObject& object);

// ---- commands, menus and dialogs ----
constexpr int kLinkMenuType = 0x70644D6E;
constexpr unsigned kImportCommandNumber = 0x02020000;
constexpr unsigned kExitCommandNumber = 0x79020000;
int placeCell(const char* libraryPath, const char* cellName, const RotMatrix* rotation, const DPoint3d* origin);
void listCellNames();
int pluginMenuHook(int messageType);
int pluginDialogHook1(int messageType);
int pluginDialogHook2(int messageType, int dialog);
int pluginUnloadHook(int reason);
int pluginInputFunction(void*);
void pluginOpenToolFrameVisual();

// ---- clash and demolish over elements ----
// 1 show objects, 2 clash, 3 show objects in a bubble, 4 quick clash in
// the limit box, 5 demolish.
extern int clashMode;
extern bool clashNamesWanted;
extern double clashLimitBox[2][3];
// The base name of a design file's path: the text after the last
// backslash before the last dot, up to the first dot after it.
std::string designBaseName(const std::string& path);
// "%s.00%u_%u": base name, element type, file position.
std::string elementFileName(const std::string& path, unsigned type, unsigned position);
// "%d.%d_%d" from the element's linkages; empty when it has none.
std::string elementLinkName(const HostElement& element);
bool isClashableElement(const HostElement& element);
void addElementToClashList(const HostElement& element, int filePosition, unsigned objectNumber,
                           const char* fileName);
void addElementWithFlush(const HostElement& element, int* objectCount, const char* fileName, int filePosition);
int sendClashBatch();
bool hiddenLevelsFound(int view);
bool scanProgressCheck();
void quickClashCommand(int allLevels);
int quickClashAll(int allLevels);
void demolishCommand(int allLevels);
void demolishAll(int allLevels);
void resetClashState();
void addReferenceModels(int clashType, int* objectCount);
// Shared with the object displays.
void clashCommonStart();
void facetSolidForList(const HostElement& element);
void setClashColourIndex(int colour, int level, bool byLevel);

// ---- show objects and volume selection ----
void showObjects(int allLevels);
void showAllObjects(int allLevels);
void showSelectedObjects();
void volumeSelectionOnBubble(double cx, double cy, double cz, double halfSize);
void showTieIns();
void drawTieIn(const DPoint3d& position, const DPoint3d& vector, const char* name, int kind);
bool showBubbleAtPoint();
void fitPipeAtPoint();
// Whether a reference's list is sent after its elements: whenever it holds objects.
bool referenceListNeedsSend();
void lassoSelection();
void zoomToClashOfInterest();
// The element's linkage values: first listed value, kind, key.
bool elementLinkIds(const HostElement& element, int* first, int* kind, int* key);
// Zooms the view about the centre to 1.4 x the box in view axes.
void zoomViewToBox(int view, const DPoint3d& lo, const DPoint3d& hi, const DPoint3d& centre);
