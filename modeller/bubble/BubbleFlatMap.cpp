// The modelling bubble view's flat projection: the sampling tables it draws
// through (with magnification below 1 for child and zoom windows) and the
// column fills it asks its viewer for.

#include "modeller/bubble/BubbleViewer.h"

#include "scan/bubbles/BubbleStore.h"

#include <algorithm>
#include <vector>

std::vector<std::pair<int, int>> PlastorBubbleView::visibleColumnRanges(int first, int last, int width)
{
    if (width <= 0) return {};
    // A view at least a whole turn wide shows every column.
    if (last - first >= width) return {{0, width}};
    if (first < 0) first += width;
    if (last > width) last -= width;
    // Still outside after one turn: a request from further round the picture.
    if (first < 0 || first >= width) first = (first % width + width) % width;
    if (last < 0 || last > width) last = (last % width + width) % width;
    if (first > last) return {{first, width}, {0, last}};
    return {{first, last}};
}

void PlastorBubbleView::visibleColumnsChanged(int zoomLevel, int first, int last)
{
    if (isZoomWindow()) return;
    BubbleViewer* viewer = owningViewer();
    const BubbleStore* bubble = getStore();
    if (!viewer || !bubble) return;
    // A view its viewer has not shown yet asks nothing: the viewer fills
    // what it shows when it shows it (the bubble built from the scan keeps
    // its every-16th-column start until then).
    if (!isVisible() && !viewer->isImageShown()) return;
    for (const auto& [from, to] : visibleColumnRanges(first, last, bubble->getWidth()))
        viewer->initialiseColumns(zoomLevel, from, to, false);
}

double PlastorBubbleView::snappedFlatZoom(double z, bool magnifies)
{
    if (magnifies && z < 1) {
        if (z < 0.125) return 0.0625;
        if (z < 0.25) return 0.125;
        if (z < 0.5) return 0.25;
        return 0.5;
    }
    for (double level : {2.0, 4.0, 8.0, 16.0, 32.0})
        if (z < level) return level / 2;
    return 32.0;
}

void PlastorBubbleView::buildFlatSampleMap()
{
    if (getViewWidth() == 0 || getViewHeight() == 0) return;
    const BubbleStore* bubble = getStore();
    const int bw = bubble ? bubble->getWidth() : 0, bh = bubble ? bubble->getHeight() : 0;
    if (bw <= 0 || bh <= 0) return;

    // The tables hold absolute bubble pixels for this centre; the walk
    // offsets them by the real centre.
    const int step = std::max(1, int(getZoom()));
    const int e = bw / 4 - (bw / 4) % step;
    const int d = bh / 2 - (bh / 2) % step;
    setReferenceCentre(e, d);

    const bool odd = getRotation() == 1 || getRotation() == 3;
    if (isFlatView()) {
        setZoom(snappedFlatZoom(getZoom(), isChildView()));
        const double z = getZoom();
        const int across = odd ? bh : bw, down = odd ? bw : bh;
        int n = getViewWidth(), m = getViewHeight();
        if (across + 1 <= n * z) n = std::max(1, int(across / z));
        if (down <= m * z) m = std::max(1, int(down / z));
        if (n != getViewWidth() || m != getViewHeight()) {
            // The window shrinks to the picture it shows at this zoom.
            remakeFlatTables(n, m, [&] {
                if (isZoomWindow()) return;
                if (BubbleViewer* viewer = owningViewer(); viewer && viewer->getFrame())
                    viewer->resizeFrameToContents(n, m);
            });
            const int b = int(z * (odd ? m / 2 : n / 2));
            visibleColumnsChanged(int(z), getCentreColumn() - b, getCentreColumn() + b);
        }
    }
    viewChanged();

    const double z = getZoom();
    const int n = getMapWidth(), m = getMapHeight();
    if (n <= 0 || m <= 0) return;
    // Below 1/2 a window pixel is less than a bubble pixel: the samples move
    // up and left by this margin.
    const int margin = z < 0.5 ? int(0.5 / z) - 1 : 0;

    // Each table's entry depends on one window axis only: the column on the
    // window column (even rotations) or row (odd ones), the row on the other.
    const int rotation = getRotation();
    const auto t = [z](int v) { return int(z * v); };
    std::vector<int> columnAlong(std::size_t(odd ? m : n)), rowAlong(std::size_t(odd ? n : m));
    for (int k = 0; k < int(columnAlong.size()); ++k) {
        int c;
        switch (rotation) {
        case 1: c = e + t(k) - t(m / 2); break;
        case 2: c = e + t(n / 2) - t(k); break;
        case 3: c = e + t(m / 2) - t(k); break;
        default: c = e + t(k) - t(n / 2); break;
        }
        // The panorama wraps at its seam.
        if (c < 0)
            c += bw;
        else if (c > bw - 1)
            c -= bw;
        columnAlong[std::size_t(k)] = c;
    }
    for (int k = 0; k < int(rowAlong.size()); ++k) {
        int r;
        switch (rotation) {
        case 1: r = d + t(n / 2) - t(k); break;
        case 2: r = d + t(m / 2) - t(k); break;
        case 3: r = d + t(k) - t(n / 2); break;
        default: r = d + t(k) - t(m / 2); break;
        }
        rowAlong[std::size_t(k)] = r < 0 || r > bh - 1 ? 0 : r;
    }

    int16_t* columns = flatColumnTable();
    int16_t* rows = flatRowTable();
    const int shift = rotation == 0 ? margin : 0;
    for (int j = 0; j < m; ++j) {
        const int sourceRow = j + shift;
        for (int i = 0; i < n; ++i) {
            const std::size_t k = std::size_t(j) * std::size_t(n) + std::size_t(i);
            const int sourceColumn = i + shift;
            if (sourceColumn >= n || sourceRow >= m) {
                // The last margin columns and rows show the reference centre.
                columns[k] = int16_t(e);
                rows[k] = int16_t(d);
                continue;
            }
            columns[k] = int16_t(odd ? columnAlong[std::size_t(sourceRow)] : columnAlong[std::size_t(sourceColumn)]);
            rows[k] = int16_t(odd ? rowAlong[std::size_t(sourceColumn)] : rowAlong[std::size_t(sourceRow)]);
        }
    }
}
