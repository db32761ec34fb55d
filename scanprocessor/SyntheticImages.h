#pragma once

#include "PanoramaAccumulator.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimpleScanFile;
class SimpleScanXLCore;
class WZCImageCore;

// Turns the points of a foreign scan into a synthetic panoramic picture of
// the scan (flattened intensities, or colours of a photograph), and writes
// it as flat images and bubble files. The source is read block by block
// through the operations a subclass supplies; only the accumulator's planes
// cover the whole picture.
class ToSynthetic {
public:
    ToSynthetic(std::string inputPath, std::string outputBase);
    virtual ~ToSynthetic();
    ToSynthetic(const ToSynthetic&) = delete;
    ToSynthetic& operator=(const ToSynthetic&) = delete;

    // Frees the point, intensity and colour buffers and the accumulator.
    virtual void freeBuffers();
    virtual std::string getOutputFileName() const { return outputBase; }
    void setSourceScan(const std::string& scan) { sourceScan = scan; }
    // Line count and points per line; 1, or 0 without a source.
    virtual int readGridSize() = 0;
    // 1 or 2 when a photograph was loaded (its name), -1 without one.
    virtual int loadColourPhoto() = 0;
    virtual int setBlockSize() = 0;
    // 1 when the converted scan was written, 0 when it was not.
    virtual int writeConvertedScan(float rejectionAngle, int maxNeighbours, int minRange, int maxRange,
                                   int minIntensity, int maxIntensity) = 0;
    // The number of points read into the buffers.
    virtual int readNextBlock() = 0;
    // True when a resolution factor was found (stored in resolutionFactor).
    virtual bool readResolutionFactor() = 0;
    // The first block's points and intensities read into the buffers
    // (made here) before the photograph is there, its colours left to
    // colourBlockAhead: the number of points, or -1 when the source reads
    // its colours with its points only (the default).
    virtual int readBlockAhead() { return -1; }
    // The colours of the `count` points readBlockAhead read, into the
    // colour buffer, once the photograph is loaded.
    virtual void colourBlockAhead(int count) { (void)count; }

    // Builds the picture from every point of the source, then writes the
    // converted scan. False when the buffers could not be had or the points
    // could not be accumulated (nothing written).
    bool generate(int rangeSubsample, float rejectionAngle, int maxNeighbours, int minRange, int maxRange,
                  int minIntensity, int maxIntensity);
    // generate without the converted scan: the picture built and flattened
    // (the images and bubbles can be made from then on); false as generate.
    bool accumulate(int rangeSubsample);
    // accumulate in two steps: the sizes, buffers and accumulator, then the
    // points added and the picture flattened.
    bool startAccumulation(int rangeSubsample);
    // startAccumulation in two steps: the sizes and the accumulator, its
    // planes then made on a thread of their own (false when the accumulator
    // could not be had); then the photograph awaited, the planes taken and
    // the buffers made (false when they could not be had). Between them,
    // work that needs the picture's size alone can go on, beside the
    // photograph's decoding; the second may run on another thread.
    bool beginAccumulation(int rangeSubsample);
    bool awaitPhotograph();
    bool accumulatePoints();
    // The flat image in a format ("PNG", "JPG") at a subsample, as `path`
    // or else the output base name with the format's extension; 1 written,
    // -1 when there is no picture or it could not be saved.
    int writeImage(const std::string& format, int subsample, bool stamp, const std::string& path = {});
    // writeImage in two steps: the picture, stamped when asked, and its
    // name and quality; then the save, which may run on another thread
    // (it touches nothing of the generator).
    struct FlatImage {
        QImage image;
        std::string name;
        std::string format;
        int quality = 100;
    };
    // The full-size flat picture, made by the first of its users (the JPG
    // and the quantised bubble, on threads of their own) and shared with
    // the others: a QImage's copies share its pixels until one is written.
    class SharedFlatImage {
    public:
        explicit SharedFlatImage(ToSynthetic& source) : synthetic(source) {}
        QImage get();

    private:
        ToSynthetic& synthetic;
        std::once_flag made;
        QImage image;
    };
    // With `full`, a subsample of 1 takes its picture from there.
    FlatImage prepareImage(const std::string& format, int subsample, bool stamp, const std::string& path = {},
                           SharedFlatImage* full = nullptr);
    static int saveImage(const FlatImage& image);
    // A bubble file of kind 0 (grey) to 5 (see the kinds' colour modes), as
    // `path` or else the output base name with ".int"; 1 written, -1 when it
    // could not be written.
    // With `full`, the quantised kind takes its picture from there.
    int writeBubble(int kind, const std::string& path = {}, SharedFlatImage* full = nullptr);
    // ceil(width / s) x ceil(rows used / s) pixels; null before generation.
    QImage makeFlatImage(int subsample);

    unsigned getWidth() const { return width; }
    unsigned getHeight() const { return height; }
    unsigned getRowsUsed() const { return rowsUsed; }
    float getLargestPolarAngle() const { return largestPolarAngle; }
    int getLineCount() const { return lineCount; }
    int getPointsPerLine() const { return pointsPerLine; }
    bool hasPhotograph() const { return colourFlag; }
    const PanoramaAccumulator* getAccumulator() const { return accumulator.get(); }
    // The accumulator's planes freed once no picture or bubble is still to
    // be made from them.
    void releasePlanes();

protected:
    // Steps 1 of a pass: prepareSizes, then the photograph read.
    void preparePass();
    // Buffers freed, sizes and resolution factor read, the picture size
    // scaled by the factor.
    void prepareSizes();
    bool allocateBuffers();
    void limitIntensity(WZCImageCore& scan, int minIntensity, int maxIntensity) const;
    void limitRange(WZCImageCore& scan, int minRange, int maxRange) const;

