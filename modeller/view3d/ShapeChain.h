#pragma once
// The interactive controller of a manipulation in the 3D window. It owns the
// manipulator shapes built around the object being manipulated (an enclosing
// box, a member box, a reference box and the transform gizmo), takes the
// window's mouse, key and draw events through hooks a tool installs, and turns
// gizmo drags into rotations and translations of the object. The right mouse
// button ends and applies the manipulation, Esc cancels it.

#include "Manipulator.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class BboxObject;
class Global3DEntity;
class ThreeDrawClass;
class TransformFrame;

struct ManipulationSettings {
    struct Mode {
        const char* name;
        int key;
        bool enabled;
    };
    enum ModeEntry {
        translation = 0,
        rotation,
        freeTransform,
        edit,
        selectShape,
        spawn,
        changeShape,
        remove,
        drawing
    };

    ManipulationSettings();

    void setTranslationEnabled(bool b) { modes[translation].enabled = b; }
    void setRotationEnabled(bool b) { modes[rotation].enabled = b; }
    void setFreeTransformEnabled(bool b) { modes[freeTransform].enabled = b; }
    // Manipulating only switches the shape-editing modes off.
    void setManipulateOnly(bool b);
    void setRotationAxes(bool x, bool y, bool z);
    void setTranslationAxes(bool x, bool y, bool z);
    bool isEnabled(int entry) const { return entry >= 0 && entry < int(modes.size()) && modes[entry].enabled; }
    void setConstrained(bool b) { constrained = b; }
    void setSymmetric(int axis, bool b);
    void setSymmetricLimit(double v) { symmetricLimit = v; }
    void setReference(const Vector& p) { reference = p; }
    void setLimits(int axis, double upper, double lower);
    // A symmetric axis answers (v, -v) for the symmetric limit v.
    bool getLimits(int axis, double& upper, double& lower, bool& isSymmetric) const;

    bool editingAllowed = true;
    bool manipulateOnly = false;
    bool rotationAxes[3] = {true, true, true};
    bool translationAxes[3] = {true, true, true};
    int maxShapes = 0;
    bool symmetric[3] = {false, false, false};
    double symmetricLimit = -1.0;
    Vector reference;
    double limits[3][2] = {};  // upper, lower
    bool constrained = false;
    std::array<Mode, 9> modes;
};

class ShapeChain {
public:
    enum Mode {
        idle = 0,
        editMode,
        spawnMode,
        transformMode,
        changeMode,
        selectMode,
        deleteMode,
        drawMode
    };
    enum Key {
        keyT = 84,
        keyR = 82,
        keyF = 70,
        keyD = 68,
        keyE = 69,
        keyX = 88,
        keyS = 83,
        keyC = 67,
        keyH = 72,
        keyN = 78,
        keyEscape = 4096,
        keyDelete = 4099,
        keyControl = 4129
    };
    enum Button {
        noButton = 0,
        leftButton = 1,
        rightButton = 2
    };

    using Repaint = std::function<void(ThreeDrawClass* window)>;

    // The boxes are built about centre, turned by the rotation vector
    // orientationVector, with full sizes size (x, y, z); frameMatrix is the
    // target's frame, whose translation is ignored.
    ShapeChain(Global3DEntity* target, const Vector& centre, const Vector& orientationVector, const Vector& size,
               const double frameMatrix[16]);
    virtual ~ShapeChain();
    ShapeChain(const ShapeChain&) = delete;
    ShapeChain& operator=(const ShapeChain&) = delete;

    virtual void draw();

    void startFreeTransform();
    void startTranslation();
    void startRotation();
    void addWindow(Repaint repaintWindow, ThreeDrawClass* window);
    void setCurrentWindow(ThreeDrawClass* window) { currentWindow = window; }

    // Event hooks: onMouseMove answers 1 when it used the event, 0 to leave it
    // to the window's camera; the others leave the event to the window too.
    // Mouse positions are window pixels from the top left.
    int onMouseMove(int x, int y, bool leftHeld);
    int onMousePress(int x, int y, int pressedButton);
    int onMouseRelease();
    int onKeyPress(int key);
    void onKeyRelease() { lastKey = 0; }
    void onTimer() { hovered = 0; }

