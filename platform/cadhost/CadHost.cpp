#include "CadHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>

struct HostWindow {
    int view = 0;
};

namespace {

std::unique_ptr<CadHost>& hostPointer()
{
    static std::unique_ptr<CadHost> host = std::make_unique<CadHost>();
    return host;
}

std::mutex idleMutex;
// The transcript and the application calls: a link library calls its
// loading application's functions from its import thread while the host's
// own calls go on recording on the main thread.
std::mutex recordMutex;
std::deque<std::pair<void (*)(void*), void*>> idleCalls;

std::string pointText(const DPoint3d& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", p.x, p.y, p.z);
    return text;
}

const char* typeName(HostElementType type)
{
    switch (type) {
    case HostElementType::Line: return "line";
    case HostElementType::PointString: return "pointString";
    case HostElementType::Cone: return "cone";
    case HostElementType::Circle: return "circle";
    case HostElementType::Arc: return "arc";
    case HostElementType::Shape: return "shape";
    case HostElementType::ShapeWithHoles: return "shapeWithHoles";
    case HostElementType::SurfaceOfRevolution: return "revolution";
    case HostElementType::SurfaceOfProjection: return "projection";
    case HostElementType::Cell: return "cell";
    case HostElementType::Text: return "text";
    }
    return "?";
}

// The current transformation: points given in its frame go to the design.
DPoint3d toDesign(const DPoint3d& local)
{
    DPoint3d p = local;
    CadHost& host = cadHost();
    for (std::size_t i = host.transRotations.size(); i-- > 0;) {
        const auto& m = host.transRotations[i].form3d;
        DPoint3d r{m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                   m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
        const DPoint3d& o = host.transOrigins[i];
        p = {r.x + o.x, r.y + o.y, r.z + o.z};
    }
    return p;
}

HostElement made(HostElementType type, const HostElement* templ)
{
    HostElement e;
    if (templ)
        e = *templ;
    e.type = type;
    e.points.clear();
    e.parts.clear();
    return e;
}

bool validView(int view) { return view >= 0 && view < 8; }

void recordElement(const char* what, const HostElement& e, int drawMode)
{
    std::ostringstream line;
    line << what << ' ' << typeName(e.type) << " colour " << e.colour << " weight " << e.weight << " style "
         << e.style << " level " << e.level;
    if (drawMode >= 0)
        line << " mode " << drawMode;
    cadHostRecord(line.str());
}

}  // namespace

unsigned char* statedataP = nullptr;
unsigned char* tcbP = nullptr;

CadHost& cadHost() { return *hostPointer(); }

void cadHostReset()
{
    hostPointer() = std::make_unique<CadHost>();
    statedataP = hostPointer()->state;
    tcbP = hostPointer()->tcb;
    CadHost& host = cadHost();
    for (int v = 0; v < 8; ++v) {
        host.windows[v] = std::make_unique<HostWindow>();
        host.windows[v]->view = v;
    }
    std::lock_guard<std::mutex> lock(idleMutex);
    idleCalls.clear();
}

void cadHostRecord(const std::string& line)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    cadHost().transcript.push_back(line);
}

std::string cadHostTranscriptText()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    std::string text;
    for (const std::string& line : cadHost().transcript)
        text += line + "\n";
    return text;
}

void cadHostSetCursor(int view, double x, double y, int stateCode)
{
    if (!statedataP)
        cadHostReset();
    std::int32_t v = view, code = stateCode;
    std::memcpy(statedataP + kHostStateView, &v, 4);
    std::memcpy(statedataP + kHostStateCursorX, &x, 8);
    std::memcpy(statedataP + kHostStateCursorY, &y, 8);
    std::memcpy(statedataP + kHostStateCode, &code, 4);
}

void cadHostDataPoint(int view, double x, double y, int stateCode)
{
    cadHostSetCursor(view, x, y, stateCode);
    cadHostRecord("event dataPoint " + std::to_string(view));
    if (cadHost().dataPoint)
        cadHost().dataPoint();
}

void cadHostResetEvent()
{
    cadHostRecord("event reset");
    if (cadHost().reset)
        cadHost().reset();
}

void cadHostMotion(int view, double x, double y)
{
    std::int32_t code = 0;
    std::memcpy(&code, statedataP + kHostStateCode, 4);
    cadHostSetCursor(view, x, y, code);
    if (cadHost().dynamics)
        cadHost().dynamics();
}

