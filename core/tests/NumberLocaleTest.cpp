/*
 * Puts the C library under a locale with a decimal comma and checks that keepClassicNumberFormat
 * brings the point back for both printing and parsing.
 */
#include "core/NumberLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string printed(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

}  // namespace

TEST(NumberLocale, NumbersKeepTheirPointUnderACommaLocale)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    ASSERT_EQ(printed(1.5), "1,50");  // what a user's locale does to the C library
    keepClassicNumberFormat();
    EXPECT_EQ(printed(1.5), "1.50");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, "C");
}
