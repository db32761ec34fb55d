/*
 * Checks that namedColour finds grey shades and other names, written with or without spaces and
 * capitals, with their exact red, green and blue values.
 */
#include "ColourNames.h"

#include <gtest/gtest.h>

TEST(ColourNames, NamesQtNoLongerKnowsComeFromOurTable)
{
    struct Case {
        const char* name;
        int r, g, b;
    };
    // The numbered greys are percentages of 255 with the fraction dropped: 75% is 191.25 and gives
    // 191, 50% is 127.5 and gives 127.
    for (const Case c : {Case{"grey80", 204, 204, 204}, Case{"grey60", 153, 153, 153}, Case{"grey75", 191, 191, 191},
                         Case{"gray50", 127, 127, 127}, Case{"NavyBlue", 0, 0, 128}, Case{"navy blue", 0, 0, 128},
                         Case{"SeaGreen", 46, 139, 87}, Case{"OliveDrab", 107, 142, 35}, Case{"yellow", 255, 255, 0},
                         Case{"DarkRed", 139, 0, 0}}) {
        const QColor colour = namedColour(c.name);
        ASSERT_TRUE(colour.isValid()) << c.name;
        EXPECT_EQ(colour.red(), c.r) << c.name;
        EXPECT_EQ(colour.green(), c.g) << c.name;
        EXPECT_EQ(colour.blue(), c.b) << c.name;
    }
    EXPECT_TRUE(isKnownColourName("Grey80"));
    EXPECT_FALSE(QColor::fromString(QString("grey80")).isValid()) << "the reason for the table";
    EXPECT_FALSE(namedColour("no such colour").isValid());
}