int cadHostRunIdle()
{
    int ran = 0;
    for (;;) {
        std::pair<void (*)(void*), void*> call;
        {
            std::lock_guard<std::mutex> lock(idleMutex);
            if (idleCalls.empty())
                return ran;
            call = idleCalls.front();
            idleCalls.pop_front();
        }
        call.first(call.second);
        ++ran;
    }
}

std::vector<HostViewContext> cadHostDrawTransients()
{
    std::vector<HostViewContext> contexts;
    for (int v = 0; v < 8; ++v) {
        if (!cadHost().views[v].active)
            continue;
        contexts.emplace_back(v);
        for (IViewTransients* handler : cadHost().transientHandlers) {
            handler->draw(contexts.back(), true);
            handler->draw(contexts.back(), false);
        }
    }
    return contexts;
}

void HostViewContext::SetSymbology(std::uint32_t lineColour, std::uint32_t, int, int) { colour_ = lineColour; }

void HostViewContext::DrawPointString3d(int count, const DPoint3d* points)
{
    for (int i = 0; i < count; ++i)
        drawn.push_back({colour_, points[i]});
}

extern "C" {

double mdlModelRef_getUorPerMaster(void*) { return cadHost().uorPerMaster; }

int mdlModelRef_getMasterUnit(void*, HostUnitInfo* unit)
{
    if (unit)
        *unit = cadHost().masterUnit;
    return 0;
}

int mdlParams_getActive(void* value, int parameter)
{
    if (parameter == 54 && value) {
        *static_cast<DPoint3d*>(value) = cadHost().globalOrigin;
        return 0;
    }
    return 1;
}

HostWindow* mdlWindow_viewWindowGet(int view)
{
    if (!validView(view) || !cadHost().views[view].hasWindow)
        return nullptr;
    return cadHost().windows[view].get();
}

int mdlView_getViewRectangle(HostRect* rect, HostWindow* window, int)
{
    if (!window || !rect)
        return 1;
    *rect = cadHost().views[window->view].viewRect;
    return 0;
}

int mdlWindow_contentRectGetGlobal(HostRect* rect, HostWindow* window)
{
    if (!window || !rect)
        return 1;
    *rect = cadHost().views[window->view].contentRect;
    return 0;
}

int mdlView_getParameters(DPoint3d* origin, DPoint3d* centre, DPoint3d* delta, RotMatrix* rotation, double* activeZ,
                          int view)
{
    if (!validView(view))
        return 1;
    const HostView& v = cadHost().views[view];
    if (origin)
        *origin = v.origin;
    if (centre)
        *centre = v.centre;
    if (delta)
        *delta = v.delta;
    if (rotation)
        *rotation = v.rotation;
    if (activeZ)
        *activeZ = v.activeZ;
    return 0;
}

int mdlView_isActive(int view) { return validView(view) && cadHost().views[view].active; }

int mdlView_updateSingle(int view)
{
    if (!validView(view))
        return 1;
    ++cadHost().views[view].updates;
    cadHostRecord("update view " + std::to_string(view));
    return 0;
}

int mdlView_zoom(int target, int source, const DPoint3d* centre, double factor)
{
    if (!validView(target) || !validView(source) || !centre)
        return 1;
    HostView& v = cadHost().views[target];
    v.lastZoomFactor = factor;
    v.lastZoomCentre = *centre;
    v.delta = {v.delta.x * factor, v.delta.y * factor, v.delta.z * factor};
    v.centre = *centre;
    char text[128];
    std::snprintf(text, sizeof text, "zoom view %d factor %.6f", target, factor);
    cadHostRecord(text);
    return 0;
}

int mdlView_setDisplayDepthPoints(int view, const DPoint3d points[2])
{
    if (!validView(view))
        return 1;
    cadHost().views[view].displayDepth[0] = points[0];
    cadHost().views[view].displayDepth[1] = points[1];
    cadHostRecord("displayDepth view " + std::to_string(view));
    return 0;
}

int mdlView_setActiveDepthPoint(int view, const DPoint3d* point)
{
    if (!validView(view) || !point)
        return 1;
    cadHost().views[view].activeDepthPoint = *point;
    cadHostRecord("activeDepth view " + std::to_string(view) + " " + pointText(*point));
    return 0;
}

int mdlView_screenToPoint(DPoint3d* point, int view, double x, double y)
{
    if (!validView(view) || !point)
        return 1;
    const HostView& v = cadHost().views[view];
    double w = v.viewRect.right - v.viewRect.left + 1, h = v.viewRect.bottom - v.viewRect.top + 1;
    point->x = v.centre.x + (x - v.viewRect.left - w / 2) / w * v.delta.x;
    point->y = v.centre.y - (y - v.viewRect.top - h / 2) / h * v.delta.y;
    point->z = v.centre.z;
    return 0;
}

int mdlView_createViewInfoFromView(unsigned* flags, int view)
{
    if (!validView(view) || !flags)
        return 1;
    *flags = cadHost().views[view].viewInfoFlags;
    return 0;
}

int mdlView_updateViewInfo(unsigned flags, int view)
{
    if (!validView(view))
        return 1;
    cadHost().views[view].viewInfoFlags = flags;
    return 0;
}

void mdlView_setSubstituteElemFunc(void* function)
{
    cadHostRecord(function ? "substitute set" : "substitute cleared");
}

void mdlWindow_transparentRgbDataDraw(HostWindow* window, const HostRect* rect, int flag, const unsigned char*,
                                      int format, const HostRect* second, int red, int green, int blue)
{
    char text[200];
    std::snprintf(text, sizeof text, "rgbTransparent view %d rect %d %d %d %d flag %d format %d second %d %d %d %d "
                                     "key %d %d %d",
                  window ? window->view : -1, rect->left, rect->top, rect->right, rect->bottom, flag, format,
                  second->left, second->top, second->right, second->bottom, red, green, blue);
    cadHostRecord(text);
}

void mdlWindow_rgbDataDraw(HostWindow* window, const HostRect* rect, int flag, const unsigned char* pixels, int format,
                           int a, const HostRect* second)
{
    char text[200];
    std::snprintf(text, sizeof text, "rgb view %d rect %d %d %d %d flag %d format %d %d second %d %d %d %d first %d",
                  window ? window->view : -1, rect->left, rect->top, rect->right, rect->bottom, flag, format, a,
                  second->left, second->top, second->right, second->bottom, pixels ? pixels[0] : -1);
    cadHostRecord(text);
}

void mdlWindow_flush(HostWindow* window) { cadHostRecord("flush view " + std::to_string(window ? window->view : -1)); }

void mdlWindow_lineStyleSet(HostWindow*, int style, int colour, int, int)
{
    cadHostRecord("lineStyle " + std::to_string(style) + " colour " + std::to_string(colour));
}

void mdlWindow_lineDraw(HostWindow* window, const HostRect* line)
{
    char text[128];
    std::snprintf(text, sizeof text, "windowLine view %d %d %d %d %d", window ? window->view : -1, line->left,
                  line->top, line->right, line->bottom);
    cadHostRecord(text);
}

void mdlOutput_error(const char* text)
{
    cadHost().errors.push_back(text);
    cadHostRecord(std::string("error: ") + text);
}

void mdlOutput_prompt(const char* text)
{
    cadHost().prompts.push_back(text);
    cadHostRecord(std::string("prompt: ") + text);
}

void mdlOutput_rscPrintf(int field, void*, int list, int entry)
{
    cadHostRecord("rscPrintf " + std::to_string(field) + " list " + std::to_string(list) + " entry " +
                  std::to_string(entry));
}

int mdlDialog_openMessageBox(int type, const char* text, int icon)
{
    cadHostRecord("messageBox " + std::to_string(type) + " " + std::to_string(icon) + ": " + text);
    CadHost& host = cadHost();
    if (host.messageBoxAnswers.empty())
        return 6;
    int answer = host.messageBoxAnswers.front();
    host.messageBoxAnswers.erase(host.messageBoxAnswers.begin());
    return answer;
}

void toolSubsystem_printf(const char* text)
{
    cadHost().printed.push_back(text);
    cadHostRecord(std::string("print: ") + text);
}

int mdlLine_create(HostElement* out, const HostElement* templ, const DPoint3d points[2])
{
    if (!out || !points)
        return 1;
    *out = made(HostElementType::Line, templ);
    out->points = {toDesign(points[0]), toDesign(points[1])};
    return 0;
}

int mdlPointString_create(HostElement* out, const HostElement* templ, const DPoint3d* points, int count,
                          int disjoint)
{
    if (!out || !points || count < 1)
        return 1;
    *out = made(HostElementType::PointString, templ);
    for (int i = 0; i < count; ++i)
        out->points.push_back(toDesign(points[i]));
    out->disjoint = disjoint != 0;
    return 0;
}

int mdlCone_create(HostElement* out, const HostElement* templ, double radius1, double radius2, const DPoint3d* first,
                   const DPoint3d* second, const RotMatrix*)
{
    if (!out || !first || !second)
        return 1;
    *out = made(HostElementType::Cone, templ);
    out->radius1 = radius1;
    out->radius2 = radius2;
    out->points = {toDesign(*first), toDesign(*second)};
    return 0;
}

int mdlCircle_createBy3Pts(HostElement* out, const HostElement* templ, const DPoint3d points[3])
{
    if (!out || !points)
        return 1;
    *out = made(HostElementType::Circle, templ);
    for (int i = 0; i < 3; ++i)
        out->points.push_back(toDesign(points[i]));
    return 0;
}

int mdlArc_createByPoints(HostElement* out, const HostElement* templ, const DPoint3d* start, const DPoint3d* middle,
                          const DPoint3d* end)
{
    if (!out || !start || !middle || !end)
        return 1;
    // Three points on one line make no arc.
    DPoint3d u{middle->x - start->x, middle->y - start->y, middle->z - start->z};
    DPoint3d v{end->x - start->x, end->y - start->y, end->z - start->z};
    DPoint3d c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    if (std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) == 0 || !std::isfinite(c.x + c.y + c.z))
        return 1;
    *out = made(HostElementType::Arc, templ);
    out->points = {toDesign(*start), toDesign(*middle), toDesign(*end)};
    return 0;
}

