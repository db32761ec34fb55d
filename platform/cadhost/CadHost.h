#pragma once
// A CAD host of our own, standing in for the CAD program that loads the
// link plug-ins and link libraries: views 0 to 7 with windows, a recording
// design (elements with their symbology, cell libraries, levels), the input
// state block, the command state machine with data point, reset and
// dynamics functions, message fields, scripted message boxes, menus,
// hooks, published dialog variables and a main-thread idle queue.
//
// The calls carry the names the plug-in code uses; the signatures are this
// host's own. Everything a call does is recorded in the transcript, so a
// test (or the driver that loads a built plug-in) can read back what the
// plug-in asked of its host. The host is not thread-safe except where said:
// the idle queue may be fed from any thread, and an application function
// may be called (dlmSystem_callMdlFunction) from any thread while the host
// records its own calls: the transcript and mdlCalls are written under a
// lock, to be read once the calling threads are done.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define CADHOST_API __attribute__((visibility("default")))
#else
#define CADHOST_API
#endif

struct DPoint3d {
    double x = 0, y = 0, z = 0;
};
struct RotMatrix {
    double form3d[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
struct HostRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Kinds of element the recording design holds.
enum class HostElementType {
    Line,
    PointString,
    Cone,
    Circle,
    Arc,
    Shape,
    ShapeWithHoles,
    SurfaceOfRevolution,
    SurfaceOfProjection,
    Cell,
    Text,
};

struct HostElement {
    HostElementType type = HostElementType::Line;
    std::vector<DPoint3d> points;  // in design units, after the current transformation
    double radius1 = 0, radius2 = 0;
    double angle = 0;  // sweep of a revolution
    DPoint3d vector;   // projection vector of a surface of projection
    int colour = 0, weight = 0, style = 0, level = 0, elementClass = 0;
    bool disjoint = false;
    std::string name;                // cell name, text
    std::vector<HostElement> parts;  // profile, holes, cell contents
    // The host's own numbering of element types (2 cell header, 3 line,
    // 6 shape, 18 and 19 surfaces and solids, 22 name holder, 23 cone, 38
    // and 105 bodies), the file position, user-data linkages (each a block
    // of bytes: 16-bit identifier at byte 2, 32-bit value at byte 4).
    int typeNumber = 0;
    int filePosition = 0;
    std::vector<std::vector<unsigned char>> linkages;
    // What meshing or faceting yields: a grid of rows x columns points,
    // and triangles of 1-based signed indexes into facetPoints.
    int meshRows = 0, meshColumns = 0;
    std::vector<DPoint3d> mesh;
    std::vector<DPoint3d> facetPoints;
    std::vector<int> facets;
};
using MSElementDescr = HostElement;

// The input state block: 32-bit view number at byte 108, float64 cursor
// x and y at bytes 72 and 80, 32-bit state code at byte 116.
constexpr std::size_t kHostStateCursorX = 72;
constexpr std::size_t kHostStateCursorY = 80;
constexpr std::size_t kHostStateView = 108;
constexpr std::size_t kHostStateCode = 116;
// The view whose level display decides what is scanned.
constexpr std::size_t kHostStateLevelView = 364;
// The terminal control block's file name.
constexpr std::size_t kHostTcbFileName = 10712;
extern "C" CADHOST_API unsigned char* tcbP;
extern "C" CADHOST_API unsigned char* statedataP;

struct HostWindow;  // a view window

// Master unit definition of the active model.
struct HostUnitInfo {
    double numerator = 1, denominator = 1;
    std::string label;
};

struct HostMenuItem {
    std::string label;
    std::string keyin;
    int number = -1;  // -1: a separator
    bool enabled = true;
    bool separator = false;
};
struct HostMenu {
    int resourceType = 0, id = 0;
    std::string title;
    std::vector<HostMenuItem> items;
};
struct HostMenuBar {
    std::vector<HostMenu> menus;
};

// View transients: a handler draws into a view context.
class CADHOST_API HostViewContext {
public:
    explicit HostViewContext(int view) : view_(view) {}
    int viewNumber() const { return view_; }
    void SetSymbology(std::uint32_t lineColour, std::uint32_t fillColour, int width, int style);
    void DrawPointString3d(int count, const DPoint3d* points);
    struct Drawn {
        std::uint32_t colour;
        DPoint3d point;
    };
    std::vector<Drawn> drawn;

private:
    int view_;
    std::uint32_t colour_ = 0;
};
class CADHOST_API IViewTransients {
public:
    virtual ~IViewTransients() = default;
    virtual void draw(HostViewContext& context, bool isPreUpdate) = 0;
};

// A function of the loading application that a link library can call:
// the arguments as 64-bit words (addresses or integers) and doubles.
struct HostCallArgs {
    std::vector<std::intptr_t> words;
    std::vector<double> numbers;
};
using HostMdlFunction = std::function<std::int64_t(const HostCallArgs&)>;

using HostDataPointFn = void (*)();
using HostResetFn = void (*)();
using HostDynamicsFn = void (*)();
using HostHookFn = void*;  // any hook; cast by its user

// ---- the host's state, for the test, the driver and the calls below ----
struct HostView {
    bool active = true;
    bool hasWindow = true;
    HostRect viewRect{0, 0, 99, 79};
    HostRect contentRect{0, 0, 99, 79};
    DPoint3d origin, centre, delta{1000, 800, 1000};
    RotMatrix rotation;
    double activeZ = 0;
    DPoint3d displayDepth[2];
    DPoint3d activeDepthPoint;
    int updates = 0;
    double lastZoomFactor = 0;
    DPoint3d lastZoomCentre;
    unsigned viewInfoFlags = 0x200;
};

// A model attached to the active one.
struct HostReference {
    std::string fileName;
    bool displayed = true;
    std::vector<HostElement> elements;
};

struct CadHost {
    HostView views[8];
    std::unique_ptr<HostWindow> windows[8];
    double uorPerMaster = 1000;
    HostUnitInfo masterUnit{1, 1, "m"};
    DPoint3d globalOrigin;
    unsigned char state[1024] = {};
    unsigned char tcb[16384] = {};
    std::vector<int> selection;                     // file positions of the selection set
    std::vector<std::pair<int, int>> hiddenLevels;  // (view, level) not displayed
    unsigned char colourTable[256][3] = {};
    std::map<int, int> levelColours;
    std::string modelFileName = "C:\\plant\\unit.dgn";
    bool abortRequested = false;
    std::vector<HostReference> references;
    std::vector<int> completionBar;  // values shown, while open
    bool completionBarOpen = false;
    int displayControl12[8] = {};

    std::vector<HostElement> design;  // elements added, in order
    std::vector<std::string> transcript;
    std::vector<std::string> errors, prompts, printed;
    std::vector<int> messageBoxAnswers;  // scripted answers; empty: 6 (Yes)
    int exitRequested = 0;

    std::map<std::string, std::map<std::string, HostElement>> cellLibraries;
    std::string attachedLibrary;

    HostMenuBar menuBar;
    bool hasMenuBar = true;
    bool resourceFileOpens = true, commandTableLoads = true;
    std::map<int, void*> systemFunctions;
    void* inputMonitor = nullptr;
    void* inputFunction = nullptr;
    std::map<int, void*> dialogHooks;
    std::map<std::string, std::pair<std::string, void*>> publishedVariables;
    std::vector<std::string> commandNames;
    std::vector<unsigned> commandNumbers;
    std::vector<std::string> queuedCommands;
    std::map<int, bool> openDialogs;
    std::map<int, bool> openableDialogs;
    int locks[1024] = {};

    HostDataPointFn dataPoint = nullptr;
    HostResetFn reset = nullptr;
    HostDynamicsFn dynamics = nullptr;
    bool defaultCommand = true;

    std::vector<IViewTransients*> transientHandlers;
    std::map<std::pair<int, int>, HostMdlFunction> mdlFunctions;
    std::vector<std::pair<std::pair<int, int>, HostCallArgs>> mdlCalls;

    // Menu selection that the next menuBarGetSelection reports.
    int selectedMenu = 0, selectedItem = 0;

    std::vector<RotMatrix> transRotations;
    std::vector<DPoint3d> transOrigins;
};

// The one host of the process, made fresh by cadHostReset.
CADHOST_API CadHost& cadHost();
CADHOST_API void cadHostReset();
CADHOST_API void cadHostRecord(const std::string& line);
// Cursor and view in the state block.
CADHOST_API void cadHostSetCursor(int view, double x, double y, int stateCode = 0);
// Plays one data point, one reset, one cursor move (dynamics).
CADHOST_API void cadHostDataPoint(int view, double x, double y, int stateCode = 0);
CADHOST_API void cadHostResetEvent();
CADHOST_API void cadHostMotion(int view, double x, double y);
// Runs the calls queued for the main thread; how many ran.
CADHOST_API int cadHostRunIdle();
// Draws the views' transients as the host does on an update.
CADHOST_API std::vector<HostViewContext> cadHostDrawTransients();
CADHOST_API std::string cadHostTranscriptText();

// ---- the calls, in the names the plug-in uses ----
extern "C" {
// Units and parameters.
CADHOST_API double mdlModelRef_getUorPerMaster(void* modelRef);
CADHOST_API int mdlModelRef_getMasterUnit(void* modelRef, HostUnitInfo* unit);
CADHOST_API int mdlParams_getActive(void* value, int parameter);

// Views and windows.
CADHOST_API HostWindow* mdlWindow_viewWindowGet(int view);
CADHOST_API int mdlView_getViewRectangle(HostRect* rect, HostWindow* window, int kind);
CADHOST_API int mdlWindow_contentRectGetGlobal(HostRect* rect, HostWindow* window);
CADHOST_API int mdlView_getParameters(DPoint3d* origin, DPoint3d* centre, DPoint3d* delta, RotMatrix* rotation,
                                      double* activeZ, int view);
CADHOST_API int mdlView_isActive(int view);
CADHOST_API int mdlView_updateSingle(int view);
CADHOST_API int mdlView_zoom(int target, int source, const DPoint3d* centre, double factor);
CADHOST_API int mdlView_setDisplayDepthPoints(int view, const DPoint3d points[2]);
CADHOST_API int mdlView_setActiveDepthPoint(int view, const DPoint3d* point);
CADHOST_API int mdlView_screenToPoint(DPoint3d* point, int view, double x, double y);
CADHOST_API int mdlView_createViewInfoFromView(unsigned* flags, int view);
CADHOST_API int mdlView_updateViewInfo(unsigned flags, int view);
CADHOST_API void mdlView_setSubstituteElemFunc(void* function);
CADHOST_API void mdlWindow_transparentRgbDataDraw(HostWindow* window, const HostRect* rect, int flag,
                                                  const unsigned char* pixels, int format, const HostRect* second,
                                                  int red, int green, int blue);
CADHOST_API void mdlWindow_rgbDataDraw(HostWindow* window, const HostRect* rect, int flag, const unsigned char* pixels,
                                       int format, int a, const HostRect* second);
CADHOST_API void mdlWindow_flush(HostWindow* window);
CADHOST_API void mdlWindow_lineStyleSet(HostWindow* window, int style, int colour, int a, int b);
CADHOST_API void mdlWindow_lineDraw(HostWindow* window, const HostRect* line);

// Output.
CADHOST_API void mdlOutput_error(const char* text);
CADHOST_API void mdlOutput_prompt(const char* text);
CADHOST_API void mdlOutput_rscPrintf(int field, void* resource, int list, int entry);
CADHOST_API int mdlDialog_openMessageBox(int type, const char* text, int icon);
CADHOST_API void toolSubsystem_printf(const char* text);

// Elements.
CADHOST_API int mdlLine_create(HostElement* out, const HostElement* templ, const DPoint3d points[2]);
CADHOST_API int mdlPointString_create(HostElement* out, const HostElement* templ, const DPoint3d* points, int count,
                                      int disjoint);
CADHOST_API int mdlCone_create(HostElement* out, const HostElement* templ, double radius1, double radius2,
                               const DPoint3d* first, const DPoint3d* second, const RotMatrix* rotation);
CADHOST_API int mdlCircle_createBy3Pts(HostElement* out, const HostElement* templ, const DPoint3d points[3]);
CADHOST_API int mdlArc_createByPoints(HostElement* out, const HostElement* templ, const DPoint3d* start,
                                      const DPoint3d* middle, const DPoint3d* end);
CADHOST_API int mdlElement_setSymbology(HostElement* element, const int* colour, const int* weight, const int* style);
CADHOST_API int mdlElement_setProperties(HostElement* element, const int* level, const int* elementClass);
CADHOST_API int mdlElement_display(const HostElement* element, int drawMode);
CADHOST_API int mdlElement_add(const HostElement* element);
CADHOST_API int mdlElmdscr_new(MSElementDescr** out, MSElementDescr* parent, const HostElement* element);
CADHOST_API int mdlElmdscr_createFromVertices(MSElementDescr** out, const HostElement* templ,
                                              const DPoint3d* points, int count, bool closed, int fill);
CADHOST_API int mdlElmdscr_createShapeWithHoles(MSElementDescr** out, const MSElementDescr* solid,
                                                const MSElementDescr* holes);
CADHOST_API int mdlSurface_revolve(MSElementDescr** out, const MSElementDescr* profile, const DPoint3d* axisPoint,
                                   int axisCode, double angle);
CADHOST_API int mdlSurface_project(MSElementDescr** out, const MSElementDescr* profile, const DPoint3d* from,
                                   const DPoint3d* to);
CADHOST_API int mdlElmdscr_setSymbology(MSElementDescr* descr, const int* colour, const int* weight,
                                        const int* style);
CADHOST_API int mdlElmdscr_setProperties(MSElementDescr* descr, const int* level, const int* elementClass);
CADHOST_API int mdlElmdscr_display(const MSElementDescr* descr, int drawMode);
CADHOST_API int mdlElmdscr_add(const MSElementDescr* descr);
CADHOST_API void mdlElmdscr_freeAll(MSElementDescr** descr);
CADHOST_API void mdlCurrTrans_begin();
CADHOST_API void mdlCurrTrans_end();
CADHOST_API void mdlCurrTrans_translateOrigin(const DPoint3d* origin);
CADHOST_API void mdlCurrTrans_rotateByRMatrix(const RotMatrix* rotation);
CADHOST_API void mdlRMatrix_invert(RotMatrix* out, const RotMatrix* in);
CADHOST_API void mdlRMatrix_rotatePoint(DPoint3d* point, const RotMatrix* rotation);
CADHOST_API int mdlCell_attachLibrary(const char* path);
CADHOST_API int mdlCell_getElmDscr(MSElementDescr** out, const wchar_t* name, const DPoint3d* origin,
                                   const RotMatrix* rotation);
CADHOST_API int mdlCnv_convertMultibyteToUnicode(const char* in, int inLength, wchar_t* out, int outLength);
CADHOST_API int mdlCnv_convertUnicodeToMultibyte(const wchar_t* in, int inLength, char* out, int outLength);

// Application frame, hooks and the command state machine.
CADHOST_API void mdlSystem_exit(int code, int flag);
CADHOST_API void mdlSystem_registerCommandNames(const char* const* names, int count);
CADHOST_API void mdlSystem_registerCommandNumbers(const unsigned* numbers, int count);
CADHOST_API void* mdlSystem_setFunction(int which, void* function);
CADHOST_API void* mdlInput_setMonitorFunction(int which, void* function);
CADHOST_API void* mdlInput_setFunction(int which, void* function);
CADHOST_API int mdlResource_openFile(const char* name);
CADHOST_API int mdlParse_loadCommandTable();
CADHOST_API void mdlState_registerStringIds(int a, int b);
CADHOST_API void mdlDialog_hookPublish(int count, const int* ids, void* const* hooks);
CADHOST_API int mdlCExpression_initializeSet(int a, int b, int c);
CADHOST_API int mdlDialog_publishComplexVariable(int set, const char* type, const char* name, void* address);
CADHOST_API int mdlDialog_publishBasicVariable(int set, const char* type, const char* name, void* address);
CADHOST_API int mdlResource_loadFromStringList(char* out, std::size_t space, int list, int entry);
CADHOST_API HostMenuBar* mdlDialog_menuBarGetCmdWinP();
CADHOST_API int mdlDialog_menuBarInsertMenu(HostMenuBar* bar, int resourceType, int id, int position);
CADHOST_API HostMenu* mdlDialog_menuBarFindMenu(HostMenuBar* bar, int resourceType, int id);
CADHOST_API int mdlDialog_menuBarDeleteMenu(HostMenuBar* bar, int resourceType, int id);
CADHOST_API int mdlDialog_textPDMItemInsert(HostMenu* menu, const HostMenuItem* item);
CADHOST_API int mdlDialog_menuBarGetSelection(int* menu, int* item);
CADHOST_API const HostMenuItem* mdlDialog_menuBarFindItem(HostMenuBar* bar, int menu, int item);
CADHOST_API int mdlDialog_cmdNumQueueExt(int a, unsigned number, const char* argument, int b, int c);
CADHOST_API int mdlInput_sendKeyinFrom(const char* keyin, int priority);
CADHOST_API const char* mdlSystem_getCurrTaskID();
CADHOST_API int mdlDialog_find(int id, int type);
CADHOST_API int mdlDialog_open(int type, int id);
CADHOST_API void mdlDialog_closeCommandQueue(int dialog);
CADHOST_API void mdlState_startDefaultCommand();
CADHOST_API void mdlState_startPrimitive(HostDataPointFn dataPoint, HostResetFn reset);
CADHOST_API void mdlState_setFunction(int which, void* function);
CADHOST_API void mdlState_dynamicUpdate(HostDynamicsFn dynamics);
CADHOST_API int mdlSystem_getLock(int lock);
CADHOST_API void mdlSystem_setLock(int lock, int value);

// The main thread's idle queue: any thread may post; the host runs the
// calls on its main thread between events.
CADHOST_API void mdlSystem_queueIdleCall(void (*call)(void*), void* argument);

// View transients.
CADHOST_API void mdlViewManager_addTransientHandler(IViewTransients* handler);
CADHOST_API void mdlViewManager_dropTransientHandler(IViewTransients* handler);

// Design scanning, selection, levels, colours, linkages, meshing.
CADHOST_API int mdlSelect_isActive();
CADHOST_API int mdlSelect_returnPositions(const int** positions, int* count);
CADHOST_API int mdlView_getLevelDisplay(int view, int level);
CADHOST_API int mdlColor_getColorTable(unsigned char table[256][3]);
CADHOST_API int mdlLevel_getElementColor(int level);
CADHOST_API int mdlLinkage_extractFromElement(const HostElement* element,
                                              int (*handler)(const unsigned char* linkage, void* argument),
                                              void* argument);
CADHOST_API int mdlModelRef_getFileName(char* out, int space);
CADHOST_API int mdlSystem_abortRequested();
CADHOST_API void mdlOutput_printf(int field, const char* text);
CADHOST_API int mdlScan_count();
CADHOST_API const HostElement* mdlElmdscr_read(int index);
CADHOST_API const HostElement* mdlElmdscr_readByPosition(int filePosition);
CADHOST_API int mdlLinear_extract(DPoint3d* points, int* count, const HostElement* element, int most);
CADHOST_API int mdlBspline_meshSurface(const HostElement* element, double tolerance, int* rows, int* columns,
                                       const DPoint3d** points);
CADHOST_API int mdlKISolid_facetBody(const HostElement* element, int* triangles, const int** facets,
                                     const DPoint3d** points);

CADHOST_API int mdlRefFile_count();
CADHOST_API const HostReference* mdlRefFile_get(int index);
CADHOST_API void mdlDialog_completionBarOpen(const char* text);
CADHOST_API void mdlDialog_completionBarUpdate(int percent);
CADHOST_API void mdlDialog_completionBarClose();
CADHOST_API int mdlText_create(HostElement* out, const HostElement* templ, const char* text);
CADHOST_API int mdlView_getDisplayControl(int view, int control);
CADHOST_API void mdlView_setDisplayControl(int view, int control, int value);
CADHOST_API void mdlState_clear();

// Dynamic modules: call a function of the loading application.
CADHOST_API std::int64_t dlmSystem_callMdlFunction(int descriptor, int function, const HostCallArgs* args);
CADHOST_API void dlmSystem_displayError(const char* text);
}
