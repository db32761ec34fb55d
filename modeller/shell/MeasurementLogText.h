#pragma once

#include <QTextEdit>

// The text of the "Log Window" dock: measurements and reports, one line each.
class MeasurementLogText : public QTextEdit {
    Q_OBJECT
public:
    explicit MeasurementLogText(QWidget* parent = nullptr);
    void appendLine(const QString& text);
};
