// The window lights its view from its option record: material, light
// model, the eight lights with their switches and the half-tone stipple.
#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QGuiApplication>

#include <GL/gl.h>

#include <array>
#include <cstdlib>

namespace {

using Colour = std::array<float, 4>;

Colour lightValue(GLenum light, GLenum name)
{
    Colour c{};
    glGetLightfv(light, name, c.data());
    return c;
}

Colour frontMaterial(GLenum name)
{
    Colour c{};
    glGetMaterialfv(GL_FRONT, name, c.data());
    return c;
}

void expectColour(const Colour& got, const Colour& want, const char* what)
{
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)], 1e-5)
                                    << what << " component " << k;
}

// A shown GL view of the window (not on the offscreen platform); null when
// there is no context.
bool showView(threeDrawMulti_c& window, OglClass& widget)
{
    window.setOglClass(&widget);
    widget.resize(64, 64);
    widget.show();
    if (!widget.isValid()) widget.grabFramebuffer();
    if (!widget.isValid()) return false;
    widget.makeCurrent();
    return true;
}

}  // namespace

TEST(WindowLights, TheRecordsLightsMaterialAndSwitchesReachGL)
{
    application();
    if (QGuiApplication::platformName() == "offscreen" || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "a shown GL view needs a display platform";
    threeDrawMulti_c window(true);
    OglClass widget(&window);
    // The view goes first: the window forgets it before.
    struct Detach {
        threeDrawMulti_c& window;
        ~Detach() { window.setOglClass(nullptr); }
    } detach{window};
    if (!showView(window, widget)) GTEST_SKIP() << "no GL context";

    // Two lights on (3 and 6), every other off; two-sided lighting.
    for (int i = 0; i < 8; ++i) window.lightTable[i].on = false;
    Options3D::LightRecord& three = window.lightTable[3];
    three.on = true;
    three.ambient[0] = 0.25f;
    for (int k = 0; k < 3; ++k) {
        three.diffuse[k] = 0.5f;
        three.specular[k] = 0.125f;
    }
    Options3D::LightRecord& six = window.lightTable[6];
    six.on = true;
    for (int k = 0; k < 3; ++k) six.diffuse[k] = 0.75f;
    window.lightingValues[13] = 1.0f;
    window.lightingValues[8] = 40.0f;
    window.objectColour[0] = 0.25f;
    window.objectSpecular[1] = 0.5f;

    // Whatever was on before goes off.
    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    // The view lets the objects' colours drive ambient and diffuse; the
    // record's own material shows without that.
    glDisable(GL_COLOR_MATERIAL);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    window.setUpLights();

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + i)) == GL_TRUE, i == 3 || i == 6) << "light " << i;
    GLint twoSided = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, GL_TRUE);

    expectColour(lightValue(GL_LIGHT3, GL_AMBIENT), {0.25f, 0.1f, 0.1f, 1.0f}, "light 3 ambient");
    expectColour(lightValue(GL_LIGHT3, GL_DIFFUSE), {0.5f, 0.5f, 0.5f, 1.0f}, "light 3 diffuse");
    expectColour(lightValue(GL_LIGHT3, GL_SPECULAR), {0.125f, 0.125f, 0.125f, 1.0f}, "light 3 specular");
    expectColour(lightValue(GL_LIGHT6, GL_DIFFUSE), {0.75f, 0.75f, 0.75f, 1.0f}, "light 6 diffuse");
    // Positions are read back in eye coordinates: with an identity
    // modelview they are the record's, the cube corners (+, -, +) and
    // (+, +, +) of light 6 and 3.
    expectColour(lightValue(GL_LIGHT6, GL_POSITION), {100000.0f, -100000.0f, 100000.0f, 1.0f}, "light 6 position");
    expectColour(lightValue(GL_LIGHT3, GL_POSITION), {100000.0f, 100000.0f, 100000.0f, 1.0f}, "light 3 position");

    expectColour(frontMaterial(GL_AMBIENT), {0.035f, 0.035f, 0.1f, 1.0f}, "front ambient");
    expectColour(frontMaterial(GL_DIFFUSE), {0.25f, 0.5f, 0.5f, 1.0f}, "front diffuse");
    expectColour(frontMaterial(GL_SPECULAR), {0.0f, 0.5f, 0.0f, 1.0f}, "front specular");
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 40.0f);
    Colour model{};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, model.data());
    expectColour(model, {0.5f, 0.5f, 1.0f, 1.0f}, "light model ambient");

    // The stipple is a one-pixel checkerboard: rows alternate 0xAA and 0x55.
    GLubyte stipple[128] = {};
    glGetPolygonStipple(stipple);
    for (int row = 0; row < 32; ++row)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(stipple[row * 4 + b], row % 2 == 0 ? 0xAA : 0x55) << "row " << row << " byte " << b;

    // One sided again, and the view's own lighting call is the window's.
    window.lightingValues[13] = 0.0f;
    window.lightTable[3].on = false;
    widget.setUpLights();
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, GL_FALSE);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT6));
}
