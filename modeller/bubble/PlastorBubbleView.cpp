// The modelling bubble view: its model overlay, its recorded view positions
// and the saved picture.

#include "modeller/bubble/BubbleAnnotationLabels.h"
#include "modeller/bubble/BubbleTargetIdentification.h"
#include "modeller/bubble/BubbleThreeD.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/model/support/VxCursor.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"
#include "core/TextFunctions.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/model/ImageNode.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

// The leading number of a field (0 without one), as the stream reads it.
template <typename T> T leadingNumber(const std::string& field)
{
    // Text after the number is ignored and white space before it skipped: "12abc" gives 12, and
    // "3.7" read as an int gives 3. An empty field, a word, or a number too large for T gives 0.
    std::istringstream in(field);
    T value{};
    if (!(in >> value)) return T{};
    return value;
}

// Whether every byte of the text went to the descriptor.
bool writeAll(int fd, const std::string& text)
{
    // A write may take fewer bytes than it was offered, so each round goes on from what has been
    // done. An interrupted call is repeated, and any other failure ends the loop with errno still
    // telling the cause. An empty text succeeds without a write.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

PlastorBubbleView::~PlastorBubbleView()
{
    // The zoom window goes before the view it magnifies.
    delete zoomView;
    zoomView = nullptr;
    // The overlay takes its GL widget with it.
    overlayWidget = nullptr;
    modelOverlay3D.reset();
    if (joinedCursorStack) {
        // The cursor is popped while this view still belongs to the stack; only then does the view
        // leave it.
        if (targetMode) joinedCursorStack->popCursor();
        joinedCursorStack->removeWidget(this);
    }
}

// Only empty hooks are filled, so functions put in earlier stay and a repeated call changes
// nothing. The answer is always true.
bool PlastorBubbleView::installOverlayHooks()
{
    BubbleViewHooks& hooks = bubbleViewHooks();
    if (!hooks.modelOverlayToggled) hooks.modelOverlayToggled = &PlastorBubbleView::overlayToggled;
    if (!hooks.hasModelOverlay) hooks.hasModelOverlay = &PlastorBubbleView::hasModelOverlayOf;
    return true;
}

void PlastorBubbleView::overlayToggled(TvBubbleView* view, bool shown)
{
    if (auto* plastor = qobject_cast<PlastorBubbleView*>(view)) plastor->showOverlay(shown);
}

// True from the first showing on, also while the overlay is hidden, because showOverlay(false)
// hides the widget and keeps the overlay.
bool PlastorBubbleView::hasModelOverlayOf(TvBubbleView* view)
{
    auto* plastor = qobject_cast<PlastorBubbleView*>(view);
    return plastor && plastor->modelOverlay3D != nullptr;
}

void PlastorBubbleView::showOverlay(bool shown)
{
    if (!shown) {
        if (overlayWidget) overlayWidget->hide();
        renderImage();
        update();
        return;
    }
    // The overlay is made at the first showing and kept for later ones. It draws the model of the
    // scan node's 3D window, or of the active 3D window when the node is missing or has none.
    if (!modelOverlay3D) {
        auto* node = static_cast<ImageNode*>(getScanNode());
        threeDrawClass_c* window = node && node->getWindow() ? node->getWindow() : activeThreeDrawWindow();
        modelOverlay3D = std::make_unique<BubbleThreeD>(this, this, window);
        overlayWidget = modelOverlay3D->getGlWidget();
        // The palette was made before the overlay existed.
        buildPalettes(contrastSlopeLow, contrastSlopeMiddle);
    }
    // Size and field of view are handed over at every showing, since viewChanged leaves an overlay
    // that is not painting alone and it would otherwise come back with old values.
    modelOverlay3D->setFieldOfView(getVerticalFieldOfView());
    modelOverlay3D->resizeTo(getViewWidth(), getViewHeight());
    modelOverlay3D->setNeedsCameraUpdate();
    modelOverlay3D->requestVisibleMarks();
    overlayWidget->setGeometry(0, 0, getViewWidth(), getViewHeight());
    overlayWidget->show();
    overlayWidget->update();
}

// The zoom list is filled once, at the first change of a view that has a viewer. After that each
// change updates the zoom shown on the frame, and the overlay's camera when the overlay is
// painting. Zoom windows skip the list and the frame.
void PlastorBubbleView::viewChanged()
{
    if (!isZoomWindow() && maskSource) {
        if (!comboFilled) {
            // The flag is set before the work, so that a change of view made by setInitialZoom
            // cannot start this block a second time.
            comboFilled = true;
            // A child window opens at the zoom that shows its crop.
            if (maskSource->isChild()) setInitialZoom();
            fillZoomCombo();
        }
        if (BackingFrame* frame = maskSource->getFrame()) {
            std::ostringstream zoomText;
            zoomText << getZoom();
            frame->setTopIcon(QString::fromStdString(zoomText.str()));
        }
    }
    if (!modelOverlay3D || !isModelOverlayPainting()) return;
    modelOverlay3D->setFieldOfView(getVerticalFieldOfView());
    modelOverlay3D->setNeedsCameraUpdate();
    if (overlayWidget) overlayWidget->update();
}

// Fits a width of at most 600 window pixels. A crop from column 100 to 1300 and row 0 to 400 is
// 1200 by 400, so s is 0.5, the frame becomes 600 by 200 and the zoom 2, meaning two picture
// pixels to one window pixel. A width of 300 keeps s at 1 and so zoom 1.
void PlastorBubbleView::setInitialZoom()
{
    int w = getViewWidth(), h = getViewHeight();
    BubbleViewer* viewer = owningViewer();
    if (viewer) {
        // A crop side below 0 means no crop in that direction, and the view's own width or height
        // is used there.
        int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
        viewer->getCropBox(c0, c1, r0, r1);
        if (c0 >= 0 && c1 >= 0) w = std::abs(c1 - c0);
        if (r0 >= 0 && r1 >= 0) h = std::abs(r1 - r0);
    }
    const double s = w > 0 && w < 10000 ? std::min(1.0, 600.0 / w) : 1.0;
    int targetWidth = int(w * s), targetHeight = int(h * s);
    if (const GlobalVariables* options = currentOptions()) {
        const bool flat = isFlatView();
        // The options limit the frame only; the zoom still follows from s, so a frame cut down
        // here shows part of the crop.
        targetWidth = std::min(targetWidth, flat ? options->Default2DWindowSizeX : options->DefaultBubbleSizeX);
        targetHeight = std::min(targetHeight, flat ? options->Default2DWindowSizeY : options->DefaultBubbleSizeY);
    }
    // A view without a size yet keeps its frame as it is.
    if (!isZoomWindow() && viewer && viewer->getFrame() && targetWidth > 0 && targetHeight > 0)
        viewer->resizeFrameToContents(targetWidth, targetHeight);
    setZoom(1.0 / s);
}

// Keeps a flat view's centre where the window does not look past the picture's sides or, with a
// crop box, past the crop. Views that are not flat are left alone.
void PlastorBubbleView::enforcePanLimits()
{
    if (!isFlatView()) return;
    BubbleStore* bubble = getStore();
    const int bw = bubble ? bubble->getWidth() : 0;
    // The zoom is divided by further down, so one that is practically 0 counts as 1.
    const double z = getZoom() < 0.00001 ? 1.0 : getZoom();
    const int ww = getViewWidth(), wh = getViewHeight();
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    if (BubbleViewer* viewer = owningViewer()) viewer->getCropBox(x0, x1, y0, y1);
    // Half the window's width in picture pixels: a window 800 wide at zoom 2 gives 800.
    const double hw = z * (ww / 2);
    int column = getCentreColumn(), row = getCentreRow();
    if (x0 < 0 || x1 < 0 || y0 < 0 || y1 < 0) {
        if (bw <= 0) return;
        // Without a complete crop box only the column is limited. With a bubble 3000 wide and hw
        // 400, column 100 becomes 400 and column 2800 becomes 2600; the row stays free.
        if (column - hw < 0) column = int(hw);
        if (bw <= hw + column) column = bw - int(hw);
        if (column != getCentreColumn()) setCentre(column, row);
        return;
    }
    // Within a crop: the view pans inside it while the crop fills the
    // window, and the window shrinks to the crop when it does not.
    const int cw = int((x1 - x0) / z), ch = int((y1 - y0) / z);
    // The crop in window pixels decides: columns 1000 to 3000 at zoom 2 come to 1000, which fills
    // a window 800 wide. There hw is 800, so column 1200 moves to 1800 and column 2500 to 2200.
    // Both directions must fill the window, or it is shrunk below instead.
    if (cw >= ww && ch >= wh) {
        const double ht = z * (wh / 2);
        if (y0 > row - ht) row = int(ht) + y0;
        if (y1 <= ht + row) row = y1 - int(ht);
        if (x0 > column - hw) column = int(hw) + x0;
        if (x1 <= hw + column) column = x1 - int(hw);
        // A centre already within its limits is not set again.
        if (column != getCentreColumn() || row != getCentreRow()) setCentre(column, row);
        return;
    }
    // A crop smaller than one window pixel at this zoom would give a window without a size, so
    // nothing is changed.
    if (cw <= 0 || ch <= 0) return;
    // A zoom window changes only its own size, never the frame of the viewer it belongs to.
    if (!isZoomWindow())
        if (BubbleViewer* viewer = owningViewer(); viewer && viewer->getFrame()) viewer->resizeFrameToContents(cw, ch);
    std::cout << "enforcePanLimits to sizeX: " << cw << " sizeY: " << ch << std::endl;
    setCentre((x0 + x1) / 2, (y0 + y1) / 2);
    setViewSize(cw, ch);
}

void PlastorBubbleView::paintEvent(QPaintEvent* event)
{
    if (overlayWidget && isModelOverlayPainting()) {
        // While the overlay paints, it covers the view, so the view passes the repaint on to the
        // GL widget and does not draw its own picture. The camera is marked for update first, so
        // that the overlay follows the view's present direction.
        modelOverlay3D->setNeedsCameraUpdate();
        overlayWidget->update();
        return;
    }
    TvBubbleView::paintEvent(event);
}

void PlastorBubbleView::resizeEvent(QResizeEvent* event)
{
    TvBubbleView::resizeEvent(event);
    if (overlayWidget) overlayWidget->setGeometry(0, 0, width(), height());
}

// ---- recorded views

void PlastorBubbleView::startRecording()
{
    // The earlier sequence is dropped and the present view becomes the first entry, so a recording
    // has at least one. Starting again while recording begins anew from here.
    recordedViews.clear();
    recording = true;
    recordCurrentView();
}

void PlastorBubbleView::recordCurrentView()
{
    const RecordedView now{getCentreColumn(), getCentreRow(), getZoom()};
    // Only a repeat of the last entry is left out: views A, A, B, A are kept as A, B, A. Repaints
    // without movement therefore add nothing.
    if (recordedViews.empty() || !(recordedViews.back() == now)) recordedViews.push_back(now);
}

namespace {

// The working folder as the file system names it (QDir::currentPath would
// turn bytes that are not UTF-8 into U+FFFD, a folder that does not exist).
std::string workingFolder()
{
    std::string folder(256, '\0');
    // A path longer than the buffer gives ERANGE, and the buffer doubles from 256 to 512 and so
    // on. Any other failure, such as a folder that has been removed, falls back to ".".
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        folder.resize(folder.size() * 2);
    }
    // The buffer is usually longer than the path, so it is cut at the terminating zero; the rest
    // would otherwise become part of file names.
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

}  // namespace

// Reads what formatRecordedViews writes, one "column,row,zoom" line per view. A line without
// exactly three fields is skipped, but a field that is not a number counts as 0: "a,45,1.5" is
// kept with column 0.
std::vector<PlastorBubbleView::RecordedView> PlastorBubbleView::parseRecordedViews(const std::string& text)
{
    std::vector<RecordedView> views;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = splitString(line, ",");
        if (fields.size() != 3) continue;
        views.push_back(RecordedView{leadingNumber<int>(fields[0]), leadingNumber<int>(fields[1]),
                                     leadingNumber<double>(fields[2])});
    }
    return views;
}

