#include "Picture.h"

#include "modeller/shell/MessageBox.h"

#include <QMenu>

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
    setTitle(QString::fromStdString(fileName));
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
    QObject::connect(menu->addAction("Attach to Plan"), &QAction::triggered, getFrame(), &BackingFrame::f1);
    QObject::connect(menu->addAction("Relocate within Plan"), &QAction::triggered, getFrame(), &BackingFrame::f2);
    QObject::connect(menu->addAction("Detach from Plan"), &QAction::triggered, getFrame(), &BackingFrame::f3);
}

void Picture::f1()
{
    if (picturePlanHook)
        picturePlanHook(this, 0);
    else
        showMessage("No active Plan! First select a Model with attached Plan(s).", 0);
}

void Picture::f2()
{
    if (!pictureData) {
        showMessage("This Picture is not attached to any Plan!", 0);
        return;
    }
    if (picturePlanHook)
        picturePlanHook(this, 1);
}

void Picture::f3()
{
    if (!pictureData) {
        showMessage("This Picture is not attached to any Plan!", 0);
        return;
    }
    if (picturePlanHook)
        picturePlanHook(this, 2);
}
