#pragma once
// One axis of the dialogs' small plots (Graph): its ticks and labels from a
// start, a step and a range. Plain data, so the model can set an axis of a
// plot it does not see.

#include <QStringList>

#include <string>

// A plot's picture is this many pixels square.
constexpr int graphPlotSize = 130;

struct GraphAxis {
    double start = 0.0;  // the value at the first tick
    double step = 0.0;   // the value between two ticks
    double range = 0.0;  // the value span; its whole number of steps are the intervals
    std::string title;
    int length = 0;  // pixels
    int decimals = 0;

    GraphAxis() = default;
    GraphAxis(double start_, double step_, double range_, const std::string& title_, int length_, int decimals_)
        : start(start_), step(step_), range(range_), title(title_), length(length_), decimals(decimals_)
    {
    }
    GraphAxis(const GraphAxis&) = default;
    GraphAxis& operator=(const GraphAxis&) = default;

    // The whole number of steps in the range; 0 when there is no whole step
    // (or the step is not a positive number).
    int intervals() const;
    // Pixels between two ticks; 0 when no tick can be placed (no interval,
    // or more intervals than pixels).
    int tickSpacing() const;
    // The tick labels, one per tick; none when the axis has no ticks.
    QStringList labels() const;
};
