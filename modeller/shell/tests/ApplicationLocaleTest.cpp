#include "ExceptQApplication.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

// A user whose environment asks for decimal commas still gets files with
// decimal points: the application object keeps the C library's numbers
// classic after QApplication has set the locale from the environment.
TEST(ApplicationLocale, AUserWithACommaLocaleStillGetsDecimalPoints)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    std::setlocale(LC_ALL, "C");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    int argc = 1;
    char name[] = "program";
    char* argv[] = {name, nullptr};
    ExceptQApplication application(argc, argv);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    // The rest of the user's locale stays in force.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
}