std::string PlastorBubbleView::formatRecordedViews(const std::vector<RecordedView>& views)
{
    std::ostringstream out;
    // The zoom is written with the stream's usual six significant digits, so 1.2345678 is read
    // back as 1.23457.
    for (const RecordedView& v : views) out << v.column << "," << v.row << "," << v.zoom << "\n";
    return out.str();
}

std::string PlastorBubbleView::saveRecordedViews(const std::string& folder, std::string& error) const
{
    error.clear();
    const std::string text = formatRecordedViews(recordedViews);
    const std::string base = (folder.empty() ? std::string(".") : folder) + "/storedSequence";
    for (int number = 0; number < 100000; ++number) {
        const std::string path = base + std::to_string(number) + ".ssq";
        // The name is taken by creating it: a file that exists (or appears
        // meanwhile) is never written over.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name leads to the next number. Other failures, such as a missing
            // folder, would meet each number alike and end the search at once.
            if (errno == EEXIST) continue;
            error = "Cannot create " + path + ": " + std::strerror(errno);
            return std::string();
        }
        // Some write errors show only when the data reaches the disk, so fsync has to succeed too
        // before the file counts as written.
        const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
        // close may change errno, so the cause of a failed write is kept before it.
        const int writeErrno = errno;
        const bool closed = ::close(fd) == 0;
        if (written && closed) return path;
        error = "Writing " + path + " failed: " + std::strerror(written ? errno : writeErrno);
        ::unlink(path.c_str());
        return std::string();
    }
    error = "No free name for the recorded views in " + folder;
    return std::string();
}