    std::string inputPath;
    std::string outputBase;
    // The scan the grid was read from, named by the limit reports; the
    // output's name when not given.
    std::string sourceScan;
    int rangeSubsample = 4;
    unsigned width = 10000;
    unsigned height = 5000;
    int lineCount = 0;
    int pointsPerLine = 0;
    unsigned rowsUsed = 0;
    float largestPolarAngle = 0.0f;
    int linesPerBlock = 200;
    int blockCapacity = 0;
    std::vector<float> pointBuffer;
    std::vector<uint16_t> intensityBuffer;
    std::vector<uint8_t> colourBuffer;
    float resolutionFactor = 1.0f;
    bool colourFlag = false;
    bool moreData = true;
    // The points readBlockAhead read, for the first block; -1 when none.
    int aheadCount = -1;
    int brushSizes[2] = {5, 5};
    float rangeUnit = 3.2f;
    std::unique_ptr<PanoramaAccumulator> accumulator;
    // Makes the accumulator's planes from beginAccumulation on.
    std::thread planesMaker;
};

// The synthetic images of a simple-scan grid file (".xyz") that a reader
// program wrote; the grid is deleted when the conversion is done and when
// the generator goes.
class XyzToSynthetic : public ToSynthetic {
public:
    XyzToSynthetic(const std::string& gridPath, const std::string& outputBase);
    ~XyzToSynthetic() override;

    int readGridSize() override;
    // Takes the photograph preloadColourPhoto started, else loads it.
    int loadColourPhoto() override;
    // Starts loading the photograph on a thread of its own, for the next
    // loadColourPhoto to take: its decoding then runs beside other work,
    // such as the pass over the grid. Loaded at once when no thread can be
    // had.
    void preloadColourPhoto();
    int setBlockSize() override;
    int writeConvertedScan(float rejectionAngle, int maxNeighbours, int minRange, int maxRange, int minIntensity,
                           int maxIntensity) override;
    int readNextBlock() override;
    bool readResolutionFactor() override;
    int readBlockAhead() override;
    void colourBlockAhead(int count) override;

    bool hasColour() const { return colourFlag; }
    // Colours of one grid line from the photograph (x the line, y the
    // point): -1 without a colour buffer, 1 with an empty photograph, else 2.
    int colourOfLine(uint8_t* colours, int line) const;
    // The loaded photograph; empty again once a pass has read the colours
    // of the grid's last line.
    const QImage& getPhotograph() const { return photograph; }
    int getLineIndex() const { return lineIndex; }

    // The converted scan in steps, so that it can be made while the
    // picture is accumulated: the rows flatten will keep, from a pass over
    // the grid once startAccumulation is done (0 when the grid cannot be
    // read); the grid's header given the picture's size; the conversion
    // from the grid file alone (it touches nothing the accumulation
    // changes), where `stillWanted`, when given, is asked once the points
    // are in the scan's images, before its masks, limits and save, and
    // calls the rest off (-1, nothing written) by answering false. 1
    // written, 0 failed (logged).
    uint32_t predictRowsUsed() const;
    // predictRowsUsed in two steps: the pass over the grid, which needs
    // the grid alone and so may run before startAccumulation, giving the
    // smallest cosine of the points' polar angles (2 when no point has
    // one); then the rows for it, once startAccumulation is done.
    double lowestPolarCosine() const;
    uint32_t rowsUsedForCosine(double lowest) const;
    bool writeGridRows(uint32_t rows);
    int convertGrid(float rejectionAngle, int maxNeighbours, int minRange, int maxRange, int minIntensity,
                    int maxIntensity, const std::function<bool()>& stillWanted) const;
    // The grid's arrays and working file, dropped once neither the
    // accumulation nor the conversion reads them, as writeConvertedScan
    // drops them after its conversion.
    void dropGrid();

private:
    void deleteGrid();

    // The photograph's picture in the format of the per-point reads, and
    // the loadColourPhoto result.
    struct LoadedPhoto {
        QImage picture;
        int result = -1;
    };
    static LoadedPhoto loadPhoto(const std::string& inputPath);

    QImage photograph;
    std::future<LoadedPhoto> preloaded;
    int lineIndex = 0;
    // The line readBlockAhead started at.
    int aheadLine = 0;
    std::unique_ptr<SimpleScanXLCore> grid;
};

// The "Generate Images" work on a simple-scan grid: the converted scan;
// with `createPictures` the stamped flat PNG and, with a photograph, the
// flat JPG; the bubble of kind 0 (bubbleKinds bit 1) or else of kind 1
// (bit 2) beside the output; with a photograph the kind-2 bubble in the
// "Enhanced_Bubbles" folder (bit 4) and, with `deleteGridPhotograph`, the
// photograph the reader program left beside the grid removed. False when the
// picture could not be made (nothing written). The limit reports name
// `sourceScan`, the scan the user added, when it is given.
bool generateSyntheticImages(const std::string& gridPath, const std::string& outputPath, unsigned bubbleKinds,
                             bool createPictures, float rejectionAngle, int maxNeighbours, int minRange,
                             int maxRange, int minIntensity, int maxIntensity, bool deleteGridPhotograph,
                             const std::string& sourceScan = std::string());
