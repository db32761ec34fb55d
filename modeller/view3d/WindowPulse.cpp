// The pulsing colour in which the window draws objects that have no colour
// of their own while the options' object shading is on.
#include "ThreeDrawClass.h"

#include <algorithm>

void threeDrawClass_c::resetSelectionPulse()
{
    for (int c = 0; c < 3; ++c) selectionPulse.colour[c] = objectColour[c];
    selectionPulse.colour[3] = 0.5f;
    selectionPulse.down[0] = true;
    selectionPulse.down[1] = false;
    selectionPulse.down[2] = true;
}

void threeDrawClass_c::advanceSelectionPulse()
{
    for (int c = 0; c < 3; ++c) {
        float& value = selectionPulse.colour[c];
        const float base = objectColour[c];
        const float step = shadingSteps[c];
        if (selectionPulse.down[c]) {
            value -= step;
            const float floor = std::max(0.0f, base - selectionPulseAmplitude);
            if (value <= floor) {
                value = floor;
                selectionPulse.down[c] = false;
            }
        } else {
            value += step;
            const float ceiling = std::min(1.0f, base + selectionPulseAmplitude);
            if (value >= ceiling) {
                value = ceiling;
                selectionPulse.down[c] = true;
            }
        }
    }
}
