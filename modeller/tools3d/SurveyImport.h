#pragma once
// Surveyed points coming into a model: a survey file read into a survey
// node as named point objects with three reference planes, and a scanner
// locations file that moves the scan nodes of the active model window onto
// their surveyed positions.
//
// Four kinds of survey file, told apart by the path (the first of ".K" or
// ".k", ".WZsurvey", ".crd" anywhere in it decides; none of them is a
// sectioned file). Lines are split at runs of double quote, blank, tab,
// comma, semicolon, "(" and ")"; a line may be of any length.

#include "core/Vector.h"

#include <map>
#include <string>
#include <vector>

class RotVkNode;
class threeDrawClass_c;

enum class SurveyFileKind {
    station,
    survey,
    coordinate,
    sectioned
};

SurveyFileKind surveyFileKind(const std::string& path);

// The points of one survey file, by name (a name may occur more than once),
// and their bounding box (minimum 1e10 and maximum -1e10 while empty).
struct SurveyReading {
    std::multimap<std::string, Vector> points;
    Vector minimum{1e10, 1e10, 1e10};
    Vector maximum{-1e10, -1e10, -1e10};
    // A coordinate file's line without exactly four fields stops the reading:
    // the line number the message gives (the points read so far plus one), 0
    // when the reading was not stopped.
    int badLine = 0;
};

// The fields of one line.
std::vector<std::string> surveyLineFields(const std::string& line);

// Reads the text of a survey file of the kind. Feet in a ".WZsurvey" file's
// "Units" line read as feet, "Metres" as metres, anything else as inches.
SurveyReading parseSurveyText(const std::string& text, SurveyFileKind kind);

// The offset that brings a station or coordinate file's points near the
// origin: the centre of the box, each component rounded towards zero to a
// multiple of 10, when one of them exceeds 1600 in size; else (0, 0, 0).
Vector surveyOffset(const SurveyReading& reading, SurveyFileKind kind);

// Reads the survey file into the survey node: -1 when the file cannot be
// opened, 0 when the import stopped with a message (the model then holds
// nothing of the file), 1 when done. The names are checked against the
// survey nodes of the window's model, and a station or coordinate file's
// offset is offered to the window as the model's system translation.
int readSurveyFile(const char* path, RotVkNode* survey, threeDrawClass_c* window);
// The same import without a window: the names are checked against the
// survey nodes of the node's own model tree, and the offset goes to the
// node's window when it has one (it is written to the run log otherwise).
int readSurveyFile(const char* path, RotVkNode* survey);

// True when the points may not be imported, after writing the reason to the
// measurement log: a name the file holds twice, or (with a model root) a
// name already used under one of the model's survey nodes.
bool checkSurveyPoints(threeDrawClass_c* window, const std::multimap<std::string, Vector>& points);
bool checkSurveyPoints(RotVkNode* modelRoot, const std::multimap<std::string, Vector>& points);

// The model tree's survey file reader: the number of points imported (0
// when none).
int readSurveyFileIntoNode(RotVkNode* node, const std::string& path);
// Makes readSurveyFileIntoNode the model tree's survey file reader (done
// once at start-up when no other reader is set).
void installSurveyFileReader();

// The scanner locations of the active model window: asks for a "*.crd"
// file, then places every scan node named in it (the scan's file name
// without directory and extension) at its position, turned about z by its
// registration angle when the scan is loaded and has targets.
void importScannerLocations();
// The placement itself, from a file already chosen: false when the file
// cannot be read.
bool placeScannersFromFile(threeDrawClass_c* window, const std::string& path);

inline constexpr const char* surveyDuplicatesText =
    "Survey file contains duplicate points.  See measurement log area for details.";
inline constexpr const char* surveyBadDataFormat = "CRD file contains bad data at line %d";
