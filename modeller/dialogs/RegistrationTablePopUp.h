#pragma once
// The "Viewpoint Registration" window of registration by matched objects:
// the reference list and the list of the viewpoint being registered side by
// side, the viewpoint's name and the buttons that run the registration. It
// is not modal: it sits in a frame in the workspace. There is one in the
// program, made the first time it is asked for and kept; Close only hides it.
//
// The window does not know the model: its buttons call the table that
// createRegistrationTablePromptBox links to it.

#include "modeller/dialogs/core/RegistrationTableWindow.h"
#include "modeller/shell/BackingFrame.h"

#include <QWidget>

class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

class RegistrationTablePopUp : public QWidget, public ParentFunctions, public RegistrationTableWindow {
    Q_OBJECT
public:
    static constexpr int contentsWidth = 390;
    static constexpr int contentsHeight = 260;
    static constexpr int minimumContentsWidth = 360;
    static constexpr int minimumContentsHeight = 250;

    // frameParent holds the window's frame (the workspace background).
    explicit RegistrationTablePopUp(QWidget* frameParent);
    ~RegistrationTablePopUp() override;

    void setTable(RegistrationTableActions* table) override { table_ = table; }
    RegistrationTableActions* getTable() const override { return table_; }
    BackingFrame* getFrame() const { return frame_; }

    void showPopUp() override;
    void setCaption(const QString& name) override;
    void setBorderColour(int colour) override;
    void setViewpointName(const QString& text) override;
    QString getViewpointName() const;
    GenericListView* addReferenceList(void* owner) override;
    GenericListView* addUnregisteredList(void* owner) override;
    // At least 360 x 250; the frame grows with a size that had to be raised.
    void resize(int width, int height);

    // Frame contents.
    void dismiss() override;
    void activate() override;
    void resizeContents(int width, int height) override { resize(width, height); }
    int frameColourType() override { return 0; }

public slots:
    void addMatchings();
    void checkMatchings();
    void close();
    void registerObjects();
    void unregisterObjects();

private:
    GenericListView* addList(void* owner, QFrame* holder, QHBoxLayout* layout, const char* name,
                             const QString& column, const QString& tip);

    RegistrationTableActions* table_ = nullptr;
    BackingFrame* frame_ = nullptr;
    QSplitter* splitter = nullptr;
    QGroupBox* referenceGroupBox = nullptr;
    QGroupBox* unregisteredGroupBox = nullptr;
    QFrame* referenceListViewFrame = nullptr;
    QFrame* unregisteredListViewFrame = nullptr;
    QHBoxLayout* referenceListViewFrameLayout = nullptr;
    QHBoxLayout* unregisteredListViewFrameLayout = nullptr;
    QLabel* viewpointTextLabel = nullptr;
    QLineEdit* viewpointLineEdit = nullptr;
    QPushButton* registerBttn = nullptr;
    QPushButton* unregisterBttn = nullptr;
    QPushButton* addMatchBttn = nullptr;
    QPushButton* checkMatchBttn = nullptr;
    QPushButton* closeBttn = nullptr;
};

// Makes the window the first time (in the workspace background), links the
// table to it, shows it and hands it back. -2 (after the out-of-memory
// report) when it cannot be made, else 0.
int createRegistrationTablePromptBox(RegistrationTableActions* table, RegistrationTablePopUp*& popUp);
// The window, once made; null before.
RegistrationTablePopUp* registrationTablePopUp();
