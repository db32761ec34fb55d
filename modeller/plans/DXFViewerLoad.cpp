// Loading a plan into its widget: the file is read into a new drawing inside
// a hidden off-screen widget whose context shares display lists with the
// visible one, compiled once, and, unless the caller knows the extents,
// measured by rendering it off screen again and again (zoomed in until some
// of it shows near the centre, then boxed from its pixels and zoomed to fit).

#include "DXFReader.h"
#include "core/Seam.h"
#include "DXFViewer.h"

#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <cstdio>
#include <new>

namespace {

// These three hooks stay null until the setters below register them, and each user tests its own
// pointer first, so loading also works with no progress display. The handle is one variable for
// the whole program, filled by the start hook and cleared at the end, so just one loading progress
// can be open at a time.
DXFProgressStart progressStart = nullptr;
DXFProgressStep progressStep = nullptr;
DXFProgressEnd progressEnd = nullptr;
ProgressMeter* progressHandle = nullptr;

// The context a hidden renderer shares its lists with: the program's share
// group when there is one, else the visible widget's own context.
QOpenGLContext* shareContextFor(DXFViewerP* visible)
{
    if (QOpenGLContext* global = QOpenGLContext::globalShareContext())
        return global;
    // The visible widget may have no context yet. The null result then makes openOffscreen create
    // a context that shares with none.
    return visible != nullptr ? visible->context() : nullptr;
}

}  // namespace

// The setters answer the function just stored, not the one it replaces.
DXFProgressStart setDxfProgressStart(DXFProgressStart function) { return progressStart = function; }
DXFProgressStep setDxfProgressStep(DXFProgressStep function) { return progressStep = function; }
DXFProgressEnd setDxfProgressEnd(DXFProgressEnd function) { return progressEnd = function; }

void DXFViewerP::beginLoadingProgress(const char* name)
{
    if (progressStart == nullptr)
        return;
    // The start hook answers 0 for success. With any other answer progressActive is false, and the
    // later step and end calls do nothing.
    progressActive = progressStart(std::string("Loading ") + (name ? name : ""), 50, true, &progressHandle, false) == 0;
    if (progressActive) {
        progressLimit = 50;
        progressCount = 0;
    }
}

void DXFViewerP::stepLoadingProgress()
{
    if (!progressActive || progressStep == nullptr)
        return;
    // The count is passed before it goes up, so the first step reports position 0 of 50.
    progressStep(progressHandle, progressCount, progressLimit, true);
    ++progressCount;
}

void DXFViewerP::endLoadingProgress()
{
    if (!progressActive || progressEnd == nullptr)
        return;
    // The flag goes down before the hook runs, so a step on this widget arriving during that call
    // is ignored.
    progressActive = false;
    progressLimit = progressCount = 0;
    progressEnd(progressHandle);
    progressHandle = nullptr;
}

// Runs on the widget that will show the plan. The corners go both ways: the caller's values are
// used when the extents are known or there is no file, otherwise the search overwrites them. On
// failure the status of createHiddenQGL is passed on, and loaded stays false.
int DXFViewerP::popUp(const char* fileName, const char* displayName, bool extentsKnown, FloatVector& minCorner,
                      FloatVector& maxCorner)
{
    loaded = false;
    // A widget that is given another plan lets go of the one it shows.
    if (drawing != nullptr && !pixmap) {
        // Any GL call made while the drawing is deleted acts on the current context, so this
        // widget's own has to be current first.
        makeContextCurrent();
        delete drawing;
        drawing = nullptr;
    }
    int newListId = 1;
    const int status = createHiddenQGL(fileName, displayName, extentsKnown, minCorner, maxCorner, this, newListId);
    if (status != 0)
        return status;
    // The window starts out equal to the extents. This must wait for the status check, since
    // drawing is only set when the hidden load succeeds.
    drawing->setWindowMinEdgeCorner(minCorner);
    drawing->setWindowMaxEdgeCorner(maxCorner);
    drawing->listId = newListId;
    loaded = true;
    return 0;
}