// A file that cannot be opened leaves the present views in place. One that opens replaces them,
// even with an empty list when none of its lines can be used.
bool PlastorBubbleView::loadRecordedViews(const std::string& path)
{
    // By the name's bytes: through a QString a name that is not UTF-8 would
    // be another file.
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly)) return false;
    recordedViews = parseRecordedViews(file.readAll().toStdString());
    return true;
}

void PlastorBubbleView::stopRecording()
{
    // Escape comes here whether or not a recording runs; without this test each press would write
    // another file.
    if (!recording) return;
    // The flag goes down before saving, so no later rendering adds a view. The views stay in
    // memory and can be replayed even when the save failed.
    recording = false;
    std::string error;
    if (saveRecordedViews(workingFolder(), error).empty())
        showMessageString("The recorded views were not saved.\n" + error, 0);
}

void PlastorBubbleView::setViewerMaximumSize(int width, int height)
{
    if (BubbleViewer* viewer = owningViewer(); viewer && viewer->getFrame())
        viewer->getFrame()->setMaximumSize(width, height);
}

void PlastorBubbleView::imageRendering()
{
    // This is how a recording grows: a render while recording adds the view if it has changed
    // since the last entry.
    if (recording) recordCurrentView();
}

// Shows the recorded views in a circle until Escape clears playing or the view is deleted. Events
// are handled inside the loop, so another F5 can arrive while it runs, and the test of playing
// turns it away.
void PlastorBubbleView::replayRecordedViews()
{
    if (recording || playing) return;
    playing = true;
    // Handling events may delete this view. The guarded pointer is tested before any member is
    // used, and nothing of the view is touched after the loop.
    const QPointer<PlastorBubbleView> alive(this);
    bool first = true;
    RecordedView previous;
    while (alive && playing) {
        // Without views the loop waits for events, up to 100 ms at a time, instead of spinning; a
        // sequence loaded with F7 meanwhile then starts to play.
        if (recordedViews.empty()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            continue;
        }
        // A shorter sequence may have been loaded during the replay: with the index at 5 and three
        // views, it starts over at 0.
        if (playIndex >= recordedViews.size()) playIndex = 0;
        const RecordedView shown = recordedViews[playIndex];
        playIndex = (playIndex + 1) % recordedViews.size();
        setCentre(shown.column, shown.row);
        setZoom(shown.zoom);
        // A step that changes only the column keeps the sample map; a new row or zoom makes it
        // stale. The first step counts as changed, so previous is not compared before it holds a
        // view.
        if (first || shown.row != previous.row || shown.zoom != previous.zoom) {
            markSampleMapStale();
            setFullResolutionPending();
        }
        first = false;
        previous = shown;
        renderImage();
        repaint();
        QApplication::processEvents();
    }
}

