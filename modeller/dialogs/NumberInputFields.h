#pragma once
// The number rules (modeller/dialogs/core/NumberInputRules.h) on the dialogs' own
// fields and unit labels.

#include "modeller/dialogs/core/NumberInputRules.h"

#include <QString>

class QLabel;
class QLineEdit;

// "m" for metres, "" for both feet units; other values leave the label and
// write a run-log line.
void updateUnitsWidgets(QLabel* label);

// The change rule: a valid edit becomes *previousText; an invalid one rings
// the bell and puts *previousText back into the field.
void numberInputChangeFirewall(QLineEdit* field, QString* previousText, bool isLength);

// The apply rule: 0 when the field's text is well formed and its value lies
// within [lower, upper], both included; else 1 and a bell. *value gets the
// converted number (metres for a length) in every case.
int numberInputApplyFirewall(QLineEdit* field, bool isLength, double* value, double lower, double upper);
