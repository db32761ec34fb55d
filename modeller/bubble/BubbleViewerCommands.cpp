/*
 * Forwards each numbered viewer command to one measuring, annotation or fitting function, after
 * passing its own name to traceCommand, so the trace entry precedes whatever the call does.
 */
#include "BubbleViewerCommands.h"

#include "BubbleMeasuring.h"
#include "BubblePipeMeasurement.h"

#include <CommandTrace.h>

void bubbleMeasure1()
{
    traceCommand("bubbleMeasure1");
    measureBubblePoints();
}
void bubbleMeasure3()
{
    traceCommand("bubbleMeasure3");
    addBubbleAnnotation();
}
void bubbleMeasure4()
{
    traceCommand("bubbleMeasure4");
    measureBubblePipe();
}
void bubbleMeasure5()
{
    traceCommand("bubbleMeasure5");
    measureBubbleTwoPipes();
}
void bubbleMeasure7()
{
    traceCommand("bubbleMeasure7");
    fitBubbleStructure();
}
