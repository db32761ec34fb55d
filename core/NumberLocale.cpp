/*
 * Sets only the numeric locale category, for the whole process.
 */
#include "NumberLocale.h"

#include <clocale>

void keepClassicNumberFormat() { std::setlocale(LC_NUMERIC, "C"); }
