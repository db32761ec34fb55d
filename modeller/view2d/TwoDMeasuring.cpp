// Measuring in the 2D windows: a run puts the drawing areas of the model's
// 2D windows under one measuring filter; the pointer's scan point is shown
// live in the 3D window, Control opens a full-scale magnifier at the last
// pick, Escape ends the run. The main window's measuring commands start it
// (bubble/ScanViewCommands.cpp, beside the bubble viewer's own measuring).

#include "TwoDrawClass.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/WZCImage.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <iostream>

namespace {

// Non-null while a run is on. As a QPointer it turns null by itself if Qt deletes the filter, so
// each use tests it first.
QPointer<MeasuringLineEventWidget> runFilter;
twoDrawClass_c::MeasuringRoutine runRoutine = nullptr;
int runCount = 0;

// Gives null for a null window; callers test the result, since a 2D window may have no 3D window.
threeDrawClass_c* threeDOf(const twoDrawClass_c* w)
{
    return w ? static_cast<threeDrawClass_c*>(w->getThreeDrawWindow()) : nullptr;
}

void addToFilter(QWidget* area)
{
    // Does nothing outside a run, and an area already listed isn't added twice.
    if (!runFilter || !area || runFilter->isListed(area)) return;
    runFilter->addWidget(area);
    // Without mouse tracking Qt sends move events only while a button is held, and the live point
    // would not follow the pointer.
    area->setMouseTracking(true);
}

void clear3D(threeDrawClass_c* window)
{
    if (!window) return;
    // Both ends are the same point, so the line has no length; the false below switches the pick
    // marker off.
    window->drawMeasuringLine(Vector(0, 0, 0), Vector(0, 0, 0));
    if (OglClass* gl = window->getOglClass()) gl->showPickMarker(Vector(0, 0, 0), false);
}

}  // namespace

// One list for all windows, refilled by the call that opens a run. It holds plain pointers and
// owns none of the windows.
std::vector<twoDrawClass_c*>& twoDrawClass_c::measuringChildWindows()
{
    static std::vector<twoDrawClass_c*> windows;
    return windows;
}

MeasuringLineDataT* twoDrawClass_c::measuringRecord()
{
    // Windows under one 3D window share its record, so a pick made in one is seen by the others.
    // Windows without a 3D window share the single static record below.
    if (threeDrawClass_c* window = threeDOf(this)) return window->getMeasuringLineData();
    static MeasuringLineDataT ownRecord;
    return &ownRecord;
}

// Averages the 5 x 5 block of source pixels round (sx, sy), which smooths the noise of single scan
// points.
Vector twoDrawClass_c::averagedWorldPoint(int sx, int sy)
{
    Vector sum(0, 0, 0);
    int n = 0;
    for (int r = sy - 2; r <= sy + 2; ++r)
        for (int c = sx - 2; c <= sx + 2; ++c) {
            // The block is cut at the image's edge and n counts what is left: at pixel (0, 0) only
            // rows 0..2 and columns 0..2 remain, so the sum is divided by 9.
            if (c < 0 || c >= srcWidth || r < 0 || r >= srcHeight) continue;
            bool ok = false;
            sum = sum + getWorldPoint(r * srcWidth + c, ok);
            ++n;
        }
    if (n == 0) {
        bool ok = false;
        return getWorldPoint(sy * srcWidth + sx, ok);
    }
    return sum * (1.0 / n);
}

