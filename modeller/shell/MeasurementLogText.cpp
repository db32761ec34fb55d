#include "MeasurementLogText.h"

MeasurementLogText::MeasurementLogText(QWidget* parent) : QTextEdit(parent)
{
    setObjectName("measurementLogText");
    setReadOnly(true);
    setAcceptRichText(false);
}

void MeasurementLogText::appendLine(const QString& text) { append(text.toHtmlEscaped()); }