int mdlElement_setSymbology(HostElement* element, const int* colour, const int* weight, const int* style)
{
    if (!element)
        return 1;
    if (colour)
        element->colour = *colour;
    if (weight)
        element->weight = *weight;
    if (style)
        element->style = *style;
    return 0;
}

int mdlElement_setProperties(HostElement* element, const int* level, const int* elementClass)
{
    if (!element)
        return 1;
    if (level)
        element->level = *level;
    if (elementClass)
        element->elementClass = *elementClass;
    return 0;
}

int mdlElement_display(const HostElement* element, int drawMode)
{
    if (!element)
        return 1;
    recordElement("display", *element, drawMode);
    return 0;
}

int mdlElement_add(const HostElement* element)
{
    if (!element)
        return 0;
    cadHost().design.push_back(*element);
    if (cadHost().design.back().filePosition == 0)
        cadHost().design.back().filePosition = int(cadHost().design.size()) * 100;
    recordElement("add", *element, -1);
    return int(cadHost().design.size());
}

int mdlElmdscr_new(MSElementDescr** out, MSElementDescr*, const HostElement* element)
{
    if (!out || !element)
        return 1;
    *out = new MSElementDescr(*element);
    return 0;
}

int mdlElmdscr_createFromVertices(MSElementDescr** out, const HostElement* templ, const DPoint3d* points, int count,
                                  bool closed, int)
{
    if (!out || !points || count < (closed ? 3 : 2))
        return 1;
    auto* d = new MSElementDescr(made(HostElementType::Shape, templ));
    for (int i = 0; i < count; ++i)
        d->points.push_back(toDesign(points[i]));
    *out = d;
    return 0;
}

