#pragma once
// The program-wide state of drawing objects that the bubble overlays set:
// while an overlay draws the model it sets a non-zero mask (objects whose
// draw marks share no bit with it are left out), and while it picks it sets
// every bit and the picking flag (every object is drawn with its GL name).

class ThreeDEntity;

unsigned& bubbleOverlayMask();
// Set while a bubble view draws the model over its picture: a scan node then
// leaves out its own points (the picture shows them) and its axes.
bool& bubbleOverlayDrawing();
bool& bubblePickingFlag();
// The GL name under which an object is drawn while an overlay picks.
unsigned objectPickName(const ThreeDEntity* entity);
