#pragma once
// The "Viewpoint Registration" window of registration by matched objects as
// its table sees it: the buttons' actions the table implements, and what the
// table shows in the window. No widgets: the window implements it.

#include <QString>

class GenericListView;

// What the buttons run.
class RegistrationTableActions {
public:
    virtual ~RegistrationTableActions() = default;
    virtual bool addMatchings() = 0;
    virtual bool verifyMatchings() = 0;
    virtual bool registerObjects() = 0;
    virtual bool unregisterObjects() = 0;
};

class RegistrationTableWindow {
public:
    virtual ~RegistrationTableWindow() = default;
    // The table the buttons call; none after the table goes.
    virtual void setTable(RegistrationTableActions* table) = 0;
    virtual RegistrationTableActions* getTable() const = 0;
    virtual void showPopUp() = 0;
    // Hides the window (its frame).
    virtual void dismiss() = 0;
    // The frame's title: the name after its last "/" or "\" and " [registration]".
    virtual void setCaption(const QString& name) = 0;
    virtual void setBorderColour(int colour) = 0;
    virtual void setViewpointName(const QString& text) = 0;
    // The list views of the two panes, owned by the given lists; null when
    // they cannot be made.
    virtual GenericListView* addReferenceList(void* owner) = 0;
    virtual GenericListView* addUnregisteredList(void* owner) = 0;
};
