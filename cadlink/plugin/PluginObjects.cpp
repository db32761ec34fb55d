#include "Plugin.h"

#include "cadlink/LinkClashList.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int total = 0, counter = 0;

void progress()
{
    if (total > 0)
        mdlDialog_completionBarUpdate(counter * 100 / total);
}

void addObject(const HostElement& e, int* objects)
{
    addElementWithFlush(e, objects, "irrelevant", e.filePosition);
}

std::int32_t levelView()
{
    std::int32_t v = 0;
    std::memcpy(&v, statedataP + kHostStateLevelView, 4);
    return v;
}

void objectsStart(bool volume)
{
    total = counter = 0;
    clearObjectList();
    if (volume) {
        clearClashList();
        clearClashNames();
    }
    clashCommonStart();
    clashNamesWanted = false;
}

void finalSend()
{
    progress();
    if (getNumberOfObjectsInList() > 0) {
        sendClashBatch();
        resetCL();
    }
    mdlOutput_printf(2, "Processing Complete");
}

bool centreInCube(const HostElement& e, double cx, double cy, double cz, double h)
{
    if (e.points.empty())
        return false;
    DPoint3d lo = e.points[0], hi = e.points[0];
    for (const DPoint3d& p : e.points) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    const double s = uorsPerMetre(nullptr);
    const double c[3] = {(lo.x + hi.x) / 2 / s, (lo.y + hi.y) / 2 / s, (lo.z + hi.z) / 2 / s};
    const double want[3] = {cx, cy, cz};
    for (int a = 0; a < 3; ++a)
        if (!(want[a] - h < c[a] && c[a] < want[a] + h))
            return false;
    return true;
}

// Each displayed reference: its elements, then its list when it holds any.
template <typename Accept>
void referenceObjects(int* objects, Accept accept)
{
    for (int r = 0; r < mdlRefFile_count(); ++r) {
        const HostReference* reference = mdlRefFile_get(r);
        if (!reference || !reference->displayed)
            continue;
        resetCL();
        for (const HostElement& e : reference->elements) {
            if (!isClashableElement(e) || !accept(e))
                continue;
            setClashColourIndex(e.colour, e.level, false);
            addElementWithFlush(e, objects, reference->fileName.c_str(), e.filePosition);
            ++counter;
            progress();
        }
        // Sent whenever objects are waiting: a count that happens to be a
        // whole batch would otherwise leave the reference's last objects
        // unsent when the next reference resets the list.
        if (referenceListNeedsSend())
            sendClashBatch();
    }
}

int countTotal()
{
    int n = mdlScan_count();
    for (int r = 0; r < mdlRefFile_count(); ++r) {
        const HostReference* reference = mdlRefFile_get(r);
        if (!reference || !reference->displayed)
            continue;
        for (const HostElement& e : reference->elements) {
            if (scanProgressCheck())
                break;
            n += isClashableElement(e);
        }
    }
    return n;
}

void setDisplayControlEverywhere()
{
    bool changed = false;
    for (int v = 0; v < kLinkViewCount; ++v)
        if (mdlView_isActive(v) && !mdlView_getDisplayControl(v, 12)) {
            mdlView_setDisplayControl(v, 12, 1);
            changed = true;
        }
    if (changed)
        updateActiveViews();
}

void addElement(HostElement& e, int colour, int weight, int elementClass)
{
    mdlElement_setSymbology(&e, &colour, &weight, nullptr);
    mdlElement_setProperties(&e, &optionsLayerNumber, &elementClass);
    mdlElement_display(&e, 0);
    mdlElement_add(&e);
}

void line(const DPoint3d& a, const DPoint3d& b, int colour, int weight, int elementClass = 0)
{
    const DPoint3d ends[2] = {a, b};
    HostElement e;
    if (mdlLine_create(&e, nullptr, ends) == 0)
        addElement(e, colour, weight, elementClass);
}

}  // namespace

bool referenceListNeedsSend() { return getNumberOfObjectsInList() > 0; }

