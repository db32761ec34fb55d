#include "ForgeAutoPlant.h"

#include "Forge.h"
#include "ForgeCodeTexts.h"
#include "ForgeComponent.h"
#include "ForgeDatabase.h"

#include "core/Vector.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/GroupAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* autoPlantPackage = "AUTOPLANT";
constexpr const char* pcfPackage = "PCFSIMPLE";

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(arguments);
    return text;
}

double toExportLength(double metres)
{
    return metres * macroExportLengthFactor();
}

// A named dimension of the component; 0 when it has none.
double dimension(const ForgeComponent& component, const char* name)
{
    double value = 0.0;
    if (const_cast<ForgeComponent&>(component).getDimensionValue(name, value) != 0)
        return 0.0;
    return value;
}

std::string description(const ForgeComponent& component)
{
    return component.getComponentType() ? component.getComponentType()->getDescription() : std::string();
}

// The size's fields split at "x", each trimmed of blanks.
std::vector<std::string> sizeFields(const std::string& size)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t mark = size.find('x', start);
        std::string field = size.substr(start, mark == std::string::npos ? std::string::npos : mark - start);
        const std::size_t first = field.find_first_not_of(" \t");
        const std::size_t last = field.find_last_not_of(" \t");
        fields.push_back(first == std::string::npos ? std::string() : field.substr(first, last - first + 1));
        if (mark == std::string::npos)
            break;
        start = mark + 1;
    }
    return fields;
}

}  // namespace

std::string getFlangeCodeText(const ForgeComponent* component)
{
    if (component == nullptr)
        return {};
    const double dd = toExportLength(dimension(*component, "dd"));
    const double da = toExportLength(dimension(*component, "da"));
    const double face = toExportLength(dimension(*component, "rf") - dimension(*component, "ff"));
    const char* size = component->getSize().c_str();
    const std::string kind = description(*component);
    if (kind == "Slip On Flange")
        return formatText("3000 \t%%0\n3002 %s\n3003 %.6lf\n3005 %.6lf\n3006 %.6lf\n3008 RF\n3009 FL\n3020 \t%%1\n"
                          "3022 %s\n3029 SOF\n3040 \t%%2\n3060 \t%%3\n",
                          size, dd, da, face, size);
    if (kind == "Blank Flange")
        return formatText("3000 \t%%0\n3003 %.6lf\n3005 %.6lf\n3006 %.6lf\n3020 \t%%1\n", dd, da, face);
    return formatText("3000 \t%%0\n3002 %s\n3003 %.6lf\n3005 %.6lf\n3006 %.6lf\n3008 RF\n3009 FL\n3020 \t%%1\n"
                      "3022 %s\n3029 BW\n3040 \t%%2\n",
                      size, dd, da, face, size);
}

std::string getValveCodeText(const ForgeComponent* component)
{
    if (component == nullptr)
        return {};
    const char* size = component->getSize().c_str();
    return formatText("3000 %%0\n3002 %s\n3003 %.6lf\n3005 %.6lf\n3006 %.6lf\n3020 %%1\n3022 %s\n", size,
                      toExportLength(dimension(*component, "db")), toExportLength(dimension(*component, "da")),
                      toExportLength(dimension(*component, "rf") - dimension(*component, "ff")), size);
}

std::string getTeeCodeText(const ForgeComponent* component)
{
    if (component == nullptr)
        return {};
    std::vector<std::string> fields = sizeFields(component->getSize());
    if (fields.size() < 3)
        fields = {"6", "6", "6"};
    return formatText("3000 %%0\n3002 %s\n3003 %.6lf\n3020 %%1\n3022 %s\n3040 %%2\n3042 %s\n3043 %.6lf\n3060 %%3\n",
                      fields[0].c_str(), toExportLength(dimension(*component, "da")), fields[1].c_str(),
                      fields[2].c_str(), toExportLength(dimension(*component, "db")));
}

std::string getReducerCodeText(const ForgeComponent* component)
{
    if (component == nullptr)
        return {};
    std::vector<std::string> fields = sizeFields(component->getSize());
    if (fields.size() < 2)
        fields = {"6", "6"};
    std::string format = "3000 %%0\n3002 %s\n3003 %.6lf\n3020 %%1\n3022 %s\n3023 %.6lf\n";
    if (description(*component) == "Eccentric Reducer")
        format += "3040 %%2\n2141 %%3\n2142 %%4\n";
        // The format is one of the two texts above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return formatText(format.c_str(), fields[0].c_str(), toExportLength(dimension(*component, "da")),
                      fields[1].c_str(), toExportLength(dimension(*component, "db")));
#pragma GCC diagnostic pop
}

bool Forge::getComponentAutoPlantText(const std::string& name, const std::string& standard, const char* tag,
                                      std::string& text)
{
    text.clear();
    clearMessage();
    ForgeComponent* component = nullptr;
    if (!getComponent(name, standard, component)) {
        setError(name + " not found in database!");
        return false;
    }
    if (lastAnsweringCatalogue == nullptr || lastAnsweringCatalogue->getDatabase() == nullptr)
        return false;
    if (!component->build(false)) {
        setError("Could not create component " + name + ", " + component->getMessage());
        return false;
    }
    std::string equivalent;
    if (component->getComponentType() == nullptr ||
        !component->getComponentType()->findCadEquivalent(lastAnsweringCatalogue, autoPlantPackage, equivalent)) {
        setError(std::string("No ") + autoPlantPackage + " equivalent found for this component!");
        return false;
    }
    text = "2100 " + equivalent + "\n";
    appendPdsGroupAttributes(text);
    if (tag != nullptr)
        text += std::string("2063 ") + tag + "\n";
    std::string codes;
    int counter = 0;
    component->getCodeText(codes, &counter);
    text += codes;
    return true;
}

