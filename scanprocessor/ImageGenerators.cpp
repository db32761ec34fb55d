/*
 * Fills the shared hook table with captureless lambdas that forward to the processor's writers, so
 * that code holding only the hooks can reach them; a hook has to be set here before it is called
 * through.
 */
#include "ImageGenerators.h"

#include "ConvertedScanBubbles.h"
#include "ScanProcesserAction.h"
#include "SyntheticImages.h"

void installImageGenerators()
{
    ImageGenerationHooks& hooks = imageGenerationHooks();
    hooks.imagesFromXyz = [](const ImageGenerationHooks::XyzRequest& r) {
        // The runner removes the grid's photograph itself, in either case.
        return generateSyntheticImages(r.gridPath, r.outputPath, unsigned(r.bubbleKinds), r.createPictures,
                                       r.rejectionAngle, r.maxNeighbours, r.minRange, r.maxRange, r.minIntensity,
                                       r.maxIntensity, false, r.sourceScan);
    };
    hooks.bubbleFromScan = [](WZCImage& scan, const std::string& path, void (*step)(), bool correction) {
        std::unique_ptr<BubbleFileWriter> bubble = writeBubbleFromScan(&scan, path, step, 1, false, correction);
        // No writer means failure at once; otherwise the answer is what close() returns, so
        // success is known only after the file is closed.
        if (!bubble)
            return false;
        return bubble->close();
    };
    hooks.enhancedBubble = [](WZCImage& scan, const std::string& path, int mode, uint8_t& found, bool correction) {
        return writeEnhancedBubble(&scan, path, mode, found, correction);
    };
}
