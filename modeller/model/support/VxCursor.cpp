/*
 * Keeps a stack of cursor pointers for each viewer and shows the top one on the widgets registered
 * with it. The constructor builds the shared cursors first and then puts the open hand at the
 * bottom. A push or applyTop sets the own widgets and then those of the chained stacks, while a
 * pop sets the own widgets alone. Chained stacks get only the cursor on their widgets; their
 * entries stay as they are.
 */
#include "VxCursor.h"

#include "modeller/shell/MainWindowServices.h"

#include <QBitmap>
#include <QCursor>

#include <algorithm>

const QCursor* openHandCursor = nullptr;
const QCursor* closedHandCursor = nullptr;
const QCursor* crossCursor = nullptr;

namespace {

// 16 x 16 pictures in X bitmap order: two bytes a row from the top, the least
// significant bit of a byte its leftmost pixel. Picture and mask bits both
// set show black, the mask bit alone white, no mask bit nothing.
constexpr unsigned char openHandPicture[32] = {
    0x00, 0x00, 0x00, 0x01, 0xb0, 0x06, 0xc8, 0x0a, 0xc8, 0x2a, 0x90, 0x5a, 0x90, 0x4a, 0x2c, 0x48,
    0x32, 0x40, 0x22, 0x20, 0x04, 0x20, 0x08, 0x10, 0x10, 0x10, 0x20, 0x08, 0x20, 0x08, 0x00, 0x00};
constexpr unsigned char openHandMask[32] = {
    0x00, 0x01, 0xb0, 0x07, 0xf8, 0x0f, 0xfc, 0x3f, 0xfc, 0x7f, 0xf8, 0xff, 0xfc, 0xff, 0xfe, 0xff,
    0xff, 0xff, 0xff, 0x7f, 0xfe, 0x7f, 0xfc, 0x3f, 0xf8, 0x3f, 0xf0, 0x1f, 0xf0, 0x1f, 0x00, 0x00};
constexpr unsigned char closedHandPicture[32] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x0f, 0xa0, 0x1a,
    0x30, 0x20, 0x28, 0x20, 0x08, 0x20, 0x08, 0x10, 0x10, 0x10, 0x20, 0x08, 0x20, 0x08, 0x00, 0x00};
constexpr unsigned char closedHandMask[32] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x0f, 0xf0, 0x1f, 0xf0, 0x3f,
    0xf8, 0x7f, 0xfc, 0x7f, 0xfc, 0x7f, 0xfc, 0x3f, 0xf8, 0x3f, 0xf0, 0x1f, 0xf0, 0x1f, 0x00, 0x00};

const QCursor* handCursor(const unsigned char* picture, const unsigned char* mask)
{
    // Format_MonoLSB matches the tables' bit order: the 0x01 in the second byte of openHandMask is
    // pixel 8 of the top row. The other bit order would mirror each group of eight pixels.
    const QSize size(16, 16);
    return new QCursor(QBitmap::fromData(size, picture, QImage::Format_MonoLSB),
                       QBitmap::fromData(size, mask, QImage::Format_MonoLSB), 8, 8);
}

}  // namespace

void buildSharedCursors()
{
    // The null tests keep the pointers stable across calls, so entries already on a stack still
    // equal the shared cursors.
    if (!openHandCursor)
        openHandCursor = handCursor(openHandPicture, openHandMask);
    if (!closedHandCursor)
        closedHandCursor = handCursor(closedHandPicture, closedHandMask);
    if (!crossCursor)
        crossCursor = new QCursor(Qt::CrossCursor);
}

VxCursor::VxCursor()
{
    // Has to run before reset: while openHandCursor is null, pushCursor refuses it and the stack
    // would start empty.
    buildSharedCursors();
    reset();
}

VxCursor::~VxCursor() = default;

void VxCursor::setOnOwnWidgets(const QCursor* cursor) const
{
    for (QWidget* widget : registeredWidgets_)
        setWidgetCursor(widget, *cursor);
}

void VxCursor::setOnRegisteredStacks(const QCursor* cursor) const
{
    // One level deep: the registered stacks of other are not followed, so two stacks that register
    // each other do not recurse.
    for (const VxCursor* other : registeredCursors_)
        if (other)
            other->setOnOwnWidgets(cursor);
}

void VxCursor::pushCursor(const QCursor* cursor)
{
    if (!cursor)
        return;
    stack_.push_back(cursor);
    setOnOwnWidgets(cursor);
    setOnRegisteredStacks(cursor);
}

const QCursor* VxCursor::popCursor()
{
    // A refused pop leaves lastPopped_ at its earlier value.
    if (stack_.size() < 2)
        return nullptr;
    lastPopped_ = stack_.back();
    stack_.pop_back();
    setOnOwnWidgets(stack_.back());
    return lastPopped_;
}

void VxCursor::applyTop()
{
    // restoreStack can leave the stack empty; the widgets then keep the cursor they show.
    if (stack_.empty())
        return;
    setOnOwnWidgets(stack_.back());
    setOnRegisteredStacks(stack_.back());
}

void VxCursor::addWidget(QWidget* widget)
{
    if (widget)
        registeredWidgets_.push_back(widget);
}

bool VxCursor::removeWidget(QWidget* widget)
{
    const auto found = std::find(registeredWidgets_.begin(), registeredWidgets_.end(), widget);
    if (found == registeredWidgets_.end())
        return false;
    registeredWidgets_.erase(found);
    return true;
}

void VxCursor::reset()
{
    stack_.clear();
    pushCursor(openHandCursor);
}

void VxCursor::pushCrossCursor() { pushCursor(crossCursor); }

void VxCursor::pushClosedHandCursor() { pushCursor(closedHandCursor); }

void VxCursor::replaceTop(const QCursor* cursor)
{
    popCursor();
    pushCursor(cursor);
}

void VxCursor::saveStack(Stack& queue) const { queue = stack_; }

void VxCursor::restoreStack(const Stack& queue)
{
    stack_ = queue;
    applyTop();
}
