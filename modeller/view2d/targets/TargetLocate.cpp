#include "TargetLocate.h"

#include "TargetLocation.h"

#include "scan/TargetPos.h"
#include "scan/WZCImage.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

namespace targets {

namespace {

int printTargetMessage(const char* text, int)
{
    std::cout << (text ? text : "") << std::flush;
    return 0;
}

std::atomic<TargetMessageHook> messageHook{printTargetMessage};

// The name is an argument of the message, never its format.
void reportNotLocated(const std::string& name)
{
    const int n = std::snprintf(nullptr, 0, "Problem locating target %s !\n", name.c_str());
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "Problem locating target %s !\n", name.c_str());
    targetMessageHook()(text.c_str(), 1);
}

class ScanPixels : public PatchPixelSource
{
public:
    explicit ScanPixels(WZCImage& scan) : image(scan) {}
    int columns() const override { return image.getSizeX(); }
    int rows() const override { return image.getSizeY(); }
    FloatVector point(int column, int row) const override
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        if (!image.computePoint(column, row, p))
            return FloatVector();
        return FloatVector(p[0], p[1], p[2]);
    }
    double intensity(int column, int row) const override { return image.getIntensity(column, row); }

private:
    WZCImage& image;
};

}  // namespace

void setTargetMessageHook(TargetMessageHook hook)
{
    messageHook.store(hook ? hook : printTargetMessage);
}

TargetMessageHook targetMessageHook()
{
    return messageHook.load();
}

TargetPos* locatePatchTarget(TargetPos& record, WZCImage& image, int type)
{
    const std::string name = record.name;
    const int x = static_cast<int>(record.x), y = static_cast<int>(record.y);
    int columns = 0, rows = 0;
    image.windowForSize(x, y, type == AutomaticTarget ? 0.2 : 0.45, columns, rows);
    const ScanPixels pixels(image);
    const PatchLocation found =
        locatePatch(pixels, record.x, record.y, columns, rows, image.getScannerType() == 2, patchPickState());

    TargetPos located;
    located.position = found.position;
    located.orientation = found.normal;
    located.hasOrientation = 0;
    image.projectToPixel(&located);
    located.x = found.imageX;
    located.y = found.imageY;
    located.name = name;
    located.flags = found.located ? 1 : 0;
    located.typeCode = static_cast<uint8_t>(type);
    if (!found.located || name.empty()) {
        reportNotLocated(name);
        return nullptr;
    }
    TargetPos* entry = image.insertTarget(located, false);
    if (entry)
        entry->setSymbol(targetTypeSymbol(type));
    return entry;
}

TargetPos* locateTarget(TargetPos& record, bool keepType, WZCImage& image, int type, void* /*progress*/)
{
    if (!keepType)
        record.typeCode = static_cast<uint8_t>(type);
    if (!image.isScanImage() || !image.hasIntensityData() || !image.hasRangeData() || !isTargetTypeCode(type))
        return nullptr;
    if (isPatchTargetType(type))
        return locatePatchTarget(record, image, type);
    // Spheres and flat targets are fitted rather than read from the
    // intensities; not offered by this location yet.
    return nullptr;
}

}  // namespace targets
