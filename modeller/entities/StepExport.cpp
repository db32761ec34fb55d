#include "StepExport.h"

#include "ThreeDEntity.h"

#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/entities/EntityHost.h"

#include "modeller/export/SectionWriters.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/Seam.h"
#include "core/TextFunctions.h"

#include <QFile>

#include <sstream>

namespace {

// The maker's organisation written into STEP headers.
constexpr const char* organisationName = "Pyx";
constexpr const char* equivalentsFileName = "stpEquivalents.xml";
// Put between a folder and a file name by the exports.
constexpr const char* exportPathSeparator = "\\";

// A folder and a file name with one separator between them.
std::string joinExportPath(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/')
        return dir + name;
    return dir + exportPathSeparator + name;
}

}  // namespace

StepEquivalents& stepEquivalents()
{
    static StepEquivalents table;
    return table;
}

int SectionStandardXml::add(StepEquivalents& table, const std::string& externalName)
{
    return table.emplace(externalName, externalName).second ? 1 : 0;
}

std::string SectionStandardXml::lookup(const StepEquivalents& table, const std::string& externalName)
{
    auto it = table.find(externalName);
    return it == table.end() ? externalName : it->second;
}

namespace {

// The character references the document's reader turns back into their
// character: the five named ones of XML and decimal ones below 128. Answers
// the reference's length at `at` (0 when none starts there) and its character.
std::size_t characterReferenceAt(const std::string& text, std::size_t at, char& character)
{
    if (at >= text.size() || text[at] != '&')
        return 0;
    static const std::pair<const char*, char> named[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
    for (const auto& [reference, c] : named)
        if (text.compare(at, std::char_traits<char>::length(reference), reference) == 0) {
            character = c;
            return std::char_traits<char>::length(reference);
        }
    if (text.compare(at, 2, "&#") != 0)
        return 0;
    std::size_t end = at + 2;
    int value = 0;
    while (end < text.size() && end < at + 5 && text[end] >= '0' && text[end] <= '9')
        value = value * 10 + (text[end++] - '0');
    if (end == at + 2 || end >= text.size() || text[end] != ';' || value >= 128)
        return 0;
    character = static_cast<char>(value);
    return end + 1 - at;
}

// Text inside an XML comment, which two hyphens in a row would end.
std::string commentSafe(std::string text)
{
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
        text[at + 1] = '_';
    return text;
}

std::string decodeReferences(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char c = 0;
        if (const std::size_t length = characterReferenceAt(text, i, c)) {
            plain += c;
            i += length;
        } else {
            plain += text[i++];
        }
    }
    return plain;
}

// A name as the document holds it between double quotes. Characters that
// would end the value, the line or the element, NUL and every ampersand
// become references; a word of the value that the
// reader would take for an attribute name gets its first letter as a
// reference. Any other name is written as it stands.
std::string quotedValue(const std::string& name)
{
    std::string text;
    text.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        switch (name[i]) {
        case '"': text += "&quot;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '\n': text += "&#10;"; break;
        case '\r': text += "&#13;"; break;
        // The reader's splits take a NUL for an escape of the next character.
        case '\0': text += "&#0;"; break;
        // Always a reference: a bare ampersand is not well-formed XML, and
        // the user edits this file with XML tools.
        case '&': text += "&amp;"; break;
        default: text += name[i];
        }
    }
    // The reader splits an element at blanks, then at '=' and '"'.
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find_first_of(" =", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        if (piece == "name" || piece == "externalname")
            safe += (piece[0] == 'n' ? "&#110;" : "&#101;") + piece.substr(1);
        else
            safe += piece;
        if (end < text.size())
            safe += text[end];
        start = end + 1;
    }
    return safe;
}

}  // namespace

void SectionStandardXml::write(std::ostream& out, const std::string& standard, const std::string& date,
                               const std::string& version, const StepEquivalents& table)
{
    out << "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n\n<xml>\n"
        << "<!-- name is the string for the final cad system , externalname is the one from the "
        << commentSafe(programDisplayName) << " database -->\n"
        << "\t<SectionStandard>\n"
        << "\t\t<Standard name=\"" << quotedValue(standard) << "\" externalname=\"" << quotedValue(standard)
        << "\" externalorganization=\"" << quotedValue(standard) << "\" externaldate=\"" << quotedValue(date)
        << "\" externalversion=\"" << quotedValue(version) << "\" />\n"
        << "\t\t<Sections>\n";
    for (const auto& [external, name] : table)
        out << (name == external ? "\t\t" : "\t\t\t") << "<Section name=\"" << quotedValue(name)
            << "\" externalname=\"" << quotedValue(external) << "\" />\n";
    out << "\t\t</Sections>\n\t</SectionStandard>\n</xml>\n";
}

bool SectionStandardXml::writeFile(const std::string& path, const std::string& standard, const std::string& date,
                                   const std::string& version, const StepEquivalents& table)
{
    ReplaceFile file(path, true);
    SectionStandardXml::write(file.out(), standard, date, version, table);
    return file.isOpen() && file.commit();
}

namespace {

bool nextLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// One Section element's text: pairs of name and externalname, each value
// the next quoted part, so values may hold blanks; their character
// references are read back as the characters.
void readSectionElement(const std::string& element, StepEquivalents& table)
{
    const std::vector<std::string> quoted = splitStringEscaped(element, "\"", '\0');
    std::size_t i = 1;
    std::string name, external;
    bool hasName = false, hasExternal = false;
    for (const std::string& word : splitStringEscaped(element, " ", '\0')) {
        for (const std::string& piece : splitStringEscaped(word, "=\"", '\0')) {
            if (piece == "name" && i < quoted.size()) {
                name = quoted[i];
                hasName = true;
                i += 2;
            } else if (piece == "externalname" && i < quoted.size()) {
                external = quoted[i];
                hasExternal = true;
                i += 2;
            }
        }
        if (hasName && hasExternal) {
            table.emplace(decodeReferences(external), decodeReferences(name));
            hasName = hasExternal = false;
        }
    }
}

}  // namespace

