#pragma once
// The options object: the program's options in memory and in the XML options
// file ".pyxXmlOptions" in the options directory. Every change that is saved
// replaces the file as a whole through a temporary file renamed when complete,
// so a crash never leaves a half-written options file, and a file that does
// not parse is kept aside, never overwritten.

#include "GlobalOptionsFileParser.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct OptionDefault;

// Pending file operations (the values of currentFileReadType).
enum FileReadType : int {
    GV_NONE = 0,
    GV_ASCII_OPEN = 1,
    GV_XYZIM_OPEN = 2,
    GV_MODEL_OPEN = 3,
    GV_GIF_OPEN = 4,
    GV_ASCII_SAVE = 10,
    GV_XYZIM_SAVE = 11,
    GV_PTX_SAVE = 12,
    GV_MODEL_SAVE = 13,
    GV_PTX_OPEN = 14,
    GV_SAT_EXPORT = 21,
    GV_IGRIP_EXPORT = 22,
    GV_IDX_OPEN = 25,
    GV_PNG_EXPORT = 26,
    GV_STL_EXPORT = 27,
    GV_DXF_OPEN = 30,
    GV_VRML_EXPORT = 31,
    GV_NOTHING_32 = 32,
    GV_NOTHING_33 = 33,
    GV_WZC_SAVE = 34,
    GV_LAYER_EXPORT = 35,
    GV_TGTCAL_EXPORT = 36,
    GV_TGTCAL_OPEN = 37,
    GV_MODELINFO_EXPORT = 38,
    GV_XML_IMPORT = 39,
    GV_OBJ_IMPORT = 40,
    GV_KPOINTS_OPEN = 41,
    GV_SIMPLE_SAVE = 42,
};

// One known kind of file the browsers offer: its directory, its extensions
// (separated by single blanks) and the directory its browsers start in.
struct FileKindSettings {
    std::string name;
    std::string directory;
    std::string extensions;
    std::string currentDirectory;
};

// The options directory: HOME and a separator; without HOME the parent of
// the program's directory followed by "home/". Sets the HOME-is-set flag.
void getHomeDirectory(std::string& dir);
inline void getOptionsDirectory(std::string& dir) { getHomeDirectory(dir); }
// Copies the options directory into a buffer of `size` bytes (always ended).
void copyOptionsDirectory(char* buffer, std::size_t size);
// Whether HOME was set when the options directory was last looked up; start-up
// clears it when HOME names a folder that cannot be made, so the options
// dialog never offers to save.
bool homeIsSet();
void setHomeIsSet(bool set);
// Where the program was started from (argv[0]); used when HOME is unset.
void setProgramPath(const std::string& path);
// Told when the search path changes, so file lookups forget what they cached.
void setSearchCacheReset(void (*reset)());

class GlobalVariables {
public:
    // The options directory is taken from getHomeDirectory unless given.
    explicit GlobalVariables(std::string optionsDirectory = {});
    ~GlobalVariables();
    GlobalVariables(const GlobalVariables&) = delete;
    GlobalVariables& operator=(const GlobalVariables&) = delete;

    // Reads every option from the document (defaults for missing and outdated
    // ones, written back), then saves without the version stamp.
    bool readOptionsFile();
    // Writes every option into the document and saves with the version stamp.
    bool writeOptionsFile();
    // Saves the document; stamp records this program's version as savedBy
    // first. False when the file cannot be written (the old file then stays).
    bool saveOptionsFile(int stamp);
    bool hasUnsavedChanges() const;

    // Text of a key in a group ("" when absent).
    std::string getOption(const std::string& group, const std::string& key) const;
    // Document only, no save. "LastPassword" never reaches the document: it
    // goes to the credential store while SavePasswords is 1.
    bool setOption(const std::string& group, const std::string& key, const std::string& value);
    bool setOption(const std::string& group, const std::string& key, double value);
    bool setIntegerOption(const std::string& group, const std::string& key, int value);
    bool setRealOption(const std::string& group, const std::string& key, double value);
    bool getRealOption(const std::string& group, const std::string& key, double& value) const;
    bool setHistoryOption(const std::string& key, const std::string& value);

    void setNumericDefaults();
    void setHistoryDefaults();
    void setLightingDefaults();
    bool saveLighting();

    bool isMaskOnViewWhenCreated(int kind) const;
    bool isMaskKindShown(int kind) const;
    void setMaskOnViewWhenCreated(int kind, bool shown);
    void setMaskKindShown(int kind, bool shown);
    void readMaskSettings();
    void setMaskDefaults();