// Answers 0 on success, -1 when the file cannot be opened, -2 when reading fails, -3 for the
// character set, and -4 for a missing reader, memory or GL context. This widget's drawing and list
// counter change only at the hand-over near the end. That step overwrites the drawing pointer
// without deleting, so the caller must release an earlier plan first, as popUp does.
int DXFViewerP::createHiddenQGL(const char* fileName, const char* displayName, bool extentsKnown,
                                FloatVector& minCorner, FloatVector& maxCorner, DXFViewerP* shareWidget,
                                int& newListId)
{
    newListId = 1;
    DXFReader* reader = sharedReader();
    if (reader == nullptr)
        return -4;
    // It has no parent, so Qt will not delete it: each way out of this function has to.
    auto* hidden = new (std::nothrow) DXFViewerP(true, nullptr);
    if (hidden == nullptr) {
        reportOutOfMemory();
        return -4;
    }
    hidden->setObjectName(QStringLiteral("pixmap"));
    if (!hidden->openOffscreen(shareContextFor(shareWidget), hidden->width(), hidden->height())) {
        runLog << "DXFViewerP::createHiddenQGL ==> No off-screen GL context for " << (displayName ? displayName : "")
               << std::endl;
        delete hidden;
        return -4;
    }
    // The hidden widget is not shown, so the GL set-up is called by hand here instead of waiting
    // for Qt to run initializeGL.
    hidden->setUpGL();
    // Numbering goes on from this widget's counter, so new lists do not reuse the ids it has
    // already counted.
    hidden->listCounter = listCounter;
    // The first plan of the program starts its ids where the share group
    // has none in use, so that they never overwrite another window's lists.
    if (hidden->listCounter == 0) {
        // glGenLists reserves one unused id and answers 0 on failure, in which case the counter
        // stays 0.
        const GLuint base = glGenLists(1);
        if (base != 0)
            hidden->listCounter = static_cast<int>(base);
    }

    auto* plan = new (std::nothrow) DXFDrawing(fileName, 1.0f);
    if (plan == nullptr) {
        reportOutOfMemory();
        runLog << "DXFViewerP::createHiddenQGL ==> Memory allocation failure when attempting to create new DXFDrawing."
               << std::endl;
        delete hidden;
        return -4;
    }
    plan->setViewer(hidden);
    hidden->drawing = plan;
    hidden->makeContextCurrent();
    reader->setGlOwner(hidden);
    reader->setDrawing(plan);
    // Clean-up for failures once the reader is attached. The shared reader outlives this load, so
    // it must drop both pointers. The hidden widget forgets the plan before the plan is deleted,
    // and goes last because its context must still exist while the plan is destroyed.
    auto discard = [&]() {
        reader->setGlOwner(nullptr);
        reader->setDrawing(nullptr);
        hidden->drawing = nullptr;
        hidden->makeContextCurrent();
        delete plan;
        delete hidden;
    };

    // Texts are drawn with the shared reader's font, whatever other reader
    // was made and dropped since.
    DXFText::setFont(reader->getCharsSet());
    if (reader->getCharsSet()->parseCharsSet() != 0) {
        runLog << "DXFViewerP::createHiddenQGL ==> Problem with characters set parser!!" << std::endl;
        discard();
        return -3;
    }
    reader->getMarkers()->build();
    int status = reader->openFile(plan);
    if (status != 0) {
        runLog << "Cannot open the Dxf file. (Error status = " << status << ")" << std::endl;
        discard();
        return -1;
    }
    // Progress starts only after the file has opened, so a missing file shows none. From here on
    // every way out must end it.
    hidden->beginLoadingProgress(displayName);
    status = reader->readFile(0);
    if (status != 0) {
        runLog << "Failure attempting to read Dxf file. (Error status = " << status << ")" << std::endl;
        hidden->endLoadingProgress();
        reader->closeFile();
        discard();
        return -2;
    }
    reader->closeFile();
    // The reader is shared by the whole program and would otherwise keep pointers to a widget that
    // is deleted below.
    reader->setGlOwner(nullptr);
    reader->setDrawing(nullptr);
    // The id is taken after reading, because the counter may have moved on meanwhile. With the
    // counter at 7 the plan is compiled from id 8, and the counter then steps past it.
    newListId = plan->compileGLList(hidden->listCounter + 1, false);
    ++hidden->listCounter;
    hidden->stepLoadingProgress();

    bool known = extentsKnown;
    const char* shown = displayName ? displayName : "";
    // A plan without a file (a model's placeholder plan) has no drawing to
    // measure: searching it could only fail and tell the user so. It keeps
    // the corners its caller gave.
    const bool noDrawing = fileName == nullptr || fileName[0] == '\0';
    if (noDrawing) {
        runLog << "Plan without a drawing: no extents search; BLHC = [" << minCorner.x << ", " << minCorner.y
               << "]; TRHC = [" << maxCorner.x << ", " << maxCorner.y << "]" << std::endl;
    } else if (extentsKnown) {
        runLog << "Extents of " << shown << " from SAT file: BLHC = [" << minCorner.x << ", " << minCorner.y
               << "]; TRHC = [" << maxCorner.x << ", " << maxCorner.y << "]" << std::endl;
    } else {
        // The scale is plan units per pixel, so the width the plan holds now covers 120 pixels at
        // the start: 600 units give a scale of 5. The search zooms in from there.
        plan->setViewScale((plan->maxEdgeCorner.x - plan->minEdgeCorner.x) / 120.0f);
        known = hidden->GXLPixmapFindExtents(minCorner, maxCorner);
        // A failed search does not fail the load. The corners then hold the extents the plan had
        // before the search, the plan is marked as having unknown extents, and the user is told.
        if (known) {
            runLog << "Extents of " << shown << " calculated: BLHC = [" << minCorner.x << ", " << minCorner.y
                   << "]; TRHC = [" << maxCorner.x << ", " << maxCorner.y << "]" << std::endl;
        } else {
            char text[400];
            // A long name is cut so that the text fits the buffer.
            std::snprintf(text, sizeof(text),
                          "Plan \"%s\" has unknown extents.\nFor viewing, please zoom into the Plan manually.", shown);
            showMessage(text, 1);
            runLog << shown << " has unknown extents. For viewing, please zoom into the Plan manually." << std::endl;
        }
    }
    plan->setMinEdgeCorner(minCorner);
    plan->setMaxEdgeCorner(maxCorner);
    plan->setExtentsKnown(known);

    // Hand the drawing and its lists over to this widget.
    plan->setViewer(this);
    hidden->drawing = nullptr;
    drawing = plan;
    // One more than the hidden counter: if that stands at 8, this widget holds 9 and nextListId
    // answers 10.
    listCounter = hidden->listCounter + 1;
    searchRenders = hidden->searchRenders;
    // The progress flag and counts live in the hidden widget, so progress has to be ended through
    // it before it goes.
    hidden->endLoadingProgress();
    delete hidden;
    // The off-screen context went with the hidden widget, so the caller gets this widget's context
    // back as the current one.
    makeContextCurrent();
    return 0;
}