int mdlElmdscr_createShapeWithHoles(MSElementDescr** out, const MSElementDescr* solid, const MSElementDescr* holes)
{
    if (!out || !solid || !holes)
        return 1;
    auto* d = new MSElementDescr(*solid);
    if (solid->type == HostElementType::Shape) {
        d->type = HostElementType::ShapeWithHoles;
        d->parts = {*solid};
        d->points.clear();
    }
    d->parts.push_back(*holes);
    *out = d;
    return 0;
}

int mdlSurface_revolve(MSElementDescr** out, const MSElementDescr* profile, const DPoint3d* axisPoint, int axisCode,
                       double angle)
{
    if (!out || !profile || axisCode < 0 || axisCode > 2 || angle == 0)
        return 1;
    auto* d = new MSElementDescr(made(HostElementType::SurfaceOfRevolution, profile));
    d->parts = {*profile};
    d->angle = angle;
    d->points = {toDesign(axisPoint ? *axisPoint : DPoint3d{})};
    *out = d;
    return 0;
}

int mdlSurface_project(MSElementDescr** out, const MSElementDescr* profile, const DPoint3d* from, const DPoint3d* to)
{
    if (!out || !profile || !from || !to)
        return 1;
    auto* d = new MSElementDescr(made(HostElementType::SurfaceOfProjection, profile));
    d->parts = {*profile};
    d->vector = {to->x - from->x, to->y - from->y, to->z - from->z};
    *out = d;
    return 0;
}

