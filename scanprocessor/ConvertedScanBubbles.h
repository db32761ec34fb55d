#pragma once

#include "scan/bubbles/BubbleStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WZCImage;

// Called once per bubble column while a bubble is filled (the batch passes
// the step of its progress bar).
using BubbleStepFunction = void (*)();

// Writes the 8-bit bubble file of a converted scan: the scan's grey tones,
// or the 256 colours of the scan's photograph, with a range grid of 4 x 4
// pixel cells. The file is written straight into its mapping under a
// temporary name beside the target and takes the target's name when the
// writer is closed or destroyed.
class BubbleFileWriter : public BubbleStore {
public:
    BubbleFileWriter();
    ~BubbleFileWriter() override;

    // Creates the file on the first call and answers its picture (width x
    // height bytes); later calls answer the same picture. Null for a
    // picture of size 0. A file that cannot be created or mapped is reported
    // ("Failed to create bubble file ...") and the picture is kept in memory,
    // so nothing reaches the disk.
    uint8_t* open(const std::string& name, int32_t width, int32_t height);
    // Degrees; the centre column stays where the centre offset puts it.
    void setAngles(float startAzimuth, float endAzimuth, float startElevation, float endElevation);
    // Pixels and range cells of columns firstColumn (rounded down to the
    // step) up to endColumn, every `columnStep`-th column; the last two rows
    // stay 0.
    void fill(WZCImage& scan, BubbleStepFunction step, int columnStep, int firstColumn, int endColumn,
              bool correction);
    // Puts the finished file in place; false when it could not be.
    bool close();

    const std::vector<uint8_t>& filledRow() const { return filled; }

private:
    bool opened = false;
    bool inMemory = false;
    std::vector<uint8_t> filled;
};

// The bubble file "<path>.int" of a loaded converted scan; null without a
// scan or when its picture is empty. The caller closes or destroys the
// writer, which puts the file in place.
std::unique_ptr<BubbleFileWriter> writeBubbleFromScan(WZCImage* scan, const std::string& path,
                                                      BubbleStepFunction step, int columnStep, bool lineRange,
                                                      bool correction);

// The enhanced bubble file of a scan with a photograph: colours of the
// photograph in the given colour mode (3: 16-bit). `found` becomes 1 when a
// photograph was found; false without one (nothing written) or when the
// file could not be written.
bool writeEnhancedBubble(WZCImage* scan, const std::string& path, int colourMode, uint8_t& found, bool correction);
