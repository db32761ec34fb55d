#include "Picture.h"

#include "modeller/shell/MessageBox.h"

#include "core/NativePath.h"

#include <QMenu>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <sstream>

PicturePlanHook picturePlanHook = nullptr;

namespace {

Picture* activePicture = nullptr;

QString decimal(double value)
{
    std::ostringstream out;
    out << value;
    return QString::fromStdString(out.str());
}

void zoomCallback(void* window, const QString& text) { static_cast<Picture*>(window)->zoomPicked(text); }

}  // namespace

Picture* getActivePicture() { return activePicture; }

Picture::Picture(QWidget* parent, const char* name, const std::string& file, void* data)
    : twoDrawClass_c(parent, name, nullptr), fileName(file), pictureData(data)
{
    if (getFrame()) {
        getFrame()->getPopupMenu()->clear();
        setUpMenus();
    }
    if (!fileName.empty())
        loadImageFile(fileName);
    setTitle(nativeQPath(fileName));
}

Picture::~Picture()
{
    if (activePicture == this) {
        deActivateButton();
        activePicture = nullptr;
    }
}

QStringList Picture::zoomItems() const
{
    QStringList items;
    const int w = displayImage.width(), h = displayImage.height();
    if (w <= 0 || h <= 0)
        return items;
    const int m = std::min(32767 / w, 32767 / h);
    int c = 0;
    for (int p = 1; p < m; p *= 2)
        c = p;
    if (m <= 1)
        c = 0;
    for (int k = 1; c > 0 && k < c; k *= 2)
        items << decimal(double(k) / c);
    for (const char* text : {"1", "2", "4", "8", "16", "32", "64", "128"})
        items << text;
    return items;
}

void Picture::setUpZoomControl()
{
    const int w = displayImage.width(), h = displayImage.height();
    if (w <= 0 || h <= 0)
        return;
    const int m = std::min(32767 / w, 32767 / h);
    magnification = 0;
    for (int p = 1; p < m; p *= 2)
        magnification = p;
    if (m <= 1)
        magnification = 0;
    // No magnification at all: every zoom in is refused, with no division.
    maxZoomDivisor = magnification > 0 ? 1.0f / float(magnification) : std::numeric_limits<float>::infinity();
    if (getFrame())
        getFrame()->setComboItems(zoomItems(), &zoomCallback, this, "Zoom image");
}

void Picture::zoomPicked(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value == 0 || scale == 0)
        return;
    // The picture's own limits hold for the title bar's choice too.
    resizeImage((1.0 / value) / scale);
    repaintArea();
}

void Picture::activateWindow()
{
    if (activePicture && activePicture != this)
        activePicture->deActivateButton();
    activePicture = this;
    activateButton();
}

void Picture::setUpMenus()
{
    if (!getFrame())
        return;
    QMenu* menu = getFrame()->getPopupMenu();
    menu->clear();
    if (pictureData) {
        QObject::connect(menu->addAction("&Relocate within Plan"), &QAction::triggered, getFrame(), &BackingFrame::f2);
        QObject::connect(menu->addAction("&Detach from Plan"), &QAction::triggered, getFrame(), &BackingFrame::f3);
    } else {
        QObject::connect(menu->addAction("&Attach to Plan"), &QAction::triggered, getFrame(), &BackingFrame::f1);
    }
}

int Picture::attachToPlan()
{
    if (!picturePlanHook) {
        showMessage("No active Plan! First select a Model with attached Plan(s).", 0);
        return 1;
    }
    // The plan side shows its own messages when it cannot attach.
    const int result = picturePlanHook(this, 0);
    if (result != 0)
        return result;
    const QString base = QString::fromStdString(fileName).section(QRegularExpression("[\\/]"), -1);
    setTitle(base + " [model " + QString::fromStdString(planModelName) + "]");
    setUpMenus();
    return 0;
}

int Picture::relocateWithinPlan()
{
    if (!pictureData) {
        showMessage("This Picture is not attached to any Plan!", 0);
        return 1;
    }
    return picturePlanHook ? picturePlanHook(this, 1) : 1;
}

int Picture::detachFromPlan()
{
    if (!pictureData) {
        showMessage("This Picture is not attached to any Plan!", 0);
        return 1;
    }
    const int result = picturePlanHook ? picturePlanHook(this, 2) : 1;
    if (result != 0)
        return result;
    // Detached, the window goes (its owner deletes it).
    pictureData = nullptr;
    setUpMenus();
    dismiss();
    return 0;
}

void Picture::f1() { attachToPlan(); }
void Picture::f2() { relocateWithinPlan(); }
void Picture::f3() { detachFromPlan(); }