// Returns 0 without a routine, otherwise 1 once the pick loop has ended. The call blocks in that
// nested loop while measuringEvent handles the input.
int twoDrawClass_c::startLineMeasuring(MeasuringRoutine routine, int count)
{
    if (!routine) return 0;
    runRoutine = routine;
    runCount = count;
    MeasuringLineDataT* record = measuringRecord();
    record->reset();
    record->state = 0;
    record->exitFlag = false;

    // Only the call that made the filter takes it down. A call made during a run resets the record
    // and enters its own loop, but leaves the filter to the outer call.
    const bool started = !runFilter;
    std::vector<twoDrawClass_c*>& children = measuringChildWindows();
    if (started) {
        // The window goes along as user data, which measuringEvent casts back to twoDrawClass_c.
        runFilter = new MeasuringLineEventWidget(QApplication::instance(), drawingArea, "lineEvent",
                                                 &twoDrawClass_c::measuringEvent, this);
        auto addView = [](scroll_c* view) {
            if (view) addToFilter(view->drawingArea);
        };
        addView(boxChild);
        addView(getScrollParent());
        addView(fullScaleChild);
        children.clear();
        // Scan images are looked for two levels below the root. Nodes of another type, and images
        // without a 2D window, are passed over.
        if (threeDrawClass_c* window = threeDOf(this))
            if (RotVkNode* root = window->getRootNode())
                for (int i = 0; i < root->getChildCount(); ++i)
                    for (int j = 0; root->getChild(i) && j < root->getChild(i)->getChildCount(); ++j) {
                        auto* scanNode = dynamic_cast<ImageNode*>(root->getChild(i)->getChild(j));
                        twoDrawClass_c* other = scanNode ? scanNode->getTwoDWindow() : nullptr;
                        if (!other || other == this) continue;
                        addToFilter(other->drawingArea);
                        children.push_back(other);
                        // The box child of another window gets its own entry, unless it is this
                        // window's box child, which was added above.
                        if (auto* box = dynamic_cast<twoDrawClass_c*>(other->boxChild); box && box != boxChild) {
                            addToFilter(box->drawingArea);
                            children.push_back(box);
                        }
                    }
    }
    if (drawingArea) drawingArea->setMouseTracking(true);
    clear3D(threeDOf(this));

    if (runFilter) runPickLoop();

    // The filter goes first, then the drawing areas that took part are repainted.
    if (started) {
        delete runFilter.data();
        runFilter = nullptr;
        if (drawingArea) drawingArea->update();
        if (scroll_c* parent = getScrollParent(); parent && parent->drawingArea) parent->drawingArea->update();
        for (twoDrawClass_c* other : children)
            if (other->drawingArea) other->drawingArea->update();
        runRoutine = nullptr;
    }
    return 1;
}

// Finds the window whose drawing area received an event; null when no known window has it. endRun
// is set when a window on the way isn't showing a scan image.
twoDrawClass_c* twoDrawClass_c::measuringWindowOf(QObject* widget, bool& endRun)
{
    endRun = false;
    twoDrawClass_c* found = this;
    // From the window found, until the widget is its own drawing area.
    for (int guard = 0; guard < 8 && found; ++guard) {
        // Tested again for the window found in the first pass, so a match is returned only if it
        // shows a scan image itself.
        if (!found->isScanImage()) {
            endRun = true;
            return nullptr;
        }
        if (found->drawingArea == widget) return found;
        // The near relations are tried before the run's list; null entries are skipped in the
        // search below.
        std::vector<twoDrawClass_c*> candidates{dynamic_cast<twoDrawClass_c*>(found->boxChild),
                                                found->parentWindow(),
                                                dynamic_cast<twoDrawClass_c*>(found->fullScaleChild)};
        for (twoDrawClass_c* child : measuringChildWindows()) candidates.push_back(child);
        twoDrawClass_c* next = nullptr;
        for (twoDrawClass_c* c : candidates)
            if (c && c->drawingArea == widget) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        found = next;
    }
    return found;
}

bool twoDrawClass_c::measuringEvent(void* userData, QObject* watched, int type, int detail, int x, int y)
{
    auto* w = static_cast<twoDrawClass_c*>(userData);
    if (!w) return false;
    twoDrawClass_c* target = w;
    // Key events are not matched to a widget: they go to the window that started the run, and
    // measuringKey passes them on to the one last pointed at.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        bool endRun = false;
        target = w->measuringWindowOf(watched, endRun);
        if (endRun) return true;
        if (!target) {
            std::cout << "throwing away event " << type << " for " << static_cast<const void*>(watched) << std::endl;
            return false;
        }
    }
    MeasuringLineDataT* record = w->measuringRecord();
    // Set afresh for each event, so a handler has to clear keepStatus to get its text shown in
    // red.
    record->keepStatus = true;
    record->pickValid = 1;
    std::string text;
    // State 0 takes moves and keys, state 1 only the key release that closes the magnifier. Escape
    // sets state 2, in which no event is handled.
    if (record->state == 0) {
        if (type == QEvent::MouseMove)
            text = target->pickMeasuringPoint(x, y, false);
        else if (type == QEvent::KeyPress)
            text = w->measuringKey(detail);
        else if (type == QEvent::KeyRelease)
            text = w->closeMagnifier();
    } else if (record->state == 1 && type == QEvent::KeyRelease) {
        text = w->closeMagnifier();
    }
    if (!text.empty()) {
        if (record->keepStatus)
            showStatusMessage(text.c_str());
        else
            showStatusMessageColoured(text.c_str(), "red");
    }
    // The flag stays up once Escape has set it, so later events return true as well.
    return record->exitFlag;
}

