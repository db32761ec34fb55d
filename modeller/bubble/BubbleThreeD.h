#pragma once
// The model overlay of a bubble view: the panorama drawn with OpenGL, every
// pixel at the depth of its measured range, and the model drawn over it as
// seen from the scanner, so that the scanned surface hides what lies behind
// it. Each overlay takes one of the 32 bits of its model window's registry;
// an object is drawn in an overlay only while its draw marks carry that bit
// (an overlay without a bit draws every object).

#include "modeller/bubble/BubbleGl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TvBubbleView;
class threeDrawClass_c;
class Global3DEntity;

// The overlay's points pass, program-wide: 0 off, 1 the scan's points set
// the depths, 2 they are drawn as grey points too.
int& bubbleGlPointsMode();
// While set, the next points pass also writes its points to a new dump file.
bool& bubbleGlFileWriting();

class BubbleThreeD : public BubbleGl {
public:
    // The overlay of the view over the model of the window (either may be
    // null: no model, or no panorama), in a GL widget made as a child of the
    // parent.
    BubbleThreeD(QWidget* parent, TvBubbleView* view, threeDrawClass_c* window);
    // Without a widget: the caller renders in a GL context of its own.
    BubbleThreeD(TvBubbleView* view, threeDrawClass_c* window) : BubbleThreeD(nullptr, view, window) {}
    ~BubbleThreeD() override;

    // 1 << slot in the window's registry, 0 when the registry was full.
    unsigned getOverlayBit() const { return overlayBit; }
    TvBubbleView* getView() const { return view; }
    threeDrawClass_c* getWindow() const { return window; }
    // The overlay of a view, null when it has none.
    static BubbleThreeD* overlayOf(const TvBubbleView* view);
    // A new object gets the bits of the open overlays of its window.
    static void addEntityToBubbleOverlays(Global3DEntity* object);

    // The colour, range and depth arrays of n entries each, zeroed; on a
    // failed allocation none is kept and the answer is false.
    bool allocatePixelArrays(std::size_t n);
    bool hasPixelArrays() const { return !colours.empty(); }

    // The camera looks along d with up = unit((d x z) x d).
    void setViewDirectionZUp(const Vector& d);
    // The cosine between each pixel's ray and the view axis, w x h.
    void refreshDepthTable();
    const std::vector<float>& getDepthTable() const { return depthTable; }
    // Window depth of a point at an eye-axis distance: 1 (far) from 65 m
    // on; false (depth = near) when the projection gives w = 0.
    static bool windowDepthOf(double distance, const double projection[16], double nearDistance, float& depth);

    // ---- drawing, in the current GL context of the window's size ----
    // The camera taken from the view when it asks for it, the panorama at
    // the depths of its ranges, then the model.
    void drawScene() override;
    // The frame, then the view's marks drawn with GL.
    void paint() override;
    // When off, the panorama goes without its depths (the model is drawn
    // over everything).
    void setDepthPassEnabled(bool on) { depthPass = on; }
    // The model's objects as this overlay draws them; unset, the world view
    // of the scan node's model window.
    void setModelDrawer(std::function<void()> drawer) { modelDrawer = std::move(drawer); }
    // Picks the objects seen from the scanner in 18 directions round it and
    // adds this overlay's bit to their marks (or removes it and their
    // children's when not add).
    void markVisibleObjects(bool add);
    // Whether the last frame's panorama went in by a blit (a framebuffer
    // object of 24-bit depth and 8-bit stencil in a Qt context) rather than
    // by glDrawPixels; the pixels are the same either way.
    bool panoramaBlitted() const { return lastBlitted; }
    // Depths of the last frame (rows bottom-up).
    const std::vector<float>& getDepths() const { return depths; }
    // The file of the last points pass that wrote one, empty when none did.
    const std::string& getLastPointDump() const { return lastPointDump; }
    // The folder point dumps go to: the user's runtime folder when there is
    // one, else the program's data folder.
    static std::string pointDumpFolder();
    // The next frame first marks the objects seen from the scanner.
    void requestVisibleMarks() { marksPending = true; }

private:
    void cameraFromView();
    void drawModel();
    void pointsPass(const double modelView[16], const double projection[16]);
    // The frame's panorama (and its depths with the depth pass) copied in
    // by a blit; false when it could not be, the frame untouched.
    bool blitPanoramaPixels(int w, int h);

    TvBubbleView* view = nullptr;
    threeDrawClass_c* window = nullptr;
    unsigned overlayBit = 0;
    std::vector<float> depthTable;
    int tableWidth = 0, tableHeight = 0;
    std::vector<uint32_t> colours;
    std::vector<float> ranges;
    std::vector<float> depths;
    // The depths as 24-bit depth and 8-bit stencil words, for the blit.
    std::vector<uint32_t> packedDepths;
    std::function<void()> modelDrawer;
    std::string lastPointDump;
    bool depthPass = true;
    bool marksPending = false;
    bool lastBlitted = false;
};