void showAllObjects(int allLevels)
{
    objectsStart(false);
    total = countTotal();
    if (total < 1)
        return;
    mdlDialog_completionBarOpen(clashMode == 3 ? "Show Objects In Bubble Processing, please wait..."
                                               : "Show Objects Processing, please wait...");
    int objects = 0;
    for (int i = 0; i < mdlScan_count(); ++i, ++counter) {
        progress();
        const HostElement* e = mdlElmdscr_read(i);
        if (e && isClashableElement(*e) && (allLevels || mdlView_getLevelDisplay(levelView(), e->level)))
            addObject(*e, &objects);
    }
    finalSend();
    referenceObjects(&objects, [](const HostElement&) { return true; });
    mdlDialog_completionBarClose();
}

void showObjects(int allLevels)
{
    if (!mdlSelect_isActive()) {
        showAllObjects(allLevels);
        return;
    }
    objectsStart(false);
    const int* positions = nullptr;
    int count = 0;
    mdlSelect_returnPositions(&positions, &count);
    if (count < 1)
        return;
    mdlDialog_completionBarOpen(clashMode == 3 ? "Show Selected Objects In Bubble Processing, please wait..."
                                               : "Show Selected Objects Processing, please wait...");
    int objects = 0;
    for (int i = 0; i < count; ++i) {
        mdlDialog_completionBarUpdate(i * 100 / count);
        const HostElement* e = mdlElmdscr_readByPosition(positions[i]);
        if (e && isClashableElement(*e) && (allLevels || mdlView_getLevelDisplay(levelView(), e->level)))
            addObject(*e, &objects);
    }
    finalSend();
    mdlDialog_completionBarClose();
}

void showSelectedObjects()
{
    if (!mdlSelect_isActive()) {
        mdlDialog_openMessageBox(-97, "Nothing Selected\n", -13);
        return;
    }
    clearObjectList();
    clearClashList();
    clearClashNames();
    clashCommonStart();
    const int* positions = nullptr;
    int count = 0;
    mdlSelect_returnPositions(&positions, &count);
    for (int i = 0; i < count; ++i) {
        const HostElement* e = mdlElmdscr_readByPosition(positions[i]);
        if (!e)
            continue;
        resetCL();
        clNewList(i + 1);
        clMaxMin3d(-100, -100, -100);
        clMaxMin3d(100, 100, 100);
        facetSolidForList(*e);
        clEndList();
        serverObjectsSync();
    }
}

void volumeSelectionOnBubble(double cx, double cy, double cz, double h)
{
    objectsStart(true);
    total = countTotal();
    if (total < 1)
        return;
    mdlDialog_completionBarOpen("Volume Selection on Bubble Processing, please wait...");
    int objects = 0;
    for (int i = 0; i < mdlScan_count(); ++i, ++counter) {
        progress();
        const HostElement* e = mdlElmdscr_read(i);
        if (e && centreInCube(*e, cx, cy, cz, h) && isClashableElement(*e))
            addObject(*e, &objects);
    }
    finalSend();
    referenceObjects(&objects, [&](const HostElement& e) { return centreInCube(e, cx, cy, cz, h); });
    mdlDialog_completionBarClose();
}

void drawTieIn(const DPoint3d& position, const DPoint3d& v, const char* name, int kind)
{
    DPoint3d p;
    linkPointToDesign(&position, &p, uorsPerMetre(nullptr));
    const double s = uorsPerMetre(nullptr);
    auto along = [&](double k) { return DPoint3d{p.x - k * s * v.x, p.y - k * s * v.y, p.z - k * s * v.z}; };
    if (kind == 3 || kind == 7 || kind == 29) {
        line(p, along(0.4), 1, 0, 2);
        const DPoint3d tip = along(0.2);
        HostElement cone;
        if (mdlCone_create(&cone, nullptr, 0.1 * s, 0, &p, &tip, nullptr) == 0)
            addElement(cone, 1, 2, 2);
    } else if (kind == 30 || kind == 31) {
        const double d = 0.2 * s * v.z;
        const DPoint3d zLo{p.x, p.y, p.z - d}, zHi{p.x, p.y, p.z + d};
        const DPoint3d xLo{p.x - d, p.y, p.z}, xHi{p.x + d, p.y, p.z};
        if (kind == 30) {
            line(zLo, zHi, 1, 2);
            line(xLo, xHi, 1, 2);
            const DPoint3d tl{p.x - d, p.y, p.z + d}, tr{p.x + d, p.y, p.z + d};
            const DPoint3d bl{p.x - d, p.y, p.z - d}, br{p.x + d, p.y, p.z - d};
            line(tl, tr, 1, 2);
            line(bl, br, 1, 2);
            line(tr, br, 1, 2);
            line(tl, bl, 1, 2);
        } else {
            line(zLo, zHi, 1, 2);
            line(xLo, xHi, 3, 2);
            line({p.x, p.y - d, p.z}, {p.x, p.y + d, p.z}, 2, 2);
        }
    } else {
        return;
    }
    if (name && name[0]) {
        HostElement text;
        if (mdlText_create(&text, nullptr, name) == 0) {
            text.points = {p};
            mdlElement_setProperties(&text, &optionsLayerNumber, nullptr);
            mdlElement_display(&text, 0);
            mdlElement_add(&text);
        }
    }
}

