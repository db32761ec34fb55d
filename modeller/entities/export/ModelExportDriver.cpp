/*
 * Writes one group of the model to files in the format a mode selects. The one-argument
 * exportModelGroup turns the switches of the shared export state into a mode, and the two-argument
 * one picks the routine and the file name for it. Each routine opens a ReplaceFile, points one or
 * more stream pointers of the shared state at it, has walkGroup run the objects over it, and then
 * resets the pointers and commits. The pointers must be set before the walk and reset before the
 * routine returns, because the streams belong to its local files.
 */
#include "ModelExportDriver.h"

#include "modeller/entities/BranchExport.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/export/PcfWriter.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/dialogs/core/FilteredSaveDialog.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/EntityHost.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"

#include <QIODevice>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>

namespace {

// Absent options count as designed, so both the "_design" file name and the branch preparation
// then apply.
bool exportingAsDesigned()
{
    const GlobalVariables* options = currentOptions();
    return options == nullptr || options->ExportAsDesigned;
}

// An export file that cannot be made is told as one that cannot be put in
// place (commitExport): the run-log line alone left the user believing the
// export had been written.
void logCouldNotOpen(const std::string& name)
{
    runLog << "ThreeDEntity::macroTraverse ==> could not open file ||" << nativePath(name) << "||" << std::endl;
}

// An empty reason drops the colon and the second line of the message.
void couldNotOpen(const std::string& name, const std::string& reason)
{
    logCouldNotOpen(name);
    showMessageString("The file " + nativePath(name) + " could not be written" + (reason.empty() ? "" : ":\n" + reason),
                      1);
}

// Puts a finished file in place; a failure is told, the older file stays.
bool commitExport(ReplaceFile& file, const std::string& name)
{
    if (file.commit())
        return true;
    runLog << "ThreeDEntity::macroTraverse ==> could not write file ||" << nativePath(name)
           << "||: " << file.errorText()
           << std::endl;
    showMessageString("The file " + nativePath(name) + " could not be written:\n" + file.errorText(), 1);
    return false;
}

// The walk of the group, each object writing its own records; an object's
// fault ends the walk with the message.
void walkGroup(ThreeDEntity* group, const char* abortMessage)
{
    try {
        // The exception ends here and is not passed on, so the callers still reach the lines that
        // reset their stream pointers.
        ThreeDEntity::macroTraverse(group);
    } catch (const std::exception&) {
        showMessage(abortMessage, 1);
    }
}

// The directory of the model's file, ending in the separator.
std::string modelDirectory(ThreeDEntity* group)
{
    // Empty for a model without a file name; joinPath then proposes the bare file name.
    const ModelDocument* document = hostDocument(group->getHostNode());
    const std::string file = documentFileName(document);
    return file.empty() ? std::string() : pathDirectory(file);
}

// Takes either kind of separator at the end of the directory and adds a backslash only when there
// is none: "C:/models/" stays as it is, "C:/models" becomes "C:/models\" before the name.
std::string joinPath(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    const char last = directory.back();
    return (last == '/' || last == '\\') ? directory + name : directory + "\\" + name;
}

// The text is a copy, so lowering it leaves the caller's path alone. The ending must be passed in
// lower case: "Rack.PXF" matches ".pxf", but nothing matches ".PXF".
bool endsWithLower(std::string text, const std::string& ending)
{
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // cast to unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Makes two files: a master macro, and a numbered macro that takes the objects' records. Both are
// reached through the primitive export settings while the walk runs.
void microStationExport(ThreeDEntity* group, const std::string& home, const std::string& name)
{
    PrimitiveExportSettings& s = primitiveExportSettings();
    // Tested before the settings question and before a file is opened, so a missing link leaves
    // neither files nor changed settings.
    if (s.importPeer == nullptr || !s.importPeer->isOpen()) {
        showMessageString(std::string("Please Start Import from ") + programDisplayName +
                              " in Microstation\n and rerun this command",
                          1);
        return;
    }
    // The prompt is offered the reciprocal of the scale: a scale of 1000 is shown as 0.001.
    float unit = static_cast<float>(1.0 / s.macroScale);
    int level = 0, colour = 0, weight = 0, lineLevel = 0, lineColour = 0;
    // A settings question the user closed is no go-ahead to write macros.
    auto ask = entityPrompts().cadLayersPrompt;
    if (!ask || ask(&unit, &level, &colour, &weight, &lineLevel, &lineColour) != 0)
        return;
    std::cout << level << "\n"
              << colour << "\n"
              << weight << "\n"
              << lineLevel << "\n"
              << lineColour << std::endl;
    sendLayersToCad(level, colour, weight, lineLevel, lineColour);
    // Turns the answer back into a scale with a tolerance, as a float seldom equals a decimal
    // fraction exactly: 0.001 gives 1000, 0.01 gives 100, and every other answer gives 1.
    s.macroScale = std::fabs(unit - 0.001f) < 0.00001f ? 1000.0 : (std::fabs(unit - 0.01f) < 0.00001f ? 100.0 : 1.0);

    const std::string masterName = home + "/" + name + "_Master.bas";
    ReplaceFile master(suitePath(masterName), true);
    if (!master.isOpen()) {
        couldNotOpen(masterName, master.errorText());
        return;
    }
    master.out() << "Sub main\n";
    std::ostream& numbered = replacedMacroStream();
    // openNumberedMacro takes no arguments, so the streams, the directory and the name have to be
    // in the settings before it is called.
    s.masterMacro = &master.out();
    s.numberedMacro = &numbered;
    s.macroDirectory = home;
    s.exportName = name;
    if (openNumberedMacro()) {
        MacroExportState& e = macroExportState();
        std::ostream* before = e.exportTextStream;
        e.exportTextStream = &numbered;
        walkGroup(group, "Function Aborted");
        e.exportTextStream = before;
        numbered << "End Sub\n";
        // A macro that cannot be put in place is told (through the export's
        // message function); the older file of that name stays.
        closeNumberedMacro();
        // Moves on only after a numbered macro was opened. The Ddp and Ascii file names carry the
        // same counter, so they change with it.
        ++s.macroCounter;
    } else {
        // The macro writer has told the user already.
        logCouldNotOpen(home + "/" + name + "_" + std::to_string(s.macroCounter) + ".bas");
    }
    master.out() << "End Sub\n";
    // Both pointers are cleared rather than put back; the master stream dies with the local file
    // at the end of this function.
    s.masterMacro = nullptr;
    s.numberedMacro = nullptr;
    commitExport(master, masterName);
}

// One file under HOME, written whole: the head lines, the objects' records,
// the tail lines.
void singleFileExport(ThreeDEntity* group, const std::string& path, const std::string& head,
                      const std::string& tail, bool logWriting)
{
    if (logWriting) {
        runLog << "Writing to " << nativePath(path) << std::endl;
        std::cout << "Writing to " << nativePath(path) << std::endl;
    }
    // The path is kept in suite form for the file and shown in native form in messages and the
    // log.
    ReplaceFile file(suitePath(path), true);
    if (!file.isOpen()) {
        couldNotOpen(path, file.errorText());
        return;
    }
    file.out() << head;
    MacroExportState& e = macroExportState();
    std::ostream* before = e.exportTextStream;
    e.exportTextStream = &file.out();
    walkGroup(group, "Function Aborted");
    // Put back before the tail is written and the file goes out of scope, so that no later writer
    // finds a pointer to a dead stream.
    e.exportTextStream = before;
    file.out() << tail;
    commitExport(file, path);
}

// The icon code a viewpoint's row shows (the code it would show when it has no row).
int viewpointIconCode(RotVkNode* viewpoint)
{
    if (EntityListViewItem* row = hostBrowserItem(viewpoint))
        return getItemKind(row);
    return hostItemKind(viewpoint);
}

// PCF coordinates count from the first registered viewpoint (icon 122),
// else from the first placed from its scan file (125); false when the
// model has neither.
bool viewpointExportOrigin(ThreeDEntity* group, Vector& origin)
{
    RotVkNode* node = group->getHostNode();
    RotVkNode* world = hostWorldView(node);
    if (world == nullptr)
        return false;
    // The code is the outer loop, so a viewpoint with 122 wins wherever it stands: with children
    // of codes 125 and 122 in that order, the second one gives the origin. On a false return the
    // origin is left untouched.
    for (int code : {122, 125})
        for (int i = 0; i < hostChildCount(world); ++i) {
            RotVkNode* viewpoint = hostChildNode(world, i);
            if (viewpoint != nullptr && viewpointIconCode(viewpoint) == code) {
                origin = hostTranslation(viewpoint);
                return true;
            }
        }
    return false;
}

// Runs in a fixed order: question, format from the extension, file, attributes, PCF header, branch
// check, walk. Every return before the file is opened leaves the disk as it was.
void intelligentExport(ThreeDEntity* group, const std::string& name)
{
    MacroExportState& e = macroExportState();
    const int units = currentIOUnits();
    // A group "Rack" exported as designed, with .pcf remembered, is proposed as Rack_design.pcf in
    // the model's directory.
    const std::string proposed = joinPath(modelDirectory(group), name + (exportingAsDesigned() ? "_design" : "_model") +
                                                                     lastFilteredSaveExtension(".pxf"));
    // An empty question function counts as a cancelled question instead of throwing when called.
    const std::string chosen = modelExportFileQuestion() ? modelExportFileQuestion()(proposed) : std::string();
    if (chosen.empty())
        return;
    // Only the extension of the chosen name decides the format: 1 for .pxf, 2 for .pcf. With 0 the
    // export ends before the file is opened.
    int format = 0;
    if (endsWithLower(chosen, ".pxf"))
        format = 1;
    else if (endsWithLower(chosen, ".pcf"))
        format = 2;
    if (format == 0)
        return;
    ReplaceFile file(chosen, true);
    if (!file.isOpen()) {
        couldNotOpen(chosen, file.errorText());
        return;
    }
    group->initialiseAttributes();
    if (format == 2) {
        std::string header;
        PcfWriter::writeHeader(header, group->getName() ? group->getName() : "",
                               ThreeDEntity::getPlantAttribute(ThreeDEntity::pipingClassAttribute), units);
        file.out() << header;
        Vector origin;
        if (viewpointExportOrigin(group, origin))
            exportOrigin() = origin;
    }
    // The branch is prepared only for an as-designed export; otherwise the condition stops at its
    // first half and the walk goes ahead.
    if (exportingAsDesigned() && !prepareExportBranch(*group)) {
        showMessage("Function aborted: Branch is inconsistent. Please check", 1);
        // Nothing of a branch that cannot be laid out replaces an older file.
        file.discard();
        return;
    }
    std::ostream* before = e.macroFile;
    e.macroFile = &file.out();
    // The objects append their AutoPlant or ISOGEN records to the file of the chosen format.
    std::ostream*& records = format == 1 ? e.pxfFile : e.pcfFile;
    // The reference to the pointer lets one assignment here and one reset below serve both
    // formats. The same stream is also set as macroFile, so writers using either pointer append to
    // one file.
    records = &file.out();
    walkGroup(group, "Function Aborted");
    records = nullptr;
    e.macroFile = before;
    // Emptied after the walk so that no branch entry is carried into the next export.
    exportBranchList().clear();
    commitExport(file, chosen);
}

void quorbelExport(ThreeDEntity* group, const std::string& name)
{
    MacroExportState& e = macroExportState();
    // Label numbers start again at 1 for each macro.
    e.labelCounter = 1;
    // From now on the objects write their macro elements with name-handling blocks.
    e.quorbelMacroMode = true;
    const std::string proposed = joinPath(modelDirectory(group), name + ".mac");
    const std::string chosen = quorbelExportFileQuestion() ? quorbelExportFileQuestion()(proposed) : std::string();
    if (chosen.empty())
        return;
    ReplaceFile file(chosen, true);
    if (!file.isOpen()) {
        couldNotOpen(chosen, file.errorText());
        return;
    }
    std::ostream* before = e.macroFile;
    e.macroFile = &file.out();
    walkGroup(group, "Function Aborted, check the connection status of the objects in the group");
    e.macroFile = before;
    // A macro that runs through to its end jumps over the /CHANGENAME block to /ENDOFMACRO. A jump
    // to /CHANGENAME goes on to the label held in $!Label.
    file.out() << "golabel /ENDOFMACRO\n$* Change name\nlabel /CHANGENAME\ngolabel $!Label\n$* Label ENDOFMACRO\n"
                  "label /ENDOFMACRO\n";
    commitExport(file, chosen);
}

std::string defaultIntelligentQuestion(const std::string& proposed)
{
    FilteredSaveRequest request;
    request.caption = "Intelligent Export";
    request.filters = {"AutoPlant (*.pxf)", "ISOGEN(*.pcf)"};
    // The preselected filter has to be spelled exactly like its entry in the list above, so a
    // change to one string needs the same change here.
    request.selectedFilter = lastFilteredSaveExtension(".pxf") == ".pcf" ? "ISOGEN(*.pcf)" : "AutoPlant (*.pxf)";
    request.directory = pathDirectory(proposed);
    request.selection = proposed;
    return askFilteredSave(request);
}

// The proposal is turned into a native path for the dialog and the answer back into suite form. A
// closed dialog gives an empty string, which quorbelExport takes as cancelled.
std::string defaultQuorbelQuestion(const std::string& proposed)
{
    std::string chosen;
    if (!popupFileDialog(chosen, nativeQPath(proposed), "*.mac", getMainWindow(), "Quorbel Export", false))
        return std::string();
    return suitePath(chosen);
}

}  // namespace

// Returned by reference, so an assignment through it replaces the question for all later exports;
// the default is set on the first call.
ModelExportFileQuestion& modelExportFileQuestion()
{
    static ModelExportFileQuestion question = defaultIntelligentQuestion;
    return question;
}

ModelExportFileQuestion& quorbelExportFileQuestion()
{
    static ModelExportFileQuestion question = defaultQuorbelQuestion;
    return question;
}

std::string exportHomeDirectory()
{
    // A HOME that is set but empty is treated like one that is not set.
    const char* home = std::getenv("HOME");
    return home && *home ? home : ".";
}

void exportModelGroup(ThreeDEntity* group)
{
    // Several switches may be on at once and the first in this order wins: with microStation and
    // ascii both set, only the MicroStation export runs. With none set nothing happens.
    const MacroExportState& s = macroExportState();
    if (s.microStation)
        exportModelGroup(group, ModelExportMode::MicroStation);
    else if (s.ddp)
        exportModelGroup(group, ModelExportMode::Ddp);
    else if (s.intelligent)
        exportModelGroup(group, ModelExportMode::Intelligent);
    else if (s.macro)
        exportModelGroup(group, ModelExportMode::Quorbel);
    else if (s.ascii)
        exportModelGroup(group, ModelExportMode::Ascii);
    else if (s.obj)
        exportModelGroup(group, ModelExportMode::Scad);
}

void exportModelGroup(ThreeDEntity* group, ModelExportMode mode)
{
    if (group == nullptr)
        return;
    // The writers' own messages (a macro that cannot be written) reach the user.
    setExportMessageCallback([](const char* text, int kind) { showMessage(text, kind); });
    const std::string home = exportHomeDirectory();
    // The group's name names files: one file-name component only.
    const std::string name = exportFileComponent(group->getName() ? group->getName() : "output");
    // Read before the export runs. With a counter of 3, a group "Rack" goes to Rack3.ddp or
    // Rack3.asc, while the Scad name has no number and so is the same on every run.
    const int counter = primitiveExportSettings().macroCounter;
    switch (mode) {
    case ModelExportMode::MicroStation:
        microStationExport(group, home, name);
        break;
    case ModelExportMode::Ddp:
        singleFileExport(group, home + "/" + name + std::to_string(counter) + ".ddp",
                         std::string("HEADER  Description 3D Primitives File \nHEADER  generated by ") +
                             programDisplayName + "\nUNIT\tmillimetres degree 0 0 0\n",
                         "ENDFILE\n", false);
        break;
    case ModelExportMode::Intelligent:
        intelligentExport(group, name);
        break;
    case ModelExportMode::Quorbel:
        quorbelExport(group, name);
        break;
    case ModelExportMode::Ascii:
        singleFileExport(group, home + "/" + name + std::to_string(counter) + ".asc",
                         "Volumenr , Naam , Groep , x0 , y0 , z0 , W , L , H , Orientatiex , Orientatiey , "
                         "Orientatiez , Res , Density , Mat , Type\n",
                         "", true);
        break;
    case ModelExportMode::Scad:
        singleFileExport(group, home + "/" + name + ".obj", "", "", false);
        break;
    }
}
