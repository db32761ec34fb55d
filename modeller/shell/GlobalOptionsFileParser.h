#pragma once
// The options document: the XML text of the options file as a DOM tree bound
// to that file, with the group/key operations the options object reads and
// writes through. A group is a "tab" element of the root whose "name" is the
// group; a key is a child element of a group named after the key.

#include <QDomDocument>

#include <string>
#include <vector>

class GlobalOptionsFileParser {
public:
    // Reads the document from the file. A missing or empty file gives the new
    // document; so does one that does not parse, which is first moved aside
    // (see setAsideName) so that the user's text is never overwritten.
    explicit GlobalOptionsFileParser(std::string fileName);
    virtual ~GlobalOptionsFileParser();
    GlobalOptionsFileParser(const GlobalOptionsFileParser&) = delete;
    GlobalOptionsFileParser& operator=(const GlobalOptionsFileParser&) = delete;

    bool fileExists() const;
    void setFileName(const std::string& name) { fileName_ = name; }
    const std::string& fileName() const { return fileName_; }
    bool isModified() const { return modified_; }

    bool getReal(const std::string& group, const std::string& key, double& value) const;
    bool getInteger(const std::string& group, const std::string& key, int& value) const;
    bool getText(const std::string& group, const std::string& key, std::string& value) const;
    bool setText(const std::string& group, const std::string& key, const std::string& value);
    bool setReal(const std::string& group, const std::string& key, double value);
    bool setInteger(const std::string& group, const std::string& key, int value);
    bool setUnsigned(const std::string& group, const std::string& key, unsigned value);
    // Takes the key element out of the first group holding it; true when one was there.
    bool removeKey(const std::string& group, const std::string& key);

    std::string getHistoryValue(const std::string& key) const;
    // A missing key is created as "backupDirectory", the only History key.
    bool setHistoryValue(const std::string& key, const std::string& value);
    std::string getHelpManual() const;
    bool setHelpManual(const std::string& value);
    void ensureGroup(const std::string& group);

    // File kinds (group Files) and the search path (group SearchPath).
    std::vector<std::string> getFileTypeNames() const;
    void getFileTypeSettings(const std::string& kind, std::string& path, std::vector<std::string>& extensions,
                             bool& editable) const;
    bool setFileTypeSettings(const std::string& kind, const std::string& path,
                             const std::vector<std::string>& extensions, bool force);
    bool setFileTypeSettingsText(const std::string& kind, const std::string& path, const std::string& extensions,
                                 bool force);
    std::vector<std::string> getSearchPaths(std::vector<bool>& exists);
    bool addSearchPath(const std::string& directory);
    bool removeSearchPath(const std::string& directory);
    bool clearSearchPaths();

    // Replaces the file by the document (through a temporary file renamed over
    // it) and reads it back; stampVersion first records this program's version
    // as Miscellaneous/savedBy. False, file and document as they were, when the
    // file cannot be written; the failure goes to the run log.
    bool save(bool stampVersion);

    // Why the file at construction did not parse, and where it was moved to;
    // both empty when it parsed, was missing or empty.
    const std::string& readError() const { return readError_; }
    const std::string& setAsideName() const { return setAside_; }

    const QDomDocument& document() const { return document_; }
    // Reads a document from text as the constructor does; false (document new) when it does not parse.
    bool setContent(const QByteArray& text, std::string* error = nullptr);

private:
    QDomElement findKey(const std::string& group, const std::string& key) const;
    QDomElement firstGroup(const std::string& group) const;
    bool storeText(const std::string& group, const std::string& key, const std::string& value,
                   const char* createAs = nullptr);

    QDomDocument document_;
    std::string fileName_;
    bool modified_ = false;
    std::string readError_;
    std::string setAside_;
};

// A number as the options file stores it: printf %g (six significant digits).
std::string formatOptionNumber(double value);
// The program's version number (a*1000000 + b*10000 + c*100 + d of the build's version).
int programVersionNumber();

inline constexpr const char* newOptionsDocument =
    "<!DOCTYPE pyxOptions><pyxOptions stdsetdef=\"1\" version=\"1.0\" ></pyxOptions>";
