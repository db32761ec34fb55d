#pragma once
// Recorded bubble view positions (".ssq" text) from arbitrary bytes, shared
// by the fuzz target and the test that reads its kept inputs back. Written
// out and read again, the records must come back the same after the first
// rounding to the file's six digits. Answers the number of records, -1
// when a second round trip changes them; no crash, hang or leak.

#include "modeller/bubble/BubbleViewer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace recorded_views_case {

inline int readRecordedViews(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto views = PlastorBubbleView::parseRecordedViews(text);
    const auto once = PlastorBubbleView::parseRecordedViews(PlastorBubbleView::formatRecordedViews(views));
    if (once.size() != views.size()) return -1;
    const auto twice = PlastorBubbleView::parseRecordedViews(PlastorBubbleView::formatRecordedViews(once));
    if (!(twice == once)) return -1;
    return static_cast<int>(views.size());
}

}  // namespace recorded_views_case