std::string twoDrawClass_c::pickMeasuringPoint(int x, int y, bool hover)
{
    MeasuringLineDataT* record = measuringRecord();
    // A hover leaves the record alone, so the last real pick and its owner survive it.
    if (!hover) {
        record->keepStatus = true;
        record->owner = this;
        record->pickX = x;
        record->pickY = y;
    }
    int sx = 0, sy = 0;
    bool clamped = false;
    get3Dpixel(x, y, sx, sy, clamped);
    const Vector point = averagedWorldPoint(sx, sy);
    // The validity test takes the row first, then the column, the reverse of get3Dpixel's output
    // order.
    const bool valid = scanImage ? scanImage->isValidAt(sy, sx) != 0 : false;
    if (!hover) record->pickValid = valid ? 1 : 0;
    if (threeDrawClass_c* window = threeDOf(this)) {
        // A real pick draws its line from the scanner position even on an invalid pixel; a hover
        // draws it only on a valid one.
        if (!hover || valid) window->drawMeasuringLine(getScannerPosition(true), point);
        if (OglClass* gl = window->getOglClass()) gl->showPickMarker(point, true);
    }
    return {};
}

std::string twoDrawClass_c::measuringKey(int key)
{
    MeasuringLineDataT* record = measuringRecord();
    auto* owner = static_cast<twoDrawClass_c*>(record->owner);
    if (owner && owner != this) {
        // The stored owner is compared with the windows known to the run before it is used, so a
        // pointer that matches none of them is never followed.
        bool listed = owner == boxChild || owner == getScrollParent() || owner == fullScaleChild;
        for (twoDrawClass_c* child : measuringChildWindows()) listed = listed || child == owner;
        if (listed) return owner->measuringKey(key);
    }
    if (key == Qt::Key_Escape) {
        clear3D(threeDOf(this));
        if (fullScaleChild) {
            // The record must not keep pointing at the magnifier that is deleted next.
            if (record->owner == fullScaleChild) record->owner = nullptr;
            delete fullScaleChild;
        }
        record->reset();
        // Set after the reset, so that it can't overwrite them; measuringEvent returns the flag.
        record->state = 2;
        record->exitFlag = true;
    } else if (key == Qt::Key_Control && scale != 1.0) {
        // The filter is suspended while the magnifier is built and processEvents runs below, and
        // resumed whether or not a child was made.
        suspendMeasuringLineFilter();
        createChildForTargetID(record->pickX, record->pickY);
        if (scroll_c* child = fullScaleChild) {
            addToFilter(child->drawingArea);
            const int w = std::min(visibleWidth(), 200), h = std::min(visibleHeight(), 200);
            child->resizeWindow(w, h);
            // Centres the magnifier on the pick, 100 being half of 200, and keeps it in the
            // visible part: with contentsX 0, a visible width of 500 and a pick at 450, the wanted
            // 350 becomes 300. The inner max keeps the upper bound from falling below the lower
            // one, which std::clamp requires.
            const int cx = std::clamp(record->pickX - 100, contentsX(), std::max(contentsX(), contentsX() + visibleWidth() - w));
            const int cy = std::clamp(record->pickY - 100, contentsY(), std::max(contentsY(), contentsY() + visibleHeight() - h));
            child->move(cx, cy);
            child->show();
            child->hideFrame();
            QApplication::processEvents();
        }
        resumeMeasuringLineFilter();
    }
    return {};
}

std::string twoDrawClass_c::closeMagnifier()
{
    MeasuringLineDataT* record = measuringRecord();
    twoDrawClass_c* owner = this;
    // Follows the recorded owners from this window to the one holding the magnifier; the guard
    // stops a ring of owners after 8 steps.
    for (int guard = 0; guard < 8; ++guard) {
        auto* next = static_cast<twoDrawClass_c*>(owner->measuringRecord()->owner);
        if (!next || next == owner) break;
        if (next->getScrollParent() == owner && owner->fullScaleChild == next) break;  // the magnifier itself
        owner = next;
    }
    if (scroll_c* child = owner->fullScaleChild) {
        record->zoomX = record->zoomY = -1;
        if (record->owner == child) record->owner = nullptr;
        // The drawing area leaves the filter and the record before the child that owns it is
        // deleted.
        if (runFilter && child->drawingArea) runFilter->removeWidget(child->drawingArea);
        delete child;
    }
    // Both constraints are dropped on the key release even when no magnifier was open.
    record->constrainXY = record->constrainZ = false;
    return {};
}
