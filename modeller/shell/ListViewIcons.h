#pragma once
// The look of the list rows: a 12-pixel icon per row, chosen by its kind,
// icon set and state from a table of pre-built variants, the traffic-light
// lamps of targets and the rows' own check boxes.

#include <QColor>

class QPixmap;

// Icon size in pixels; 12 once the table is built.
extern int listIconSize;

// Builds the base icons, composed on `background`, and their variant sets;
// false (and the run-log line) when a variant could not be made.
bool setupListViewPixmaps(const QColor& background);
bool listViewPixmapsReady();
// Deletes every base icon and variant.
void freeListViewPixmaps();
// The six lamps (green, amber, red for each of the two registration statuses).
void createTrafficLightPixmaps();
void freeTrafficLightPixmaps();
// status 0 green, 1 amber, 2 red; which 1 or 2; null for any other status.
const QPixmap* trafficLightPixmap(int which, int status);
// The rows' check boxes: green (loaded) or white, ticked when on.
const QPixmap& rowCheckBoxPixmap(bool loaded, bool on);

// The variant index of a row's state: 4 warning, 2 accepted, 3 rejected, 0
// enabled and on, else 1 (0 for kinds with a fixed icon); plus 5 when the
// row is not both enabled and live.
int listIconVariant(int kind, bool enabled, bool on, bool warning, bool accepted, bool rejected, bool live);
// The base picture of a kind (an index into the table), -1 for none.
int listIconBase(int kind, int iconSet, bool alternateIcon, int groupCategory);
// The chosen variant, or null when the table is not built.
const QPixmap* chooseListIcon(int kind, int iconSet, bool enabled, bool on, bool warning, bool accepted,
                              bool rejected, bool alternateIcon, bool live, int groupCategory);
// Shown when a chosen variant is an empty pixmap: a solid blue square.
const QPixmap& fallbackListIcon();
// Builds variant `index` of `base` into `out`; false when the base is null or empty.
bool createModifiedPixmap(QPixmap& out, const QPixmap* base, int index);

// Base icon numbers that tests and callers name.
enum ListPicture {
    picDefault = 40,
    picCloud = 42,
    picOffMark = 66,
    picTick = 67,
    picCross = 68,
    picExclamation = 69,
    picSurveyRed = 70,
    picSurveyBlue = 71,
    listPictureCount = 72,
};
const QPixmap* listBasePixmap(int picture);