// ---------------------------------------------------------------- extents search

void DXFViewerP::searchRender()
{
    // The drawing was compiled once before the search: each step only
    // replays its list at the new scale.
    ++searchRenders;
    if (!makeContextCurrent())
        return;
    dxfOGLDraw();
    glFinish();
    const int w = viewWidth(), h = viewHeight();
    // Four bytes per pixel: a view of 600 x 400 needs 960000 bytes.
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Rows must follow each other without padding, since the pixel tests index with row * w + col.
    // Row 0 is the bottom row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// Tests a square ring around the centre: 15 x 15 pixels without the inner 7 x 7. Something drawn
// only within 3 pixels of the centre does not count, so the zoom goes on until the drawing reaches
// further out.
bool DXFViewerP::ringHasDrawnPixel() const
{
    const int w = viewWidth(), h = viewHeight();
    const int hw = w / 2, hh = h / 2;
    // Four strips of 44 pixels as {first column, last column, first row, last row}, all inclusive,
    // laid like a pinwheel so that they cover the ring without overlap. In a 600 x 400 view they
    // span columns 293 to 307 and rows 193 to 207.
    const int fields[4][4] = {{hw - 7, hw - 4, hh - 3, hh + 7},
                              {hw - 3, hw + 7, hh + 4, hh + 7},
                              {hw + 4, hw + 7, hh - 7, hh + 3},
                              {hw - 7, hw + 3, hh - 7, hh - 4}};
    for (const auto& f : fields)
        for (int row = f[2]; row <= f[3]; ++row)
            for (int col = f[0]; col <= f[1]; ++col) {
                // In a very small view the ring can reach past the edge, where there are no pixels
                // to read.
                if (col < 0 || col >= w || row < 0 || row >= h)
                    continue;
                const unsigned char* p = &pixels[(static_cast<size_t>(row) * w + col) * 4];
                // Any colour other than black counts as drawn, and alpha is ignored. This relies
                // on a black background.
                if (p[0] != 0 || p[1] != 0 || p[2] != 0)
                    return true;
            }
    return false;
}

bool DXFViewerP::drawnBox(int& minCol, int& maxCol, int& minRow, int& maxRow) const
{
    const int w = viewWidth(), h = viewHeight();
    // The bounds start inside out, so the first drawn pixel sets all four. If maxCol is still -1
    // afterwards, nothing was drawn.
    minCol = w;
    maxCol = -1;
    minRow = h;
    maxRow = -1;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const unsigned char* p = &pixels[(static_cast<size_t>(row) * w + col) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            if (col < minCol)
                minCol = col;
            if (col > maxCol)
                maxCol = col;
            if (row < minRow)
                minRow = row;
            if (row > maxRow)
                maxRow = row;
        }
    if (maxCol < 0) {
        // Nothing drawn: a box of one pixel at the centre.
        minCol = maxCol = w / 2;
        minRow = maxRow = h / 2;
        return false;
    }
    return true;
}

// Turns a pixel box into plan coordinates: window centre plus scale times the distance from the
// middle of the view. With centre x 100, scale 0.5 and a view 600 wide, columns 280 to 340 become
// x 90 to 120.
void DXFViewerP::extentsFromBox(int minCol, int maxCol, int minRow, int maxRow, bool redrawAfter)
{
    const FloatVector cw = drawing->getWindowCentre();
    const double s = drawing->getViewScale();
    const double w = viewWidth(), h = viewHeight();
    drawing->setMinEdgeCorner(FloatVector(static_cast<float>(cw.x + s * (minCol - w * 0.5)),
                                          static_cast<float>(cw.y + s * (minRow - h * 0.5)), cw.z));
    drawing->setMaxEdgeCorner(FloatVector(static_cast<float>(cw.x + s * (maxCol - w * 0.5)),
                                          static_cast<float>(cw.y + s * (maxRow - h * 0.5)), cw.z));
    if (redrawAfter && makeContextCurrent())
        dxfOGLDraw();
}

// Sanity test after a zoom: the scale must not be coarser than at the start, and the window must
// lie within the starting extents, where touching the edge is allowed.
bool DXFViewerP::searchCheck(float s0, const FloatVector& e0min, const FloatVector& e0max) const
{
    if (drawing->getViewScale() > s0)
        return false;
    const FloatVector lo = drawing->getWindowMinEdgeCorner(), hi = drawing->getWindowMaxEdgeCorner();
    return lo.x >= e0min.x && lo.y >= e0min.y && hi.x <= e0max.x && hi.y <= e0max.y;
}

// Rescales so that the longer side of the box, times factor, fills the view on that axis. A box
// 200 x 50 at scale 3 in a view 600 wide, with factor 1.2, gives 3 * 240 / 600 = 1.2, so its 600
// units then take 500 of the 600 pixels.
void DXFViewerP::searchFit(int w, int h, float factor)
{
    const int size = w > h ? w : h;
    const int side = w > h ? viewWidth() : viewHeight();
    drawing->setViewScale(drawing->getViewScale() * static_cast<float>(size) * factor / static_cast<float>(side));
    if (makeContextCurrent())
        dxfOGLDraw();
}

// Works on the drawing in steps, and a phase that fails stores its name in phase, which makes all
// later phases skip. Only x and y of the corners are written; their z stays the caller's.
bool DXFViewerP::GXLPixmapFindExtents(FloatVector& minCorner, FloatVector& maxCorner)
{
    searchRenders = 0;
    if (drawing == nullptr)
        return false;
    // The starting scale and corners are the limits for searchCheck, and the corners are also what
    // a failure puts back.
    const float s0 = drawing->getViewScale();
    const FloatVector e0min = drawing->getMinEdgeCorner(), e0max = drawing->getMaxEdgeCorner();
    int outerLoop = 0, innerLoop = 0;
    const char* phase = nullptr;
    int minCol = 0, maxCol = 0, minRow = 0, maxRow = 0;
    auto tickGrowing = [&]() {
        if (!progressActive)
            return;
        // The number of zoom steps is not known beforehand, so the limit moves along: when the
        // count reaches 51 of 50, the limit becomes 60.
        if (progressCount > progressLimit)
            progressLimit += 10;
        stepLoadingProgress();
    };

    // Phase 1: grow until something shows in the ring, box it, recentre.
    int w = 0, h = 0;
    for (;;) {
        // Either side of the box reaching 11 pixels ends the growing: the height is tested here on
        // the next round, the width at the end of the current one.
        if (h >= 11 && outerLoop > 0)
            break;
        innerLoop = 0;
        bool found = false;
        while (!found) {
            tickGrowing();
            drawing->zoomIn();
            searchRender();
            found = ringHasDrawnPixel();
            ++innerLoop;
            // At most 160 renders per box: the 161st fails the search even if it found something.
            if (innerLoop > 160) {
                phase = "1A";
                break;
            }
        }
        // The break above leaves only the inner loop; this one leaves the outer loop before an
        // unusable box is measured.
        if (phase != nullptr)
            break;
        drawnBox(minCol, maxCol, minRow, maxRow);
        // Both bounds are inclusive, hence the + 1: columns 290 to 309 are 20 wide.
        w = maxCol - minCol + 1;
        h = maxRow - minRow + 1;
        extentsFromBox(minCol, maxCol, minRow, maxRow, true);
        ++outerLoop;
        // Tested before the width, so an eleventh box fails the search whatever its size.
        if (outerLoop > 10) {
            phase = "1B";
            break;
        }
        if (w >= 11)
            break;
    }
    // Phase 2: coarse blow-up.
    if (phase == nullptr) {
        // Exactly four steps remain, one in each of phases 2 and 3 and two in phase 4. With the
        // count at 30 the limit becomes 34 and the count ends there.
        if (progressActive)
            progressLimit = progressCount + 4;
        stepLoadingProgress();
        // In a box only 11 pixels long one pixel is about 9 percent, so this first fit leaves a
        // wide margin: the box takes about 83 percent of the view.
        searchFit(w, h, 1.2f);
        if (!searchCheck(s0, e0min, e0max))
            phase = "2";
    }
    // Phase 3: box again.
    if (phase == nullptr) {
        stepLoadingProgress();
        searchRender();
        // At the finer scale a pixel covers fewer plan units, so this box is more exact than the
        // one from phase 1.
        drawnBox(minCol, maxCol, minRow, maxRow);
        w = maxCol - minCol + 1;
        h = maxRow - minRow + 1;
        extentsFromBox(minCol, maxCol, minRow, maxRow, true);
        if (!searchCheck(s0, e0min, e0max))
            phase = "3";
    }
    // Phase 4: fine blow-up and the final box.
    if (phase == nullptr) {
        stepLoadingProgress();
        // Uses the box of phase 3, and the smaller factor lets it take about 91 percent of the
        // view.
        searchFit(w, h, 1.1f);
        if (!searchCheck(s0, e0min, e0max))
            phase = "4";
    }
    if (phase == nullptr) {
        stepLoadingProgress();
        searchRender();
        drawnBox(minCol, maxCol, minRow, maxRow);
        // No render follows, so the redraw is left out.
        extentsFromBox(minCol, maxCol, minRow, maxRow, false);
        minCorner = FloatVector(drawing->minEdgeCorner.x, drawing->minEdgeCorner.y, minCorner.z);
        maxCorner = FloatVector(drawing->maxEdgeCorner.x, drawing->maxEdgeCorner.y, maxCorner.z);
        return true;
    }
    // innerLoop restarts for each box, so the number logged belongs to the last round only.
    runLog << "DXFViewerP::GXLPixmapFindExtents() ==> Failed during PHASE " << phase << " (outerLoop " << outerLoop
           << ", innerLoop " << innerLoop << ") for file " << drawing->getFileName()
           << ". PLEASE REPORT THIS MESSAGE TO Pyx Software SUPPORT. THANK YOU." << std::endl;
    minCorner = FloatVector(e0min.x, e0min.y, minCorner.z);
    maxCorner = FloatVector(e0max.x, e0max.y, maxCorner.z);
    drawing->setMinEdgeCorner(e0min);
    drawing->setMaxEdgeCorner(e0max);
    return false;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The listings hold functions rather than values because they are built during static
// initialisation, when the hooks are normally still null; the pointer is read when the check runs.
const SeamListing listedSeam1("setDxfProgressStart", [] { return static_cast<bool>(progressStart); });
const SeamListing listedSeam2("setDxfProgressStep", [] { return static_cast<bool>(progressStep); });
const SeamListing listedSeam3("setDxfProgressEnd", [] { return static_cast<bool>(progressEnd); });
}  // namespace
