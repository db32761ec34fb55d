// The main window's writers: the project file at the end of a batch and
// the export of every scan's targets.

#include "ScanProcesserWidget.h"

#include "ProcessorLog.h"
#include "ProjectFileWriter.h"
#include "ScanProcesserAction.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"
#include "scan/images/WZCImage.h"
#include "scanexchange/PyxRead.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTreeWidget>

#include <cctype>
#include <cstdio>
#include <memory>

namespace {

// Lets a file extension be compared without regard to case. The cast to unsigned char is needed
// because tolower is undefined for the negative values that bytes above 127 can give as plain
// char.
std::string lowerText(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string folderAboveOf(const std::string& path)
{
    const std::string directory = pathDirectory(toBackslashes(path));
    if (directory.size() < 2)
        return std::string();
    // The search starts one character before the end to step over the directory's own trailing
    // backslash: "C:\scans\day1\" gives "C:\scans\", while "C:\" has no second backslash and gives
    // an empty string.
    const size_t second = directory.rfind('\\', directory.size() - 2);
    return second == std::string::npos ? std::string() : directory.substr(0, second + 1);
}

// The transform of a grid's header, when the grid can be opened.
bool gridTransform(const std::string& path, double transform[16])
{
    if (!fileExists(path))
        return false;
    SimpleScanXLCore grid;
    if (!grid.openXyzFile(path, true, false))
        return false;
    const double* m = grid.transformMatrix();
    // A grid without a matrix gets the identity: the indices divisible by 5 (0, 5, 10, 15) are the
    // diagonal. The layout is row by row, so the translation sits at 3, 7 and 11.
    for (int i = 0; i < 16; ++i)
        transform[i] = m ? m[i] : (i % 5 == 0 ? 1.0 : 0.0);
    return true;
}

std::string fixed16(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16f", v);
    return buffer;
}

}  // namespace

// Sums the scanner positions found among the outputs in folder D and lets systemTranslationOf turn
// them into one shared offset. Each row is looked up as a whole scan, then as a grid, then as
// numbered pieces, and the first form that reads settles it. Rows without any readable position
// leave both sum and count alone, so they do not pull the mean towards zero.
std::array<double, 3> ScanProcesserWidget::computeSystemTranslation(const std::string& D)
{
    std::array<double, 3> sum = {0, 0, 0};
    int count = 0;
    auto addPose = [&](WZCImage& scan) {
        if (!scan.hasScannerPose())
            return;
        const Vector p = scan.getScannerPosition();
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
        ++count;
    };
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        const std::string path = scanPathOfRow(filesList->topLevelItem(i));
        if (refusedInThisRun(path))
            continue;
        const std::string name = pathFileName(path);
        WZCImage scan;
        // A scan that reads but has no pose still ends the search for its row; the grid and the
        // pieces are not tried.
        if (scan.loadFile(D + "\\" + replaceExtension(name, ".wzc"), 1, 24.0f) == ScanRead) {
            addPose(scan);
            continue;
        }
        double transform[16];
        if (gridTransform(D + "\\" + replaceExtension(name, ".xyz"), transform)) {
            sum[0] += transform[3];
            sum[1] += transform[7];
            sum[2] += transform[11];
            ++count;
            continue;
        }
        // Every piece with a pose counts as a position of its own, so a scan in three pieces
        // weighs three times in the mean. A piece that cannot be read does not end the loop; the
        // first gap in the numbering does.
        for (int k = 1; k < 1000; ++k) {
            const std::string piece = D + "\\" + replaceExtension(pathFileName(indexedFileName(path, k)), ".wzc");
            WZCImage part;
            if (part.loadFile(piece, 1, 24.0f) == ScanRead)
                addPose(part);
            const std::string next = D + "\\" + replaceExtension(pathFileName(indexedFileName(path, k + 1)), ".wzc");
            if (!fileExists(next))
                break;
        }
    }
    return systemTranslationOf(sum, count);
}

