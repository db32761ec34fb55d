#pragma once

#include <QImage>

#include <cstdint>
#include <string>

// The batch run's half-resolution output flag: photographs are then used at
// half their size.
extern thread_local bool halfResolutionOutput;

// The photograph taken with a scan, brought to the scan's resolution, with
// the placement its ".data" file gives, answering colours for scan pixels.
class ColourGenerationHelper : public QImage {
public:
    ColourGenerationHelper();

    // Looks for the half-size photograph of the batch in the processor's
    // working folder, then "<scan>_color.jpg", then "<scan>.jpg" (".jpg" in
    // either case); found is set to 1 only when one was loaded.
    void loadPhotograph(const std::string& scanPath, uint8_t& found, int scanColumns, int scanRows, int overlap,
                        int rowOffset, bool reduce);
    // Applies the entries of a ".data" file; false when it cannot be opened.
    bool readDataFile(const std::string& path);

    uint32_t getColourAtPixel(int column, int row, uint16_t fallback, bool correction) const;
    uint8_t getColourIndexAtPixel(int column, int row, uint16_t fallback, bool correction) const;

    int xOrigin = 0;
    int yOrigin = 0;
    int scanColumns = 0;
    int scanRows = 0;
    int overlap = 0;
    int rowOffset = 0;
    int subdraw = 1;
    bool overlapInColourFile = true;
    bool generatingInColour = false;

private:
    bool photographPixel(int column, int row, bool correction, int& x, int& y) const;
};