    ManipulationSettings& settings() { return *settings_; }
    const ManipulationSettings& settings() const { return *settings_; }
    int takeId() { return ++counter; }
    int lastId() const { return counter; }

    // Sends a manipulation to the target with the restart flag, then clears it.
    void sendToTarget(const Vector& axis, double amount, int transformKind);
    // The signed distance along a world axis of the point under the mouse.
    bool mouseDistance(const Vector& point, const Vector& direction, double& distance) const;

    BboxObject* getEnclosingBox() const { return enclosingBox.get(); }
    TransformFrame* getFrame() const { return frame.get(); }
    BboxObject* getReferenceBox() const { return referenceBox.get(); }
    const std::map<int, PickObject*>& parts() const { return partMap; }
    const std::map<int, Shape*>& shapes() const { return shapeMap; }
    PickObject* part(int id) const;

    // Where drawing and picking read the view (the current GL matrices unless
    // set), what answers the id under the mouse (a colour-id pick pass in the
    // current GL context unless set), what receives the manipulation (the
    // target's own manipulation unless set) and what ends it (true: apply).
    std::function<ManipulatorView()> viewSource;
    std::function<int(ShapeChain& chain)> picker;
    std::function<void(const Vector& axis, double amount, int kind, bool restart)> targetSink;
    std::function<void(bool apply)> endManipulation;

    // Draws the pick pass of the current mode (the caller has set up the GL state).
    void drawPickPass();
    int pickAtMouse();

    Global3DEntity* target;
    double frameMatrix[16];
    int mode = idle;
    int kind = 0;
    bool freeTransform = false;
    bool visible = true;
    int hovered = 0;
    int selected = 0;
    int onSelection = 0;
    int mouseX = 0, mouseY = 0;
    int button = noButton;
    bool buttonDown = false;
    int lastKey = 0;
    bool feedbackPass = false;
    double edgeOnThreshold = 3.0;
    bool edgeOn = false;
    bool restart = false;
    double accumulated[2] = {0.0, 0.0};
    double offset[2] = {0.0, 0.0};
    int lastHandle = 0;
    int lastKind = 0;
    double spawnDistance = 0.0;
    double pressRadius = 0.0;

private:
    void placeFrame();
    void placeFrameOn(Shape* shape);
    void registerParts(Shape* shape, bool asMember);
    void repaintAll();
    bool grabPoint(Vector& grab);
    void beginTranslation(FaceObject* face, const Vector& grab);
    void beginRotation(EdgeObject* edge, const Vector& grab);
    void onDrag();
    void dragTransform(Shape* shape);
    void dragTranslate();
    void dragRotate();
    void dragRotateEdgeOn();
    void finishRotation(double angle);
    void commitDrag();
    void fitEnclosingBox();
    void recentreEnclosingBox();
    void endSelection();
    ManipulatorView view() const;

    std::unique_ptr<ManipulationSettings> settings_;
    int counter = 0;
    std::map<int, PickObject*> partMap;
    std::map<int, Shape*> shapeMap;
    std::vector<std::unique_ptr<Shape>> members;
    std::unique_ptr<BboxObject> enclosingBox;
    std::unique_ptr<TransformFrame> frame;
    std::unique_ptr<BboxObject> referenceBox;
    Shape* frameTarget = nullptr;

    // Drag data set at the press.
    Vector axisPoint, axisDirection, grabOffset;
    double upper = 0.0, lower = 0.0;
    bool symmetricAxis = false;
    bool limited = false;
    Vector limitReference;
    Vector ringCentre, ringAxis, ringStart;
    double startOrientation[16];
    Vector linePoint, lineDirection, lineStart;
    double lineRadius = 0.0;

    std::vector<ThreeDrawClass*> windows;
    ThreeDrawClass* currentWindow = nullptr;
    Repaint repaint;
};
