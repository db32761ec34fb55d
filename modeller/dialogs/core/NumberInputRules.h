#pragma once
// Lengths in the user's IO units and the two rules of every numeric field:
// the change rule, run on each edit, and the apply rule, run when a dialog
// takes the value. Every length is held in metres; these functions are the
// only place that knows how the chosen unit writes and reads one. The rules
// on the fields themselves are in modeller/dialogs/NumberInputFields.h. GUI
// thread only: the text buffers and the rules' state are process-wide.

#include <QString>

#include <string>

// The current IO units: 0 metres, 1 feet and decimal inches, 2 feet, inches
// and sixteenths (the options' "DefaultIOUnits"; 0 without options).
int currentIOUnits();

// " m" for metres, "" for both feet units. One static buffer.
const char* printUnits();

// A fraction of an inch as "n/d" in sixteenths, reduced; "" when it rounds
// to 0. One static buffer, overwritten by the next call.
const char* getVulgarFraction16ths(double fraction);

// A length in metres as text in the current IO units; withUnit adds " m" to
// metres only. One static buffer, overwritten by the next call.
const char* filterUnits(double metres, bool withUnit);

// The same length as a string of its own: metres with the options'
// "DecimalPlaces" decimals; in feet units the sign is written first and a
// fraction below 1/16 of an inch is left out.
std::string filterUnitsString(double metres, bool withUnit);

// Under the Northing/Easting coordinate system a typed number may end in a
// compass letter: the text is cut there (with one blank before it) and the
// answer is -1 for S or W, +1 otherwise. Cartesian: +1, text untouched.
int stripCompassSuffix(std::string& text);

// A field's text as the rules read it: its first 31 characters.
std::string numberRuleText(const QString& text);

// The change rule on an edited field's text (its compass letter stripped, not
// empty): true when the edit may stay; false rings the bell.
bool numberTextChangeRule(const std::string& text, bool isLength);

// The apply rule on a field's text: 0 when it is well formed and its value
// lies within [lower, upper], both included; else 1 and a bell. *value gets
// the converted number (metres for a length) in every case.
int numberFieldTextApplyFirewall(const std::string& text, bool isLength, double* value, double lower, double upper);
// The apply rule on a prompt's text; it allows any number of blanks between
// the parts of a feet-and-inches text.
int numberTextApplyFirewall(const char* text, bool isLength, double* value, double lower, double upper);

// Splits a feet-and-inches text; an output is written only when its part
// occurs, so callers clear all four first. Fractions become sixteenths,
// rounded towards zero.
void splitFeetInches(const std::string& text, bool* negative, int* feet, int* inches, int* sixteenths);

// The longest number at the start of text (0 when there is none); the C
// locale's notation whatever the program's locale.
double leadingNumber(const std::string& text);