int mdlElmdscr_setSymbology(MSElementDescr* descr, const int* colour, const int* weight, const int* style)
{
    return mdlElement_setSymbology(descr, colour, weight, style);
}

int mdlElmdscr_setProperties(MSElementDescr* descr, const int* level, const int* elementClass)
{
    return mdlElement_setProperties(descr, level, elementClass);
}

int mdlElmdscr_display(const MSElementDescr* descr, int drawMode) { return mdlElement_display(descr, drawMode); }

int mdlElmdscr_add(const MSElementDescr* descr) { return mdlElement_add(descr); }

void mdlElmdscr_freeAll(MSElementDescr** descr)
{
    if (descr) {
        delete *descr;
        *descr = nullptr;
    }
}

void mdlCurrTrans_begin()
{
    cadHost().transRotations.emplace_back();
    cadHost().transOrigins.emplace_back();
}

void mdlCurrTrans_end()
{
    if (!cadHost().transRotations.empty()) {
        cadHost().transRotations.pop_back();
        cadHost().transOrigins.pop_back();
    }
}

void mdlCurrTrans_translateOrigin(const DPoint3d* origin)
{
    if (!cadHost().transOrigins.empty() && origin)
        cadHost().transOrigins.back() = *origin;
}

void mdlCurrTrans_rotateByRMatrix(const RotMatrix* rotation)
{
    if (!cadHost().transRotations.empty() && rotation)
        cadHost().transRotations.back() = *rotation;
}

void mdlRMatrix_invert(RotMatrix* out, const RotMatrix* in)
{
    // Rotations are orthonormal: the inverse is the transpose.
    RotMatrix t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.form3d[i][j] = in->form3d[j][i];
    *out = t;
}

void mdlRMatrix_rotatePoint(DPoint3d* point, const RotMatrix* rotation)
{
    const auto& m = rotation->form3d;
    DPoint3d p = *point;
    point->x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
    point->y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
    point->z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z;
}

int mdlCell_attachLibrary(const char* path)
{
    cadHostRecord(std::string("attach ") + (path ? path : ""));
    if (!path || !cadHost().cellLibraries.count(path))
        return 1;
    cadHost().attachedLibrary = path;
    return 0;
}

int mdlCell_getElmDscr(MSElementDescr** out, const wchar_t* name, const DPoint3d* origin, const RotMatrix*)
{
    if (!out || !name || !origin)
        return 1;
    auto library = cadHost().cellLibraries.find(cadHost().attachedLibrary);
    if (library == cadHost().cellLibraries.end())
        return 2;
    char narrow[512];
    mdlCnv_convertUnicodeToMultibyte(name, -1, narrow, sizeof narrow);
    auto cell = library->second.find(narrow);
    if (cell == library->second.end())
        return 3;
    auto* d = new MSElementDescr(cell->second);
    d->type = HostElementType::Cell;
    d->name = narrow;
    d->points = {*origin};
    *out = d;
    return 0;
}

int mdlCnv_convertMultibyteToUnicode(const char* in, int inLength, wchar_t* out, int outLength)
{
    if (!in || !out || outLength < 1)
        return 1;
    int n = inLength < 0 ? int(std::strlen(in)) : inLength;
    int i = 0;
    for (; i < n && i < outLength - 1; ++i)
        out[i] = wchar_t(static_cast<unsigned char>(in[i]));
    out[i] = 0;
    return 0;
}

