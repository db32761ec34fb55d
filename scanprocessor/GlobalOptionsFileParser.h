#pragma once

#include <QDomDocument>

#include <string>

// The scan processor's options: one XML file (".ferrowinXmlOptions" in the
// home folder) held in memory as a DOM document. Sections are "tab" elements
// of the root, named by their "name" attribute; an option is an element of a
// section whose tag is the key and whose text is the value. In a namespace
// of its own: the modelling program's options parser has the same name, and
// both libraries may be linked into one program.
namespace ferrowin {

class GlobalOptionsFileParser {
public:
    // Reads the file; a missing or damaged one gives an empty document.
    explicit GlobalOptionsFileParser(const std::string& path);
    virtual ~GlobalOptionsFileParser();

    bool getString(const std::string& section, const std::string& key, std::string& value) const;
    bool getDouble(const std::string& section, const std::string& key, double& value) const;
    // Stores 0 when the option is missing.
    bool getInt(const std::string& section, const std::string& key, int& value) const;

    bool setString(const std::string& section, const std::string& key, const std::string& value);
    bool setDouble(const std::string& section, const std::string& key, double value);
    bool setInt(const std::string& section, const std::string& key, int value);

    void ensureTab(const std::string& section);
    // Replaces the file with the document (whole or not at all) and reads it
    // back. A failed write keeps both the file and the document as they were.
    bool save();
    // Exclusive or of the characters of the section's values (codes below
    // 256), each value echoed on standard output.
    int tabChecksum(const std::string& section) const;

    const std::string& path() const { return filePath; }
    const QDomDocument& document() const { return dom; }

    // The text a new document starts from.
    static const char* const newDocumentText;

private:
    QDomElement findOption(const std::string& section, const std::string& key) const;
    QDomElement firstTab(const std::string& section) const;
    bool store(const std::string& section, const std::string& key, const QString& value);
    bool readFile();

    std::string filePath;
    QDomDocument dom;
};

}  // namespace ferrowin

// The program's one parser, made at start-up before any option is read.
extern ferrowin::GlobalOptionsFileParser* globalOptionsParser;

// HOME (else TEMP, else nothing) with a backslash and ".ferrowinXmlOptions".
std::string optionsFilePath();

// Options with defaults: a missing option is stored with the default and the
// file saved. Options are never cached; every call consults the document.
int readIntOption(const std::string& section, const std::string& key, int defaultValue);
double readDoubleOption(const std::string& section, const std::string& key, double defaultValue);
std::string readTextOption(const std::string& section, const std::string& key, const std::string& defaultValue);
void writeTextOption(const std::string& section, const std::string& key, const std::string& value);
// Compares "Checksum" of section "Control" with the section's checksum,
// which it prints on standard output.
bool optionsChecksumMatches(const std::string& section);

// A number as a standard stream writes a double with default settings.
std::string optionNumberText(double value);
