#include "ProcessFlags.h"

bool saveOlderModelFormat = false;
bool searchPathWarningSilenced = false;
unsigned char useBubbleViewForScans = 1;
bool modelActionsEnabled = false;
bool structureFitConstraints = false;
bool pipeworkFitConstraints = false;
