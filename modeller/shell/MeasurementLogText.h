#pragma once
// The text of the "Log Window" dock: the measuring tools and registration
// checks append their formatted results; the user can select, copy and clear
// it. Its text size follows the option StatusAreaFontSize, applied again
// before every change, so a changed option shows with the next line.

#include "MeasurementLog.h"

#include <QTextEdit>

struct ShellToolkit;

class MeasurementLogText : public QTextEdit {
    Q_OBJECT
public:
    explicit MeasurementLogText(QWidget* parent = nullptr);

    // The font size the five text items are given (the option, 10 without options).
    int logFontSize() const;

public slots:
    void append(const QString& text);

protected slots:
    void menuSelectAll(int = 0);
    // Copies the selection with every space removed; the content stays as it was.
    void copyText(int = 0);
    // Asks first; clears when the answer is not 0.
    void clearText(int = 0);
    void setText(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyFontSize();
};

// The main window registers its log and the dock showing it.
void registerMeasurementLog(MeasurementLogText* log, QWidget* dock);
// Makes the registered log the one appendMeasurementLog writes to.
void installMeasurementLogWidget(ShellToolkit& toolkit);
