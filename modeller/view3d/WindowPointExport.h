#pragma once
// The point exports of the 3D windows: the loaded scans (or their active
// clouds) as ASCII points, and the loaded scans as PTX sections. Each file is
// written whole through a temporary file that replaces the target only when
// complete; an existing file is replaced only on the user's word.

// How a point export shows its progress: the text of the scan being written
// with its number, a step, and a pass over pending events so that the
// window stays alive between scans. The application sets them at start-up;
// any left null is skipped.
struct PointExportProgress {
    void (*text)(const char* text, int count) = nullptr;
    void (*step)() = nullptr;
    void (*processEvents)() = nullptr;
};
// Stores the functions; the ones stored before.
PointExportProgress setPointExportProgress(const PointExportProgress& progress);
const PointExportProgress& pointExportProgress();
