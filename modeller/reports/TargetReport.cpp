// The target report: how well a model's scans agree with the surveyed
// points and with the bundle, as comma-separated records converted to CSV
// or aligned text; a ".crd" name lists the scans' target coordinates and
// transforms instead of their differences. Written in one piece.

#include "ModelReport.h"

#include "modeller/dialogs/core/FilteredSaveDialog.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/shell/StartupRoutines.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"
#include "scan/images/WZCImage.h"

#include "Version.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

std::string fixed8(double v) { return doubleToString(v, 8); }
std::string fixed4(double v) { return doubleToString(v, 4); }

// A number as a stream in its default state writes it: six significant digits.
std::string general(double v)
{
    // A fresh stream has no format flags set, so 12.3456789 comes out as 12.3457 and zero as a
    // bare 0.
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string versionText()
{
    // The program's path can be asked for only while a Qt application object exists. Without one,
    // or when the executable yields no version text, the compiled-in version is used.
    if (QCoreApplication::instance()) {
        const std::string version = fileVersionString(QCoreApplication::applicationFilePath().toStdString());
        if (!version.empty()) return version;
    }
    return PROGRAM_VERSION_STRING;
}

// The enabled point targets of a node, members included, at their centres.
void usedPointTargets(RotVkNode* node, TargetMap& out)
{
    if (node == nullptr) return;
    // Targets are gathered into a local map first, so the filter sees only this node's. Results
    // are added to out without clearing it, which lets a caller merge several nodes.
    TargetMap all;
    gatherPointTargets(node, all);
    for (auto& [name, target] : all)
        if (target.isUsedForRegistration()) out.emplace(name, target);
}

// Applies a column-major 4x4 transform to a scan-local point; the translation sits in m[12] to
// m[14]. With an identity matrix except m[12] = 10, the point (1, 2, 3) becomes (11, 2, 3).
Vector carried(const double m[16], const FloatVector& local)
{
    const Vector p(local);
    return Vector(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                  p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

// The four rows of the transpose of a node's combined transform.
void matrixRows(const RotVkNode* node, std::ostream& out)
{
    // The arguments match those in ImageNode::exportTargetListing, so the matrix printed here is
    // the one that carries the listed local coordinates into the model. The first row prints m[0],
    // m[4], m[8], m[12], which puts the translation in the last column.
    double m[16];
    node->getCombinedTransform(m, 1, false, false);
    for (int row = 0; row < 4; ++row)
        out << fixed8(m[row]) << "," << fixed8(m[4 + row]) << "," << fixed8(m[8 + row]) << "," << fixed8(m[12 + row])
            << "\n";
}

// Returns the node's first object with exactly this name, case included. A missing node or name
// gives null, so callers can pass the result of a failed bundle lookup or an unnamed object
// straight in.
ThreeDEntity* ownObjectNamed(RotVkNode* node, const char* name)
{
    if (node == nullptr || name == nullptr) return nullptr;
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        if (object->getName() != nullptr && std::strcmp(object->getName(), name) == 0) return object;
    return nullptr;
}

// The survey lists; true when a point line was written (the report's
// numbers are in fixed notation from then on).
bool writeSurveySections(RotVkNode* world, std::ostream& out)
{
    bool pointWritten = false;
    RotVkNode* bundle = findBundleNode(world);
    // Item kind 140 selects the survey nodes, here and in ImageNode::exportTargetListing; the two
    // must stay in step so that the listed points are also the ones compared against.
    const std::vector<RotVkNode*> surveys = findNodesOfItemKind(world, 140);
    for (RotVkNode* survey : surveys) {
        out << "Literal,Survey," << survey->getNameString() << "\n";
        out << "Description,Target Name,Position X,Position Y,Position Z\n";
        for (ThreeDEntity* object : listElements(survey->getObjectList())) {
            // Only enabled objects of type 8 get a line, and only such a line sets the result; a
            // survey with just its headings leaves it false.
            if (object->getType() != 8 || !object->isEnabled()) continue;
            Vector c;
            object->getCentre(c, nullptr);
            out << (object->getName() ? object->getName() : "") << "," << fixed8(c.x) << "," << fixed8(c.y) << ","
                << fixed8(c.z);
            // The distance to the bundle's point of the same name is an optional fifth field. A
            // survey point at (10, 0, 0) with its twin at (10, 0.003, 0.004) gets 0.005; without a
            // twin the line ends after Z.
            if (ThreeDEntity* twin = ownObjectNamed(bundle, object->getName())) {
                Vector b;
                twin->getCentre(b, nullptr);
                out << "," << fixed8(std::sqrt((b.x - c.x) * (b.x - c.x) + (b.y - c.y) * (b.y - c.y) + (b.z - c.z) * (b.z - c.z)));
            }
            out << "\n";
            pointWritten = true;
        }
    }
    return pointWritten;
}

// The scan sections of every viewpoint after the survey viewpoint; true
// when a coordinate-listing matrix was written.
bool writeScanSections(RotVkNode* world, BundleObservations& records, std::ostream& out, bool listing,
                       double& errorSum, int& errorCount, bool bundleReference)
{
    // Stays false outside listing mode. errorSum and errorCount are only added to here, so the
    // caller sets them to zero before each pass.
    bool matrixWritten = false;
    for (int i = 3; i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        if (viewpoint == nullptr) continue;
        for (int k = 0; k < viewpoint->getChildCount(); ++k) {
            RotVkNode* scan = viewpoint->getChildNode(k);
            if (scan == nullptr) continue;
            out << "Literal,Scan Name," << scan->getNameString() << "\n";
            if (listing) {
                matrixRows(scan, out);
                matrixWritten = true;
            }
            // Every child gets its name line, and in listing mode its matrix, but only image nodes
            // have targets to list.
            if (auto* image = dynamic_cast<ImageNode*>(scan))
                image->exportTargetListing(records, out, listing, errorSum, errorCount, bundleReference);
        }
    }
    return matrixWritten;
}

std::string askForTargetReportFile(const std::string& modelFile)
{
    GlobalVariables* options = currentOptions();
    std::string directory;
    std::vector<std::string> extensions;
    // With no stored settings for this report, the folder is borrowed from the ASCII type and csv
    // becomes the extension. Both are saved at once, so the next call finds them.
    if (options != nullptr && !options->getFileTypeSettings("Target Report", directory, extensions)) {
        std::vector<std::string> ascii;
        options->getFileTypeSettings("ASCII", directory, ascii);
        extensions = {"csv"};
        options->setFileTypeSettings("Target Report", directory, extensions);
        options->writeOptionsFile();
    }
    // Covers missing options as well as an empty extension list. The model's name with this
    // extension becomes the suggested file name.
    const std::string extension = extensions.empty() ? std::string("csv") : extensions.front();
    const std::string preset = replaceExtension(modelFile, "." + extension);
    FilteredSaveRequest request;
    request.caption = "Registration Report";
    request.filters = {"Text File (*.txt)", "Comma-Separated Format (*.csv)"};
    request.selectedFilter = extension == "txt" ? "Text File (*.txt)" : "Comma-Separated Format (*.csv)";
    request.directory = directory;
    request.selection = preset;
    return askFilteredSave(request);
}

}  // namespace

TargetReportFileChooser& targetReportFileChooser()
{
    // Starts with the built-in dialog; a caller can assign another chooser through the returned
    // reference, or an empty one, which makes exportTargetReport stop when no name is given.
    static TargetReportFileChooser chooser = askForTargetReportFile;
    return chooser;
}

// Writes one scan's target lines and adds its observations to records. In difference mode it
// compares them with the bundle or the survey, as bundleReference says, and adds each distance to
// the caller's running sum. It returns early, writing nothing, when the scan can't be found or
// read.
void ImageNode::exportTargetListing(BundleObservations& records, std::ostream& out, bool coordinateListing,
                                    double& errorSum, int& errorCount, bool bundleReference)
{
    const std::string name = getNameString();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return;
    const std::string extension = name.substr(dot + 1);
    const std::string found = findFileInSearchPath(enabledSearchDirectories(), name, false);
    // The scan file must be found on the search path even if its image is already loaded.
    if (found.empty() || extension == "asc" || extension == "XYZim") return;
    // A scan not loaded in the node is read for the listing alone and let
    // go again, as the model report does.
    std::unique_ptr<WZCImage> own;
    // Null when the node has no image or one of another kind. For an unloaded wzc scan it is
    // replaced just below by the temporary one, which own must keep alive because targets refers
    // into it.
    WZCImageCore* scan = dynamic_cast<WZCImageCore*>(getImage());
    if (extension == "wzc" && !isImageLoaded()) {
        own = std::make_unique<WZCImage>();
        if (own->loadFile(found, 1, 24.0f) != ScanRead) return;
        scan = own.get();
    }
    if (scan == nullptr) return;
    // Written before the check for targets, so a scan without any still shows its date.
    out << "Literal,Date and Time of scan," << scan->scanDateText() << "\n";
    TargetTable& targets = scan->getTargets();
    if (targets.empty()) return;

    // Stays empty in coordinate listing mode, where nothing is compared.
    TargetMap reference;
    if (!coordinateListing) {
        RotVkNode* world = getWorldView();
        if (bundleReference) {
            usedPointTargets(findBundleNode(world ? world : this), reference);
        } else if (world != nullptr) {
            // All survey nodes feed one map, so a scan target may match a point from any of them.
            const std::vector<RotVkNode*> surveys = findNodesOfItemKind(world, 140);
            for (RotVkNode* survey : surveys) usedPointTargets(survey, reference);
        }
    }
    double m[16];
    getCombinedTransform(m, 1, false, false);
    out << "Description,Target Name,Position X,Position Y,Position Z,Difference X,Difference Y,Difference "
           "Z,Difference Distance\n";
    // Local positions are carried into model coordinates before use, because the reference points
    // are compared there.
    for (const auto& [targetName, target] : targets) {
        if (!target.isUsedForRegistration()) continue;
        const Vector position = carried(m, target.position);
        // Recorded before any match is looked for, so a target unknown to the survey still reaches
        // the bundle report.
        records.emplace(targetName, BundleObservation{name, position});
        if (coordinateListing) {
            // These are the scan's own coordinates, not the carried position; the matrix printed
            // ahead of them supplies the transform. The rows fill only the first four columns of
            // the heading.
            out << targetName << "," << fixed4(target.position.x) << "," << fixed4(target.position.y) << ","
                << fixed4(target.position.z) << "\n";
            continue;
        }
        const auto match = reference.find(targetName);
        // A target without a reference gets no row and does not count towards the mean.
        if (match == reference.end()) continue;
        const Vector p(match->second.position);
        // The difference is reference minus scan. For a reference at (1, 2, 3) and a scan target
        // at (1.003, 2.004, 3) it is (-0.003, -0.004, 0), and the distance is 0.005.
        const Vector d(p.x - position.x, p.y - position.y, p.z - position.z);
        const double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        out << targetName << "," << fixed4(position.x) << "," << fixed4(position.y) << "," << fixed4(position.z) << ","
            << fixed4(d.x) << "," << fixed4(d.y) << "," << fixed4(d.z) << "," << fixed4(distance) << "\n";
        errorSum += distance;
        ++errorCount;
    }
}

// Puts the report together in memory, running the scan sections twice: against the survey, then
// against the bundle. The world must not be null; writeTargetReportFile checks that first.
std::string targetReportText(RotVkNode* world, bool coordinateListing)
{
    const ModelDocument* document = world->getDocument();
    const std::string modelFile = document ? document->getFileName() : std::string();
    std::ostringstream report;
    // The means take the notation the report has reached: fixed once a
    // survey point (or, for the bundle's mean, a listing matrix of the
    // bundle section) is in it, six significant digits before.
    bool fixedNotation = writeSurveySections(world, report);

    BundleObservations records;
    double errorSum = 0.0;
    int errorCount = 0;
    // The survey pass has to run early, since it yields the mean and fills records for the bundle
    // report, yet its text belongs after both. It is therefore held in a stream of its own.
    std::ostringstream fromSurvey;
    // The result is ignored because any matrices from this pass are printed below the survey mean
    // and so don't affect its notation.
    writeScanSections(world, records, fromSurvey, coordinateListing, errorSum, errorCount, false);
    // With no matched target the mean is reported as zero instead of dividing by zero.
    const double surveyMean = errorCount > 0 ? errorSum / errorCount : 0.0;
    report << "Literal,\nMean error from survey," << (fixedNotation ? fixed8(surveyMean) : general(surveyMean))
           << "\n";
    {
        // A separate stream keeps any number format set while writing this section from carrying
        // over into the rest of the report.
        std::ostringstream bundleSection;
        world->writeBundleSurveyReport(records, bundleSection);
        report << bundleSection.str();
    }
    report << "\nLiteral,Differences from Survey:\n"
           << fromSurvey.str();

    // Both totals start again; otherwise the survey distances would be averaged into the bundle
    // mean.
    errorSum = 0.0;
    errorCount = 0;
    report << "\nLiteral,Differences from Bundle:\n";
    // This pass writes straight into the report, so a matrix from it comes before the bundle mean
    // and switches that mean to eight decimals.
    if (writeScanSections(world, records, report, coordinateListing, errorSum, errorCount, true)) fixedNotation = true;
    const double bundleMean = errorCount > 0 ? errorSum / errorCount : 0.0;
    report << "Literal,\nMean error from bundle," << (fixedNotation ? fixed8(bundleMean) : general(bundleMean))
           << "\n";
    return report.str();
}

// Accepts only a level 0 node and a non-empty name. Returns true only once the new file is
// committed; a refused overwrite, like a failed write, gives false.
bool writeTargetReportFile(RotVkNode* world, const std::string& fileName)
{
    if (world == nullptr || world->getLevel() != 0 || fileName.empty()) return false;
    // Shared between reports, so it is emptied before the text is built and names left by an
    // earlier run don't affect this one.
    reportedScanNames().clear();
    const ModelDocument* document = world->getDocument();
    const std::string modelFile = document ? document->getFileName() : std::string();
    // The ending is compared without regard to case, so "SITE.CSV" gives CSV. Any other name gives
    // aligned text, including a ".crd" listing.
    const bool csv = endsWithIgnoreCase(fileName, "csv");
    const auto dot = fileName.rfind('.');
    const bool listing = dot != std::string::npos && fileName.substr(dot + 1) == "crd";
    runLog << "Sending report of targets in model '" << nativePath(modelFile) << "' to file: " << nativePath(fileName)
           << "\n\n";
    std::string text = targetReportText(world, listing);
    {
        // A successful open for reading means the file exists. It is closed again before the
        // question, so no handle is held when the file is replaced; any answer but 1 keeps the old
        // file.
        QFile existing;
        if (openNativeFile(existing, fileName, QIODevice::ReadOnly)) {
            existing.close();
            if (modelMessage("A file with this name already exists.\nDo you wish to overwrite it?", 3) != 1)
                return false;
        }
    }
    // The closing lines are added before formatting, so they pass through the same table
    // conversion as the rest.
    text += "\nLiteral,Produced by " + std::string(programDisplayName) + " version " + versionText() + " on " +
            timeStamp() + "\n";
    text += "Literal,Source file is: " + modelFile + "\n";
    ReplaceFile file(fileName, true);
    if (!file.isOpen()) {
        modelMessage("This file is protected", 0);
        return false;
    }
    // The text stays comma-separated up to this point; the conversion runs once over the whole of
    // it, with csv choosing the form.
    file.out() << formatReportTable(text, csv);
    if (!file.commit()) {
        modelMessage("This file is protected", 0);
        return false;
    }
    return true;
}

void RotVkNode::exportTargetReport(const std::string& fileName)
{
    // Checked before the dialog, so a lower node never asks for a file name.
    if (getLevel() != 0) return;
    std::string name = fileName;
    if (name.empty()) {
        const ModelDocument* document = getDocument();
        // The chooser is asked only when the caller gave no name. It receives the model's file
        // name, from which the built-in dialog makes its suggestion; an empty answer ends the
        // export quietly.
        const TargetReportFileChooser chooser = targetReportFileChooser();
        name = chooser ? chooser(document ? document->getFileName() : std::string()) : std::string();
        if (name.empty()) return;
    }
    writeTargetReportFile(this, name);
}
