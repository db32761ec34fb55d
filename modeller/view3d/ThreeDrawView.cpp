// The window's side of its GL widget.
#include "ThreeDrawClass.h"

#include "OglClass.h"

void threeDrawClass_c::repaint()
{
    ++repaints;
    if (oglClass != nullptr)
        oglClass->redraw();
}

void threeDrawClass_c::clearHighlights()
{
    // The objects clear their flags as the widget draws them; with nothing
    // drawn they stay highlighted.
    if (oglClass != nullptr)
        oglClass->clearHighlights();
}

void threeDrawClass_c::redrawHighlighted()
{
    if (oglClass != nullptr)
        oglClass->redrawHighlighted();
}
