/*
 * Walks an entity tree depth first and writes it as DDP hierarchy lines or plant-design macro
 * blocks, steered by the single process-wide MacroExportState. macroTraverse starts the walk;
 * exportBranch calls exportMacro on an entity, raises the depth, visits the members and then calls
 * writeMacroEnd while the depth is still raised. For a group the depth picks the kind of element
 * to write. A pipework group then has its connectivity checked, may be laid out as designed, looks
 * for its spec table and hands its head member to the branch writer service. A WrongQuorbelLevel
 * exception ends the whole walk.
 */
#include "PlantDesignExport.h"

#include "BranchOrdering.h"
#include "EntityHost.h"
#include "GenericGroupObjectL.h"
#include "Global3DEntity.h"
#include "SpecSizeTable.h"
#include "ThreeDEntity.h"

#include "modeller/shell/EntityListRows.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include "core/NativeFile.h"
#include "modeller/export/ExportNames.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

namespace {

enum class ElementKind {
    Site,
    Zone,
    Structure,
    Equipment,
    SubEquipment
};

struct ElementTexts {
    const char* creation;
    const char* type;
};

ElementTexts textsOf(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Site: return {"NEW SITE $!Name", "  !Type = 'SITE'"};
    case ElementKind::Zone: return {"NEW ZONE $!Name", "  !Type = 'ZONE'"};
    case ElementKind::Structure: return {"NEW STRU $!Name", "  !Type = 'STRU'"};
    case ElementKind::Equipment: return {"NEW EQUIP $!Name", "  !Type = 'EQUIP'"};
    case ElementKind::SubEquipment: break;
    }
    return {"NEW SUBE $!Name", "  !Type = 'SUBE'"};
}

// The element-creating command block; the element's name is taken as given
// when the product refuses it, the walk going on at the label.
void writeElementBlock(MacroExportState& s, ElementKind kind, const std::string& elementName)
{
    // The block jumps to its own label, so the number must differ from block to block: with
    // labelCounter at 1 both mentions read /CONTINUE1, and the next block uses /CONTINUE2.
    const ElementTexts t = textsOf(kind);
    if (std::ostream* out = s.macroFile) {
        // A quote in a user's group name would end the quoted name and run
        // the rest of the line as macro code; a line break would split it.
        *out << "!Name = '/" << recordSafeName(elementName, '\'') << "'\n"
             << t.creation << '\n'
             << "handle(41,12)\n"
             << t.type << '\n'
             << "  !Label = '/CONTINUE" << s.labelCounter << "'\n"
             << "  golabel /CHANGENAME\n"
             << "endhandle\n"
             << "label /CONTINUE" << s.labelCounter << '\n';
    }
    ++s.labelCounter;
}

void writeDdpLine(MacroExportState& s, const char* word, const std::string& text)
{
    // Without an open DDP file this does nothing, which lets the macro branch of exportMacro call
    // it unconditionally for its ZONE, EQUI and SUBE lines.
    if (s.ddpFile)
        *s.ddpFile << word << recordSafeName(text, 0) << '\n';
}

bool isStructureName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string head = name.substr(0, 4);
    // The lambda takes unsigned char because tolower is undefined for negative char values, which
    // accented letters can have. "STRUCT-01" and "Stru" both match; "STR" is too short.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head == "stru";
}

// The objects of the branch in member order, members of member groups in place.
void collectExportObjects(ThreeDEntity& group, std::vector<ThreeDEntity*>& out)
{
    sumOverBranch(&group, [&out](ThreeDEntity* e) {
        if (e->getEntityKind() == EkOBJECT)
            out.push_back(e);
        // The visitor works by its side effect on out, so it adds nothing to the sum.
        return 0;
    });
}

}  // namespace

void MacroExportState::restoreDefaultModes()
{
    microStation = true;
    ddp = macro = pml = pds = intelligent = ascii = obj = false;
}

MacroExportState& macroExportState()
{
    static MacroExportState state;
    return state;
}

std::string nextExportElementName()
{
    MacroExportState& s = macroExportState();
    // An int prints in at most 11 characters, so the text needs no more than 17 bytes with its
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "P-%d-A1", s.elementCounter);
    ++s.elementCounter;
    return text;
}

