/*
 * Fills the option record of a 3D window from the program's options and carries its values between
 * those options, the window and an optional dialog. Values for the window go through virtual
 * slots, whose bodies here mostly return constants or do nothing, so a derived window decides what
 * they mean. Values for the dialog are dropped when none is set. Lighting is copied both ways: out
 * by saveLighting, back by reloadLighting from option texts or by restoreLightingOptions from the
 * defaults.
 */
#include "Options3D.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// The corners of a cube of half-size 100000, in the lights' order.
constexpr float cornerSigns[8][3] = {{-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}};

}  // namespace

Options3D::Options3D()
{
    // Light 0, for example, lands at (-100000, 100000, -100000). The fourth component is left at
    // the record's 1.
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            lightTable[i].position[k] = cornerSigns[i][k] * 100000.0f;
}

Options3D::~Options3D() = default;

// With both flags false, setDefaultPointColour settles on cyan unless a window overrides this.
void Options3D::getScanDataFlags(bool& first, bool& second) { first = second = false; }
Vector Options3D::getSystemTranslationCopy() const { return Vector(); }
// The base getters return constants and the setters discard their argument, so a value set through
// this class alone does not read back.
double Options3D::getOglClassNearr() const { return 0.1; }
void Options3D::setOglClassNearr(double) {}
double Options3D::getOglClassFarr() const { return 100.0; }
void Options3D::setOglClassFarr(double) {}
double Options3D::getOglClassDeltaInc() const { return 0.002; }
void Options3D::setOglClassDeltaInc(double) {}
int Options3D::getOglClassSubDraw() const { return 1; }
int Options3D::getOglClassSubDrawStore() const { return 4; }
void Options3D::setOglClassSubDraw(int) {}
void Options3D::setOglClassSubDrawStore(int) {}
void Options3D::getOglClassGlobalEyePosn(double& x, double& y, double& z) const
{
    x = recordEyePosition[0];
    y = recordEyePosition[1];
    z = recordEyePosition[2];
}
// Unlike the other set slots here, this one stores its argument, and the matching getter returns
// it.
void Options3D::setOglClassGlobalEyePosn(double x, double y, double z)
{
    recordEyePosition[0] = x;
    recordEyePosition[1] = y;
    recordEyePosition[2] = z;
}
void Options3D::setOglClassTR(const double[16]) {}
// Leaves the caller's array as it was, so the caller must have initialised it.
void Options3D::getOglClassTR(double[16]) const {}
void Options3D::setOglClassTT(const double[16]) {}
void Options3D::getOglClassTT(double[16]) const {}
void Options3D::controlContentsChanged(int) {}
void Options3D::lightingContentsChanged() {}
void Options3D::pointsContentsChanged(int) {}
void Options3D::eyePositionContentsChanged() {}
void Options3D::fittingContentsChanged() {}
void Options3D::lightsThresholdChanged() {}
void Options3D::meshingContentsChanged() {}

void Options3D::initialiseFromOptions()
{
    // Without program options the record keeps its present values, and the steps after this block
    // still run with them.
    if (const GlobalVariables* o = currentOptions()) {
        nearClipping = o->defaultClippingPlanesNear;
        farClipping = o->defaultClippingPlanesFar;
        flyingSensitivity = o->defaultFlyingSensitivity;
        showAxes = o->DefaultShowCoordAxes != 0;
        pointSize = o->GlobalPointSize;
        // The order Red, Green, Blue, Grey fixes the layout of materialProperties: three floats
        // per colour, so the second Blue value is at 2 * 3 + 1 = 7. The save, reload and restore
        // methods rely on the same order.
        const std::array<float, 3>* props[4] = {&o->LightingPropsRed, &o->LightingPropsGreen, &o->LightingPropsBlue,
                                                &o->LightingPropsGrey};
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 3; ++i)
                materialProperties[c * 3 + i] = (*props[c])[static_cast<std::size_t>(i)];
        for (std::size_t i = 0; i < 8; ++i) {
            lightOn[i] = o->lights[i].on;
            lightIntensity[i] = o->lights[i].intensity;
        }
        shining = o->LightingShining;
        shaded = o->LightingShaded;
    }
    showAxesCopy = showAxes;
    // One intensity fills all three colour channels, so 0.5 gives a grey (0.5, 0.5, 0.5) with the
    // fourth component untouched. This runs outside the options block so that the table matches
    // the stored light states in either case.
    for (int i = 0; i < 8; ++i) {
        lightTable[i].on = lightOn[i];
        for (int k = 0; k < 3; ++k) {
            lightTable[i].diffuse[k] = lightIntensity[i];
            lightTable[i].specular[k] = lightIntensity[i];
        }
    }
    setOglClassNearr(nearClipping);
    setOglClassFarr(farClipping);
    deltaIncrement = 0.02;
    facetFlag = false;
    viewChangeFlag = false;
    if (dialog)
        dialog->setFastDrawing(false);
    setOglClassDeltaInc(flyingSensitivity);
    setOglClassSubDraw(1);
    setOglClassSubDrawStore(4);
    // With the base slots these two calls change nothing; an overriding window fills the record's
    // matrices here.
    getOglClassTR(recordViewRotation);
    getOglClassTT(recordViewTranslation);
}

