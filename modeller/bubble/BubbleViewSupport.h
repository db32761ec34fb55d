#pragma once
// Reaching a modelling bubble view's 3D window and cursor stack from its
// viewer: only windows that exist (entered in the 3D windows' register) are
// asked anything, so a viewer made without a model window leaves them alone.

class BubbleViewer;
class VxCursor;
class threeDrawClass_c;

// The viewer's 3D window when it is one that exists; null otherwise.
threeDrawClass_c* registeredWindowOf(BubbleViewer* viewer);
// The cursor stack of the viewer's scan node (through the measuring run's
// services), only with a window that exists; null otherwise.
VxCursor* cursorStackOfViewer(BubbleViewer* viewer);
