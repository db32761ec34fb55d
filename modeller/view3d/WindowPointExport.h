#pragma once
// The point exports of the 3D windows: the loaded scans (or their active
// clouds) as ASCII points, and the loaded scans as PTX sections. Each file is
// written whole through a temporary file that replaces the target only when
// complete; an existing file is replaced only on the user's word.

// How a point export shows its progress: the text of the scan being written
// with the number of scans, a step, a pass over pending events so that the
// window stays alive between scans, and the end of the export. The
// application sets them at start-up; any left null is skipped.
struct PointExportProgress {
    void (*text)(const char* text, int count) = nullptr;
    void (*step)() = nullptr;
    void (*processEvents)() = nullptr;
    void (*end)() = nullptr;
};
// Stores the functions; the ones stored before.
PointExportProgress setPointExportProgress(const PointExportProgress& progress);
const PointExportProgress& pointExportProgress();
// Sets the functions of the program's progress box: the first text opens a
// box of count steps (unless one is open already, which is then only
// given the text), each step advances it, events are processed through the
// application, and the end closes the box the export opened (never one
// opened by someone else). The functions stored before.
PointExportProgress installPointExportProgress();