void SectionStandardXml::read(std::istream& in, StepEquivalents& table)
{
    table.clear();
    std::string line;
    while (nextLine(in, line)) {
        bool sections = false;
        for (const std::string& field : splitStringEscaped(line, "<>", '\0'))
            sections = sections || field == "Sections";
        if (!sections)
            continue;
        while (nextLine(in, line)) {
            const std::vector<std::string> fields = splitStringEscaped(line, "<>", '\0');
            const std::string element = fields.size() > 1 ? fields[1] : std::string();
            if (element == "/Sections")
                break;
            readSectionElement(element, table);
        }
    }
}

bool SectionStandardXml::readFile(const std::string& path, StepEquivalents& table)
{
    table.clear();
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return false;
    std::istringstream in(file.readAll().toStdString());
    SectionStandardXml::read(in, table);
    return true;
}

// ---------------------------------------------------------------- STEP stream

StepMemberWriter::StepMemberWriter() = default;
StepMemberWriter::~StepMemberWriter() = default;

bool StepMemberWriter::open(const std::string& path)
{
    abandon();
    file = std::make_unique<ReplaceFile>(path, true);
    lastError.clear();
    if (!file->isOpen()) {
        lastError = file->errorText();
        file.reset();
        return false;
    }
    memberCount = 0;
    return true;
}

bool StepMemberWriter::isOpen() const { return file != nullptr; }

std::ostream& StepMemberWriter::out()
{
    static std::ostream closed(nullptr);
    return file ? file->out() : closed;
}

void StepMemberWriter::writeHeader(const std::string& fileName, const std::string& author, const std::string& organisation)
{
    writeStepHeader(out(), fileName, author, organisation, programDisplayName);
    memberCount = 0;
}

void StepMemberWriter::writeTrailer() { writeStepTrailer(out()); }

void StepMemberWriter::writeMember(const StepMember& member) { writeStepMember(out(), member, memberCount); }

bool StepMemberWriter::close()
{
    if (!file)
        return false;
    const bool ok = file->commit();
    if (!ok)
        lastError = file->errorText();
    file.reset();
    return ok;
}

void StepMemberWriter::abandon()
{
    if (file)
        file->discard();
    file.reset();
}

StepMemberWriter& stepWriter()
{
    static StepMemberWriter writer;
    return writer;
}

std::string& exportFileStem()
{
    static std::string stem;
    return stem;
}

IntelligentExportDialog& intelligentExportDialog()
{
    static IntelligentExportDialog dialog = nullptr;
    return dialog;
}

namespace {
const SeamListing listedSeam("intelligentExportDialog", [] { return intelligentExportDialog() != nullptr; });
}  // namespace

// ---------------------------------------------------------------- intelligent export

void intelligentExport(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return;
    const ModelDocument* document = hostDocument(entity->getHostNode());
    const std::string dir = document ? pathDirectory(documentFileName(document)) : std::string();
    exportFileStem() = entity->getName() ? entity->getName() : "";
    IntelligentExportDialog dialog = intelligentExportDialog();
    const std::string selected =
        dialog ? dialog(dir, joinExportPath(dir, exportFileStem() + ".stp")) : std::string();
    if (selected.empty())
        return;
    // A file that cannot be made or put in place is told: the user would
    // otherwise take the export for done.
    auto tellNotWritten = [&selected](const std::string& why) {
        showMessageString("The file " + nativePath(selected) + " could not be written:\n" + why, 1);
    };
    StepMemberWriter& writer = stepWriter();
    if (!writer.open(selected)) {
        runLog << "ThreeDEntity::intelligentExport ==> could not open " << nativePath(selected) << std::endl;
        tellNotWritten(writer.errorText());
        return;
    }
    bool complete = false;
    try {
        const std::string eq = joinExportPath(dir, equivalentsFileName);
        StepEquivalents& table = stepEquivalents();
        table.clear();
        if (fileExists(eq))
            SectionStandardXml::readFile(eq, table);
        const int n = sumOverBranch(entity, [](ThreeDEntity* e) { return e->hasStepProfile() ? 1 : 0; });
        if (n > 0) {
            if (!SectionStandardXml::writeFile(eq, "Euro", "2002", "1.0", table))
                runLog << "ThreeDEntity::intelligentExport ==> could not write " << nativePath(eq) << std::endl;
            showMessage((std::to_string(n) +
                         " Entries in stpEquivalents.xml has been updated , please edit before continuing")
                            .c_str(),
                        1);
            table.clear();
            SectionStandardXml::readFile(eq, table);
        }
        // The header names the file for the systems that read it: in this
        // system's form, not the suite's backslash form.
        writer.writeHeader(nativePath(selected), programDisplayName, organisationName);
        sumOverBranch(entity, [](ThreeDEntity* e) { return e->exportStep(); });
        writer.writeTrailer();
        complete = true;
    } catch (...) {
        entityMessage("Function Aborted", 1);
    }
    if (complete) {
        if (!writer.close()) {
            runLog << "ThreeDEntity::intelligentExport ==> could not write " << nativePath(selected) << std::endl;
            tellNotWritten(writer.errorText());
        }
    } else {
        writer.abandon();
    }
}