void throwWrongQuorbelLevel(const char* objectName)
{
    const MacroExportState& s = macroExportState();
    std::string text = "Object at Wrong Level Quorbel Will not instantiate the object\n";
    // At depth 2 the path reads site, zone, object, joined by "->". The names are the ones
    // exportMacro last stored while instantiate was set.
    if (s.depth > 0)
        text += s.siteName + "->";
    if (s.depth > 1)
        text += s.zoneName + "->";
    if (s.depth > 2)
        text += s.equipmentName + "->";
    text += objectName ? objectName : "";
    text += '\n';
    showMessageString(text, 0);
    throw WrongQuorbelLevel(text);
}

void writeSpecReference(const std::string& pipingClass)
{
    if (std::ostream* out = macroExportState().macroFile)
        *out << "!spref = '" << pipingClass << "'\n"
             << "SPREF $!spref\n"
             << "handle(2,109)\n"
             << "\t!missing.Append(!spref)\n"
             << "endhandle\n";
}

bool loadBranchSpecification(std::ostream* macro, ThreeDEntity& group)
{
    MacroExportState& s = macroExportState();
    // A group without a "Spec" attribute goes on with the class of an earlier group. If no class
    // has been set yet, there is no table to look for and the answer is true.
    if (!group.getAttribute("Spec").empty())
        s.pipingClass = pipingClassKey(group);
    if (s.pipingClass.empty())
        return true;
    const std::string fileName = s.pipingClass + ".csv";
    QFile file;
    // Reading one byte tells a usable table from an empty or unreadable one; no rows are taken
    // from it here.
    if (!openNativeFile(file, fileName, QIODevice::ReadOnly) || file.read(1).isEmpty()) {
        if (macro)
            *macro << "!FAILED TO LOAD " << fileName << '\n';
        return false;
    }
    return true;
}

