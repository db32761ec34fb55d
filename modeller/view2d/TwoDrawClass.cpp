#include "TwoDrawClass.h"

#include <QCloseEvent>

twoDrawClass_c::twoDrawClass_c(QWidget* parent) : QWidget(parent) {}

twoDrawClass_c::~twoDrawClass_c() = default;

void twoDrawClass_c::attachImage(const void* p, const void* m, int width, int height)
{
    planes = p;
    mask = m;
    intensity = nullptr;
    range = nullptr;
    imageWidth = width;
    imageHeight = height;
}

void twoDrawClass_c::attachImage(PixelFunction i, PixelFunction r, int width, int height)
{
    planes = nullptr;
    mask = nullptr;
    intensity = std::move(i);
    range = std::move(r);
    imageWidth = width;
    imageHeight = height;
}

void twoDrawClass_c::refreshImage()
{
    ++refreshes;
    update();
}

void twoDrawClass_c::pickPoint(int column, int row) const
{
    if (pointPicked) pointPicked(column, row);
}

void twoDrawClass_c::showImagePosition(int column, int row)
{
    shownColumn = column;
    shownRow = row;
    update();
}

void twoDrawClass_c::showWindow() { show(); }

void twoDrawClass_c::raiseWindow() { raise(); }

void twoDrawClass_c::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The handler lets the owner forget this window; it is deleted once the
    // event is done.
    closing = true;
    if (auto handler = closeHandler) handler();
    closing = false;
}
