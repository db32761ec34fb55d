/*
 * Looks up the toolkit's log entry at each call, so one installed later takes effect.
 */
#include "MeasurementLog.h"

#include "ShellToolkit.h"

void appendMeasurementLog(const char* text)
{
    if (auto* const append = shellToolkit().measurementLog)
        append(text);
}