int mdlCnv_convertUnicodeToMultibyte(const wchar_t* in, int inLength, char* out, int outLength)
{
    if (!in || !out || outLength < 1)
        return 1;
    int i = 0;
    for (; (inLength < 0 ? in[i] != 0 : i < inLength) && i < outLength - 1; ++i)
        out[i] = in[i] < 256 ? char(in[i]) : '?';
    out[i] = 0;
    return 0;
}

void mdlSystem_exit(int code, int flag)
{
    cadHost().exitRequested = code;
    cadHostRecord("exit " + std::to_string(code) + " " + std::to_string(flag));
}

void mdlSystem_registerCommandNames(const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        cadHost().commandNames.push_back(names[i]);
}

void mdlSystem_registerCommandNumbers(const unsigned* numbers, int count)
{
    for (int i = 0; i < count; ++i)
        cadHost().commandNumbers.push_back(numbers[i]);
}

void* mdlSystem_setFunction(int which, void* function)
{
    void*& slot = cadHost().systemFunctions[which];
    void* old = slot;
    slot = function;
    return old;
}

void* mdlInput_setMonitorFunction(int, void* function)
{
    void* old = cadHost().inputMonitor;
    cadHost().inputMonitor = function;
    return old;
}

void* mdlInput_setFunction(int, void* function)
{
    void* old = cadHost().inputFunction;
    cadHost().inputFunction = function;
    return old;
}

int mdlResource_openFile(const char* name)
{
    cadHostRecord(std::string("resource ") + (name ? name : ""));
    return cadHost().resourceFileOpens ? 0 : 1;
}

int mdlParse_loadCommandTable() { return cadHost().commandTableLoads ? 0 : 1; }

void mdlState_registerStringIds(int a, int b)
{
    cadHostRecord("stringIds " + std::to_string(a) + " " + std::to_string(b));
}

void mdlDialog_hookPublish(int count, const int* ids, void* const* hooks)
{
    for (int i = 0; i < count; ++i)
        cadHost().dialogHooks[ids[i]] = hooks[i];
}

int mdlCExpression_initializeSet(int, int, int) { return 1; }

int mdlDialog_publishComplexVariable(int, const char* type, const char* name, void* address)
{
    cadHost().publishedVariables[name] = {type, address};
    return 0;
}

int mdlDialog_publishBasicVariable(int, const char* type, const char* name, void* address)
{
    cadHost().publishedVariables[name] = {type, address};
    return 0;
}

int mdlResource_loadFromStringList(char* out, std::size_t space, int list, int entry)
{
    if (!out || space == 0)
        return 1;
    std::snprintf(out, space, "string %d.%d", list, entry);
    return 0;
}

HostMenuBar* mdlDialog_menuBarGetCmdWinP() { return cadHost().hasMenuBar ? &cadHost().menuBar : nullptr; }

int mdlDialog_menuBarInsertMenu(HostMenuBar* bar, int resourceType, int id, int)
{
    if (!bar)
        return 1;
    HostMenu menu;
    menu.resourceType = resourceType;
    menu.id = id;
    menu.title = "resource title";
    bar->menus.push_back(menu);
    return 0;
}

HostMenu* mdlDialog_menuBarFindMenu(HostMenuBar* bar, int resourceType, int id)
{
    if (!bar)
        return nullptr;
    for (HostMenu& menu : bar->menus)
        if (menu.resourceType == resourceType && menu.id == id)
            return &menu;
    return nullptr;
}

int mdlDialog_menuBarDeleteMenu(HostMenuBar* bar, int resourceType, int id)
{
    if (!bar)
        return 1;
    for (auto it = bar->menus.begin(); it != bar->menus.end(); ++it)
        if (it->resourceType == resourceType && it->id == id) {
            bar->menus.erase(it);
            cadHostRecord("menu deleted");
            return 0;
        }
    return 1;
}

int mdlDialog_textPDMItemInsert(HostMenu* menu, const HostMenuItem* item)
{
    if (!menu || !item)
        return 1;
    menu->items.push_back(*item);
    return 0;
}

int mdlDialog_menuBarGetSelection(int* menu, int* item)
{
    if (menu)
        *menu = cadHost().selectedMenu;
    if (item)
        *item = cadHost().selectedItem;
    return 0;
}

const HostMenuItem* mdlDialog_menuBarFindItem(HostMenuBar* bar, int menu, int item)
{
    if (!bar || menu < 0 || menu >= int(bar->menus.size()))
        return nullptr;
    auto& items = bar->menus[menu].items;
    if (item < 0 || item >= int(items.size()))
        return nullptr;
    return &items[item];
}