void showTieIns()
{
    int count = 0;
    getNoTieIns(&count);
    if (count <= 0) {
        mdlDialog_openMessageBox(-97, "No TieIns To Show\n", 1);
        return;
    }
    // Room for every item a reply may carry, so no reply writes past it.
    static double positions[kLinkMaxTieIns][3], vectors[kLinkMaxTieIns][3], values[kLinkMaxTieIns];
    char name1[256], name2[260];
    for (int t = 0; t < count; ++t) {
        int kind = 0;
        name1[0] = name2[0] = '\0';
        const int items = getNextTieIn(positions, vectors, values, name1, name2, &kind, sizeof name1);
        for (int j = 0; j < items && j < kLinkMaxTieIns; ++j) {
            const DPoint3d p{positions[j][0], positions[j][1], positions[j][2]};
            const DPoint3d v{vectors[j][0], vectors[j][1], vectors[j][2]};
            drawTieIn(p, v, j == 0 ? name1 : name2, kind);
        }
    }
    setDisplayControlEverywhere();
    mdlDialog_openMessageBox(-97, "Show TieIns Complete\n", 1);
}

bool showBubbleAtPoint()
{
    std::int32_t view = 0;
    std::memcpy(&view, statedataP + kHostStateView, 4);
    syncViewpoint(view);
    DPoint3d p;
    if (!pickScanPointUnderCursor(&p))
        return false;
    char text[200];
    std::snprintf(text, sizeof text, "showBubble %f %f %f\n", p.x, p.y, p.z);
    int reply = 0;
    sendParametres(text, &reply);
    mdlState_clear();
    mdlState_startDefaultCommand();
    return true;
}

void fitPipeAtPoint()
{
    importSymbology().solidLevel = optionsLayerNumber;
    DPoint3d p;
    if (!pickScanPointUnderCursor(&p))
        return;
    double a[3], b[3], value = 0;
    fitPipe(p.x, p.y, p.z, a, b, &value);
    const DPoint3d first{a[0], a[1], a[2]}, second{b[0], b[1], b[2]};
    createPipeOrConeElement(&first, &second, value, value, 2);
    setDisplayControlEverywhere();
}