int GenericGroupObjectL::exportMacro()
{
    MacroExportState& s = macroExportState();
    // The 1 does not hold back the members: exportBranch visits them whatever this returns.
    if (!isEnabled())
        return 1;
    // The name is drawn before the mode is looked at, so every enabled group uses up a number,
    // even one written under its own name.
    const std::string element = nextExportElementName();
    const std::string name = getName() ? getName() : "";
    if (s.ddp) {
        switch (s.depth) {
        case 0: writeDdpLine(s, "SITE ", name); break;
        case 1: writeDdpLine(s, "ZONE ", name); break;
        case 2: writeDdpLine(s, "EQUI ", element); break;
        case 3: writeDdpLine(s, "SUBE ", element); break;
        default: break;
        }
    } else if (s.macro && s.depth != s.levelLimit) {
        // A group whose depth equals levelLimit writes no element. A structure at depth 2 sets the
        // limit to 3, so groups directly inside it get no sub-equipment; the next equipment, zone
        // or site puts it back to 4.
        switch (s.depth) {
        case 0:
            if (s.instantiate) {
                s.siteName = name;
                writeElementBlock(s, ElementKind::Site, name);
            }
            s.levelLimit = 4;
            s.siteWritten = true;
            break;
        case 1:
            writeDdpLine(s, "ZONE ", name);
            if (s.instantiate) {
                s.zoneName = name;
                writeElementBlock(s, ElementKind::Zone, name);
            }
            s.levelLimit = 4;
            s.zoneWritten = true;
            break;
        case 2:
            writeDdpLine(s, "EQUI ", element);
            if (s.instantiate) {
                s.equipmentWritten = true;
                s.equipmentName = name;
                if (isStructureName(name)) {
                    writeElementBlock(s, ElementKind::Structure, element);
                    s.levelLimit = 3;
                } else {
                    writeElementBlock(s, ElementKind::Equipment, name);
                    s.levelLimit = 4;
                }
            }
            break;
        case 3:
            writeDdpLine(s, "SUBE ", element);
            if (s.instantiate) {
                writeElementBlock(s, ElementKind::SubEquipment, element);
                s.subEquipmentWritten = true;
            }
            break;
        default:
            break;
        }
    }
    // Hierarchy output is finished at this point. Once branchExport is cleared, later groups still
    // write their elements but no pipe branches.
    if (!s.branchExport)
        return 1;

    std::cout << name << std::endl;
    if (children.count == 0 || !isPipework())
        return 1;
    if (!orderBranchByConnectivity(*this, true)) {
        threeDrawClass_c* w = getGraphParent();
        // The failed branch is highlighted and made current before the question appears, so that
        // the user can see which one is meant. An answer of 0 turns branch export off for the
        // groups still to come.
        setHighlightedRecursive(1);
        windowRedrawHighlighted(w);
        if (windowModellingControlShown(w)) {
            windowSetCurrentEntity(w, this);
            makeItemCurrent(treeItem);
        }
        if (showMessageWithButtons("Branch export failed.", "Continue", "Abort", nullptr, 2) == 0)
            s.branchExport = false;
        return 0;
    }
    // The head is the first member that is not an actuator; a member that is no Global3DEntity
    // counts as well. A composite group in that place means no branch is written.
    ThreeDEntity* head = nullptr;
    for (ThreeDEntity* member : listElements(children)) {
        auto* object = dynamic_cast<Global3DEntity*>(member);
        if (object == nullptr || !object->isActuator()) {
            head = member;
            break;
        }
    }
    if (head == nullptr || head->getType() == ArCOMPOSITE_GROUP)
        return 1;
    if (GlobalVariables* options = currentOptions(); options && options->ExportAsDesigned) {
        std::vector<ThreeDEntity*> order;
        collectExportObjects(*this, order);
        if (order.size() > 1 && s.isExportableBranch && s.isExportableBranch(order)) {
            // The shorter of the two directions wins. A route of 4.2 reversed against 5.0 in
            // member order swaps the list, while equal lengths keep member order.
            if (s.measureBranchRoute) {
                std::vector<ThreeDEntity*> reversed(order.rbegin(), order.rend());
                if (s.measureBranchRoute(reversed) < s.measureBranchRoute(order))
                    order.swap(reversed);
            }
            if (s.layOutBranchAsDesigned)
                s.layOutBranchAsDesigned(*this, order);
        }
    }
    if (!loadBranchSpecification(s.macroFile, *this)) {
        if (s.macroFile)
            *s.macroFile << "\n! SPEC NOT AVAILABLE  " << name << '\n';
        return 0;
    }
    if (s.macroFile)
        *s.macroFile << "\n! " << name << '\n';
    std::cout << "! " << name << std::endl;
    if (s.writeBranch && s.macroFile)
        s.writeBranch(*s.macroFile, *head);
    return 1;
}

void GenericGroupObjectL::writeMacroEnd()
{
    const MacroExportState& s = macroExportState();
    // exportBranch has already raised the depth when this runs, so a group at depth 3 compares 4
    // with the usual limit of 4 and gets its END, while one at depth 4 compares 5 and gets none.
    if (s.ddp && s.macroFileOpen() && s.depth <= s.levelLimit)
        *s.macroFile << "END\n";
}

namespace {

int exportBranch(ThreeDEntity* entity)
{
    MacroExportState& s = macroExportState();
    // Only the result of the entity the walk started from reaches the caller. Results of members
    // are dropped, so a failed branch does not stop its siblings.
    const int result = entity->exportMacro();
    ++s.depth;
    for (ThreeDEntity* member : listElements(entity->getChildren()))
        exportBranch(member);
    entity->writeMacroEnd();
    --s.depth;
    return result;
}

}  // namespace

int ThreeDEntity::macroTraverse(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return 0;
    MacroExportState& s = macroExportState();
    if (s.macro)
        s.quorbelMacroMode = true;
    // An exception skips the depth decrements of the levels it leaves, so the starting depth is
    // kept here and put back on both ways out. Otherwise the next export would begin too deep.
    const int depth = s.depth;
    try {
        const int result = exportBranch(entity);
        s.depth = depth;
        return result;
    } catch (const WrongQuorbelLevel&) {
        s.depth = depth;
        runLog << "ThreeDEntity::macroTraverse ==> export aborted: object at wrong level" << std::endl;
        showStatusMessage("Export aborted.");
        return 0;
    }
}