int mdlDialog_cmdNumQueueExt(int, unsigned number, const char* argument, int, int)
{
    char text[160];
    std::snprintf(text, sizeof text, "queue 0x%08x '%s'", number, argument ? argument : "");
    cadHost().queuedCommands.push_back(text);
    cadHostRecord(text);
    return 0;
}

int mdlInput_sendKeyinFrom(const char* keyin, int priority)
{
    cadHostRecord(std::string("keyin ") + std::to_string(priority) + " " + (keyin ? keyin : ""));
    return 0;
}

const char* mdlSystem_getCurrTaskID() { return "TAMBER"; }

int mdlDialog_find(int id, int) { return cadHost().openDialogs.count(id) && cadHost().openDialogs[id]; }

int mdlDialog_open(int, int id)
{
    if (!cadHost().openableDialogs.count(id) || !cadHost().openableDialogs[id])
        return 0;
    cadHost().openDialogs[id] = true;
    cadHostRecord("dialog opened " + std::to_string(id));
    return 1;
}

void mdlDialog_closeCommandQueue(int dialog) { cadHostRecord("closeCommandQueue " + std::to_string(dialog)); }

void mdlState_startDefaultCommand()
{
    CadHost& host = cadHost();
    host.dataPoint = nullptr;
    host.reset = nullptr;
    host.dynamics = nullptr;
    host.defaultCommand = true;
    cadHostRecord("defaultCommand");
}

void mdlState_startPrimitive(HostDataPointFn dataPoint, HostResetFn reset)
{
    CadHost& host = cadHost();
    host.dataPoint = dataPoint;
    host.reset = reset;
    host.dynamics = nullptr;
    host.defaultCommand = false;
}

void mdlState_setFunction(int which, void* function)
{
    // 0 data point, 1 reset, 2 dynamics.
    CadHost& host = cadHost();
    if (which == 0)
        host.dataPoint = reinterpret_cast<HostDataPointFn>(function);
    else if (which == 1)
        host.reset = reinterpret_cast<HostResetFn>(function);
    else if (which == 2)
        host.dynamics = reinterpret_cast<HostDynamicsFn>(function);
}

void mdlState_dynamicUpdate(HostDynamicsFn dynamics) { cadHost().dynamics = dynamics; }

int mdlSystem_getLock(int lock) { return lock >= 0 && lock < 1024 ? cadHost().locks[lock] : 0; }

void mdlSystem_setLock(int lock, int value)
{
    if (lock >= 0 && lock < 1024)
        cadHost().locks[lock] = value;
}

void mdlSystem_queueIdleCall(void (*call)(void*), void* argument)
{
    std::lock_guard<std::mutex> lock(idleMutex);
    idleCalls.emplace_back(call, argument);
}

void mdlViewManager_addTransientHandler(IViewTransients* handler)
{
    cadHost().transientHandlers.push_back(handler);
}

void mdlViewManager_dropTransientHandler(IViewTransients* handler)
{
    auto& list = cadHost().transientHandlers;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == handler) {
            list.erase(it);
            break;
        }
    cadHostRecord("transients dropped");
}

std::int64_t dlmSystem_callMdlFunction(int descriptor, int function, const HostCallArgs* args)
{
    CadHost& host = cadHost();
    HostCallArgs copy = args ? *args : HostCallArgs{};
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        host.mdlCalls.push_back({{descriptor, function}, copy});
    }
    cadHostRecord("callMdl " + std::to_string(descriptor) + " " + std::to_string(function));
    auto it = host.mdlFunctions.find({descriptor, function});
    return it == host.mdlFunctions.end() ? 0 : it->second(copy);
}

int mdlSelect_isActive() { return cadHost().selection.empty() ? 0 : 1; }

int mdlSelect_returnPositions(const int** positions, int* count)
{
    if (!positions || !count)
        return 1;
    *positions = cadHost().selection.data();
    *count = int(cadHost().selection.size());
    return 0;
}

int mdlView_getLevelDisplay(int view, int level)
{
    for (const auto& hidden : cadHost().hiddenLevels)
        if (hidden.first == view && hidden.second == level)
            return 0;
    return 1;
}

