#pragma once
// The model report: a model's registration state as an XML text (.pxr) for
// other tools and the report viewer, and its import into a model window.

#include <map>
#include <ostream>
#include <string>

class ImageNode;
class RotVkNode;
class threeDrawClass_c;

// Scan file name (the text after the last backslash of a scan node's name)
// to the viewpoint where the export first met it; emptied by every model
// and target report.
std::map<std::string, std::string>& reportedScanNames();

// The report's text as it goes into the file: UTF-8 names become
// ISO-8859-1 bytes, characters beyond it character references (the
// declaration names ISO-8859-1).
std::string latin1ReportText(const std::string& utf8);

// Text for an XML comment: "--" may not appear inside one.
std::string commentSafe(const std::string& text);

// The scan fragment of one scan node in file mode (numTargets, header
// attributes, file name, targets; or the explanatory comments).
void writeScanFragment(ImageNode* node, std::ostream& out);

// The plan blocks of the window's hooked plans, in the order hooked.
void writeReportPlanBlocks(threeDrawClass_c* window, std::ostream& out);

// The whole document of a world view's model, without the checksum line.
std::string modelReportText(RotVkNode* worldView);

// The model report of a world view written to a file: the overwrite
// question, the crash-safe write with its checksum line; true when written.
bool writeModelReportFile(RotVkNode* worldView, const std::string& fileName);

// What the export shows after writing a file (the report viewer); tests
// replace it. Unset: nothing is shown.
using ReportViewerOpener = void (*)(const std::string& fileName);
ReportViewerOpener& reportViewerOpener();
