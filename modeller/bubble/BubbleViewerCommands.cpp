#include "BubbleViewerCommands.h"

#include "BubbleMeasuring.h"
#include "BubblePipeMeasurement.h"

#include <PendingCommands.h>

void bubbleMeasure1()
{
    notePendingCommand("bubbleMeasure1");
    measureBubblePoints();
}
void bubbleMeasure3()
{
    notePendingCommand("bubbleMeasure3");
    addBubbleAnnotation();
}
void bubbleMeasure4()
{
    notePendingCommand("bubbleMeasure4");
    measureBubblePipe();
}
void bubbleMeasure5()
{
    notePendingCommand("bubbleMeasure5");
    measureBubbleTwoPipes();
}
void bubbleMeasure7()
{
    notePendingCommand("bubbleMeasure7");
    fitBubbleStructure();
}