// The options in memory are already changed when the final save reports failure. The result is
// also false when there are no options to write to.
bool Options3D::saveLighting()
{
    GlobalVariables* o = currentOptions();
    if (o == nullptr)
        return false;
    std::array<float, 3>* props[4] = {&o->LightingPropsRed, &o->LightingPropsGreen, &o->LightingPropsBlue,
                                      &o->LightingPropsGrey};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            (*props[c])[static_cast<std::size_t>(i)] = materialProperties[c * 3 + i];
    for (std::size_t i = 0; i < 8; ++i) {
        o->lights[i].on = lightOn[i];
        o->lights[i].intensity = lightIntensity[i];
    }
    o->LightingShining = shining;
    o->LightingShaded = shaded;
    return o->saveLighting();
}

// Changes only the stored presets, light states and the two flags; lightTable is not updated here.
void Options3D::reloadLighting()
{
    const GlobalVariables* o = currentOptions();
    if (o == nullptr)
        return;
    static const char* const colours[4] = {"Red", "Green", "Blue", "Grey"};
    // An empty text keeps the current value, while text that does not start with a number reads as
    // 0 through atof.
    auto number = [&](const std::string& key, float& out) {
        const std::string text = o->getOption("Miscellaneous", key);
        if (!text.empty())
            out = static_cast<float>(std::atof(text.c_str()));
    };
    auto flag = [&](const std::string& key, bool& out) {
        const std::string text = o->getOption("Miscellaneous", key);
        if (!text.empty())
            out = std::atoi(text.c_str()) != 0;
    };
    // Keys are built from colour and component: c = 1 and i = 2 read "LightingPropsGreen2" into
    // element 5.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            number(std::string("LightingProps") + colours[c] + std::to_string(i), materialProperties[c * 3 + i]);
    for (int i = 0; i < 8; ++i) {
        flag("LightOn" + std::to_string(i), lightOn[i]);
        number("LightIntensity" + std::to_string(i), lightIntensity[i]);
    }
    flag("LightingShining", shining);
    flag("LightingShaded", shaded);
}

// Passes the distance to the window and the dialog but leaves nearClipping, the default, alone.
void Options3D::setNearShown(double d)
{
    setOglClassNearr(d);
    if (dialog)
        dialog->setConNearClipping(d);
}

void Options3D::setFarShown(double d)
{
    setOglClassFarr(d);
    if (dialog)
        dialog->setConFarClipping(d);
}

void Options3D::setFastDrawingShown(bool on)
{
    fastDrawing = on;
    if (dialog)
        dialog->setFastDrawing(on);
}

void Options3D::refreshDialog()
{
    if (dialog)
        dialog->refresh();
}

void Options3D::showCloudPointCount(int n)
{
    if (!dialog)
        return;
    // Room for any 32-bit int, which needs at most 11 characters and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%d", n);
    dialog->setPointCountFields(text, "");
}

// For example, "a,b,c,d,e,f" becomes two lines of three tab-separated fields.
std::string Options3D::informationText(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline yields no field after a final comma, so "a,b," would count as two. Adding the empty
    // one makes it a full group of three.
    if (!text.empty() && text.back() == ',')
        fields.emplace_back();
    if (fields.empty() || fields.size() % 3 != 0)
        return text;
    std::string out;
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        // The break goes before each group but the first, so the result has no trailing newline.
        if (i > 0)
            out += '\n';
        out += fields[i] + '\t' + fields[i + 1] + '\t' + fields[i + 2];
    }
    return out;
}

// A null pointer is treated as empty text, which reaches setInformation as an empty string.
void Options3DPopUp::showInformation(const char* text) { setInformation(Options3D::informationText(text ? text : "")); }

void Options3D::showInformation(const std::string& text)
{
    if (dialog)
        dialog->showInformation(text.c_str());
}

// The dialog object is kept and can be shown again; the shown flag is cleared even when there is
// no dialog.
void Options3D::hideDialog()
{
    if (dialog)
        dialog->hide();
    dialogShown = 0;
}

// The record takes ownership and destroys the dialog it held before; passing null leaves it
// without one.
void Options3D::setDialog(std::unique_ptr<Options3DPopUp> d) { dialog = std::move(d); }

void Options3D::setDefaultPointColour()
{
    bool first = false, second = false;
    getScanDataFlags(first, second);
    scanDataFlags[0] = first;
    scanDataFlags[1] = second;
    const bool own = first || second;
    pointColour[0] = own ? -1 : 0;
    pointColour[1] = own ? -1 : 255;
    pointColour[2] = own ? -1 : 255;
}

bool Options3D::storeLightingOptions() { return saveLighting(); }

// Overwrites lighting edits not yet stored, both in the options and in the record. Nothing is
// written to file until the lighting is saved.
void Options3D::restoreLightingOptions()
{
    GlobalVariables* o = currentOptions();
    if (o == nullptr)
        return;
    o->setLightingDefaults();
    const std::array<float, 3>* props[4] = {&o->LightingPropsRed, &o->LightingPropsGreen, &o->LightingPropsBlue,
                                            &o->LightingPropsGrey};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            materialProperties[c * 3 + i] = (*props[c])[static_cast<std::size_t>(i)];
    for (std::size_t i = 0; i < 8; ++i) {
        lightOn[i] = o->lights[i].on;
        lightIntensity[i] = o->lights[i].intensity;
    }
    shining = o->LightingShining;
    shaded = o->LightingShaded;
}
