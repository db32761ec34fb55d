#pragma once
// The export state of the macro exports and the plant-design hierarchy that
// groups write into it: a group at depth 0 is a site, at depth 1 a zone, at
// depth 2 an equipment item or a structure, at depth 3 a sub-equipment; the
// same walk writes the hierarchy lines of the DDP primitives file, and
// pipework groups hand their branch to the branch writer.

#include "core/Vector.h"

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

class ThreeDEntity;

struct MacroExportState {
    // The eight mode switches; the MicroStation macro is the default export.
    bool microStation = true;
    bool ddp = false;
    bool macro = false;
    bool pml = false;
    bool pds = false;
    bool intelligent = false;
    bool ascii = false;
    bool obj = false;
    // Depth of the entity being written (0: directly under its node).
    int depth = 0;

    // The plant-design and DDP hierarchy.
    bool instantiate = false;
    bool branchExport = true;
    int levelLimit = 4;
    unsigned labelCounter = 1;
    std::string siteName, zoneName, equipmentName;
    bool siteWritten = false, zoneWritten = false, equipmentWritten = false, subEquipmentWritten = false;
    // The open output streams (null: not open).
    std::ostream* ddpFile = nullptr;
    std::ostream* macroFile = nullptr;
    std::string pipingClass;
    // Element names run on through the whole process from P-1000-A1 and are
    // never given twice, not even by a later export.
    int elementCounter = 1000;
    // The MicroStation BASIC part file or the DDP, visiPlan or SCAD file the
    // primitive records go to (null: not open).
    std::ostream* exportTextStream = nullptr;
    // The AutoPlant PXF, ISOGEN PCF and PDS files of the record exports
    // (null: not open); objects append their records to them.
    std::ostream* pxfFile = nullptr;
    std::ostream* pcfFile = nullptr;
    std::ostream* pdsFile = nullptr;
    // The PDS writer's current group block; cleared when a component fails.
    std::string pdsGroupText;
    // Set while a standard component exports the objects of its own group,
    // which then write themselves even beside the component.
    bool componentExportActive = false;
    // The plant-design writers write macro elements once a plant-design
    // macro export has started; before that they write plain pipe and cone
    // lines. Never cleared again.
    bool quorbelMacroMode = false;
    // The system translation of the window being exported, added to every
    // position of a plant-design element.
    Vector systemTranslation;

    // The branch writer's services; an absent one is skipped.
    bool (*isExportableBranch)(const std::vector<ThreeDEntity*>& objects) = nullptr;
    double (*measureBranchRoute)(const std::vector<ThreeDEntity*>& objects) = nullptr;
    void (*layOutBranchAsDesigned)(ThreeDEntity& group, const std::vector<ThreeDEntity*>& order) = nullptr;
    void (*writeBranch)(std::ostream& macro, ThreeDEntity& head) = nullptr;

    bool macroFileOpen() const { return macroFile != nullptr; }
    // The switches as at start; the streams, services and counters stay.
    void restoreDefaultModes();
};

MacroExportState& macroExportState();

// A new element name for an exported primitive ("P-%d-A1" with the running
// counter, which is then raised).
std::string nextExportElementName();

// Raised by throwWrongQuorbelLevel to end the export walk; the walk catches it.
class WrongQuorbelLevel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// For an object at a depth the plant-design product cannot hold: tells the
// user where it lies and ends the export walk.
[[noreturn]] void throwWrongQuorbelLevel(const char* objectName);

// The piping class reference lines of the macro file.
void writeSpecReference(const std::string& pipingClass);

// Makes the group's piping class (its "Spec" attribute, made safe as a file
// name, with "_AB") the current one and loads its table "<class>.csv" from
// the working folder. False, with the "!FAILED TO LOAD " line in the macro
// file, when the table cannot be read.
bool loadBranchSpecification(std::ostream* macro, ThreeDEntity& group);
