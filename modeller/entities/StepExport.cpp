#include "StepExport.h"

#include "ThreeDEntity.h"

#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"

#include <QFile>
#include <QFileDialog>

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

std::string defaultDialog(const std::string& directory, const std::string& proposed)
{
    QFileDialog dialog(nullptr, QStringLiteral("Intelligent Export"), nativeQPath(directory),
                       QStringLiteral("STP Files (*.stp)"));
    dialog.setObjectName(QStringLiteral("Save File Dialog"));
    dialog.setModal(true);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("stp"));
    dialog.selectFile(nativeQPath(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return pathFromQString(dialog.selectedFiles().first());
}

}  // namespace

StepEquivalents& stepEquivalents()
{
    static StepEquivalents table;
    return table;
}

int addStepEquivalent(StepEquivalents& table, const std::string& externalName)
{
    return table.emplace(externalName, externalName).second ? 1 : 0;
}

std::string lookupStepEquivalent(const StepEquivalents& table, const std::string& externalName)
{
    auto it = table.find(externalName);
    return it == table.end() ? externalName : it->second;
}

void writeStepEquivalents(std::ostream& out, const std::string& standard, const std::string& date,
                          const std::string& version, const StepEquivalents& table)
{
    out << "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n\n<xml>\n"
        << "<!- name is the string for the final cad system , externalname is the one from the " << programDisplayName
        << " database ->\n"
        << "\t<SectionStandard>\n"
        << "\t\t<Standard name=\"" << standard << "\" externalname=\"" << standard << "\" externalorganization=\""
        << standard << "\" externaldate=\"" << date << "\" externalversion=\"" << version << "\" />\n"
        << "\t\t<Sections>\n";
    for (const auto& [external, name] : table)
        out << (name == external ? "\t\t" : "\t\t\t") << "<Section name=\"" << name << "\" externalname=\"" << external
            << "\" />\n";
    out << "\t\t</Sections>\n\t</SectionStandard>\n</xml>\n";
}

bool writeStepEquivalentsFile(const std::string& path, const std::string& standard, const std::string& date,
                              const std::string& version, const StepEquivalents& table)
{
    ReplaceFile file(path, true);
    writeStepEquivalents(file.out(), standard, date, version, table);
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
// the next quoted part, so values may hold blanks.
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
            table.emplace(external, name);
            hasName = hasExternal = false;
        }
    }
}

}  // namespace

void readStepEquivalents(std::istream& in, StepEquivalents& table)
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

bool readStepEquivalentsFile(const std::string& path, StepEquivalents& table)
{
    table.clear();
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return false;
    std::istringstream in(file.readAll().toStdString());
    readStepEquivalents(in, table);
    return true;
}

// ---------------------------------------------------------------- STEP stream

StepWriter::StepWriter() = default;
StepWriter::~StepWriter() = default;

bool StepWriter::open(const std::string& path)
{
    abandon();
    file = std::make_unique<ReplaceFile>(path, true);
    if (!file->isOpen()) {
        file.reset();
        return false;
    }
    memberCount = 0;
    return true;
}

bool StepWriter::isOpen() const { return file != nullptr; }

std::ostream& StepWriter::out()
{
    static std::ostream closed(nullptr);
    return file ? file->out() : closed;
}

void StepWriter::writeHeader(const std::string& fileName, const std::string& author, const std::string& organisation)
{
    std::ostream& o = out();
    o << "ISO-10303-21;\nHEADER;\n/* Generated by " << organisation << "\n * using DEVUrevazi\n */\n\n"
      << "FILE_DESCRIPTION(\n/* description */ (\ncreated by " << programDisplayName << ")\n"
      << "/* implementation_level */ '2;1');\n\n"
      << "FILE_NAME(\n/* name */ '" << fileName << "',\n/* time_stamp */ '2009-12-03T10:42:18+00:00',\n"
      << "/* author */ ('" << author << "'),\n/* organization */ ('" << organisation << "'),\n"
      << "/* preprocessor_version */ 'DEVUrevazi',\n/* originating_system */ '" << organisation << " DEVUrevazi',\n"
      << "/* authorisation */ '');\n\n"
      << "FILE_SCHEMA (('STRUCTURAL_FRAME_SCHEMA'));\nENDSEC;\n\nDATA;\n";
    memberCount = 0;
}

void StepWriter::writeTrailer() { out() << "ENDSEC;\nEND-ISO-10303-21;\n"; }

bool StepWriter::close()
{
    if (!file)
        return false;
    const bool ok = file->commit();
    file.reset();
    return ok;
}

void StepWriter::abandon()
{
    if (file)
        file->discard();
    file.reset();
}

StepWriter& stepWriter()
{
    static StepWriter writer;
    return writer;
}

std::string& exportFileStem()
{
    static std::string stem;
    return stem;
}

IntelligentExportDialog& intelligentExportDialog()
{
    static IntelligentExportDialog dialog = defaultDialog;
    return dialog;
}

// ---------------------------------------------------------------- intelligent export

void intelligentExport(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return;
    threeDrawClass_c* window = entity->getGraphParent();
    const std::string dir = window ? pathDirectory(window->getFileName()) : std::string();
    exportFileStem() = entity->getName() ? entity->getName() : "";
    IntelligentExportDialog dialog = intelligentExportDialog();
    const std::string selected =
        dialog ? dialog(dir, joinExportPath(dir, exportFileStem() + ".stp")) : std::string();
    if (selected.empty())
        return;
    StepWriter& writer = stepWriter();
    if (!writer.open(selected))
        return;
    bool complete = false;
    try {
        const std::string eq = joinExportPath(dir, equivalentsFileName);
        StepEquivalents& table = stepEquivalents();
        table.clear();
        if (fileExists(eq))
            readStepEquivalentsFile(eq, table);
        const int n = sumOverBranch(entity, [](ThreeDEntity* e) { return e->hasStepProfile() ? 1 : 0; });
        if (n > 0) {
            if (!writeStepEquivalentsFile(eq, "Euro", "2002", "1.0", table))
                runLog << "ThreeDEntity::intelligentExport ==> could not write " << eq << std::endl;
            showMessage(printfToBuffer("%d Entries in stpEquivalents.xml has been updated , please edit before continuing",
                                       n),
                        1);
            table.clear();
            readStepEquivalentsFile(eq, table);
        }
        writer.writeHeader(selected, programDisplayName, organisationName);
        sumOverBranch(entity, [](ThreeDEntity* e) { return e->exportStep(); });
        writer.writeTrailer();
        complete = true;
    } catch (...) {
        entityMessage("Function Aborted", 1);
    }
    if (complete) {
        if (!writer.close())
            runLog << "ThreeDEntity::intelligentExport ==> could not write " << selected << std::endl;
    } else {
        writer.abandon();
    }
}