void PlastorBubbleView::keyPressEvent(QKeyEvent* event)
{
    // A key that handleShortcut takes goes on to the base class and does not reach the cases
    // below.
    if (handleShortcut(event->key())) {
        TvBubbleView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Control:
        setControlHeld(true);
        // A held key repeats its press, so repeats are left out and one hold opens a single zoom
        // window.
        if (!isZoomWindow() && !event->isAutoRepeat() && !zoomWindowOpen) showZoomWindow();
        break;
    case Qt::Key_Escape:
        escapeModes();
        stopRecording();
        // A running replay ends when its loop next tests this flag, after the present event has
        // been handled.
        playing = false;
        break;
    case Qt::Key_F5:
        if (!recording) {
            // The replay returns only when it has ended, and the view may have been deleted by
            // then, so the method leaves without calling the base class.
            replayRecordedViews();
            return;
        }
        break;
    case Qt::Key_F6:
        if (!playing) startRecording();
        break;
    case Qt::Key_F7: {
        const QString chosen = QFileDialog::getOpenFileName(nullptr, "Choose a file", QString(), "*.ssq");
        if (!chosen.isEmpty()) loadRecordedViews(chosen.toStdString());
        break;
    }
    default:
        break;
    }
    TvBubbleView::keyPressEvent(event);
}

