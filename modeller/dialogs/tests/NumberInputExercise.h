#pragma once
// The numeric input rules on arbitrary bytes: byte 0 chooses the IO units
// (bits 0-1, 3 an unknown unit), a length field (bit 2) and the
// Northing/Easting coordinate system (bit 3); the rest is the typed text.
// Shared by the fuzz target and the test that reads its kept inputs back.
// Every input must end in an answer: no crash, no undefined behaviour.

#include "modeller/dialogs/NumberInputFields.h"
#include "OptionsCommands.h"
#include "PlacementPopUp.h"

#include <QApplication>
#include <QLineEdit>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace number_input_case {

// One application and one options object for the whole run.
inline GlobalVariables& options()
{
    static int argc = 1;
    static char name[] = "number_input";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    static GlobalVariables values(std::string("/nonexistent"));
    static OptionsCommands commands(&values);
    pyxFnc = &commands;
    return values;
}

inline void exercise(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    GlobalVariables& values = options();
    values.defaultIOUnits = data[0] & 3;
    values.CoordinateSystem = (data[0] >> 3) & 1;
    const bool isLength = (data[0] & 4) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    double value = 0.0;
    numberTextApplyFirewall(text.c_str(), isLength, &value, -1e6, 1e6);
    QLineEdit field(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    numberInputApplyFirewall(&field, isLength, &value, -1e6, 1e6);
    QString saved = "1";
    numberInputChangeFirewall(&field, &saved, isLength);

    bool negative = false;
    int feet = 0, inches = 0, sixteenths = 0;
    splitFeetInches(text, &negative, &feet, &inches, &sixteenths);
    if (feet >= 0 && inches >= 0 && sixteenths >= 0)
        formatFeetInchesSixteenths(negative, feet, inches, sixteenths);
    filterUnits(value, isLength);
    filterUnitsString(value, isLength);
    printUnits();
    std::string suffixed = text;
    stripCompassSuffix(suffixed);
    getVulgarFraction16ths(std::isfinite(value) ? std::fmod(value, 4.0) : 0.0);
    pyxFnc = nullptr;
}

}  // namespace number_input_case
