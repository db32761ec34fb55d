#pragma once
// The options object: the program's options in memory and in the XML options
// file ".pyxXmlOptions" in the options directory. Every change that is saved
// replaces the file as a whole through a temporary file renamed when complete,
// so a crash never leaves a half-written options file.

#include <QDomDocument>

#include <array>
#include <string>
#include <vector>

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

// One kind of file the browsers offer: its directory, its extensions
// (separated by single blanks) and the directory its browsers start in.
struct FileKindSettings {
    std::string name;
    std::string directory;
    std::string extensions;
    std::string currentDirectory;
};

// The directory that holds the options file: HOME and a separator; without
// HOME the program's directory followed by "../home/".
void getHomeDirectory(std::string& dir);
// Whether HOME was set when the options directory was last looked up.
bool homeIsSet();
// Where the program was started from (argv[0]); used when HOME is unset.
void setProgramPath(const std::string& path);

class GlobalVariables {
public:
    // The options directory is taken from getHomeDirectory unless given.
    explicit GlobalVariables(std::string optionsDirectory = {});

    // Reads the options file (a missing or malformed one reads as a new
    // document), completes it with the defaults and writes it back.
    bool readOptionsFile();
    // Replaces the options file by the document; stamp 1 first records this
    // program's version as "savedBy". False when the file cannot be written
    // (the old file then stays as it was).
    bool saveOptionsFile(int stamp);

    // Text of a key in a group ("" when absent); writing keeps the key's place.
    std::string getOption(const std::string& group, const std::string& key) const;
    void setOption(const std::string& group, const std::string& key, const std::string& value);
    void setOption(const std::string& group, const std::string& key, double value);

    FileKindSettings* fileKind(const std::string& name);
    // The kind's directory and its extensions (the text split at single
    // blanks, ending at an empty part); false for a kind the options lack.
    bool getFileTypeSettings(const std::string& kind, std::string& directory,
                             std::vector<std::string>& extensions);
    // The search-path directories in document order, each once, with whether
    // a directory of that name exists; empty while no options file exists.
    void getSearchPaths(std::vector<std::string>& directories, std::vector<bool>& exists);
    const std::string& optionsFilePath() const { return optionsFile_; }
    const QDomDocument& document() const { return document_; }

    int currentFileReadType = GV_NONE;
    int statusAreaFontSize = 10;
    int defaultIOUnits = 0;
    std::string lastActiveDiscipline = "Pipework";
    std::string backupDirectory = ".\\";
    std::string xyzimExtension = "XYZim";
    std::string wzcExtension = "wzc";
    std::string wzsExtension = "wzs";

private:
    QDomElement group(const std::string& name, bool create);
    void readFileKinds();
    void writeFileKind(const FileKindSettings& kind);

    std::string optionsFile_;
    QDomDocument document_;
    std::array<FileKindSettings, 10> kinds_;
};

// Formats a number as the options file stores it (printf %g, six digits).
std::string formatOptionNumber(double value);
