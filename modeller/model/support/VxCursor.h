#pragma once
// A stack of mouse cursors shown on a set of widgets: the top of the stack is
// the cursor of every registered widget. The bubble and panorama viewers of a
// scan push and pop cursors as the mouse changes mode; scan nodes whose
// viewers share a window chain their stacks, so that a push onto one also
// reaches the widgets of the others. The widgets' cursors are set through the
// shell (setWidgetCursor), so the stacks themselves need no widget library.

#include <deque>
#include <vector>

class QCursor;
class QWidget;

// The cursors every stack holds, shared by all and never freed. Null until
// buildSharedCursors has run (it needs the GUI application).
extern const QCursor* openHandCursor;
extern const QCursor* closedHandCursor;
extern const QCursor* crossCursor;

// Builds each shared cursor that is still null.
void buildSharedCursors();

class VxCursor {
public:
    using Stack = std::deque<const QCursor*>;

    // Holds openHandCursor alone.
    VxCursor();
    virtual ~VxCursor();
    VxCursor(const VxCursor&) = delete;
    VxCursor& operator=(const VxCursor&) = delete;

    // Sets the cursor on the own widgets, then on those of every registered
    // stack, in registration order. A null cursor is refused.
    void pushCursor(const QCursor* cursor);
    // The bottom entry stays: null with fewer than two entries. The new top
    // goes to the own widgets only.
    const QCursor* popCursor();
    // The top again on the own widgets and then on the registered stacks'.
    void applyTop();
    // No cursor is set here: callers follow with applyTop.
    void addWidget(QWidget* widget);
    // Removes the first entry of the widget; false when it is not registered.
    bool removeWidget(QWidget* widget);
    // Empties the stack without touching a widget, then pushes openHandCursor.
    void reset();
    void pushCrossCursor();
    void pushClosedHandCursor();
    // A pop and a push: on a one-entry stack the pop does nothing, so the
    // stack grows to two entries.
    void replaceTop(const QCursor* cursor);
    // The entries bottom to top, replacing the queue's contents.
    void saveStack(Stack& queue) const;
    // The queue's entries in place of the stack's, then applyTop.
    void restoreStack(const Stack& queue);

    // Stacks whose widgets also receive this stack's pushes and
    // re-applications; filled and emptied by the scan nodes, not owned.
    std::vector<VxCursor*>& registeredCursors() { return registeredCursors_; }

    const Stack& stack() const { return stack_; }
    const QCursor* top() const { return stack_.empty() ? nullptr : stack_.back(); }
    const std::vector<QWidget*>& registeredWidgets() const { return registeredWidgets_; }
    const QCursor* lastPopped() const { return lastPopped_; }

private:
    void setOnOwnWidgets(const QCursor* cursor) const;
    void setOnRegisteredStacks(const QCursor* cursor) const;

    Stack stack_;
    std::vector<QWidget*> registeredWidgets_;
    std::vector<VxCursor*> registeredCursors_;
    const QCursor* lastPopped_ = nullptr;
};
