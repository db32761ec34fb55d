#pragma once
// Actions that know the tool button showing them, the tool button that tells
// the main window which mouse button pressed it, and the group class of the
// main window's action catalogue.

#include <QAction>
#include <QActionGroup>
#include <QToolButton>

class QToolBar;

// 1 when the last extended tool button was pressed with the right mouse
// button, 0 for any other button; the repeat commands pass it as codeB.
extern unsigned char rightClickActivation;

// What the two modal input filters of the bubble views know of the tool
// buttons: the last pressed extended button (a second press on it cancels the
// running pick as Escape does) and whether that button cancelled the pick.
struct ModalPickCancel {
    QToolButton* lastPressed = nullptr;
    bool cancelledByButton = false;
};
extern ModalPickCancel modalFilterCancel[2];

class QActionExtended : public QAction {
    Q_OBJECT
public:
    QActionExtended(QObject* parent, const char* name, bool toggle = false);

    // The toolkit gave the action a widget in a container: that is its tool button.
    void addedTo(QWidget* actionWidget, QWidget* container);
    QWidget* getToolButton() const;
    // Enables or disables the tool button too, once there is one.
    void setEnabled(bool on);

private:
    QWidget* toolButton_ = nullptr;
};

class QToolButtonExtended : public QToolButton {
    Q_OBJECT
public:
    QToolButtonExtended(QToolBar* bar, QAction* action);
    ~QToolButtonExtended() override;

    QAction* action() const { return action_; }
    // While set, a press also reaches the base button (false from construction).
    bool passPressToBase = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QAction* action_;
};

// A group with a title (its sub-menu's text) that is not exclusive unless asked.
class QActionGroupExtended : public QActionGroup {
    Q_OBJECT
public:
    QActionGroupExtended(QObject* parent, const char* name, const QString& text, bool exclusive = false);
    QString text() const { return text_; }
    // Enables or disables every member, nested groups included.
    void setGroupEnabled(bool on);

private:
    QString text_;
};

// Paints a tool button in a named colour ("grey80", "grey60", "yellow") and
// remembers the name as the widget's "buttonColour" property.
void paintToolButton(QWidget* button, const char* colourName);
