/*
 * PlacementTest swaps the globals that the dialogs reach (pyxFnc, the message box entry and the
 * registered status field) for objects of its own, and undoes this in TearDown while those objects
 * still live. A dialog that asks pyxFnc for the options is given the fixture's GlobalVariables, so
 * a test changes a setting by writing to that object. FakeObject and FakeNode hold a working
 * placement and a stored one side by side, which lets a test tell a value that was merely set from
 * one that was applied. Counters catch the calls that leave no other trace.
 */
#pragma once
// What the placement dialog tests share: one application, a command object
// that hands out the options, a status field, a recorded message box, and
// targets and a window that record what the dialogs do to them.

#include "ObjectPlacementPopUp.h"
#include "OptionsCommands.h"
#include "PlacementMath.h"
#include "PlacementPromptBox.h"
#include "PlacementTarget.h"
#include "ViewpointPlacementPopUp.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/shell/RunLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A process can have only one QApplication, so an existing one is reused. argc and argv are static
// because QApplication refers to them for as long as it lives. The object is never deleted.
inline QApplication& dialogsTestApplication()
{
    static int argc = 1;
    static char name[] = "dialogs_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

// Points the run log at a file of its own while it lives, and reads it back.
class RunLogCapture {
public:
    RunLogCapture()
    {
        path_ = dir_.path().toStdString() + "/run.log";
        // Opening a stream that is already open fails, so an earlier log is closed first; clear()
        // then drops error flags left from before.
        if (runLog.is_open())
            runLog.close();
        runLog.clear();
        runLog.open(path_, std::ios::out | std::ios::trunc);
    }
    // Runs before the members are destroyed, so the file is closed by the time the temporary
    // directory is removed. The log stays closed afterwards.
    ~RunLogCapture() { runLog.close(); }
    std::string text()
    {
        // The file is read through a second stream, which sees only what has left the log's
        // buffer.
        runLog.flush();
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    QTemporaryDir dir_;
    std::string path_;
};

// The box entry is a static function with no object behind it, so the record is static too. Each
// entry pairs the text with the kind, in the order of the calls.
struct MessageRecord {
    static std::vector<std::pair<std::string, int>>& all()
    {
        static std::vector<std::pair<std::string, int>> messages;
        return messages;
    }
    // Returned by reference so that a test can choose the reply, as in MessageRecord::answer() =
    // 1. PlacementTest sets it back to 0 before each test.
    static int& answer()
    {
        static int value = 0;
        return value;
    }
    static int box(const char* text, int kind)
    {
        all().emplace_back(text, kind);
        return answer();
    }
};

// Stands in for the window: its reference point and coordinate mode are plain fields for a test to
// set, and redraws and history notes are recorded.
class FakeWindow : public PlacementWindow {
public:
    Vector getReferencePoint() const override { return systemTranslation; }
    bool showsWorldCoordinates() const override { return world; }
    void redrawAndRefreshTree() override { ++redraws; }
    void noteHistoryState(int argument) override { historyStates.push_back(argument); }
    int getBorderColour() const override { return 7; }

    Vector systemTranslation;
    bool world = false;
    int redraws = 0;
    std::vector<int> historyStates;
};

inline void identityMatrix(double m[16])
{
    // In a 4 by 4 matrix stored as 16 numbers the diagonal lies at 0, 5, 10 and 15, the multiples
    // of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

// An object whose body holds the recorded placement and whose geometry is
// one point (its centre) in its own frame.
class FakeObject : public ObjectPlacementTarget {
public:
    FakeObject()
    {
        // The two arrays have no initial values of their own, so both are set before anything can
        // read them.
        identityMatrix(cached);
        identityMatrix(body);
    }
    std::string getName() const override { return name; }
    PlacementWindow* getWindow() const override { return window; }
    void getCachedMatrix(double m[16]) const override { std::copy(cached, cached + 16, m); }
    // Changes the cached matrix alone; the body keeps its old placement until reapplyTransform is
    // called.
    void setCachedMatrix(const double m[16], bool transformed) override
    {
        std::copy(m, m + 16, cached);
        hasTransform = transformed;
    }
    // The matrix is written whatever the result; before the first reapply it is the identity and
    // the result is false.
    bool getMatrix(double m[16]) const override
    {
        std::copy(body, body + 16, m);
        return bodyTransformed;
    }
    // The only step that carries the cached matrix over to the body, counted so that a test can
    // see whether it happened.
    void reapplyTransform() override
    {
        std::copy(cached, cached + 16, body);
        bodyTransformed = true;
        ++reapplies;
    }
    // Uses the placement passed in, not the cached one. With localCentre at the origin and a pure
    // move by (1, 2, 3) the result is (1, 2, 3).
    Vector getCentre(const SPAtransf& placement) const override
    {
        const SPAposition p = SPAposition(localCentre.x, localCentre.y, localCentre.z) * placement;
        return Vector(p.x(), p.y(), p.z());
    }
    SPAtransf getParentTransfToWorld() const override { return parentToWorld; }
    Vector getRotationPoint() const override { return rotationPoint; }

    // Where the placement puts the centre.
    Vector placedCentre() const { return getCentre(placementmath::matrixToTransf(cached)); }

    std::string name = "Pipe-1";
    // Not owned, and null until a test sets it.
    FakeWindow* window = nullptr;
    double cached[16];
    bool hasTransform = false;
    double body[16];
    bool bodyTransformed = false;
    int reapplies = 0;
    Vector localCentre;
    SPAtransf parentToWorld;
    Vector rotationPoint;
};

// A node with an optional kernel node entity that holds its recorded placement.
class FakeNode : public ViewpointPlacementTarget {
public:
    std::string getName() const override { return name; }
    PlacementWindow* getWindow() const override { return window; }
    int getLevel() const override { return level; }
    Vector getRotation() const override { return rotation; }
    void setRotation(const Vector& r) override { rotation = r; }
    Vector getTranslation() const override { return translation; }
    void setTranslation(const Vector& t) override { translation = t; }
    void nodeUpdate() override { ++updates; }
    void refreshTrafficLights() override { ++trafficLightRefreshes; }
    int getTrafficLight() const override { return trafficLight; }
    // Copies the working rotation and translation to the stored pair and marks the node entity as
    // present; updateFromAcisNode copies them the other way.
    int storeTransform() override
    {
        acisNode = true;
        storedRotation = rotation;
        storedTranslation = translation;
        ++stores;
        return 0;
    }
    bool hasAcisNode() const override { return acisNode; }
    // Discards working values that were set after the last store. It does not look at acisNode.
    void updateFromAcisNode() override
    {
        rotation = storedRotation;
        translation = storedTranslation;
    }
    void setViewStatic(bool value) override { viewStatic = value; }

    std::string name = "Viewpoint-1";
    FakeWindow* window = nullptr;
    int level = 1;
    Vector rotation, translation;
    int trafficLight = 121;
    bool acisNode = false;
    Vector storedRotation, storedTranslation;
    bool viewStatic = true;
    int updates = 0;
    int trafficLightRefreshes = 0;
    int stores = 0;
};

// Each test starts with metres, a fresh status field and a recorded box.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: a QTextEdit can't be built without an application.
        dialogsTestApplication();
        options = std::make_unique<GlobalVariables>(std::string("/nonexistent"));
        // Keeps only a pointer to the options. The member order destroys commands before options,
        // so that pointer never outlives its object.
        commands = std::make_unique<OptionsCommands>(options.get());
        savedCommands = pyxFnc;
        pyxFnc = commands.get();
        status = std::make_unique<QTextEdit>();
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        MessageRecord::all().clear();
        MessageRecord::answer() = 0;
        savedBox = setMessageBoxEntry(&MessageRecord::box);
    }
    void TearDown() override
    {
        // The globals still point at status and commands here; they are reset before those members
        // are destroyed.
        setMessageBoxEntry(savedBox);
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        pyxFnc = savedCommands;
    }

    // A child that is not found is reported by its name, but the test goes on and the caller gets
    // null.
    template <class T = QWidget>
    static T* child(QWidget* dialog, const char* name)
    {
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Types a new text into a field and presses Return.
    static void enter(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        // With the old text selected, the first key typed replaces it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    QString statusText() const { return status->toPlainText(); }

    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    PyxFunctionality* savedCommands = nullptr;
    std::unique_ptr<QTextEdit> status;
    MessageBoxEntry savedBox = nullptr;
};