// ---- the saved picture

QImage PlastorBubbleView::currentPicture()
{
    // With the overlay painting, what is on the screen is in its framebuffer, so the picture is
    // taken from there and includes the model. Otherwise the view's own image is used.
    if (isModelOverlayPainting())
        if (auto* gl = qobject_cast<QOpenGLWidget*>(overlayWidget)) return gl->grabFramebuffer();
    return getImage();
}

bool PlastorBubbleView::saveViewAsPng(const std::string& chosen, std::string& error)
{
    error.clear();
    // The ending is replaced by the name's bytes, either separator ending the
    // folder: a QFileInfo would lose bytes that are not UTF-8 and take a
    // dot in a backslash-separated folder for the ending. A leading dot
    // (a hidden file) is no ending.
    const std::string suite = suitePath(chosen);
    const std::size_t slash = suite.rfind('\\');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = suite.rfind('.');
    // "scan.v2.jpg" becomes "scan.v2.png". In "a.b\view" the dot lies before the last separator,
    // so the ending is added: "a.b\view.png". ".hidden" has its dot right at the start of the name
    // and becomes ".hidden.png".
    const std::string path = nativePath((dot != std::string::npos && dot > start ? suite.substr(0, dot) : suite) + ".png");

    QImage picture = currentPicture().convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        error = "There is no picture to save";
        return false;
    }
    {
        // The block ends the painter before the picture is encoded, so the overlays are finished
        // in it by then.
        QPainter painter(&picture);
        drawOverlays(&painter);
    }
    ReplaceFile file(path);
    if (!file.isOpen()) {
        error = "Cannot write " + path + ": " + file.errorText();
        return false;
    }
    // The PNG goes to the replacement file, which is discarded when encoding fails. The view
    // counts as saved only after the commit.
    if (!picture.save(&file.device(), "PNG")) {
        file.discard();
        error = "Cannot write " + path + " as PNG";
        return false;
    }
    if (!file.commit()) {
        error = "Cannot write " + path + ": " + file.errorText();
        return false;
    }
    return true;
}

// ---- target identification

bool PlastorBubbleView::resetTargetType()
{
    currentBubbleTargetType() = 1;
    return true;
}

void PlastorBubbleView::wheelEvent(QWheelEvent* event)
{
    if (!isZoomWindow()) {
        TvBubbleView::wheelEvent(event);
        return;
    }
    // A zoom window's wheel picks the target type, and only while targets
    // are identified.
    event->accept();
    if (!targetMode) return;
    const int delta = event->angleDelta().y();
    // A purely sideways scroll has no vertical part and would otherwise count as a step down.
    if (delta == 0) return;
    currentBubbleTargetType() = nextBubbleTargetType(currentBubbleTargetType(), delta > 0);
    // The pick cursor shows the new type, in the zoom window and its owner.
    const int index = targetTypeCursorIndex(currentBubbleTargetType());
    useCursor(index);
    if (PlastorBubbleView* owner = getZoomOwner()) owner->useCursor(index);
}

void PlastorBubbleView::mouseMoveEvent(QMouseEvent* event)
{
    // Applies while a button other than the middle one is held and the middle one is not. The
    // distance is the sum of both directions: a move by 3 and 2 makes 5 and restarts the guard
    // timer, one by 2 and 2 does not.
    if (targetMode && !(event->buttons() & Qt::MiddleButton) && (event->buttons() & ~Qt::MiddleButton)) {
        const QPoint last = getLastMousePosition();
        const QPoint now = event->position().toPoint();
        if ((now - last).manhattanLength() > 4) {
            if (dragGuardTimer) killTimer(dragGuardTimer);
            dragGuardTimer = startTimer(dragGuardMs);
        }
    }
    const QPoint at = event->position().toPoint();
    setFocus();
    // A selection box or a label being dragged takes the move for itself; the base class and the
    // pointer read-out do not see it.
    if (boxSelecting) {
        drawSelectionBand(at);
        return;
    }
    if (movingLabel) {
        dragLabelTo(at);
        return;
    }
    if (mouseDown) clearLabels();
    TvBubbleView::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton) return;
    // The pointer read-out of the viewer (a zoom window reports the owner's
    // window pixel to the owner's viewer).
    if (PlastorBubbleView* owner = getZoomOwner()) {
        int column = 0, row = 0, x = 0, y = 0;
        // The pointer goes from this window's pixel to the bubble pixel and from there to the
        // owner's window. If either step fails, because the place is not in view, nothing is
        // reported.
        if (windowToBubblePixel(at.x(), at.y(), column, row) && owner->bubblePixelToWindow(column, row, x, y))
            if (BubbleViewer* viewer = owner->owningViewer()) viewer->showPointerInfo(x, y);
    } else if (BubbleViewer* viewer = owningViewer()) {
        viewer->showPointerInfo(at.x(), at.y());
    }
}

