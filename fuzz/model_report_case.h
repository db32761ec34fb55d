#pragma once
// One model report from arbitrary bytes, shared by the fuzz target and the
// test that reads its kept inputs back: the import's parse and the viewer's
// two parses of the same bytes. Both viewer panes must come out with the
// same nodes, and the import's parse in pieces must read as its one pass.
// Answers the number of viewpoints the import would add (0 for text that is
// not well formed), -1 when the panes or the readings differ; no crash,
// hang or leak. The viewer's panes need a widget application.

#include "model_report_contents.h"
#include "modeller/reports/ModelReport.h"
#include "modeller/view3d/dialogs/ReportDisplay.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>

namespace model_report_case {

inline int countNodes(QTreeWidgetItem* item)
{
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i) n += countNodes(item->child(i));
    return n;
}

inline int readModelReport(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReportContents contents;
    std::string error;
    long long line = 0, column = 0;
    const bool parsed = parseModelReport(bytes, contents, error, line, column);
    if (!parsed && !contents.viewpoints.empty()) return -1;
    if (!(model_report_contents::read(bytes, 3) == model_report_contents::read(bytes, 1))) return -1;

    ReportDisplay display(Qt::Horizontal, nullptr, QStringLiteral("/nonexistent/none.pxr"));
    ReportView first(&display, nullptr, QStringLiteral("first"));
    ReportView second(&display, nullptr, QStringLiteral("second"));
    parseReportIntoView(bytes, &first, &display);
    parseReportIntoView(bytes, &second, &display);
    if (first.topLevelItemCount() != second.topLevelItemCount()) return -1;
    for (int i = 0; i < first.topLevelItemCount(); ++i)
        if (countNodes(first.topLevelItem(i)) != countNodes(second.topLevelItem(i))) return -1;
    return parsed ? static_cast<int>(contents.viewpoints.size()) : 0;
}

}  // namespace model_report_case