bool Forge::getComponentPcfText(const std::string& name, const std::string& standard, std::string& typeName)
{
    typeName.clear();
    clearMessage();
    ForgeComponent* component = nullptr;
    if (!getComponent(name, standard, component)) {
        setError(name + " not found in database!");
        return false;
    }
    if (!component->build(false)) {
        setError("Could not create component " + name + ", " + component->getMessage());
        return false;
    }
    ForgeConnectionManager::Walk walk;
    ForgeDatabase* first = manager ? manager->firstDatabase(walk) : nullptr;
    if (first == nullptr || first->getDatabase() == nullptr)
        return false;
    if (component->getComponentType() == nullptr ||
        !component->getComponentType()->findCadEquivalent(first, pcfPackage, typeName)) {
        setError(std::string("No ") + pcfPackage + " equivalent found for this component!");
        return false;
    }
    return true;
}

bool Forge::writeGasketText(std::string& text, const Vector& a, int aNumber, const Vector& b, int bNumber,
                            const std::string& size)
{
    clearMessage();
    text = "2100 AT_GASKET\n2108 GASKET\n";
    appendPdsGroupAttributes(text);
    const Vector gap(a.x - b.x, a.y - b.y, a.z - b.z);
    text += formatText("2047 %.3f\n", std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z));
    text += formatText("3000 \t%f %f %f\n", a.x, a.y, a.z);
    text += formatText("3020 \t%f %f %f\n", b.x, b.y, b.z);
    text += formatText("3002 %s \n", size.c_str());
    text += formatText("3022 %s \n", size.c_str());
    text += formatText("3007 %d \n", aNumber);
    text += formatText("3027 %d \n", bNumber);
    text += "2100 AT_BOLT\n";
    appendPdsGroupAttributes(text);
    text += formatText("3000 \t%f %f %f\n", b.x, b.y, b.z);
    text += formatText("3002 %s \n", size.c_str());
    text += formatText("3007 %d \n", aNumber);
    const FloatVector d(static_cast<float>(a.x) - static_cast<float>(b.x),
                        static_cast<float>(a.y) - static_cast<float>(b.y),
                        static_cast<float>(a.z) - static_cast<float>(b.z));
    text += formatText("2141 \t%f %f %f\n", static_cast<double>(d.x), static_cast<double>(d.y),
                       static_cast<double>(d.z));
    // Faces at one point have no axis: a zero direction, never one made of
    // a division by zero.
    FloatVector across(0.0f, 0.0f, 0.0f);
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)
        across = perpendicularVector(d);
    text += formatText("2142 \t%f %f %f\n", static_cast<double>(across.x), static_cast<double>(across.y),
                       static_cast<double>(across.z));
    return true;
}

bool Forge::writeWeldText(const std::string& name, std::string& text, const Vector& p1, const Vector& p2, int number)
{
    const bool slipOn = name.find("SO") != std::string::npos;
    const bool socket = !slipOn && name.find("SW") != std::string::npos;
    const double seam = 0.01 * macroExportLengthFactor();
    text = slipOn ? "2100 AT_SLIPON_WELD\n" : socket ? "2100 AT_SOCKETWELD\n"
                                                     : "2100 AT_BUTTWELD\n";
    appendPdsGroupAttributes(text);
    text += formatText("3000 %f %f %f\n", p1.x, p1.y, p1.z);
    text += formatText("3007 %d \n", number);
    text += "3009\n";
    text += formatText("2085 %f \n", seam);
    if (!slipOn)
        return true;
    text += "2100 AT_SLIPON_WELD\n";
    appendPdsGroupAttributes(text);
    text += formatText("3000 \t%f %f %f\n", p2.x, p2.y, p2.z);
    text += formatText("3007 %d \n", number);
    text += "3009\n";
    text += formatText("2085 %f \n", seam);
    // The direction from the second weld point to the first, scaled so its
    // largest component is +-1; coincident points have none and write zero.
    Vector u(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
    const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    Vector scaled(0.0, 0.0, 0.0);
    if (length > 0.0 && std::isfinite(length)) {
        u = Vector(u.x / length, u.y / length, u.z / length);
        const double largest = std::max({std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)});
        scaled = Vector(u.x / largest, u.y / largest, u.z / largest);
    }
    text += formatText("2087 \t%f %f %f \n", scaled.x, scaled.y, scaled.z);
    text += formatText("2141 \t%f %f %f \n", scaled.x, scaled.y, scaled.z);
    return true;
}

bool Forge::writePipeText(double radius, std::string& text)
{
    text = "2100 AT_PIPE\n";
    appendPdsGroupAttributes(text);
    text += getPipeCodeText(radius);
    return true;
}
