// The window's side of its GL widget.
#include "ThreeDrawClass.h"

#include "OglClass.h"

void threeDrawClass_c::repaint()
{
    ++repaints;
    if (oglClass != nullptr)
        oglClass->redraw();
}