int mdlColor_getColorTable(unsigned char table[256][3])
{
    std::memcpy(table, cadHost().colourTable, sizeof cadHost().colourTable);
    return 0;
}

int mdlLevel_getElementColor(int level)
{
    auto it = cadHost().levelColours.find(level);
    return it == cadHost().levelColours.end() ? 0 : it->second;
}

int mdlLinkage_extractFromElement(const HostElement* element, int (*handler)(const unsigned char*, void*),
                                  void* argument)
{
    if (!element || !handler || element->linkages.empty())
        return 1;
    for (const auto& linkage : element->linkages)
        if (linkage.size() >= 8)
            handler(linkage.data(), argument);
    return 0;
}

int mdlModelRef_getFileName(char* out, int space)
{
    if (!out || space < 1)
        return 1;
    std::snprintf(out, std::size_t(space), "%s", cadHost().modelFileName.c_str());
    return 0;
}

int mdlSystem_abortRequested() { return cadHost().abortRequested ? 1 : 0; }

void mdlOutput_printf(int field, const char* text)
{
    cadHostRecord("printf " + std::to_string(field) + ": " + (text ? text : ""));
}

int mdlScan_count() { return int(cadHost().design.size()); }

const HostElement* mdlElmdscr_read(int index)
{
    if (index < 0 || index >= int(cadHost().design.size()))
        return nullptr;
    return &cadHost().design[std::size_t(index)];
}

const HostElement* mdlElmdscr_readByPosition(int filePosition)
{
    for (const HostElement& e : cadHost().design)
        if (e.filePosition == filePosition)
            return &e;
    return nullptr;
}

int mdlLinear_extract(DPoint3d* points, int* count, const HostElement* element, int most)
{
    if (!points || !count || !element)
        return 1;
    const int n = std::min<int>(int(element->points.size()), most);
    for (int i = 0; i < n; ++i)
        points[i] = element->points[std::size_t(i)];
    *count = n;
    return 0;
}

int mdlBspline_meshSurface(const HostElement* element, double, int* rows, int* columns, const DPoint3d** points)
{
    if (!element || element->meshRows < 2 || element->meshColumns < 2 ||
        element->mesh.size() != std::size_t(element->meshRows) * std::size_t(element->meshColumns))
        return 1;
    *rows = element->meshRows;
    *columns = element->meshColumns;
    *points = element->mesh.data();
    return 0;
}

int mdlKISolid_facetBody(const HostElement* element, int* triangles, const int** facets, const DPoint3d** points)
{
    if (!element || element->facets.empty() || element->facets.size() % 3 != 0)
        return 1;
    *triangles = int(element->facets.size() / 3);
    *facets = element->facets.data();
    *points = element->facetPoints.data();
    return 0;
}

int mdlRefFile_count() { return int(cadHost().references.size()); }

const HostReference* mdlRefFile_get(int index)
{
    if (index < 0 || index >= int(cadHost().references.size()))
        return nullptr;
    return &cadHost().references[std::size_t(index)];
}

void mdlDialog_completionBarOpen(const char* text)
{
    cadHost().completionBarOpen = true;
    cadHostRecord(std::string("completionBar: ") + (text ? text : ""));
}

void mdlDialog_completionBarUpdate(int percent) { cadHost().completionBar.push_back(percent); }

void mdlDialog_completionBarClose()
{
    cadHost().completionBarOpen = false;
    cadHostRecord("completionBar closed");
}

int mdlText_create(HostElement* out, const HostElement* templ, const char* text)
{
    if (!out || !text)
        return 1;
    *out = made(HostElementType::Text, templ);
    out->name = text;
    return 0;
}

int mdlView_getDisplayControl(int view, int control)
{
    return validView(view) && control == 12 ? cadHost().displayControl12[view] : 0;
}

void mdlView_setDisplayControl(int view, int control, int value)
{
    if (validView(view) && control == 12)
        cadHost().displayControl12[view] = value;
}

void mdlState_clear() { cadHostRecord("state cleared"); }

void dlmSystem_displayError(const char* text) { cadHostRecord(std::string("dlmError: ") + (text ? text : "")); }

}  // extern "C"

namespace {
// The host exists from load, so statedataP is never null in a plug-in.
struct HostAtLoad {
    HostAtLoad() { cadHostReset(); }
} hostAtLoad;
}  // namespace