void PlastorBubbleView::timerEvent(QTimerEvent* event)
{
    // The guard works as a single shot that is renewed while any button is held; once all are up,
    // it stays off with its id at 0. Other timers belong to the base class.
    if (dragGuardTimer != 0 && event->timerId() == dragGuardTimer) {
        killTimer(dragGuardTimer);
        dragGuardTimer = 0;
        // Still dragging: the guard holds on.
        if (QApplication::mouseButtons() != Qt::NoButton) dragGuardTimer = startTimer(dragGuardMs);
        return;
    }
    TvBubbleView::timerEvent(event);
}

// ---- annotation labels

AnnotationEnd* PlastorBubbleView::labelAt(int x, int y) const
{
    // The right and lower edges are outside: a label at x 10 with width 5 takes 10 to 14. Where
    // labels overlap, the first one in the list is answered.
    for (const auto& [end, place] : labels)
        if (place.x <= x && x < place.x + place.width && place.y <= y && y < place.y + place.height) return end;
    return nullptr;
}

// With no label at the place, or one without an owner, the answer is false and error stays empty.
// Otherwise the answer is that of saving the change.
bool PlastorBubbleView::resizeLabelTextAt(int x, int y, int step, AnnotationStore* store, std::string& error)
{
    error.clear();
    AnnotationEnd* end = labelAt(x, y);
    if (!end || !end->owner) return false;
    Annotation* annotation = end->owner;
    end->fontSize = resizedLabelPointSize(end->fontSize, step);
    // For a tie-in, the parents' entries of the same scan change with the label, each by the step
    // from its own size.
    if (annotation->type == AnnotationTieIn) {
        const std::string scan = end->scanName;
        for (AnnotationParent& parent : annotation->parents())
            if (parent.entry && parent.scanName == scan)
                parent.entry->fontSize = resizedLabelPointSize(parent.entry->fontSize, step);
    }
    labelsDirty = true;
    update();
    return saveLabelChange(store, annotation, error);
}

bool PlastorBubbleView::saveViewAsPngReported(const std::string& path)
{
    std::string error;
    if (saveViewAsPng(path, error)) return true;
    showMessageString("The view was not saved.\n" + error, 0);
    return false;
}

void PlastorBubbleView::saveViewAsPngChosen()
{
    const QString chosen = QFileDialog::getSaveFileName(this, "Choose a filename to save as", QString(), "*.png");
    // A cancelled dialog gives an empty name, and nothing is saved.
    if (!chosen.isEmpty()) saveViewAsPngReported(chosen.toStdString());
}

// Prefers the scan's own point and falls back to the bubble's range and direction only when the
// viewer has no scan image. Without a point at the pixel the Vector is answered as it was
// constructed.
Vector PlastorBubbleView::scanPointAt(int x, int y)
{
    int column = 0, row = 0;
    windowToBubblePixel(x, y, column, row);
    Vector point;
    if (WZCImage* scan = maskSource != nullptr ? maskSource->getScanImage() : nullptr) {
        // The scan's own scanner model places the pixel: a converted scan
        // keeps its angles per pixel, not in the line encoders.
        float p[3] = {0, 0, 0};
        // The pixel is checked against the scan's size before it is read, since the window may
        // show places outside the scan.
        if (column >= 0 && row >= 0 && column < scan->getSizeX() && row < scan->getSizeY() &&
            scan->getPoint(column, row, p))
            point = Vector(p[0], p[1], p[2]);
        return point;
    }
    BubbleStore* bubble = getStore();
    float d[3] = {0, 0, 0};
    const double range = bubble != nullptr ? bubble->rangeInMetres(column, row) : 0.0;
    // Without a bubble the range is 0, so the test stops before the bubble is used. The direction
    // is brought to length 1 first: range 5 along (0, 0, 2) gives (0, 0, 5).
    if (range > 0 && bubble->pixelToDirection(column, row, d))
        point = range * unitVector(Vector(d[0], d[1], d[2]));
    return point;
}