    // File kinds.
    FileKindSettings* fileKind(const std::string& name);
    bool getFileTypeSettings(const std::string& kind, std::string& directory, std::vector<std::string>& extensions);
    bool setFileTypeSettings(const std::string& kind, const std::string& directory,
                             std::vector<std::string>& extensions);
    const std::vector<std::string>& getFileTypeNames() const { return fileKindNames_; }
    std::string getCurrentDirectory(const std::string& kind) const;
    void setCurrentDirectory(const std::string& kind, const std::string& directory);
    void readFileTypeSettings(const std::string& kind, const std::string& defaultDirectory);
    bool storeFileTypeSettings(const std::string& kind, const std::string& directory, const std::string& extensions);
    void setFileTypeDefaults();
    // Search path.
    void getSearchPaths(std::vector<std::string>& directories, std::vector<bool>& exists);
    bool addSearchPath(const std::string& directory);
    bool removeSearchPath(const std::string& directory);
    bool clearSearchPaths();

    const std::string& optionsFilePath() const { return optionsFile_; }
    const QDomDocument& document() const { return parser_->document(); }
    GlobalOptionsFileParser& parser() { return *parser_; }
    const OptionDefault* defaultsTable;

    // Set when the options file did not parse: the reason and where the file
    // was kept; start-up tells the user and the run log once.
    const std::string& readError() const { return parser_->readError(); }
    const std::string& keptAsideAs() const { return parser_->setAsideName(); }

    int currentFileReadType = GV_NONE;
    std::string xyzimExtension = "XYZim";
    std::string wzcExtension = "wzc";
    std::string wzsExtension = "wzs";

    int defaultIntensityClippingLow = 20;
    int defaultIntensityClippingHigh = 32768;
    int defaultRangeClippingNear = 400;
    int defaultRangeClippingFar = 25000;
    double defaultClippingPlanesNear = 0.1;
    double defaultClippingPlanesFar = 1000.0;
    double defaultFlyingSensitivity = 0.02;
    unsigned defaultDebugLevel = 0;
    int defaultHistorySize = 20;
    int defaultBackupSize = 10;
    std::string backupDirectory = ".\\";
    int defaultIOUnits = 0;
    int DefaultTargetType = 0;
    int ObjectInfoInWorldCoords = 1;
    double UsefulRange = 25.0;
    int DecimalPlaces = 4;
    int CoordinateSystem = 0;
    int FlightMode = 0;
    double SphereTargetSize = 0.15;
    double FlatTargetSize = 0.17;
    int AnnotationsInDatabase = 0;
    int ModelReportsInDatabase = 0;
    int DefaultWindowSizeX = 400, DefaultWindowSizeY = 400;
    int Default2DWindowSizeX = 630, Default2DWindowSizeY = 270;
    int Default2DWindowZoom = 16;
    int DefaultBubbleSizeX = 400, DefaultBubbleSizeY = 400;
    int DefaultBubbleZoom = 1;
    int DefaultShowCoordAxes = 1;
    int GlobalPointSize = 2;
    bool UseTargetNormalsForPredictions = true;
    bool DrawObjectConnectors = true;
    bool ExportAsDesigned = true;
    int StatusAreaFontSize = 10;
    std::string AnnotationFontFamily = "Courier";
    int AnnotationFontSize = 10;
    int AnnotationFontWeight = 50;
    int AnnotationFontItalic = 0;
    bool StructuralFittingVertConstraint = false;
    bool StructuralFittingHorizConstraint = false;
    double StructuralFittingGatingAngle = 5.0;
    double SizeOfScanSitesInPlan = 2.0;
    double MinEdgeLength = 1.0, MaxEdgeLength = 18.0;
    int NameUnnamedTargets = 0;
    int ReadAutotargetCodes = 1;
    std::string LastActiveDiscipline = "Pipework";
    std::string LastDbDriver, LastDbUserName, LastHostName;
    int SavePasswords = 0;
    // Filled from the credential store; never written anywhere else.
    std::string LastPassword;
    std::string helpManual;

    // Lighting: red, green, blue and grey, three values each; eight lights.
    std::array<float, 3> LightingPropsRed{}, LightingPropsGreen{}, LightingPropsBlue{}, LightingPropsGrey{};
    struct Light {
        bool on = false;
        float intensity = 0;
    };
    std::array<Light, 8> lights{};
    bool LightingShining = true;
    bool LightingShaded = false;

private:
    struct OptionRef;
    std::vector<OptionRef> optionRefs();
    void readOption(const OptionRef& ref);
    void writeOption(const OptionRef& ref);
    void setFromDefault(const OptionRef& ref);
    void loadFileKindMaps();
    void takeOverStoredPassword();

    std::string optionsFile_;
    std::unique_ptr<GlobalOptionsFileParser> parser_;
    std::array<FileKindSettings, 10> kinds_;
    std::vector<std::string> fileKindNames_;
    std::map<std::string, std::string> kindDirectories_;
    std::map<std::string, std::vector<std::string>> kindExtensions_;
    std::map<std::string, std::string> kindCurrentDirectories_;
    std::map<int, bool> createdMasks_, displayedMasks_;
    int savedByVersion_ = 0;
};
