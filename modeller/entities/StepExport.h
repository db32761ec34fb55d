#pragma once
// The STEP output of the exports as far as the entities use it: the
// program-wide STEP stream with its header and trailer, the table of profile
// equivalents kept in "stpEquivalents.xml", and the intelligent export of a
// branch that ties them together.

#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

class ReplaceFile;
struct StepMember;
class ThreeDEntity;

// Profile size text (the catalogue's section name) to the name the
// receiving CAD system uses; plain byte order.
using StepEquivalents = std::map<std::string, std::string>;
StepEquivalents& stepEquivalents();

// The section name map's operations and its document "stpEquivalents.xml".
struct SectionStandardXml {
    // 1 when the name was missing and is now mapped to itself, else 0.
    static int add(StepEquivalents& table, const std::string& externalName);
    // The mapped name, or the name itself without an entry.
    static std::string lookup(const StepEquivalents& table, const std::string& externalName);

    // The document: a standard line (name, date, version) and one Section
    // line per entry. Double quotes, '<', '>', '&', line breaks and NUL in a
    // name are written as references, so that every name reads back as it
    // was and the document stays well-formed XML; other characters stand.
    static void write(std::ostream& out, const std::string& standard, const std::string& date,
                      const std::string& version, const StepEquivalents& table);
    // Written whole or not at all: false when the file could not be written.
    static bool writeFile(const std::string& path, const std::string& standard, const std::string& date,
                          const std::string& version, const StepEquivalents& table);
    // Empties the table and fills it from the document's Section lines (an
    // existing key keeps its value), turning the XML character references of
    // the names back into their characters. Anything else is ignored.
    static void read(std::istream& in, StepEquivalents& table);
    // False when the file cannot be opened (the table is then left empty).
    static bool readFile(const std::string& path, StepEquivalents& table);
};

// The program-wide STEP output stream. Its file takes the place of an older
// one only when it is closed complete; an abandoned export leaves the older
// file as it was.
class StepMemberWriter {
public:
    StepMemberWriter();
    ~StepMemberWriter();
    // False when the file cannot be created.
    bool open(const std::string& path);
    bool isOpen() const;
    std::ostream& out();
    void writeHeader(const std::string& fileName, const std::string& author, const std::string& organisation);
    void writeTrailer();
    // Puts the file in place; false when it could not be written.
    bool close();
    // Drops what was written.
    void abandon();
    // Why the last open or close failed.
    const std::string& errorText() const { return lastError; }
    int getMemberCount() const { return memberCount; }
    // The entities of one member, numbered after the members before it.
    void writeMember(const StepMember& member);
    // For members that write their entities themselves.
    void countMember() { ++memberCount; }

private:
    std::unique_ptr<ReplaceFile> file;
    std::string lastError;
    int memberCount = 0;
};
StepMemberWriter& stepWriter();

// The program-wide default file name of the exports.
std::string& exportFileStem();

// The intelligent export's file dialog: (start directory, proposed file) ->
// the chosen file (suite path), empty when cancelled. The program's default
// shows a modal Qt file dialog; tests answer it themselves.
using IntelligentExportDialog = std::string (*)(const std::string& directory, const std::string& proposed);
IntelligentExportDialog& intelligentExportDialog();

// Writes a STEP file of the entity's branch, keeping the equivalents table
// beside the model file.
void intelligentExport(ThreeDEntity* entity);