namespace {

constexpr int kLassoMost = 1000;
DPoint3d lassoVertices[kLassoMost];
int lassoCount = 0;
int lassoView = -1;
int lassoStartView = -1;
bool firstVertex = true, firstSegment = true;
double startPixel[2] = {0, 0};
DPoint3d lastEnd;

std::int32_t cursorView()
{
    std::int32_t v = 0;
    std::memcpy(&v, statedataP + kHostStateView, 4);
    return v;
}

DPoint3d cursorPoint()
{
    double x = 0, y = 0;
    std::memcpy(&x, statedataP + kHostStateCursorX, 8);
    std::memcpy(&y, statedataP + kHostStateCursorY, 8);
    DPoint3d p;
    mdlView_screenToPoint(&p, cursorView(), x, y);
    return p;
}

void segment(const DPoint3d&, const DPoint3d&)
{
    HostWindow* window = mdlWindow_viewWindowGet(lassoView < 0 ? 0 : lassoView);
    mdlWindow_lineStyleSet(window, 0, 7, 1, 1);
    const HostRect line{0, 0, 0, 0};
    mdlWindow_lineDraw(window, &line);
}

void lassoDynamics()
{
    if (lassoView < 0)
        lassoView = cursorView();
    if (firstVertex) {
        mdlView_screenToPoint(&lassoVertices[0], lassoView, startPixel[0], startPixel[1]);
        firstVertex = false;
    }
    if (cursorView() != lassoStartView)
        return;
    const DPoint3d p = cursorPoint();
    if (!firstSegment)
        segment(lassoVertices[lassoCount], lastEnd);  // erase the last rubber band
    segment(lassoVertices[lassoCount], p);
    lastEnd = p;
    firstSegment = false;
}

void finishLasso()
{
    mdlState_dynamicUpdate(nullptr);
    if (lassoCount >= 1) {
        lassoVertices[lassoCount + 1] = lassoVertices[0];
        segment(lassoVertices[lassoCount], lassoVertices[0]);
        syncViewAndPicture(lassoView);
        initSendingLassoPoints(lassoCount + 1);
        const DPoint3d o = linkGlobalOrigin();
        const double s = uorsPerMetre(nullptr);
        for (int i = 0; i <= lassoCount; ++i)
            sendLassoPoint((lassoVertices[i].x - o.x) / s * 1000, (lassoVertices[i].y - o.y) / s * 1000,
                           (lassoVertices[i].z - o.z) / s * 1000);
        finishSendingLassoPoints(lassoDensityCode(optionsDensity));
    }
    mdlView_updateSingle(lassoView < 0 ? 0 : lassoView);
    mdlState_startDefaultCommand();
}

void lassoDataPoint()
{
    if (lassoView < 0)
        lassoView = cursorView();
    if (cursorView() != lassoView || lassoCount >= 998) {
        finishLasso();
        return;
    }
    if (firstVertex) {
        mdlView_screenToPoint(&lassoVertices[0], lassoView, startPixel[0], startPixel[1]);
        firstVertex = false;
    }
    lassoVertices[++lassoCount] = cursorPoint();
    firstSegment = true;
    mdlState_dynamicUpdate(&lassoDynamics);
}

}  // namespace

void lassoSelection()
{
    lassoCount = 0;
    firstVertex = firstSegment = true;
    lassoView = -1;
    lassoStartView = cursorView();
    std::memcpy(&startPixel[0], statedataP + kHostStateCursorX, 8);
    std::memcpy(&startPixel[1], statedataP + kHostStateCursorY, 8);
    mdlState_startPrimitive(&lassoDataPoint, &finishLasso);
    mdlState_dynamicUpdate(&lassoDynamics);
}

namespace {

bool carries(const HostElement& e, int first, int key)
{
    int f = 0, kind = 0, k = 0;
    return elementLinkIds(e, &f, &kind, &k) && f == first && k == key;
}

void highlightClashElements(int first, int key)
{
    if (clashNamesWanted) {
        char name[512];
        mdlModelRef_getFileName(name, sizeof name);
        setClashFileName(name);
    }
    for (int i = 0; i < mdlScan_count(); ++i) {
        const HostElement* e = mdlElmdscr_read(i);
        if (!e || !isClashableElement(*e))
            continue;
        if (e->typeNumber != 2) {
            if (carries(*e, first, key))
                mdlElmdscr_display(e, 2);
            continue;
        }
        bool match = false;
        for (const HostElement& part : e->parts)
            match |= part.typeNumber == 22 && carries(part, first, key);
        if (match)
            for (const HostElement& part : e->parts)
                if (part.typeNumber == 18 || part.typeNumber == 19 || part.typeNumber == 23)
                    mdlElmdscr_display(&part, 2);
    }
    mdlOutput_printf(2, "Processing Complete");
}

}  // namespace

void zoomToClashOfInterest()
{
    std::int32_t view = 0;
    std::memcpy(&view, statedataP + kHostStateView, 4);
    double p1[3] = {}, p2[3] = {}, p3[3] = {};
    int first = 0, second = 0;
    getClashOfInterest(p1, p2, p3, &first, &second);
    const double s = uorsPerMetre(nullptr);
    DPoint3d centre, lo, hi;
    const DPoint3d a{p1[0], p1[1], p1[2]}, b{p2[0], p2[1], p2[2]}, c{p3[0], p3[1], p3[2]};
    linkPointToDesign(&a, &centre, s);
    linkPointToDesign(&b, &lo, s);
    linkPointToDesign(&c, &hi, s);
    zoomViewToBox(view, lo, hi, centre);
    if (first != 0 && second != 0)
        highlightClashElements(first, second);
}
