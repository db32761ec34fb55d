// The one coordinate read-out: the plain and the survey form in each of
// their layouts, and the fields of the placement dialogs, which stay plain.

#include "PlacementFixtures.h"

#include <string>

namespace {

class PositionReadOut : public PlacementTest {};

TEST_F(PositionReadOut, EachFormAndLayout)
{
    struct Case {
        int coordinateSystem;
        int worldCoordinates;
        int flags;
        const char* name;
        int padding;
        std::string text;
    };
    const std::string red = "\t<font color =\"red\">", green = "\t<font color =\"darkgreen\">",
                      blue = "\t<font color =\"blue\">";
    const Case cases[] = {
        {0, 1, 0, "", 0, "1.0000,-2.0000,-3.0000"},
        {0, 1, 1, "", 0, "11.0000,-2.0000,-8.0000"},  // world: the system translation added
        {0, 0, 1, "", 0, "1.0000,-2.0000,-3.0000"},   // unless the options show local positions
        {0, 1, 4, "", 0, "1.0000, \n-2.0000, \n-3.0000\n"},
        {0, 1, 2, "P1", 2, ",P1 X,132,1.0000,   Y,133,-2.0000,   Z,134,-3.0000"},
        {0, 1, 8, "", 0, red + "1.0000</font>, " + green + "-2.0000</font>, " + blue + "-3.0000</font>"},
        {1, 1, 0, "", 0, "1.0000 E,2.0000 S,-3.0000 El "},
        {1, 1, 4, "", 0, "2.0000 S, \n1.0000 E, \n-3.0000 El \n"},  // northing first
        {1, 1, 2, "P", 1, ",P,133,2.0000 S, ,132,1.0000 E, ,134,-3.0000 El"},
        {1, 1, 8, "", 0, green + "2.0000 S, </font>" + red + "1.0000 E, </font>" + blue + "-3.0000 El </font>"},
    };
    for (const Case& c : cases) {
        options->CoordinateSystem = c.coordinateSystem;
        options->ObjectInfoInWorldCoords = c.worldCoordinates;
        EXPECT_EQ(formatPositionText(Vector(1, -2, -3), Vector(10, 0, -5), c.name, c.padding, c.flags), c.text)
            << c.coordinateSystem << " " << c.flags;
    }
    options->CoordinateSystem = 0;
}

TEST_F(PositionReadOut, SurveyEastingAndNorthingCarryTheSign)
{
    options->CoordinateSystem = 1;
    EXPECT_EQ(formatPositionText(Vector(-1, 2, 3), Vector(), "", 0, 0), "1.0000 W,2.0000 N,3.0000 El ");
    options->CoordinateSystem = 0;
}

TEST_F(PositionReadOut, PlacementFieldsStayPlainInSurveyCoordinates)
{
    // The dialogs read these texts back as numbers: no letters, signs kept.
    class Window : public PlacementWindow {
        Vector getReferencePoint() const override { return Vector(10, 0, -5); }
    } window;
    options->CoordinateSystem = 1;
    options->ObjectInfoInWorldCoords = 1;
    EXPECT_EQ(window.formatPosition(Vector(-1, 2, 3), true), "9.0000,2.0000,-2.0000");
    EXPECT_EQ(window.formatPosition(Vector(-1, 2, 3), false), "-1.0000,2.0000,3.0000");
    EXPECT_EQ(formatPositionInUnits(Vector(-1, 2, 3), Vector(1, 1, 1), true), "0.0000,3.0000,4.0000");
    options->CoordinateSystem = 0;
}

}  // namespace
