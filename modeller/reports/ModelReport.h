#pragma once
// The model report: a model's registration state as an XML text (.pxr) for
// other tools and the report viewer, and its import into a model window.

#include "core/Vector.h"
#include "scan/targets/TargetPos.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

class ImageNode;
class ThreeDEntity;
class QByteArray;
class RotVkNode;
class threeDrawClass_c;

// Scan file name (the text after the last backslash of a scan node's name)
// to the viewpoint where the export first met it; emptied by every model
// and target report.
std::map<std::string, std::string>& reportedScanNames();

// The report's text as it goes into the file (the declaration names
// ISO-8859-1): a name's byte that is not part of UTF-8 and is a Latin-1
// character is written as itself, so that other readers see the name and
// the import reads the byte back; characters of UTF-8 names beyond ASCII
// are character references, read back as those characters; a stray C1
// control byte is a reference to its private-use character of ByteText.h,
// which the import turns back into the byte.
std::string latin1ReportText(const std::string& utf8);

// Text for an XML comment: "--" may not appear inside one.
std::string commentSafe(const std::string& text);

// The survey and bundle points a report's scans are checked against
// (ImageNode::exportReportImage), gathered once for the whole report.
struct ReportReferences;

// Tells a failed row of the database export ("Database access failed when"
// what and the status); false.
bool modelDatabaseFailed(const char* what, int status);

// The plan blocks of the window's hooked plans, in the order hooked.
void writeReportPlanBlocks(threeDrawClass_c* window, std::ostream& out);

// The selected, enabled point objects of a node's objects, members included.
std::vector<ThreeDEntity*> selectedPoints(RotVkNode* node);

// The node export (.pxo) written to a file: the offset line, the tie-ins of
// the annotation store (all or the selected), the selected survey points
// (withTargets), the scan sites (all, or those of selected viewpoints and
// scans). Crash-safe; false, told "This file is protected", when it cannot
// be written.
bool writeNodesAndTargetsFile(threeDrawClass_c* window, const std::string& fileName, bool selectedOnly,
                              bool withTargets);
// The name the node export writes to: its extension replaced by ".pxo".
std::string nodeExportFileName(const std::string& chosen);
// Asks for the node export's file ("*.pxo"); empty when cancelled. Tests
// replace it.
using NodeExportFileChooser = std::string (*)();
NodeExportFileChooser& nodeExportFileChooser();

// The target report's records ("Literal", "Description" or data lines of
// comma-separated fields) as the file holds them: CSV, every field followed
// by a comma, or text in columns as wide as the last headings.
std::string formatReportTable(const std::string& text, bool csv);

// The target report's records of a world view before conversion, without
// the producer and source lines: the survey lists, the mean from survey,
// the bundle statistics, the scans' differences from survey and bundle (or,
// with coordinateListing, their transforms and target coordinates).
std::string targetReportText(RotVkNode* worldView, bool coordinateListing);
// The target report written to a file: CSV for a name ending in "csv"
// (any case), aligned text otherwise, listings for a ".crd" name; the
// overwrite question, the crash-safe write; true when written, false (told
// "This file is protected") when the file cannot be written.
bool writeTargetReportFile(RotVkNode* worldView, const std::string& fileName);
// Asks for the target report's file, given the model file's name; empty
// when cancelled. Tests replace it.
using TargetReportFileChooser = std::string (*)(const std::string& modelFile);
TargetReportFileChooser& targetReportFileChooser();

// The whole document of a world view's model, without the checksum line.
std::string modelReportText(RotVkNode* worldView);

// The model report of a world view written to a file: the overwrite
// question, the crash-safe write with its checksum line; true when written.
bool writeModelReportFile(RotVkNode* worldView, const std::string& fileName);

// The model report of a world view written into the model's database
// (the window's annotation store's connection and name, else the process's
// model-database connection and a name from the model file, kept by the
// store), in one transaction. False, told, when the connection or a row
// fails, and false when the user declines to replace another model the
// database holds; the database is then as the previous export left it.
bool writeModelReportDatabase(RotVkNode* worldView);

// What the export shows after writing a file: the report viewer (replacing
// the one open), which the views install; tests replace it.
using ReportViewerOpener = void (*)(const std::string& fileName);
ReportViewerOpener& reportViewerOpener();

// What an imported report adds to a model, read before anything is changed
// so that a file that is not well formed leaves the model as it was.
struct ReportSurveyPoint {
    std::string name;
    Vector position;
};
struct ReportImage {
    bool hasName = false;
    std::string name;
    bool hasMatrix = false;
    double matrix[16] = {};
    // The targets as read, at most as many as the image says it has.
    std::vector<TargetPos> targets;
    // A survey set's points, as the export lists them inside its image.
    std::vector<ReportSurveyPoint> surveyPoints;
};
struct ReportViewpoint {
    bool hasName = false;
    std::string name;
    bool hasMatrix = false;
    double matrix[16] = {};
    std::vector<ReportImage> images;
    std::vector<ReportSurveyPoint> surveyPoints;
};
struct ReportPicture {
    FloatVector position;
    float direction = 0;
    std::string fileName;
};
struct ReportPlan {
    FloatVector origin;
    float direction = 0, lowerLimit = 0, upperLimit = 0, eyeHeight = 0;
    float modelRefX = 0, modelRefY = 0, planRefX = 0, planRefY = 0, scale = 0;
    std::string fileName;
    std::vector<ReportPicture> pictures;
};
struct ReportContents {
    std::vector<ReportViewpoint> viewpoints;
    // The plans in document order, hooked after the viewpoints.
    std::vector<ReportPlan> plans;
    bool hasSchema = false;
    std::string schema;
    bool hasSystemTranslation = false;
    Vector systemTranslation;
};
// Parses a report's bytes (either program's writer; CR LF or LF). False for
// text that is not well formed, with the parser's message, line and column.
bool parseModelReport(const QByteArray& bytes, ReportContents& out, std::string& error, long long& line,
                      long long& column);
// As parseModelReport, the text read in at most `pieces` pieces at once
// (0: as many as the machine's threads, for a text large enough to gain;
// 1: one pass). The contents, the targets' default names and the messages
// are those of one pass.
bool parseModelReportInPieces(const QByteArray& bytes, ReportContents& out, std::string& error, long long& line,
                              long long& column, int pieces);

// Fits every hooked plan's view to the model's scan sites (".wzc" scan
// nodes at any height), widened by 5 on every side, and logs the box as
// "Plan limits " min max. A model without scan sites has no box: the plan
// views keep theirs. Answers the number of scan sites.
int fitPlanViewsToScanSites(threeDrawClass_c* model, std::ostream& log);
