#include "BubbleViewerCommands.h"

#include <PendingCommands.h>

void bubbleMeasure1() { notePendingCommand("bubbleMeasure1"); }
void bubbleMeasure3() { notePendingCommand("bubbleMeasure3"); }
void bubbleMeasure4() { notePendingCommand("bubbleMeasure4"); }
void bubbleMeasure5() { notePendingCommand("bubbleMeasure5"); }
void bubbleMeasure7() { notePendingCommand("bubbleMeasure7"); }