// Builds the whole project text in memory and writes it once at the end, named after the first
// row. False means that there were no rows or that the file could not be written.
bool ScanProcesserWidget::writePxrFile(const std::string& D)
{
    if (filesList->topLevelItemCount() == 0)
        return false;
    const std::string firstPath = scanPathOfRow(filesList->topLevelItem(0));
    const std::string fileName = D + "\\" + replaceExtension(pathFileName(firstPath), ".pxr");
    // Needed before any text is made: the header states this offset and each viewpoint has it
    // subtracted, so all must use the same values.
    const std::array<double, 3> T = computeSystemTranslation(D);
    std::string text = pxrHeaderText(pathBaseName(pathFileName(fileName)), filesList->topLevelItemCount(), T);
    // Runs over viewpoints, not rows: a whole scan, then one in three pieces, then another whole
    // scan take 0, then 1 to 3, then 4.
    int index = 0;
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        processorlog::setProcessingStatus("Reading ... ");
        const std::string path = scanPathOfRow(filesList->topLevelItem(i));
        if (refusedInThisRun(path)) {
            // Its viewpoint keeps its place, empty, as for a scan whose
            // output is not found.
            ++index;
            continue;
        }
        scanBaseFolder = folderAboveOf(path);
        const std::string e = lowerText(pathExtension(path));
        const std::string base = pathBaseName(pathFileName(path));
        // A row that is already a converted scan is read where it lies; any other is looked for
        // under its converted name in D. The image name written to the project ends in .wzc in
        // both cases.
        const std::string S = e == "wzc" || e == "wzs" ? path : D + "\\" + base + ".wzc";
        const std::string N = base + ".wzc";
        {
            // The inner block destroys this scan before the grid or the pieces are opened.
            WZCImage scan;
            if (scan.loadFile(S, 1, 24.0f) == ScanRead) {
                writeScanViewpoint(text, index++, scan, N, T);
                continue;
            }
        }
        const std::string G = replaceExtension(S, ".xyz");
        // The grid's mere existence decides here: one that cannot be opened writes no viewpoint
        // but still uses up its index, and the pieces are not tried.
        if (fileExists(G)) {
            double transform[16];
            if (gridTransform(G, transform))
                writeGridViewpoint(text, index, G, transform, T);
            ++index;
            continue;
        }
        for (int k = 1; k < 1000; ++k) {
            const std::string piece = indexedFileName(S, k);
            WZCImage part;
            if (part.loadFile(piece, 1, 24.0f) == ScanRead)
                writeScanViewpoint(text, index, part, pathFileName(piece), T);
            // Advances whether or not the piece could be read. The loop body runs at least once,
            // so a row with no output at all also takes one index.
            ++index;
            if (!fileExists(indexedFileName(S, k + 1)))
                break;
        }
    }
    // Closes the element that pxrHeaderText opened. It has to be added before writeProjectFile,
    // whose checksum covers everything in the text.
    text += "</model>\n";
    if (!writeProjectFile(fileName, text)) {
        processorlog::logLine(("Could not write the project file " + nativePath(fileName)).c_str());
        conversionErrors = true;
        QMessageBox::information(this, "Save file", "This file is protected", QMessageBox::Ok);
        return false;
    }
    processorlog::setProcessingStatus("Finished Reading ... ");
    return true;
}

// Collects the targets of every row first and touches the chosen file only at the end, so
// cancelling either dialog leaves an existing file as it was.
void ScanProcesserWidget::saveTargetInfo()
{
    if (filesList->topLevelItemCount() == 0)
        return;
    const std::string first = scanPathOfRow(filesList->topLevelItem(0));
    const std::string defaultFile = replaceExtension(first, ".txt");
    QString chosen;
    if (saveFileHook)
        chosen = saveFileHook();
    else
        chosen = QFileDialog::getSaveFileName(this, "Save file dialogExport target info", nativeQPath(defaultFile),
                                              "*.txt");
    if (chosen.isEmpty())
        return;
    const std::string target = pathFromQString(chosen);
    std::string text;
    for (int i = 0; i < filesList->topLevelItemCount(); ++i) {
        const std::string path = scanPathOfRow(filesList->topLevelItem(i));
        scanBaseFolder = folderAboveOf(path);
        const std::string base = pathBaseName(pathFileName(path));
        const std::string converted =
            pathFileName((destinationText.empty() ? pathDirectory(path) : destinationText + "\\") + base + ".wzc");
        processorlog::setProcessingStatus("Reading ... ");
        WZCImage scan;
        scan.loadFile(path, 1, 24.0f);
        processorlog::setProcessingStatus("");
        // Two lines for each target: the converted file's name and the target's name, then x, y
        // and z, each followed by a tab.
        for (const auto& [name, t] : scan.getTargets()) {
            text += xmlEscape(converted) + " " + xmlEscape(name) + "\n";
            text += fixed16(t.position.x) + "\t" + fixed16(t.position.y) + "\t" + fixed16(t.position.z) + "\t\n";
        }
    }
    if (pathExists(target)) {
        const auto answer = QMessageBox::warning(this, "Overwrite file",
                                                 "A file with this name already exists.\nDo you wish to overwrite it?",
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Anything but an explicit Yes keeps the old file; No is also the default button.
        if (answer != QMessageBox::Yes)
            return;
    }
    ReplaceFile file(target, true);
    // Stays false unless the file both opens and commits, so either failure ends in the same log
    // line and message box.
    bool written = false;
    if (file.isOpen()) {
        file.out() << text;
        written = file.commit();
    }
    if (!written) {
        processorlog::logLine(("Could not write " + nativePath(target)).c_str());
        QMessageBox::information(this, "Save file", "This file is protected", QMessageBox::Ok);
    }
}
