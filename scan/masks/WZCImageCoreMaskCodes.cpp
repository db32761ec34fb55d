/*
 * Answers 246 for an invalid pixel that some clip mask has cleared, otherwise 0.
 */
#include "scan/images/WZCImageCore.h"

uint8_t WZCImageCore::kind7MaskCode(int column, int row)
{
    if (isValid(row, column))
        return 0;
    for (const ImageMask* m : getMasks())
        if (m->getType() == ClipMask && m->testPixel(row, column) == 0)
            return 246;
    return 0;
}
