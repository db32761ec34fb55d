#pragma once
// The toolkit's message boxes behind showMessage (MessageBox.h): the kinds'
// captions, icons, buttons and answers.

#include "MessageBox.h"

#include "core/SeamStatus.h"

#include <QMessageBox>

#include <string>

struct ShellToolkit;

// The toolkit's box of the kind; modal waits for the answer, otherwise the box
// stays open on its own and the answer is 1.
unsigned showMessageBox(const std::string& text, int kind, bool modal);
unsigned showMessageBoxWithButtons(const std::string& text, const std::string& label1, const std::string& label2,
                                   const std::string& label3, int kind, bool modal);

// The dialog all of them build. While one exists the current progress box is
// hidden when it was built with labels, and shown again when any box goes.
class MessageBox : public QMessageBox {
public:
    MessageBox(const QString& caption, const QString& text, Icon icon, QWidget* parent = nullptr);
    ~MessageBox() override;
    // Sets the answer of a button.
    QAbstractButton* addAnswer(StandardButton button, int answer, const QString& label = {});
    // The answer of the button pressed; 0 when closed from the frame or by an Escape without escape button.
    int answer() const;
    // The button Escape presses; without one Escape answers 0.
    void setEscape(QAbstractButton* button);
    bool hidesProgress = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Stands over the main window, inside it where it fits.
    void showEvent(QShowEvent* event) override;

private:
    bool closedFromFrame_ = false;
    bool hasEscape_ = false;
};

// The modal input filters of the views, which swallow input during an
// interactive pick: a box lets input through while it is up. The views
// install these; unset, a box needs nothing of them.
struct ModalFilterHooks {
    void (*suspend)() = nullptr;  // every filter lets input through
    void (*resume)() = nullptr;
    void (*allowEvents)(bool on) = nullptr;  // raises or lowers the pass-through count
    void (*addReceiver)(QObject* object) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(suspend), SEAM_MEMBER(resume), SEAM_MEMBER(allowEvents), SEAM_MEMBER(addReceiver)};
    }
};
static_assert(sizeof(ModalFilterHooks) == 4 * sizeof(void (*)()), "a new slot is listed in members()");
ModalFilterHooks& modalFilterHooks();

// Replaces the box's icon by a 24 x 24 picture (cut or extended, not scaled).
void setMessageBoxPicture(QMessageBox* box, const QPixmap& picture);
// Builds the box of a kind (exposed for tests): the caption, icon, buttons,
// default and escape buttons of the table above.
MessageBox* buildMessageBox(const std::string& text, int kind);
MessageBox* buildMessageBoxWithButtons(const std::string& text, const std::string& label1, const std::string& label2,
                                       const std::string& label3, int kind);

// Makes these boxes the ones showMessage and showMessageWithButtons show.
void installMessageBoxWidgets(ShellToolkit& toolkit);
